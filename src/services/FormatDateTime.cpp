/*
 * Turns the fraction of a day count into whole milliseconds, then walks the pattern by runs of the
 * same letter, in either case, and writes each field from that one number. Rounding once, up
 * front, keeps the fields consistent with each other.
 */
#include "services/FormatDateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kMsPerDay = 86'400'000.0;

// Milliseconds since midnight; a value that is no time at all reads as midnight.
int64_t MillisecondsOfDay(double days)
{
    if (!std::isfinite(days))
        return 0;
    // The sign is dropped, so 1.25 and -1.25 both give 21,600,000 ms, which is 06:00. The
    // remainder keeps hours below 24.
    const double ms = std::fmod(std::round(std::fabs(days) * kMsPerDay), kMsPerDay);
    // A huge finite day count can overflow to infinity in the product, and the remainder is then
    // NaN.
    return std::isfinite(ms) ? static_cast<int64_t>(ms) : 0;
}

QString Number(int64_t value, int width)
{
    // The width is a minimum: 7 in width 2 gives "07", while 12 in width 1 stays "12".
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

QString FormatDateTime(const QString& pattern, double days)
{
    const int64_t ms = MillisecondsOfDay(days);
    QString text;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i].toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == c)
            ++run;
        if (c == u'h' || c == u'n' || c == u's') {
            // Only the first two letters of a run are one field.
            run = std::min<qsizetype>(run, 2);
            const int64_t value = c == u'h' ? ms / 3'600'000 : c == u'n' ? ms / 60'000 % 60 : ms / 1000 % 60;
            text += Number(value, static_cast<int>(run));
        } else if (c == u'z') {
            // A run of two is taken as two single fields, so "zz" writes the milliseconds twice.
            run = run >= 3 ? 3 : 1;
            text += Number(ms % 1000, run == 3 ? 3 : 1);
        } else {
            text += pattern.mid(i, run);
        }
        i += run;
    }
    return text;
}
