#include "windows/ScopeSweep.h"
#include "platform/Exception.h"
#include "services/Numbers.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace {

// Periods (µs) by sweep item: the repeating modes, and the single shot.
constexpr int RepeatingPeriods[] = {10, 10, 10, 50, 100, 200, 500, 1000, 2000, 5000};
constexpr int SingleShotPeriods[] = {10, 10, 10, 10, 20, 50, 100, 200, 500, 1000};
constexpr int OutsidePeriod = 20;

int PointsFromText(const QString& text, int period)
{
    const double n = std::trunc(StrToFloatEx(text) * 1000 / period);
    // A screen of that many samples could not be asked for; the text is no sweep.
    if (!(n >= 0 && n <= std::numeric_limits<int>::max() / 20))
        throw EConvertError(QStringLiteral("'%1' не является правильной развёрткой").arg(text));
    return int(n);
}

} // namespace

tScopeSweep ScopeSweep(int Index, const QString& Text, bool BothChannels, int Mode)
{
    if (Index < 0 || Index >= int(std::size(RepeatingPeriods)))
        return {OutsidePeriod, PointsFromText(Text, OutsidePeriod)};
    const bool singleShot = Mode == ScopeSingleShotMode;
    tScopeSweep sweep;
    sweep.Period = singleShot ? SingleShotPeriods[Index] : RepeatingPeriods[Index];
    if (Index == 2 && !BothChannels && !singleShot)
        sweep.Period = 20;
    // The fixed entries of the table; the others follow from the text.
    if (Index == 0)
        sweep.PointsPerDivision = 10;
    else if (Index == 1)
        sweep.PointsPerDivision = 20;
    else if (Index == 2 && !BothChannels && singleShot)
        sweep.PointsPerDivision = 50;
    else if (Index == 3 && !BothChannels && singleShot)
        sweep.PointsPerDivision = 125;
    else
        sweep.PointsPerDivision = PointsFromText(Text, sweep.Period);
    return sweep;
}
