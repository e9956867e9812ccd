#include "device/Device.h"

#include "device/ByteText.h"
#include "device/DeviceSettings.h"
#include "device/FTDILibrary.h"
#include "device/FtdiPort.h"
#include "device/MeasureThread.h"
#include "platform/Exception.h"
#include "platform/SerialPort.h"
#include "services/Format.h"
#include "services/Numbers.h"
#include "services/LogFile.h"
#include "services/StringTable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Every exchange with a hub is preceded by a lone empty command and its 39-byte answer.
constexpr int EMPTY_COMMAND_TIMEOUT_MS = 500;
constexpr unsigned EMPTY_COMMAND_ANSWER = 39;
constexpr int WRITE_TIMEOUT_MS = 500;
// A settle time beyond this is a typing error in the settings, not a device's need: a probe
// that sleeps for hours would hold up discovery.
constexpr int MAX_SETTLE_MS = 60000;

QByteArray Bytes(const std::uint8_t* data, std::size_t count)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
}

// HID devices opened in this process; each takes the next number, also a device detected again.
// Detector threads open devices side by side.
std::atomic<int> gHidCounter{0};

} // namespace

tDevice::tDevice(const QString& id, unsigned char accessType, const tSettings* settings)
    : FAccessType(accessType), FId(id), FSettings(settings)
{
}

tDevice::~tDevice()
{
    Cleanup();
}

bool tDevice::Init(QString& error)
{
    error.clear();
    try {
        switch (FAccessType) {
        case ACCESS_COM:
            OpenCom(FId);
            return true;
        case ACCESS_FTDI:
            OpenFtdi(FId);
            return true;
        case ACCESS_HID:
            FHidNumber = ++gHidCounter;
            OpenHid(FId);
            return true;
        default:
            throw Exception(QStringLiteral("tDevice::Init: Unknown device type"));
        }
    } catch (const Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    Cleanup();
    return false;
}

void tDevice::OpenCom(const QString& path)
{
    auto port = std::make_unique<tSerialPort>();
    if (!port->Open(path))
        throw Exception(FormatStr(LoadStr(1007), {path, port->LastError()}));
    FPort = std::move(port);
    SetUpPort(path, true);
}

void tDevice::OpenFtdi(const QString& id)
{
    // The id is the location id in decimal, as the enumeration wrote it (signed).
    const auto location = static_cast<FT_DWORD>(StrToIntDef(id, 0));
    std::shared_ptr<tFTDILibrary> library = ShareFTDILibrary();
    if (!library->IsLoaded())
        throw Exception(FtdiNotLoadedText());
    auto port = std::make_unique<tFtdiPort>(std::move(library));
    if (!port->Open(location, id))
        throw Exception(FormatStr(LoadStr(1007), {id, port->LastError()}));
    FPort = std::move(port);
    // An FTDI device is a hub exactly when its carrier-detect line is off.
    SetUpPort(id, false);
}

void tDevice::SetUpFtdi(const QString& name)
{
    auto* port = dynamic_cast<tFtdiPort*>(FPort.get());
    if (!port)
        return;
    const tDeviceSettings settings = ReadDeviceSettings(FSettings);
    // The chip's USB side; the driver keeps its own values when it refuses these.
    port->SetLatencyTimer(static_cast<std::uint8_t>(settings.Latency & 0xFF));
    port->SetUSBParameters(static_cast<FT_DWORD>(settings.InSize), static_cast<FT_DWORD>(settings.OutSize));
    if (!port->SetTimeouts(WRITE_TIMEOUT_MS, WRITE_TIMEOUT_MS))
        throw Exception(FormatStr(LoadStr(1008), {name, port->LastError()}));
}

void tDevice::SetUpPort(const QString& name, bool honourIgnoreCD)
{
    tCommPort& port = *FPort;
    port.SetRts(true);
    port.SetBreak(false);
    unsigned status = 0;
    if (!port.GetModemStatus(status))
        throw Exception(QStringLiteral("Невозможно получить состояние устройства на порту: ") + name + u'.');
    FHub = (status & MS_RLSD_ON) == 0;
    const tDeviceSettings settings = ReadDeviceSettings(FSettings);
    // The device needs this long after RTS went up before it takes line settings.
    const int settle = std::clamp(settings.Timeout, 0, MAX_SETTLE_MS);
    if (settle > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(settle));
    if (honourIgnoreCD && settings.IgnoreCD != 0)
        FHub = false;
    if (!port.SetLine(FHub ? HUB_BAUD_RATE : DIRECT_BAUD_RATE))
        throw Exception(FormatStr(LoadStr(1008), {name, port.LastError()}));
    if (FAccessType == ACCESS_FTDI)
        SetUpFtdi(name);
    // Time-outs travel with every read and write here, so there is nothing else to apply.
    port.Purge(true, true);
}

void tDevice::Cleanup() noexcept
{
    try {
        // A thread still reading the port must end before the port goes; one that will not end
        // keeps the port (never closed under it) and is given up.
        if (FThread && !EndThread()) {
            (void)FThread.release();
            (void)FPort.release();
            (void)FHid.release();
            LogWrite(QStringLiteral("tDevice::Cleanup: the measurement thread did not end; its port is left open"));
            return;
        }
        // An open FTDI port keeps its library mapped, so it always closes through it.
        if (FAccessType == ACCESS_FTDI && !FPort && !GetFTDILibrary()->IsLoaded())
            LogWrite(FtdiNotLoadedText());
        if (FPort && FPort->IsOpen()) {
            FPort->SetRts(false);
            FPort->SetBreak(true);
            FPort->Close();
        }
        if (FHid)
            FHid->Close();
        if (FAccessType > ACCESS_HID)
            LogWrite(QStringLiteral("tDevice::Cleanup: Unknown device type"));
    } catch (...) {
        // Closing must not end the program: the device is gone either way.
    }
}

bool tDevice::SendRequest(const std::uint8_t* request, unsigned writeLength, int timeoutMs, unsigned readLength,
                          std::uint8_t* answer)
{
    switch (FAccessType) {
    case ACCESS_COM:
        return SendRequestCom(request, writeLength, timeoutMs, readLength, answer);
    case ACCESS_FTDI:
        if (!GetFTDILibrary()->IsLoaded()) {
            LogWrite(FtdiNotLoadedText());
            return false;
        }
        return SendRequestCom(request, writeLength, timeoutMs, readLength, answer);
    case ACCESS_HID:
        return SendRequestHid(request, writeLength, timeoutMs, readLength, answer);
    default:
        throw Exception(QStringLiteral("tDevice::SendRequest: Unknown device type"));
    }
}

void tDevice::SendEmptyCommand(tCommPort& port)
{
    LogWrite(QStringLiteral("FIX: Empty command"));
    const std::uint8_t empty = 0x00;
    if (port.Write(&empty, 1, WRITE_TIMEOUT_MS).Count != 1)
        return;
    LogWrite(QStringLiteral("FIX: write success"));
    std::uint8_t scratch[EMPTY_COMMAND_ANSWER];
    const tIoResult r = port.ReadExact(scratch, EMPTY_COMMAND_ANSWER, DeadlineAfter(EMPTY_COMMAND_TIMEOUT_MS));
    LogWrite(QStringLiteral("FIX: read bytes %1").arg(r.Count));
}

tIoStatus tDevice::WriteRequest(tCommPort& port, const std::uint8_t* request, unsigned writeLength)
{
    if (!FHub) {
        const tIoResult r = port.Write(request, writeLength, WRITE_TIMEOUT_MS);
        return r.Count == writeLength ? tIoStatus::Ok : r.Status;
    }
    // A hub takes its requests one byte per write.
    for (unsigned i = 0; i < writeLength; ++i) {
        const tIoResult r = port.Write(request + i, 1, WRITE_TIMEOUT_MS);
        if (r.Count != 1)
            return r.Status;
    }
    return tIoStatus::Ok;
}

bool tDevice::SendRequestCom(const std::uint8_t* request, unsigned writeLength, int timeoutMs, unsigned readLength,
                             std::uint8_t* answer)
{
    tCommPort* port = Port();
    if (!port) {
        LogWrite(QStringLiteral("SEND: port %1 is not open").arg(FId));
        return false;
    }
    if (FHub && writeLength != 0)
        SendEmptyCommand(*port);
    if (writeLength != 0) {
        LogWrite(QStringLiteral("SEND: purge comm"));
        port->Purge(true, true);
    }
    const QByteArray sent = writeLength != 0 ? Bytes(request, writeLength) : QByteArray();
    LogWrite(QStringLiteral("SEND: write bytes %1").arg(writeLength));
    LogWrite(QStringLiteral("SEND: HEX ") + HexBytes(sent));
    LogWrite(QStringLiteral("SEND: BIN '") + ByteChars(sent) + u'\'');
    tIoStatus status = WriteRequest(*port, request, writeLength);
    const bool written = status == tIoStatus::Ok;
    if (written)
        LogWrite(QStringLiteral("SEND: request written"));
    LogWrite(QStringLiteral("RECV: try to read bytes %1").arg(readLength));
    bool ok = written;
    if (written && readLength != 0) {
        const tIoResult r = port->ReadExact(answer, readLength, DeadlineAfter(timeoutMs));
        ok = r.Ok();
        status = r.Status;
        const QByteArray received = Bytes(answer, r.Count);
        LogWrite(QStringLiteral("RECV: read bytes %1").arg(r.Count));
        LogWrite(QStringLiteral("RECV: HEX ") + HexBytes(received));
        LogWrite(QStringLiteral("RECV: BIN '") + ByteChars(received) + u'\'');
    }
    if (status == tIoStatus::Failed)
        LogWrite(QStringLiteral("PORT: ") + port->LastError());
    LogWrite(QString());
    return ok;
}

QString tDevice::GetPortName() const
{
    if (FAccessType != ACCESS_HID)
        return FId;
    const QString name = QStringLiteral("HID%1").arg(FHidNumber);
    LogWrite(name + QStringLiteral(": ") + FId);
    return name;
}

int tDevice::GetPacketCount()
{
    return FThread ? FThread->GetPacketCount() : 0;
}

void tDevice::GetPacket(tPacket& packet)
{
    packet = tPacket();
    if (FThread)
        FThread->GetPacket(packet);
}
