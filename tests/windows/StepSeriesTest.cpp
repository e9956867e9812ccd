/*
 * Feeds blocks of samples to a tStepSeries and checks the line it leaves on the chart and the
 * edges it reports. A table row may plot an earlier block first, so the tested block can continue
 * a line as well as start one. Times are in seconds and follow from the sample period and the
 * number of samples already drawn; a reported edge is drawn as two points at the same time.
 */
#include "platform/chart/Plot.h"
#include "windows/StepSeries.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using tPoints = std::vector<std::pair<double, double>>;
using tStart = tStepSeries::tStart;

std::vector<std::pair<double, double>> PointsOf(const chart::Series& s)
{
    tPoints points;
    for (int i = 0; i < s.count(); ++i)
        points.emplace_back(s.x(i), s.y(i));
    return points;
}

// ASSERT_EQ leaves only this function when the sizes differ, which keeps the loop inside both
// vectors; the caller goes on. Times come from multiplying a period, so they get a tolerance,
// while levels must match exactly.
void ExpectPoints(const tPoints& actual, const tPoints& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-12) << "point " << i;
        EXPECT_EQ(actual[i].second, expected[i].second) << "point " << i;
    }
}

// An expected level change at time X. Length is how long the level before it lasted: samples 0, 1,
// 1, 1, 0 at 1 ms with the first doubled rise at 0 and fall at 0.003 with Length 0.003.
struct tEdgeRow {
    bool Rising;
    double X;
    double Length;
};

struct tStepCase {
    const char* Name;
    tStart Start;
    int PeriodUs;
    std::vector<double> Earlier; // a block plotted before the one under test
    std::vector<double> Block;
    tPoints Points;
    std::vector<tEdgeRow> Edges;
    // False when the block was empty, and LastTime is then not compared. In the rows whose block
    // changes level, LastTime is one period before the line's end; in the all-equal rows it is the
    // end itself, as in 0.0002 + 3 * 0.0002 = 0.0008.
    bool HasLastTime;
    double LastTime;
};

const std::vector<tStepCase>& Cases()
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::vector<tStepCase> cases = {
        {"first two samples as they come, then a rise", tStart::TwoSamples, 500, {}, {0, 0, 0, 1},
         {{0, 0}, {0.001, 0}, {0.001, 1}, {0.0015, 1}}, {{true, 0.001, 0.001}}, true, 0.001},
        {"first sample doubled, then a rise", tStart::DoubledFirst, 1000, {}, {0, 0, 1},
         {{0, 0}, {0.001, 0}, {0.001, 1}, {0.002, 1}}, {{true, 0.001, 0.001}}, true, 0.001},
        {"two different first samples make no edge", tStart::TwoSamples, 1000, {}, {1, 0},
         {{0, 1}, {0.001, 0}}, {}, true, 0},
        {"a doubled first sample can rise at once", tStart::DoubledFirst, 1000, {}, {0, 1},
         {{0, 0}, {0, 0}, {0, 1}, {0.001, 1}}, {{true, 0, 0}}, true, 0},
        {"a fall reports how long the level was high", tStart::DoubledFirst, 1000, {}, {0, 1, 1, 1, 0},
         {{0, 0}, {0, 0}, {0, 1}, {0.003, 1}, {0.003, 0}, {0.004, 0}},
         {{true, 0, 0}, {false, 0.003, 0.003}}, true, 0.003},
        {"an all-equal block only moves the last point", tStart::DoubledFirst, 200, {0, 1}, {1, 1, 1},
         {{0, 0}, {0, 0}, {0, 1}, {0.0008, 1}}, {}, true, 0.0008},
        {"an all-equal block on a two-sample start", tStart::TwoSamples, 500, {0, 0}, {0, 0},
         {{0, 0}, {0.0015, 0}}, {}, true, 0.0015},
        {"an empty block on an empty line", tStart::DoubledFirst, 1000, {}, {}, {}, {}, false, 0},
        {"an empty block keeps the line", tStart::TwoSamples, 1000, {0, 1}, {},
         {{0, 0}, {0.001, 1}}, {}, false, 0},
    };
    return cases;
}

TEST(StepSeriesTest, PlotsBlocksAsStepLines)
{
    for (const tStepCase& row : Cases()) {
        SCOPED_TRACE(row.Name);
        chart::Plot plot;
        chart::Series& series = plot.addSeries(QStringLiteral("Line0"));
        tStepSeries steps(series, row.Start);
        const double s = row.PeriodUs * 0.001 * 0.001;
        // An empty Earlier adds no points, so such a row starts on an empty line.
        steps.AddBlock(row.Earlier, s);

        const tStepSeries::tBlock block = steps.AddBlock(row.Block, s);

        ExpectPoints(PointsOf(series), row.Points);
        ASSERT_EQ(block.Edges.size(), row.Edges.size());
        for (size_t i = 0; i < row.Edges.size(); ++i) {
            EXPECT_EQ(block.Edges[i].Rising, row.Edges[i].Rising) << "edge " << i;
            EXPECT_NEAR(block.Edges[i].X, row.Edges[i].X, 1e-12) << "edge " << i;
            EXPECT_NEAR(block.Edges[i].Length, row.Edges[i].Length, 1e-12) << "edge " << i;
        }
        EXPECT_EQ(block.HasLastTime, row.HasLastTime);
        if (row.HasLastTime) {
            EXPECT_NEAR(block.LastTime, row.LastTime, 1e-12);
        }
        EXPECT_FALSE(series.lockInvalidate());
    }
}

// A block leaves the redraw lock as it found it: a lock the window holds around several series
// stays held until the window lets it go.
TEST(StepSeriesTest, BlockLockNestsInsideTheWindowsLock)
{
    chart::Plot plot;
    chart::Series& series = plot.addSeries(QStringLiteral("Line0"));
    tStepSeries steps(series, tStart::DoubledFirst);
    series.setLockInvalidate(true);
    const double values[] = {0, 1, 0};
    steps.AddBlock(values, 0.001);
    EXPECT_TRUE(series.lockInvalidate());
    series.setLockInvalidate(false);
    EXPECT_FALSE(series.lockInvalidate());
}

} // namespace
