/*
 * Turns raw ADC codes into calibrated values and groups those values into packets that become
 * chart points. A tPacketState must see its values in sampling order, since Add carries the open
 * packet, its sum and the detail counter from call to call.
 */
#include "windows/Calibration.h"

#include <cmath>

double Calibrate(const tCalibrationTable& Table, double Raw, double TableMin, double TableMax)
{
    if (Table.size() < 2)
        return Raw;
    // Starting at the second point guarantees a predecessor for lo. With points 0->0 and 100->10,
    // Raw 150 runs to the end, steps back to 100 and extends to 15 before the limits apply.
    auto hi = std::next(Table.begin());
    while (hi != Table.end() && hi->first < Raw)
        ++hi;
    if (hi == Table.end())
        hi = std::prev(Table.end());
    const auto lo = std::prev(hi);
    // Codes from a table file may lie at the ends of the int range: their distance only fits a double.
    const double run = double(hi->first) - double(lo->first);
    double y = lo->second + (Raw - lo->first) * (hi->second - lo->second) / run;
    if (y > TableMax)
        y = TableMax;
    if (y < TableMin)
        y = TableMin;
    return y;
}

void tPacketState::Restart(int PacketCount)
{
    FLength = 0;
    FSum = 0;
    FFirstSample = true;
    FIndex = PacketCount;
}

bool tPacketState::Add(double Y, const tPacketSettings& Settings, std::optional<double> LastX,
                       std::vector<QPointF>& Points)
{
    FValues[size_t(FLength)] = Y;
    ++FLength;
    FSum += Y;
    if (!FFirstSample && std::abs(FValues[0] - Y) >= Settings.Deflection)
        FIndex = 0;
    FFirstSample = false;
    const double p = Settings.Period;
    // Closes when one more value would exceed Timeout: Period 0.5 and Timeout 2 give four values,
    // as 5 * 0.5 > 2.
    if (!((FLength + 1) * p > Settings.Timeout) && FLength < Capacity)
        return false;
    const int i = FIndex++;
    if (i < Settings.PacketCount) {
        const double x0 = LastX ? *LastX : -p;
        for (int j = 1; j <= FLength; ++j)
            Points.emplace_back(x0 + j * p, FValues[size_t(j - 1)]);
    } else {
        // The mean sits at the packet's end, or at 0 on an empty curve.
        const double x0 = LastX ? *LastX : -FLength * p;
        Points.emplace_back(x0 + FLength * p, FSum / FLength);
    }
    FLength = 0;
    FSum = 0;
    return true;
}
