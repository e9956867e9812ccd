/*
 * Checks how FormatDateTime turns a number of days into text, including rounding, padding and
 * fields that the pattern leaves out.
 */
#include "services/FormatDateTime.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double kSecond = 1.0 / 86400.0;

TEST(FormatDateTime, TimesOfTheMarkupLists)
{
    // Rounding to milliseconds comes before the split into fields: 59.9996 s becomes 60.000, shown
    // as "00.000" or, with minutes, "01:00.000". A single z is not padded, so 5 ms gives ".5". NaN
    // is shown as zero.
    const struct {
        const char* pattern;
        double days;
        const char* expected;
    } cases[] = {
        {"ss.zzz", 0, "00.000"},
        {"nn:ss.zzz", 0, "00:00.000"},
        {"nn:ss.z", 0, "00:00.0"},
        {"ss.zzz", 75.5 * kSecond, "15.500"}, // minutes are not shown
        {"ss.zzz", 59.9996 * kSecond, "00.000"},
        {"nn:ss.zzz", 59.9996 * kSecond, "01:00.000"},
        {"nn:ss.zzz", 59.9994 * kSecond, "00:59.999"},
        {"nn:ss.zzz", 180 * kSecond, "03:00.000"},
        {"nn:ss.z", 7200 * kSecond, "00:00.0"}, // hours are not shown
        {"nn:ss.z", 75.005 * kSecond, "01:15.5"},
        {"nn:ss.z", 75.123 * kSecond, "01:15.123"},
        {"hh:nn:ss", 7384 * kSecond, "02:03:04"},
        {"h:n:s", 3 + 3723 * kSecond, "1:2:3"}, // the date part is not shown
        {"ss.zzz", std::numeric_limits<double>::quiet_NaN(), "00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, c.days), QString::fromLatin1(c.expected)) << c.pattern << " " << c.days;
}

} // namespace
