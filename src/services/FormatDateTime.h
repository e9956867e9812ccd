#pragma once
#include <QString>

// Writes the time of day of a date-time value (a count of days whose fraction is the time) by a
// pattern: "h"/"hh" hours, "n"/"nn" minutes, "s"/"ss" seconds (the doubled forms with a leading
// zero), "z" milliseconds without and "zzz" with leading zeros; every other character stands for
// itself. The value is rounded to the millisecond first, so 59.9996 s is a whole minute.
QString FormatDateTime(const QString& pattern, double days);
