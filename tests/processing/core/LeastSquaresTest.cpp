/*
 * Checks least-squares fits of a line and the formatting of numbers to a count of significant
 * digits. Fit calls CalcLeastSquares with outputs preset to marker values, so a test can tell a
 * result that was written from one left alone. Line type 1 fits A*x + B, type 2 fits A*x and type
 * 3 the constant B. The FormatSignificant tests change the shared decimal separator, so their
 * fixture saves it before each test and restores it afterwards.
 */
#include "platform/FormatSettings.h"
#include "processing/core/LeastSquares.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUntouched = -7.0; // what dA and dB held before the call

// The presets match no expected result: a failed call that forgot to clear A or B would leave 99
// and be noticed.
struct tFit {
    bool ok = false;
    double A = 99, B = 99, dA = kUntouched, dB = kUntouched;
};

tFit Fit(const std::vector<double>& x, const std::vector<double>& y, int lineType)
{
    tFit f;
    f.ok = CalcLeastSquares(x, y, lineType, f.A, f.B, f.dA, f.dB);
    return f;
}

TEST(LeastSquares, ThreeLineTypesOnTheSamePoints)
{
    // For type 1 the means are 2 and 10/3, so A = 3/2 and B = 10/3 - 3. Type 2 gives 23/14 and
    // type 3 the mean of y. The squared residuals of type 1 add up to 1/6; dA is the root of that
    // over 3 points times the x spread of 2, and dB is its root divided by 3.
    const std::vector<double> x{1, 2, 3}, y{2, 3, 5};
    struct {
        int lineType;
        double A, B, dA, dB;
    } const cases[] = {
        {1, 1.5, 0.333333, 0.166667, 0.136083},
        {2, 1.642857, 0, 0.071429, 0},
        {3, 0, 3.333333, 0, 0},
    };
    for (const auto& c : cases) {
        const tFit f = Fit(x, y, c.lineType);
        ASSERT_TRUE(f.ok) << c.lineType;
        EXPECT_NEAR(f.A, c.A, 1e-6) << c.lineType;
        EXPECT_NEAR(f.B, c.B, 1e-6) << c.lineType;
        EXPECT_NEAR(f.dA, c.dA, 1e-6) << c.lineType;
        EXPECT_NEAR(f.dB, c.dB, 1e-6) << c.lineType;
    }
}

TEST(LeastSquares, ExactLineHasNoError)
{
    for (const std::vector<double>& x : {std::vector<double>{1, 2, 3}, std::vector<double>{-2, 0, 0.5, 4, 10}}) {
        std::vector<double> y;
        for (double v : x)
            y.push_back(2 * v + 1);
        const tFit f = Fit(x, y, 1);
        ASSERT_TRUE(f.ok);
        EXPECT_DOUBLE_EQ(f.A, 2);
        EXPECT_DOUBLE_EQ(f.B, 1);
        // A square root enlarges rounding residue, turning 1e-16 into 1e-8, hence the tolerance.
        // The small whole numbers further down must give exactly 0.
        EXPECT_NEAR(f.dA, 0, 1e-7);
        EXPECT_NEAR(f.dB, 0, 1e-7);
    }
    const tFit exact = Fit({1, 2, 3}, {3, 5, 7}, 1);
    EXPECT_EQ(exact.dA, 0);
    EXPECT_EQ(exact.dB, 0);
}

TEST(LeastSquares, AbscissaeFarFromTheOrigin)
{
    // Times as day counts, one second apart, the ordinate growing by 2 a second.
    std::vector<double> days, values;
    // Neighbouring x differ by about 1.2e-5 while their squares are near 2e9, so a slope taken
    // from differences of raw sums would lose most of its digits.
    for (int k = 0; k < 10; ++k) {
        days.push_back(46000.5 + k / 86400.0);
        values.push_back(2.0 * k);
    }
    const tFit f = Fit(days, values, 1);
    ASSERT_TRUE(f.ok);
    // 2 a second is 2 * 86400 = 172800 a day. Doubles near 46000 are about 7e-12 apart, which
    // alone can shift the slope by about 0.1.
    EXPECT_NEAR(f.A, 172800, 0.5);
    // B is near -7.9e9 here, so the line is checked at a point instead: the fourth ordinate is 2 *
    // 3 = 6.
    EXPECT_NEAR(f.A * days[3] + f.B, 6, 1e-3);

    // The x are exact, but their squares near 1e16 exceed what a double holds to the unit.
    const tFit far = Fit({1e8, 1e8 + 1, 1e8 + 2}, {1, 3, 5}, 1);
    ASSERT_TRUE(far.ok);
    EXPECT_DOUBLE_EQ(far.A, 2);
    EXPECT_NEAR(far.B, -2e8 + 1, 1e-6);
}

// Every failure sets A and B to 0. dA and dB are cleared too for too few points or values out of
// range, but keep their contents for x without spread or an unknown line type. The NaN row with
// type 4 shows that the values are checked before the type.
TEST(LeastSquares, FailuresAndWhatTheyLeave)
{
    const std::vector<double> one{2}, three{1, 2, 3};
    struct {
        const char* what;
        std::vector<double> x, y;
        int lineType;
        bool errorsZeroed; // else dA and dB keep what they held
    } const cases[] = {
        {"one point, line", one, one, 1, true},
        {"no points, line", {}, {}, 1, true},
        {"no points, proportional", {}, {}, 2, true},
        {"no points, constant", {}, {}, 3, true},
        {"all x equal", {0.3, 0.3, 0.3}, three, 1, false},
        {"all x equal, two", {5, 5}, {1, 2}, 1, false},
        {"all x zero, proportional", {0, 0}, {1, 2}, 2, false},
        {"line type 0", three, three, 0, false},
        {"line type 4", three, three, 4, false},
        {"line type -1", three, three, -1, false},
        {"y shorter than x", three, {1, 2}, 1, true},
        {"y shorter, constant", three, {}, 3, true},
        {"NaN ordinate", three, {1, kNan, 3}, 1, true},
        {"infinite abscissa", {1, kInf, 3}, three, 2, true},
        {"NaN with an unknown line type", three, {1, kNan, 3}, 4, true},
        {"squares beyond the range", {1e200, -1e200, 0}, three, 1, true},
        {"proportional squares beyond the range", {1e200, 1}, {1, 2}, 2, true},
        {"constant sum beyond the range", {1, 2}, {1.7e308, 1.7e308}, 3, true},
    };
    for (const auto& c : cases) {
        const tFit f = Fit(c.x, c.y, c.lineType);
        EXPECT_FALSE(f.ok) << c.what;
        EXPECT_EQ(f.A, 0) << c.what;
        EXPECT_EQ(f.B, 0) << c.what;
        const double errors = c.errorsZeroed ? 0 : kUntouched;
        EXPECT_EQ(f.dA, errors) << c.what;
        EXPECT_EQ(f.dB, errors) << c.what;
    }
}

TEST(LeastSquares, SinglePointAndLongerOrdinates)
{
    // One point is enough for types 2 and 3, giving 5/2 and 5, though type 1 refuses it.
    const tFit proportional = Fit({2}, {5}, 2);
    ASSERT_TRUE(proportional.ok);
    EXPECT_DOUBLE_EQ(proportional.A, 2.5);
    EXPECT_EQ(proportional.dA, 0);
    const tFit constant = Fit({2}, {5}, 3);
    ASSERT_TRUE(constant.ok);
    EXPECT_EQ(constant.B, 5);

    // Values of y beyond the n points take no part.
    const tFit line = Fit({1, 2, 3}, {3, 5, 7, 1000}, 1);
    ASSERT_TRUE(line.ok);
    EXPECT_DOUBLE_EQ(line.A, 2);
    // The length of x sets n: the mean is (4 + 6) / 2 = 5, not 502.5 over all four values.
    const tFit mean = Fit({1, 2}, {4, 6, 1000, 1000}, 3);
    ASSERT_TRUE(mean.ok);
    EXPECT_EQ(mean.B, 5);
}

class FormatSignificantTest : public ::testing::Test {
protected:
    void SetUp() override { FSaved = DecimalSeparator(); }
    void TearDown() override { SetDecimalSeparator(FSaved); }
    QChar FSaved;
};

TEST_F(FormatSignificantTest, ThreeDigitsUnderEitherSeparator)
{
    // The decimals follow from the size before rounding, so 9.996 gets two and becomes "10.00".
    // They stop at six, which leaves "0.000012" for 1.2e-5.
    struct {
        double value;
        const char* text;
    } const cases[] = {
        {1.23456, "1.23"},       {0.0012344, "0.00123"}, {0.000123456, "0.000123"}, {0.0001, "0.000100"},
        {0.5, "0.500"},          {1.0, "1.00"},          {100.0, "100"},            {123.456, "123"},
        {1234.5, "1230"},        {-1234.5, "-1230"},     {12345.678, "12300"},      {9.996, "10.00"},
        {99960, "100000"},       {-0.98765, "-0.988"},   {2e-7, "0"},               {1.2e-5, "0.000012"},
        {5e-7, "0"},             {-0.0, "0"},            {-9.996, "-10.00"},        {999.6, "1000"},
    };
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        for (const auto& c : cases) {
            SetDecimalSeparator(separator);
            EXPECT_EQ(FormatSignificant(3, c.value), QString::fromLatin1(c.text)) << c.value << " under " << separator.toLatin1();
            // The text has a point under either setting, and the call must leave the setting as it
            // found it.
            EXPECT_EQ(DecimalSeparator(), separator);
        }
    }
}

TEST_F(FormatSignificantTest, TiesRoundAwayFromZeroAndOtherDigitCounts)
{
    // 0.125 and 2.5 are exact in binary and so true ties; rounding to even would give 0.12 and 2.
    // Counts below 1 act as 1, and large ones, up to INT_MAX, end at six decimals.
    struct {
        int digits;
        double value;
        const char* text;
    } const cases[] = {
        {2, 0.125, "0.13"},   {2, -0.125, "-0.13"}, {1, 2.5, "3"},       {1, -2.5, "-3"},
        {1, 0.05, "0.05"},    {2, 0.05, "0.050"},   {4, 0.00012345, "0.000123"}, // too few: six decimals
        {0, 1.23456, "1"},    {-5, 7.7, "8"},       {1, 96, "100"},      {4, 3.14159265, "3.142"},
        {6, 2.0, "2.00000"},  {7, 2.0, "2.000000"}, {8, 2.0, "2.000000"}, {INT_MAX, 2.0, "2.000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSignificant(c.digits, c.value), QString::fromLatin1(c.text)) << c.digits << " of " << c.value;
}

TEST_F(FormatSignificantTest, LargeValuesAndNonFinite)
{
    // A comma is set to show that the exponent form ignores it too. That form starts at 1E15 after
    // rounding, so 999999999999999 already uses it.
    SetDecimalSeparator(u',');
    EXPECT_EQ(FormatSignificant(3, 123456789012345.0), "123000000000000");
    EXPECT_EQ(FormatSignificant(3, -98765432109876.5), "-98800000000000");
    EXPECT_EQ(FormatSignificant(3, 1.23456e15), "1.23E15");
    EXPECT_EQ(FormatSignificant(3, 999999999999999.0), "1E15");
    EXPECT_EQ(FormatSignificant(3, -2.5e20), "-2.5E20");
    EXPECT_EQ(FormatSignificant(2, 1.5e300), "1.5E300");
    EXPECT_EQ(FormatSignificant(3, kNan), "NAN");
    EXPECT_EQ(FormatSignificant(3, kInf), "INF");
    EXPECT_EQ(FormatSignificant(3, -kInf), "-INF");
    EXPECT_EQ(DecimalSeparator(), QChar(u','));
}

} // namespace
