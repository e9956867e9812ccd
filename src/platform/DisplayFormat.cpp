/*
 * Keeps one process-wide formatter and routes values through it once it is set.
 */
#include "platform/DisplayFormat.h"
#include "platform/FormatSettings.h"

namespace {
tFloatFormatter& Installed()
{
    static tFloatFormatter formatter;
    return formatter;
}
} // namespace

void SetFloatFormatter(tFloatFormatter formatter)
{
    Installed() = std::move(formatter);
}

const tFloatFormatter& FloatFormatter()
{
    return Installed();
}

QString FormatDisplayFloat(const QString& pattern, double value)
{
    if (Installed())
        return Installed()(pattern, value);
    // QString::number writes '.' in any locale, so one replacement is enough: 0.5 becomes "0,5"
    // under a comma.
    QString text = QString::number(value, 'g', 15);
    return text.replace(QLatin1Char('.'), DecimalSeparator());
}
