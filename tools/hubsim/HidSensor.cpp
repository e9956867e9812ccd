/*
 * Wraps the hub engine in HID reports: written reports are stripped to their request bytes and fed
 * to the engine, and its due output is cut into input reports of one fixed length. The only state
 * between calls is the engine's own.
 */
#include "hubsim/HidSensor.h"

#include <algorithm>

namespace hubsim {

namespace {
constexpr char kInputReportId = 1;
// An id, a length and one byte at the least.
constexpr int kSmallestInputReport = 3;
// A length byte of 255 means "the whole report"; parts are kept below it.
constexpr int kLargestPart = 254;
} // namespace

tHidSensor::tHidSensor(const tHubConfig& config, int inputReportLength)
    : FEngine(config), FInputLength(std::max(inputReportLength, kSmallestInputReport))
{
}

QByteArray tHidSensor::Payload(const QByteArray& report)
{
    if (report.size() < 2)
        return {};
    const QByteArray body = report.mid(1);
    const qsizetype nul = body.indexOf('\0');
    return nul < 0 ? body : body.left(nul + 1);
}

std::deque<QByteArray> tHidSensor::InputReports(const QByteArray& bytes, int reportLength)
{
    std::deque<QByteArray> reports;
    // Reports of 64 bytes carry 62 each, so 100 bytes go out as 62 and 38. The minimum length
    // leaves room for one byte, without which the loop would not advance.
    const int room = std::min(std::max(reportLength, kSmallestInputReport) - 2, kLargestPart);
    for (qsizetype at = 0; at < bytes.size(); at += room) {
        const QByteArray part = bytes.mid(at, room);
        // Each report has the full length; the count in its second byte tells data from padding.
        QByteArray report(std::max(reportLength, kSmallestInputReport), '\0');
        report[0] = kInputReportId;
        report[1] = char(part.size());
        std::copy(part.begin(), part.end(), report.begin() + 2);
        reports.push_back(report);
    }
    return reports;
}

void tHidSensor::Write(const QByteArray& report, int64_t nowMs)
{
    const QByteArray payload = Payload(report);
    if (!payload.isEmpty())
        FEngine.Input(payload, nowMs);
}

std::deque<QByteArray> tHidSensor::TakeReports(int64_t nowMs)
{
    return InputReports(FEngine.TakeOutput(nowMs), FInputLength);
}

} // namespace hubsim
