#pragma once
#include <QString>
#include <functional>

// Number patterns ("0.000", "0.###") are formatted by the application's own formatter, which lives
// above this layer; the application installs it once at start-up. Until then values come out in
// the general form, so nothing shown here is ever blank for want of a formatter.
using tFloatFormatter = std::function<QString(const QString& pattern, double value)>;

void SetFloatFormatter(tFloatFormatter formatter);
const tFloatFormatter& FloatFormatter();

// The installed formatter, or the general form with the program's decimal separator.
QString FormatDisplayFloat(const QString& pattern, double value);
