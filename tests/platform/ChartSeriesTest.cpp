/*
 * Checks how a chart series behaves when it is driven through its owning Plot. A keyed series
 * starts in a fast form that needs non-decreasing X, switches to an ordered curve when a point
 * breaks that order, and returns to the fast form on clear. Tests read points back by index, so
 * the same comparison works before and after a switch. The later tests cover style copying, name
 * lookup and replot timing, where replots are queued and need the event loop to run before they
 * can be counted.
 */
#include "platform/Exception.h"
#include "platform/chart/Plot.h"
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <cmath>
#include <vector>

using namespace chart;

namespace {

// Reads through count(), x() and y() instead of the underlying plottable, so a result proves the
// index order callers see in either form.
std::vector<std::pair<double, double>> Points(const Series& s)
{
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < s.count(); ++i)
        out.emplace_back(s.x(i), s.y(i));
    return out;
}

using P = std::vector<std::pair<double, double>>;

TEST(ChartSeries, IndexAccessAfterAddReplaceRemoveClear)
{
    Plot plot;
    Series& s = plot.addSeries("Line0");
    s.addXY(0, 10);
    s.addXY(1, 11);
    s.addXY(1, 12);  // equal keys keep their order
    s.addXY(2, 13);
    EXPECT_EQ(Points(s), (P{{0, 10}, {1, 11}, {1, 12}, {2, 13}}));
    s.replaceXY(1, 0.5, -1);  // still in order: stays fast
    EXPECT_FALSE(s.usesCurve());
    EXPECT_EQ(Points(s), (P{{0, 10}, {0.5, -1}, {1, 12}, {2, 13}}));
    s.removeLast();
    EXPECT_EQ(Points(s), (P{{0, 10}, {0.5, -1}, {1, 12}}));
    // Three points are left, so the valid indices are 0 to 2; 3 is the first one past the end.
    EXPECT_THROW(s.x(3), Exception);
    EXPECT_THROW(s.y(-1), Exception);
    EXPECT_THROW(s.replaceXY(3, 0, 0), Exception);
    s.clear();
    EXPECT_EQ(s.count(), 0);
    EXPECT_THROW(s.x(0), Exception);
    s.removeLast();  // nothing to drop: no fault
    EXPECT_EQ(s.count(), 0);
}

struct tSwitchCase {
    const char* name;
    P initial;
    int replaceAt;  // -1: append `point` instead
    std::pair<double, double> point;
    P expected;
};

// Each case starts in key order, then one append or replacement breaks it.
class ChartSeriesSwitch : public ::testing::TestWithParam<tSwitchCase> {};

// A time series that receives a point out of key order (or a non-finite X) becomes an ordered curve
// and every point keeps its index, which markers rely on.
TEST_P(ChartSeriesSwitch, OutOfOrderKeepsIndices)
{
    const auto& c = GetParam();
    Plot plot;
    Series& s = plot.addSeries("Line0");
    for (auto [x, y] : c.initial)
        s.addXY(x, y);
    EXPECT_FALSE(s.usesCurve());
    if (c.replaceAt < 0)
        s.addXY(c.point.first, c.point.second);
    else
        s.replaceXY(c.replaceAt, c.point.first, c.point.second);
    EXPECT_TRUE(s.usesCurve());
    const P got = Points(s);
    // A fatal check, because the loop below indexes the expected points by the size of the result.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // NaN compares unequal even to itself, so two NaN keys have to be matched with isnan.
        EXPECT_TRUE(got[i].first == c.expected[i].first || (std::isnan(got[i].first) && std::isnan(c.expected[i].first))) << i;
        EXPECT_EQ(got[i].second, c.expected[i].second) << i;
    }
    // Further points go on after the switched ones.
    s.addXY(100, 7);
    EXPECT_EQ(s.x(s.count() - 1), 100);
    EXPECT_EQ(s.count(), static_cast<int>(c.expected.size()) + 1);
    // Clearing brings the fast form back.
    s.clear();
    EXPECT_FALSE(s.usesCurve());
    s.addXY(1, 1);
    EXPECT_EQ(Points(s), (P{{1, 1}}));
}

// Each case breaks the order differently. In ReplacePastNext, key 3 lands at index 0 ahead of key
// 2; a container sorted by key would move it to index 1, but it must stay at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartSeriesSwitch,
    ::testing::Values(tSwitchCase{"AppendBackwards", {{0, 1}, {2, 2}, {4, 3}}, -1, {1, 9}, {{0, 1}, {2, 2}, {4, 3}, {1, 9}}},
                      tSwitchCase{"ReplacePastNext", {{0, 1}, {2, 2}, {4, 3}}, 0, {3, 9}, {{3, 9}, {2, 2}, {4, 3}}},
                      tSwitchCase{"ReplaceBeforePrevious", {{0, 1}, {2, 2}, {4, 3}}, 2, {1, 9}, {{0, 1}, {2, 2}, {1, 9}}},
                      tSwitchCase{"NonFiniteX", {{0, 1}, {2, 2}}, -1, {NAN, 9}, {{0, 1}, {2, 2}, {NAN, 9}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartSeries, OrderedKindKeepsPointOrder)
{
    Plot plot;
    Series& s = plot.addSeries("Loop", SeriesKind::Ordered);
    EXPECT_TRUE(s.usesCurve());
    s.addXY(1, 0);
    s.addXY(0, 1);
    s.addXY(-1, 0);
    s.addXY(0, -1);
    EXPECT_EQ(Points(s), (P{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}));
    // An explicitly ordered series stays a curve after clear, unlike a keyed one that had to
    // switch.
    s.clear();
    EXPECT_TRUE(s.usesCurve());
}

TEST(ChartSeries, BlockAppendMatchesSinglePointsAndFallsBackWhenUnordered)
{
    Plot plot;
    Series& s = plot.addSeries("Line0");
    const double x1[] = {0, 1, 2}, y1[] = {5, 6, 7};
    s.addXY(x1, y1);
    EXPECT_FALSE(s.usesCurve());
    // The order breaks inside the block: 3 follows 2 correctly, then 2.5 steps back. The whole
    // block must still land after the first three points.
    const double x2[] = {3, 2.5}, y2[] = {8, 9};
    s.addXY(x2, y2);
    EXPECT_TRUE(s.usesCurve());
    EXPECT_EQ(Points(s), (P{{0, 5}, {1, 6}, {2, 7}, {3, 8}, {2.5, 9}}));
    const double x3[] = {1};
    // One X against two Y values is refused before anything is stored, so the count stays at 5.
    EXPECT_THROW(s.addXY(x3, y2), Exception);
    EXPECT_EQ(s.count(), 5);
}

TEST(ChartSeries, CopyStyleTakesAllButNameTagAndData)
{
    Plot plot;
    Series& a = plot.addSeries("Line0");
    a.setPen(QPen(Qt::red, 2));
    a.setPointsVisible(true);
    a.setPointShape(PointShape::DiagCross);
    a.setPointBrush(QBrush(Qt::blue, Qt::DiagCrossPattern));
    a.setLegend("X - Координата");
    a.setYAxis(AxisId::Right);
    a.setXAxis(AxisId::Top);
    a.setShown(false);
    a.setTag(0x0102);
    a.addXY(1, 2);
    Series& b = plot.addSeries("Line1");
    b.setTag(7);
    b.copyStyleFrom(a);
    EXPECT_EQ(b.name(), "Line1");
    EXPECT_EQ(b.tag(), 7);
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.pen(), a.pen());
    EXPECT_TRUE(b.pointsVisible());
    EXPECT_EQ(b.pointShape(), PointShape::DiagCross);
    EXPECT_EQ(b.pointBrush(), a.pointBrush());
    EXPECT_EQ(b.legend(), "X - Координата");
    EXPECT_EQ(b.yAxisId(), AxisId::Right);
    EXPECT_EQ(b.xAxisId(), AxisId::Top);
    EXPECT_FALSE(b.shown());
    // The copied axis and visibility must reach the underlying plottable as well as the getters.
    EXPECT_EQ(b.plottable()->valueAxis(), plot.rightAxis().qcpAxis());
    EXPECT_FALSE(b.plottable()->visible());
    // Left is a vertical axis, so it cannot serve as the X axis.
    EXPECT_THROW(b.setXAxis(AxisId::Left), Exception);
}

TEST(ChartSeries, NamesAreUniqueAndRemovable)
{
    Plot plot;
    Series& a = plot.addSeries("Line0");
    EXPECT_THROW(plot.addSeries("Line0"), Exception);
    // The refused duplicate leaves the first series registered under its name.
    EXPECT_EQ(plot.series("Line0"), &a);
    plot.removeSeries(a);
    EXPECT_EQ(plot.series("Line0"), nullptr);
    EXPECT_EQ(plot.customPlot()->plottableCount(), 0);
}

// Nested locks around many appends give exactly one replot, after the last unlock.
TEST(ChartSeries, NestedLocksGiveOneReplot)
{
    Plot plot;
    plot.resize(200, 150);
    Series& a = plot.addSeries("Line0");
    Series& b = plot.addSeries("Line1");
    // Lets replots queued by the setup run before the spy is attached, so it counts just those
    // that follow.
    QCoreApplication::processEvents();
    QSignalSpy replots(plot.customPlot(), &QCustomPlot::afterReplot);
    // Locks count per series: two on a and one on b. Releasing one of a's locks must not let a
    // replot through while the others hold.
    a.setLockInvalidate(true);
    a.setLockInvalidate(true);
    b.setLockInvalidate(true);
    for (int i = 0; i < 100; ++i) {
        a.addXY(i, i);
        b.addXY(i, -i);
    }
    a.setLockInvalidate(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 0);
    a.setLockInvalidate(false);
    b.setLockInvalidate(false);
    EXPECT_FALSE(a.lockInvalidate());
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    // Extra unlocks floor at zero: the next lock still holds.
    a.setLockInvalidate(false);
    a.setLockInvalidate(true);
    EXPECT_TRUE(a.lockInvalidate());
    a.addXY(200, 1);
    QCoreApplication::processEvents();
    // The spy's count is cumulative, so 1 means that the append under the new lock added no
    // replot.
    EXPECT_EQ(replots.count(), 1);
}

TEST(ChartSeries, DeletingPlotWithQueuedReplotIsSafe)
{
    auto plot = std::make_unique<Plot>();
    plot->addSeries("Line0").addXY(1, 1);
    plot->replot();
    // The plot goes away while its replot is still pending; running the event loop afterwards must
    // not reach the deleted object.
    plot.reset();
    QCoreApplication::processEvents();
    SUCCEED();
}

} // namespace
