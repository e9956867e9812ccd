#pragma once
// The simulated hub engine as a directly attached sensor behind HID reports.
//
// An output report is [id][payload, zero padded]: its payload up to and including the first NUL
// goes to the engine (the zero padding is no request; a report without a NUL carries the first
// part of a longer request whole). What the engine answers comes back as input reports
// [1][n][n payload bytes][zeros], at most length - 2 payload bytes each, in order.

#include "hubsim/HubEngine.h"

#include <QByteArray>
#include <deque>
#include <optional>

namespace hubsim {

class tHidSensor {
public:
    explicit tHidSensor(const tHubConfig& config, int inputReportLength = 64);

    // An output report the program wrote at nowMs.
    void Write(const QByteArray& report, int64_t nowMs);
    // The input reports due by nowMs, oldest first.
    std::deque<QByteArray> TakeReports(int64_t nowMs);
    // When the engine has more to say; nullopt when nothing is scheduled.
    std::optional<int64_t> NextDueMs() const { return FEngine.NextDueMs(); }

    tHubEngine& Engine() { return FEngine; }
    int InputReportLength() const { return FInputLength; }

    // The request bytes an output report carries (see above).
    static QByteArray Payload(const QByteArray& report);
    // Bytes cut into input reports of the given length.
    static std::deque<QByteArray> InputReports(const QByteArray& bytes, int reportLength);

private:
    tHubEngine FEngine;
    int FInputLength;
};

} // namespace hubsim
