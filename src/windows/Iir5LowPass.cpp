/*
 * Advances a recursive filter by one sample, keeping the past inputs and outputs in two small
 * rings that the caller owns.
 */
#include "windows/Iir5LowPass.h"

const double IirB[IirLength] = {9.066644224621e-05, 0.0004533322112311, 0.0009066644224621,
                                0.0009066644224621, 0.0004533322112311, 9.066644224621e-05};
const double IirA[IirLength] = {1.0, -3.887515711349, 6.144099933287, -4.920284103301, 1.992587743416, -0.3259865359013};

namespace {
void Step(uint8_t& Pos)
{
    if (++Pos == IirLength - 1)
        Pos = 0;
}
} // namespace

double Iir5LowPass(tIirState& State, double Value)
{
    // A position out of 0..4 (a state not made here) would read past the used entries.
    State.InputPos %= IirLength - 1;
    State.OutputPos %= IirLength - 1;
    double acc = Value * IirB[0];
    for (int k = 1; k <= IirLength - 2; ++k) {
        acc += IirB[k] * State.Inputs[State.InputPos];
        Step(State.InputPos);
        acc -= IirA[k] * State.Outputs[State.OutputPos];
        Step(State.OutputPos);
    }
    // The oldest input is used before Value takes its slot. Starting at position 0, the loop reads
    // slots 0 to 3 and stops at 4, which holds the oldest entry and receives the newest.
    acc += IirB[IirLength - 1] * State.Inputs[State.InputPos];
    State.Inputs[State.InputPos] = Value;
    acc -= IirA[IirLength - 1] * State.Outputs[State.OutputPos];
    const double result = acc / IirA[0];
    State.Outputs[State.OutputPos] = result;
    return result;
}
