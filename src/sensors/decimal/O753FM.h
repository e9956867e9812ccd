#pragma once
// Codes and volts of the two-channel oscilloscope sensors. Their converter reads each input range
// from its lower to its upper end as a 12-bit code 0..4095; one code step is the range's width
// divided by 4095. One pair of functions per range: ±100 V, ±25 V, ±5 V and ±2 V.

// Code -> volts: code · k - N.
double AdcToVolts100(const double& Code);
double AdcToVolts25(const double& Code);
double AdcToVolts5(const double& Code);
double AdcToVolts2(const double& Code);

// Volts -> code: (v + N) · m truncated toward zero, then held to 0..4095. Volts that are no number
// (NaN) give 0, infinities the nearer end.
int VoltsToAdc100(const double& Volts);
int VoltsToAdc25(const double& Volts);
int VoltsToAdc5(const double& Volts);
int VoltsToAdc2(const double& Volts);
