#include "windows/Iir5LowPass.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// The difference equation written out over plain histories, summed in the filter's order.
std::vector<double> Reference(const std::vector<double>& xs)
{
    std::vector<double> ys;
    const auto x = [&](size_t n, int k) { return n >= size_t(k) ? xs[n - size_t(k)] : 0.0; };
    const auto y = [&](size_t n, int k) { return n >= size_t(k) ? ys[n - size_t(k)] : 0.0; };
    for (size_t n = 0; n < xs.size(); ++n) {
        double acc = xs[n] * IirB[0];
        for (int k = 1; k <= 4; ++k) {
            acc += IirB[k] * x(n, k);
            acc -= IirA[k] * y(n, k);
        }
        acc += IirB[5] * x(n, 5);
        acc -= IirA[5] * y(n, 5);
        ys.push_back(acc / IirA[0]);
    }
    return ys;
}

TEST(Iir5LowPass, ConstantFromRestStartsAtB0TimesItAndSettlesOnIt)
{
    for (double c : {1.0, -9.81, 2048.0}) {
        tIirState state;
        EXPECT_DOUBLE_EQ(Iir5LowPass(state, c), c * 9.066644224621e-05) << c;
        double y = 0;
        for (int i = 0; i < 400; ++i)
            y = Iir5LowPass(state, c);
        EXPECT_NEAR(y, c, std::abs(c) * 1e-6) << c;
    }
}

TEST(Iir5LowPass, MatchesTheDifferenceEquationExactly)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-20, 20);
    std::vector<double> xs;
    for (int i = 0; i < 23; ++i)
        xs.push_back(value(random));
    const std::vector<double> expected = Reference(xs);
    tIirState state;
    for (size_t n = 0; n < xs.size(); ++n)
        EXPECT_EQ(Iir5LowPass(state, xs[n]), expected[n]) << n;
    // The rings only ever use entries 0-4.
    EXPECT_LT(state.InputPos, 5);
    EXPECT_LT(state.OutputPos, 5);
    EXPECT_EQ(state.Inputs[5], 0);
    EXPECT_EQ(state.Outputs[5], 0);
}

TEST(Iir5LowPass, HasUnitGainAndKeepsStrayPositionsInsideTheRings)
{
    // Unit gain at zero frequency: the numerator's sum over the denominator's.
    double b = 0, a = 0;
    for (int k = 0; k < IirLength; ++k) {
        b += IirB[k];
        a += IirA[k];
    }
    EXPECT_NEAR(b / a, 1.0, 1e-6);
    // A state with positions beyond the rings (not made by the filter) is read within them.
    tIirState state;
    state.InputPos = 200;
    state.OutputPos = 9;
    EXPECT_DOUBLE_EQ(Iir5LowPass(state, 1), IirB[0]);
    EXPECT_LT(state.InputPos, 5);
}

} // namespace
