/*
 * Converts between 12-bit codes and volts with one linear formula per direction, which the
 * per-range functions call with their own constants.
 */
#include "sensors/decimal/O753FM.h"

#include <cmath>

namespace {

constexpr int MaxCode = 4095;

double CodeToVolts(double code, double step, double range)
{
    return code * step - range;
}

int VoltsToCode(double volts, double range, double codesPerVolt)
{
    const double t = (volts + range) * codesPerVolt;
    // Compare before converting: a cast of a value outside int (or of NaN) is undefined.
    if (!(t >= 0))
        return 0;
    // The upper end is included, so the cast below sees values from 0 to just under 4095.
    if (t >= MaxCode)
        return MaxCode;
    // At ±5 V, 1 V gives (1 + 5) · 409.5 = 2457, and AdcToVolts5 turns 2457 back into about 1 V.
    return static_cast<int>(std::trunc(t));
}

} // namespace

double AdcToVolts100(const double& Code) { return CodeToVolts(Code, 0.04884004884004884, 100); }
double AdcToVolts25(const double& Code) { return CodeToVolts(Code, 0.01221001221001221, 25); }
double AdcToVolts5(const double& Code) { return CodeToVolts(Code, 0.002442002442002442, 5); }
double AdcToVolts2(const double& Code) { return CodeToVolts(Code, 0.0009768009768009768, 2); }

// The factor is 4095 divided by the range's width: 4095 / 200 = 20.475.
int VoltsToAdc100(const double& Volts) { return VoltsToCode(Volts, 100, 20.475); }
int VoltsToAdc25(const double& Volts) { return VoltsToCode(Volts, 25, 81.9); }
int VoltsToAdc5(const double& Volts) { return VoltsToCode(Volts, 5, 409.5); }
int VoltsToAdc2(const double& Volts) { return VoltsToCode(Volts, 2, 1023.75); }
