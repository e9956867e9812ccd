// The HID transport of tDevice: a directly attached sensor whose requests and answers travel in
// HID reports. An output report is the send id and up to its length - 1 request bytes, zero
// padded; an input report is the receive id, a payload length n (255: the whole rest) and n
// answer bytes. Answer bytes beyond what a request asked for wait in FReadAhead for the next one.
#include "device/ByteText.h"
#include "device/Device.h"
#include "device/DeviceSettings.h"
#include "platform/Exception.h"
#include "services/Format.h"
#include "services/LogFile.h"
#include "services/StringTable.h"

#include <algorithm>

namespace {

constexpr int WRITE_TIMEOUT_MS = 500;
constexpr int DRAIN_READ_TIMEOUT_MS = 500;
// Payload length byte meaning "the whole rest of the report".
constexpr std::uint8_t WHOLE_REPORT = 255;

QByteArray Bytes(const std::uint8_t* data, std::size_t count)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
}

void LogBytes(const QString& hexPrefix, const QString& binPrefix, const QByteArray& bytes)
{
    LogWrite(hexPrefix + HexBytes(bytes));
    LogWrite(binPrefix + ByteChars(bytes) + u'\'');
}

int MillisecondsLeft(tCommPort::Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - tCommPort::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT32_MAX));
}

} // namespace

void tDevice::OpenHid(const QString& path)
{
    // A HID device is always a directly attached sensor.
    FHub = false;
    std::unique_ptr<tHidIo> hid = HidBackend()->CreateIo();
    switch (hid->Open(path)) {
    case tHidOpenStatus::Ok:
        break;
    case tHidOpenStatus::NotOpened:
        throw Exception(FormatStr(LoadStr(1007), {path, hid->LastError()}));
    case tHidOpenStatus::NoDescriptor:
        throw Exception(QStringLiteral("Unable to get HID preparsed data."));
    case tHidOpenStatus::NoReports:
        throw Exception(QStringLiteral("Unable to get HID Device Capabilities"));
    }
    FInputReportLength = hid->InputReportLength();
    FOutputReportLength = hid->OutputReportLength();
    FHid = std::move(hid);
}

bool tDevice::SendRequestHid(const std::uint8_t* request, unsigned writeLength, int timeoutMs, unsigned readLength,
                             std::uint8_t* answer)
{
    if (FHub) {
        LogWrite(QStringLiteral("HID Device not support HUB mode"));
        return false;
    }
    tHidIo* hid = Hid();
    if (!hid) {
        LogWrite(QStringLiteral("SEND: HID device %1 is not open").arg(FId));
        return false;
    }
    LogWrite(QStringLiteral("SEND: write bytes %1").arg(writeLength));
    bool ok = WriteHidReports(*hid, request, writeLength);
    if (ok && writeLength != 0)
        LogWrite(QStringLiteral("SEND: request written"));
    LogWrite(QStringLiteral("RECV: try to read bytes %1").arg(readLength));
    // Nothing is taken from the read-ahead for a request that did not go out: those bytes still
    // belong to the next one.
    if (ok)
        ok = ReadHidReports(*hid, timeoutMs, readLength, answer);
    LogWrite(QString());
    return ok;
}

bool tDevice::WriteHidReports(tHidIo& hid, const std::uint8_t* request, unsigned writeLength)
{
    if (writeLength == 0)
        return true;
    const auto id = static_cast<std::uint8_t>(ReadDeviceSettings(FSettings).HidSendReportID & 0xFF);
    // The open refuses reports too short to carry a request byte.
    const unsigned room = static_cast<unsigned>(FOutputReportLength - 1);
    std::vector<std::uint8_t> report(static_cast<std::size_t>(FOutputReportLength));
    for (unsigned offset = 0; offset < writeLength; offset += room) {
        LogWrite(QStringLiteral("SEND: write report %1").arg(offset));
        std::fill(report.begin(), report.end(), 0);
        report[0] = id;
        const unsigned count = std::min(room, writeLength - offset);
        std::copy_n(request + offset, count, report.begin() + 1);
        LogBytes(QStringLiteral("SEND: HEX "), QStringLiteral("SEND: BIN '"), Bytes(report.data(), report.size()));
        const tIoResult r = hid.WriteReport(report.data(), report.size(), WRITE_TIMEOUT_MS);
        if (!r.Ok()) {
            LogWrite(IoErrorText("Write", r, hid.LastError()));
            return false;
        }
        if (r.Count != report.size())
            return false;
        LogWrite(QStringLiteral("SEND: report %1 written.").arg(offset));
    }
    return true;
}

bool tDevice::ReadHidReports(tHidIo& hid, int timeoutMs, unsigned readLength, std::uint8_t* answer)
{
    if (readLength == 0)
        return true;
    unsigned placed = 0;
    LogWrite(QStringLiteral("RECV: Bytes in buffer %1").arg(FReadAhead.size()));
    if (!FReadAhead.empty()) {
        const auto take = static_cast<unsigned>(std::min<std::size_t>(readLength, FReadAhead.size()));
        std::copy_n(FReadAhead.begin(), take, answer);
        FReadAhead.erase(FReadAhead.begin(), FReadAhead.begin() + take);
        placed = take;
        const QByteArray taken = Bytes(answer, take);
        LogWrite(QStringLiteral("RECV: Read from buffer size%1").arg(take));
        LogBytes(QStringLiteral("RECV: Read from  buffer HEX "), QStringLiteral("RECV: Read from  buffer BIN '"), taken);
    }
    const int recvId = ReadDeviceSettings(FSettings).HidRecvReportID;
    const auto reportLength = static_cast<std::size_t>(FInputReportLength);
    const std::size_t maxPayload = reportLength - 2;
    std::vector<std::uint8_t> report(reportLength);
    // The whole answer is bounded by the time-out, as over a serial port: a device sending empty
    // reports without end cannot hold a request.
    const auto deadline = DeadlineAfter(timeoutMs);
    while (placed < readLength) {
        std::fill(report.begin(), report.end(), 0);
        const tIoResult r = hid.ReadReport(report.data(), report.size(), MillisecondsLeft(deadline));
        if (!r.Ok()) {
            LogWrite(IoErrorText("Read", r, hid.LastError()));
            return false;
        }
        LogWrite(QStringLiteral("RECV: read bytes %1").arg(r.Count));
        LogBytes(QStringLiteral("RECV: HEX "), QStringLiteral("RECV: BIN '"), Bytes(report.data(), r.Count));
        if (r.Count != reportLength || report[0] != recvId) {
            LogWrite(QStringLiteral("RECV: report refused: %1 bytes of %2, id %3, expected %4")
                         .arg(r.Count)
                         .arg(reportLength)
                         .arg(report[0])
                         .arg(recvId));
            return false;
        }
        const std::size_t n = report[1] == WHOLE_REPORT ? maxPayload : report[1];
        if (n > maxPayload) {
            // The report holds no more payload than that; what the length byte claims beyond it is not there.
            LogWrite(QStringLiteral("RECV: report refused: length %1 above the report's %2 payload bytes")
                         .arg(n)
                         .arg(maxPayload));
            return false;
        }
        const QByteArray payload = Bytes(report.data() + 2, n);
        LogWrite(QStringLiteral("RECV: useful information size=%1").arg(n));
        LogBytes(QStringLiteral("RECV: Useful info HEX "), QStringLiteral("RECV: Useful info BIN '"), payload);
        const std::size_t m = readLength - placed;
        if (n > m) {
            std::copy_n(report.begin() + 2, m, answer + placed);
            placed += static_cast<unsigned>(m);
            LogWrite(QStringLiteral("RECV: Bytes to response %1").arg(m));
            FReadAhead.insert(FReadAhead.end(), report.begin() + 2 + static_cast<std::ptrdiff_t>(m),
                              report.begin() + 2 + static_cast<std::ptrdiff_t>(n));
            LogWrite(QStringLiteral("RECV: Bytes to buffer %1").arg(FReadAhead.size()));
        } else {
            std::copy_n(report.begin() + 2, n, answer + placed);
            placed += static_cast<unsigned>(n);
            LogWrite(QStringLiteral("RECV: Bytes to response %1").arg(n));
            LogWrite(QStringLiteral("RECV: Bytes to buffer 0"));
        }
    }
    return true;
}

void tDevice::DrainHid()
{
    const int count = ReadDeviceSettings(FSettings).MaxPackets;
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::max(FInputReportLength - 2, 0)));
    for (int i = 0;; ++i) {
        if (i >= count) {
            LogWrite(QStringLiteral("Too many HID Read After Stop.  MaxPackets=%1 Counter=%2").arg(count).arg(i));
            break;
        }
        LogWrite(QStringLiteral("HID Read After Stop #%1").arg(i));
        if (!SendRequest(nullptr, 0, DRAIN_READ_TIMEOUT_MS, static_cast<unsigned>(scratch.size()), scratch.data()))
            break;
    }
    if (tHidIo* hid = Hid(); hid && !hid->Flush())
        LogWrite(QStringLiteral("HID: flush failed: ") + hid->LastError());
}
