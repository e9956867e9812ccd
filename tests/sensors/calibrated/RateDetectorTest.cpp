// The rate detector both rate windows configure: the window's minimum and maximum, the
// threshold, the downward crossings, the minimum period and the chaining of periods.
#include "sensors/calibrated/RateDetector.h"
#include "services/FormatFloat.h"
#include "windows/MarkerReadout.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

namespace {

struct tCurve {
    std::vector<double> X, Y;
};

// n samples y(t) at t = k / perSecond (exact where the tests need exact differences).
tCurve Sample(int n, double perSecond, const std::function<double(double)>& y)
{
    tCurve c;
    for (int k = 0; k < n; ++k) {
        c.X.push_back(k / perSecond);
        c.Y.push_back(y(k / perSecond));
    }
    return c;
}

// A level `high` with one sample at `low` at each of the dips' times.
std::function<double(double)> Dips(std::vector<double> times, double high, double low)
{
    return [=](double t) {
        for (double d : times)
            if (std::fabs(t - d) < 1e-9)
                return low;
        return high;
    };
}

// The curve fed as a window feeds it: after every block of `block` points, the whole curve so far.
tRateDetector::tResult FeedInBlocks(tRateDetector& detector, const tCurve& curve, size_t block = 10)
{
    tRateDetector::tResult all;
    for (size_t n = block; ; n += block) {
        const size_t m = std::min(n, curve.X.size());
        const tVectorSeriesView view({curve.X.begin(), curve.X.begin() + long(m)},
                                     {curve.Y.begin(), curve.Y.begin() + long(m)});
        tRateDetector::tResult r = detector.Feed(view);
        all.Points.insert(all.Points.end(), r.Points.begin(), r.Points.end());
        all.LogLines << r.LogLines;
        if (m == curve.X.size())
            return all;
    }
}

} // namespace

TEST(RateDetectorTest, RatesByTheRulesOfEachWindow)
{
    const double pi = std::acos(-1.0);
    struct tCase {
        const char* Name;
        tRateRule Rule;
        tCurve Curve;
        std::vector<QPointF> Points;
    } cases[] = {
        // A breath every 4 s, crossing its mid-level downwards at 1.5 + 4k s: only crossings from
        // 25 s count, and each rate point closes a period, so the next crossing opens a new one.
        {"breathing every 4 s", tRateRule::Breathing(),
         Sample(600, 10, [pi](double t) { return 25 + std::cos(2 * pi * (t - 0.5) / 4); }),
         {{25.5, 15}, {33.5, 15}, {41.5, 15}, {49.5, 15}}},
        // 0.4 s after the open crossing is too soon; 0.5 s closes the period.
        {"breathing too soon", tRateRule::Breathing(), Sample(40 * 20, 20, Dips({10, 26, 26.4, 26.5, 30}, 26, 24)),
         {{26, 120}}},
        // A beat every 0.8 s: every beat from the second closes the period of the one before.
        {"pulse every 0.8 s", tRateRule::Pulse(), Sample(900, 100, Dips({0.4, 1.2, 2, 2.8, 3.6, 4.4, 5.2, 6, 6.8, 7.6, 8.4}, 1, 0)),
         {{6, 75}, {6.8, 75}, {7.6, 75}}},
        // 0.1875 s after the open crossing is too soon, 0.25 s closes it and opens the next.
        {"pulse too soon", tRateRule::Pulse(), Sample(8 * 64, 64, Dips({1, 6, 6.1875, 6.25, 7.25}, 1, 0)),
         {{6, 240}, {6.25, 60}}},
        {"breathing flat", tRateRule::Breathing(), Sample(400, 10, [](double) { return 25.0; }), {}},
        {"pulse flat", tRateRule::Pulse(), Sample(800, 100, [](double) { return 0.5; }), {}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tRateDetector detector(c.Rule);
        const tRateDetector::tResult r = FeedInBlocks(detector, c.Curve);
        ASSERT_EQ(r.Points.size(), c.Points.size());
        for (size_t i = 0; i < c.Points.size(); ++i) {
            EXPECT_NEAR(r.Points[i].x(), c.Points[i].x(), 1e-9) << i;
            EXPECT_NEAR(r.Points[i].y(), c.Points[i].y(), 1e-6) << i;
        }
    }
}

TEST(RateDetectorTest, NothingIsFoundBeforeTheStartTimeAndAFlatLineHasItsOwnLevel)
{
    const tCurve dips = Sample(30 * 20, 20, Dips({2, 6, 10, 14, 18, 22}, 26, 24));
    tRateDetector detector(tRateRule::Breathing());
    // Up to 24.95 s: crossings enough, but the window is not evaluated yet.
    const tRateDetector::tResult r = FeedInBlocks(detector, dips);
    EXPECT_TRUE(r.Points.empty());
    EXPECT_TRUE(r.LogLines.isEmpty());

    // A flat line: minimum = maximum, the threshold ten times the value rounded.
    tRateDetector flat(tRateRule::Breathing());
    FeedInBlocks(flat, Sample(300, 10, [](double) { return 25.34; }));
    EXPECT_EQ(flat.Min(), 25.34);
    EXPECT_EQ(flat.Max(), 25.34);
    EXPECT_EQ(flat.Threshold(), 253);
    EXPECT_EQ(flat.T1(), -1);
}

TEST(RateDetectorTest, TheWindowAndTheLogFollowTheRule)
{
    // The minimum 24 lies 26 s before the end: outside the breathing window of 25 s.
    tCurve c = Sample(40 * 20, 20, Dips({26, 26.5}, 26, 25));
    c.Y[size_t(14 * 20)] = 24;
    tRateDetector detector(tRateRule::Breathing());
    const tRateDetector::tResult r = FeedInBlocks(detector, c, c.X.size());
    EXPECT_EQ(detector.Min(), 25);
    EXPECT_EQ(detector.Max(), 26);
    EXPECT_EQ(detector.Threshold(), 255);
    ASSERT_EQ(r.LogLines.size(), 2);
    const auto f = [](const char* pattern, double v) { return FormatFloat(QLatin1String(pattern), v); };
    // The open crossing's line keeps "max=…t1=" without a separator.
    EXPECT_EQ(r.LogLines[0], QStringLiteral("min=") + f("0.00", 25) + QStringLiteral("\r\nmax=") + f("0.00", 26) +
                                 QStringLiteral("t1=") + f("0.0000", 26));
    EXPECT_EQ(r.LogLines[1], QStringLiteral("t2=") + f("0.0000", 26.5) + QStringLiteral(" curr=250 prev=260 freq") +
                                 f("0.0000", 120));
    EXPECT_EQ(detector.T1(), -1);
    EXPECT_EQ(detector.T2(), 26.5);

    // The pulse's line names the closing time only, and the period chains on.
    tRateDetector pulse(tRateRule::Pulse());
    const tRateDetector::tResult p = FeedInBlocks(pulse, Sample(8 * 64, 64, Dips({6, 6.5}, 1, 0)));
    ASSERT_EQ(p.LogLines.size(), 2);
    EXPECT_EQ(p.LogLines[1], QStringLiteral("t2=") + f("0.0000", 6.5));
    EXPECT_EQ(pulse.T1(), 6.5);
}
