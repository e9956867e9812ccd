// The measurement run of tDevice: the thread's start and stop, and the single frame without a
// thread.
#include "device/ByteText.h"
#include "device/Device.h"
#include "device/FTDILibrary.h"
#include "device/MeasureThread.h"
#include "device/StreamFrame.h"
#include "platform/Exception.h"
#include "services/LogFile.h"
#include "services/Numbers.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {

// A thread wakes from any read at once when asked to stop; this bound only catches a thread
// that is stuck elsewhere.
constexpr int STOP_WAIT_MS = 3000;
constexpr int STOP_REQUEST_TIMEOUT_MS = 500;
// The device needs this long after the stop request before it takes requests again.
constexpr int AFTER_STOP_MS = 300;
// The drain after a stop: the request goes again while bytes still come this long after it was
// sent, and the drain ends by this bound whatever the line does. Bytes are taken in slices, so
// that a quiet line is seen within one slice.
constexpr int REPEAT_STOP_MS = 400;
constexpr int DRAIN_BOUND_MS = 2000;
constexpr int DRAIN_SLICE_MS = 20;
constexpr std::size_t DRAIN_CHUNK = 4096;
constexpr int ONCE_TIMEOUT_MS = 1000;
constexpr int ONCE_ANSWER_SIZE = 39;
// The single frame of raw mode is cut at the 100-ms size whatever the speed.
constexpr int ONCE_RAW_PERIOD_MS = 100;
constexpr int ONCE_MAX_FAILED_READS = 2;

QByteArray Bytes(const std::uint8_t* data, std::size_t count)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
}

} // namespace

bool tDevice::Start(int channelMask)
{
    if (FThread) {
        LogWrite(QStringLiteral("tDevice::Start: the device is measuring; stop it first"));
        return false;
    }
    tMeasureSetup setup;
    setup.ChannelMask = static_cast<unsigned char>(channelMask & 0xFF);
    setup.Speed = FSpeed;
    setup.AccessType = FAccessType;
    setup.DeviceId = StrToIntDef(FId, 0);
    setup.Port = Port();
    setup.Hid = Hid();
    if (!setup.Port && !setup.Hid) {
        LogWrite(QStringLiteral("tDevice::Start: port %1 is not open").arg(FId));
        return false;
    }
    if (setup.Port)
        setup.Port->ClearInterrupt();
    if (setup.Hid)
        setup.Hid->ClearInterrupt();
    FThread = std::make_unique<tMeasureThread>(setup);
    FThread->Start();
    return true;
}

bool tDevice::EndThread()
{
    FThread->RequestStop();
    if (!FThread->WaitFor(STOP_WAIT_MS)) {
        LogWrite(QStringLiteral("tDevice::Stop: the measurement thread did not end within %1 ms").arg(STOP_WAIT_MS));
        return false;
    }
    // Frames nobody took go with the thread.
    FThread.reset();
    if (FPort)
        FPort->ClearInterrupt();
    if (FHid)
        FHid->ClearInterrupt();
    return true;
}

bool tDevice::SendStopRequest()
{
    if (FHub) {
        const std::uint8_t stop = 0xFF;
        return SendRequest(&stop, 1, STOP_REQUEST_TIMEOUT_MS, 0, nullptr);
    }
    const std::uint8_t stop[] = {'T', 0x00};
    return SendRequest(stop, 2, STOP_REQUEST_TIMEOUT_MS, 0, nullptr);
}

bool tDevice::Stop()
{
    if (FThread && !EndThread())
        return false;
    // Nothing may reach a library that is not there; the thread has ended either way.
    if (FAccessType == ACCESS_FTDI && !GetFTDILibrary()->IsLoaded())
        throw Exception(FtdiNotLoadedText());
    if (FAccessType > ACCESS_HID)
        throw Exception(QStringLiteral("tDevice::Stop:(1) Unknown device type"));
    const bool written = SendStopRequest();
    tCommPort* port = FAccessType == ACCESS_HID ? nullptr : Port();
    if (!FHub && port) {
        // A direct sensor streamed at its own speed; requests go at the link speed again.
        if (!port->SetLine(DIRECT_BAUD_RATE))
            LogWrite(QStringLiteral("PORT: ") + port->LastError());
        port->SetRts(true);
    }
    if (written && port) {
        DrainLineAfterStop(*port);
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(AFTER_STOP_MS));
    if (!written)
        return false;
    if (FAccessType == ACCESS_HID)
        DrainHid();
    return true;
}

void tDevice::DrainLineAfterStop(tCommPort& port)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastByte = start;
    auto lastRequest = start;
    std::vector<std::uint8_t> scratch(DRAIN_CHUNK);
    std::size_t dropped = 0;
    int repeated = 0;
    bool quiet = false;
    while (Clock::now() - start < std::chrono::milliseconds(DRAIN_BOUND_MS)) {
        const auto now = Clock::now();
        if (now - start >= std::chrono::milliseconds(AFTER_STOP_MS) && now - lastByte >= std::chrono::milliseconds(LINE_QUIET_MS)) {
            quiet = true;
            break;
        }
        const tIoResult r = port.ReadUpTo(scratch.data(), scratch.size(), DRAIN_SLICE_MS);
        if (r.Status == tIoStatus::Failed || r.Status == tIoStatus::Interrupted)
            break;
        if (r.Count == 0)
            continue;
        dropped += r.Count;
        lastByte = Clock::now();
        // The device had time to take the request: it may never have got it.
        if (lastByte - lastRequest >= std::chrono::milliseconds(REPEAT_STOP_MS)) {
            SendStopRequest();
            lastRequest = Clock::now();
            ++repeated;
        }
    }
    port.Purge(true, true);
    if (dropped == 0)
        return;
    LogWrite(QStringLiteral("STOP: %1 bytes dropped after the stop request, which was sent %2 more times; the line %3")
                 .arg(dropped)
                 .arg(repeated)
                 .arg(quiet ? QStringLiteral("fell quiet") : QStringLiteral("did not fall quiet within %1 ms").arg(DRAIN_BOUND_MS)));
}

bool tDevice::MeasureOnce(unsigned char channelMask, tPacket& packet)
{
    packet = tPacket();
    if (FAccessType == ACCESS_HID) {
        LogWrite(QStringLiteral("ONCE: a single frame is not available for HID devices"));
        return false;
    }
    if (FAccessType == ACCESS_FTDI && !GetFTDILibrary()->IsLoaded())
        throw Exception(FtdiNotLoadedText());
    if (FThread) {
        LogWrite(QStringLiteral("ONCE: the device is measuring"));
        return false;
    }
    tCommPort* port = Port();
    if (!port) {
        LogWrite(QStringLiteral("ONCE: port %1 is not open").arg(FId));
        return false;
    }
    try {
        const bool ok = MeasureOncePort(*port, channelMask, packet);
        if (FSpeed != 0 && !port->SetLine(DIRECT_BAUD_RATE))
            LogWrite(QStringLiteral("PORT: ") + port->LastError());
        return ok;
    } catch (const std::exception& e) {
        LogWrite(QStringLiteral("ONCE: ") + QString::fromLocal8Bit(e.what()));
    }
    packet = tPacket();
    return false;
}

bool tDevice::MeasureOncePort(tCommPort& port, unsigned char channelMask, tPacket& packet)
{
    const bool raw = FSpeed != 0;
    const QByteArray command = raw ? QByteArray("O\0", 2) : "O " + QByteArray::number(channelMask) + "\r\n";
    if (!raw)
        SendStreamPreamble(port);
    port.Purge(true, true);
    // A failed write shows as a missing answer.
    WriteByteByByte(port, command);

    QByteArray answer(raw ? 1 : ONCE_ANSWER_SIZE, '\0');
    const tIoResult first = port.ReadExact(reinterpret_cast<std::uint8_t*>(answer.data()),
                                           static_cast<std::size_t>(answer.size()), DeadlineAfter(ONCE_TIMEOUT_MS));
    if (!first.Ok() || (raw && answer.at(0) != '\0')) {
        LogWrite(QStringLiteral("ONCE: first read timeout :") + ByteChars(answer.left(static_cast<qsizetype>(first.Count))));
        return false;
    }

    long long size = 0;
    if (!raw) {
        LogWrite(QStringLiteral("RECV ONCE: ") + ByteChars(Trim(answer)));
        size = ParsePacketSize(answer);
    } else {
        if (!port.SetLine(FSpeed))
            LogWrite(QStringLiteral("PORT: ") + port.LastError());
        size = RawFrameSize(FSpeed, ONCE_RAW_PERIOD_MS);
        port.Purge(true, false);
    }
    const bool acceptable =
        size <= MAX_FRAME_SIZE && (raw ? RawSizeAcceptable(static_cast<int>(size)) : PacketSizeAcceptable(static_cast<int>(size)));
    if (!acceptable) {
        LogWrite(QStringLiteral("ONCE: Invalid first response :") + ByteChars(answer));
        return false;
    }

    if (!raw) {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(size), 0);
        const tIoResult r = port.ReadExact(data.data(), data.size(), DeadlineAfter(ONCE_TIMEOUT_MS));
        if (!r.Ok()) {
            LogWrite(QStringLiteral("ONCE: RECV PACKET: ReadTimeout"));
            LogWrite(QStringLiteral("Invalid data recv :") + ByteChars(Bytes(data.data(), r.Count)));
            return false;
        }
        LogWrite(QStringLiteral("ONCE: RECV PACKET :size=%1\r\n").arg(size) +
                 QString::fromLatin1(HexPairs(data.data(), data.size(), "", ' ')));
        LogWrite(QStringLiteral("\r\n"));
        packet.Data = std::move(data);
        return true;
    }

    tRawFramer framer(static_cast<int>(size));
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    for (int failures = 0; failures < ONCE_MAX_FAILED_READS;) {
        const tIoResult r = port.ReadUpTo(buffer.data(), framer.Room(), ONCE_TIMEOUT_MS);
        tRawFrame frame = framer.Next(buffer.data(), r.Count);
        if (r.Ok()) {
            LogWrite(QStringLiteral("size=%1\r\n").arg(r.Count) + QString::fromLatin1(HexPairs(buffer.data(), r.Count, "0x", ' ')));
            packet.Data = std::move(frame.Bytes);
            return true;
        }
        ++failures;
        LogWrite(QStringLiteral("ONCE: ReadTimeout"));
        LogWrite(QStringLiteral("ONCE: Invalid data recv :") +
                 ByteChars(Bytes(frame.Bytes.data(), static_cast<std::size_t>(3 + frame.DataCount))));
    }
    return false;
}
