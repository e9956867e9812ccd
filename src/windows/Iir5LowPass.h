#pragma once
#include <cstdint>

// The fifth-order low-pass filter of the three-axis motion sensors: a Butterworth design by the
// bilinear transform with gain 1 at zero frequency and -3 dB at about 0.0548 of the sampling rate,
// run as a direct-form-I recursion over rings of the last five inputs and outputs. The sums are
// taken in one fixed order so that every window that filters gets the same bits.
constexpr int IirLength = 6;
extern const double IirB[IirLength];
extern const double IirA[IirLength];

// The history of one filtered signal. Only entries 0-4 of each ring are used; all members zero is
// a filter at rest (every past input and output 0).
struct tIirState {
    double Inputs[IirLength] = {};
    double Outputs[IirLength] = {};
    uint8_t InputPos = 0;
    uint8_t OutputPos = 0;
};

// The next output for Value. Each call steps both ring positions by four places modulo five, so
// the slot read first by the next call is the one just written: the newest history entry meets
// coefficient 1, the oldest coefficient 5.
double Iir5LowPass(tIirState& State, double Value);
