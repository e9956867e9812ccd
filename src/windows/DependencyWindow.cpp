/*
 * Scales a reading linearly onto its range without clamping: 15 in 10 .. 20 gives 50, 25 gives
 * 150.
 */
#include "windows/DependencyWindow.h"

#include "services/LogFile.h"

std::optional<double> PercentOfRange(double Value, double Min, double Max)
{
    if (Max == Min) {
        LogWrite(QStringLiteral("Dependency point skipped: the range %1 .. %2 has no width").arg(Min).arg(Max));
        return std::nullopt;
    }
    return (Value - Min) * 100.0 / (Max - Min);
}
