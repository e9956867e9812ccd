#include "platform/chart/Plot.h"
#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <cmath>
#include <ostream>

using namespace chart;

namespace {

struct tRangeCase {
    double min, max;
};

void PrintTo(const tRangeCase& c, std::ostream* os)
{
    *os << c.min << " to " << c.max;
}

class ChartAxisRange : public ::testing::TestWithParam<tRangeCase> {};

// Equal and inverted limits are kept exactly as set while the drawn range stays usable.
TEST_P(ChartAxisRange, KeepsStoredLimitsAndShowsValidRange)
{
    Plot plot;
    plot.resize(300, 200);
    const auto c = GetParam();
    for (Axis* a : {&plot.leftAxis(), &plot.bottomAxis()}) {
        a->setMinMax(c.min, c.max);
        EXPECT_EQ(a->min(), c.min);
        EXPECT_EQ(a->max(), c.max);
        const QCPRange shown = a->qcpAxis()->range();
        EXPECT_LT(shown.lower, shown.upper);
        EXPECT_TRUE(QCPRange::validRange(shown));
        // Beyond what the drawing library can show, only validity is asked.
        if (std::abs(c.min) < 1e200 && std::abs(c.max) < 1e200) {
            EXPECT_LE(shown.lower, std::min(c.min, c.max));
            EXPECT_GE(shown.upper, std::max(c.min, c.max));
        }
    }
    plot.replotNow();
    // Pixel conversion on the drawn range stays finite.
    EXPECT_TRUE(std::isfinite(plot.leftAxis().valueAtPixel(50)));
    EXPECT_TRUE(std::isfinite(plot.bottomAxis().valueAtPixel(50)));
}

INSTANTIATE_TEST_SUITE_P(Limits, ChartAxisRange,
                         ::testing::Values(tRangeCase{0, 0}, tRangeCase{5, 5}, tRangeCase{10, 2}, tRangeCase{0, 20},
                                           tRangeCase{-1e-300, 1e-300}, tRangeCase{1e300, 1e300}));

TEST(ChartAxis, SetMinSetMaxMoveAndNonFinite)
{
    Plot plot;
    Axis& a = plot.bottomAxis();
    a.setMinMax(0, 20);
    a.setMin(3);
    EXPECT_EQ(a.min(), 3);
    a.setMax(7);
    EXPECT_EQ(a.max(), 7);
    a.moveMinMax(5);
    EXPECT_EQ(a.min(), 8);
    EXPECT_EQ(a.max(), 12);
    // A non-finite limit is refused and the old one stays.
    a.setMin(NAN);
    a.setMax(INFINITY);
    a.setMinMax(1, NAN);
    a.moveMinMax(NAN);
    EXPECT_EQ(a.min(), 8);
    EXPECT_EQ(a.max(), 12);
}

TEST(ChartAxis, AutoEndsFollowShownSeriesWithoutMargin)
{
    Plot plot;
    plot.resize(300, 200);
    Series& s = plot.addSeries("Line0");
    Series& hidden = plot.addSeries("Line1");
    Series& right = plot.addSeries("Line2");
    right.setYAxis(AxisId::Right);
    Axis& y = plot.leftAxis();
    y.setMinMax(0, 100);
    y.setAutoMax(true);
    s.addXY(0, 5);
    s.addXY(1, 250);
    s.addXY(2, NAN);        // stored, but ignored by the auto end
    hidden.addXY(0, 1000);  // not shown: ignored
    hidden.setShown(false);
    right.addXY(0, 5000);   // another axis: ignored
    EXPECT_EQ(y.max(), 250);
    EXPECT_EQ(y.min(), 0);
    plot.replotNow();
    EXPECT_EQ(y.qcpAxis()->range().upper, 250);

    y.setAutoMin(true);
    EXPECT_EQ(y.min(), 5);
    // An explicit set of an end turns that end's switch off only.
    y.setMin(-1);
    EXPECT_FALSE(y.autoMin());
    EXPECT_TRUE(y.autoMax());
    EXPECT_EQ(y.min(), -1);
    y.setMax(10);
    EXPECT_FALSE(y.autoMax());
    EXPECT_EQ(y.max(), 10);
}

TEST(ChartAxis, AutoEndWithoutDataKeepsItsValueAndClearedDataKeepsLast)
{
    Plot plot;
    Series& s = plot.addSeries("Line0");
    Axis& x = plot.bottomAxis();
    x.setMinMax(0, 20);
    x.setAutoMax(true);
    EXPECT_EQ(x.max(), 20);
    s.addXY(0, 1);
    s.addXY(30, 1);
    plot.replotNow();
    EXPECT_EQ(x.max(), 30);
    s.clear();
    plot.replotNow();
    EXPECT_EQ(x.max(), 30);
}

// The auto end must follow edits that remove the extreme point, not only appends.
TEST(ChartAxis, AutoEndFollowsReplaceAndRemoveOfExtremes)
{
    Plot plot;
    Series& s = plot.addSeries("Line0");
    Axis& y = plot.leftAxis();
    y.setAutoMin(true);
    y.setAutoMax(true);
    for (double v : {3.0, 9.0, 1.0, 4.0})
        s.addXY(s.count(), v);
    EXPECT_EQ(y.max(), 9);
    s.replaceXY(1, 1, 2);
    EXPECT_EQ(y.max(), 4);
    s.removeLast();
    EXPECT_EQ(y.max(), 3);
    EXPECT_EQ(y.min(), 1);
}

TEST(ChartAxis, LabelsThroughFormatterPatternOrOff)
{
    Plot plot;
    Axis& a = plot.leftAxis();
    EXPECT_EQ(a.tickLabel(2.5), "2.5");
    SetPatternFormatter([](const QString& pattern, double v) { return pattern + ":" + QString::number(v); });
    a.setLabelFormat("###0.##");
    EXPECT_EQ(a.tickLabel(2.5), "###0.##:2.5");
    a.setLabelFormatter([](double v) { return QString("<%1>").arg(v); });
    EXPECT_EQ(a.tickLabel(2.5), "<2.5>");
    // A formatter that fails still gives a label: drawing must go on.
    a.setLabelFormatter([](double) -> QString { throw std::runtime_error("bad"); });
    EXPECT_EQ(a.tickLabel(2.5), "2.5");
    a.setLabelFormatter({});
    SetPatternFormatter({});
    EXPECT_EQ(a.tickLabel(2.5), "2.5");

    // The drawn labels are the formatter's.
    a.setLabelFormatter([](double v) { return QString("L%1").arg(v); });
    a.setMinMax(0, 100);
    a.setTickCount(11);
    plot.resize(300, 300);
    plot.replotNow();
    const QVector<QString> labels = a.qcpAxis()->tickVectorLabels();
    EXPECT_TRUE(labels.contains("L0"));
    EXPECT_TRUE(labels.contains("L50"));
    EXPECT_TRUE(labels.contains("L100"));
    const QVector<double> ticks = a.qcpAxis()->tickVector();
    EXPECT_EQ(std::count_if(ticks.begin(), ticks.end(), [](double t) { return t >= 0 && t <= 100; }), 11);
    a.setLabelsVisible(false);
    EXPECT_FALSE(a.qcpAxis()->tickLabels());
}

TEST(ChartAxis, ValueAtPixelUnsizedIsDefinedAndSizedRoundTrips)
{
    Plot plot;
    plot.bottomAxis().setMinMax(0, 0);
    EXPECT_TRUE(std::isfinite(plot.bottomAxis().valueAtPixel(10)));
    plot.resize(400, 300);
    plot.bottomAxis().setMinMax(0, 20);
    plot.leftAxis().setMinMax(-5, 5);
    plot.replotNow();
    const QRect f = plot.fieldRect();
    EXPECT_NEAR(plot.bottomAxis().valueAtPixel(f.left()), 0, 1e-9);
    EXPECT_NEAR(plot.bottomAxis().valueAtPixel(f.left() + f.width()), 20, 1e-9);
    EXPECT_NEAR(plot.leftAxis().valueAtPixel(plot.leftAxis().pixelOfValue(2.5)), 2.5, 1e-9);
}

} // namespace

// A chart tiled small keeps readable labels: the ticks thin to a step whose labels no longer
// overlap, both ends kept where a divisor of the step count allows; a tall chart keeps them all.
TEST(ChartAxis, TicksThinOutWhenTheirLabelsWouldOverlap)
{
    Plot plot;
    Axis& left = plot.leftAxis();
    left.setMinMax(0, 200);
    left.setTickCount(16);
    plot.resize(400, 600);
    plot.replotNow();
    EXPECT_EQ(left.qcpAxis()->tickVector().size(), 16);

    plot.resize(400, 110);
    plot.replotNow();
    const QVector<double> ticks = left.qcpAxis()->tickVector();
    ASSERT_GE(ticks.size(), 2);
    EXPECT_LT(ticks.size(), 16);
    EXPECT_EQ(ticks.front(), 0);
    EXPECT_EQ(ticks.back(), 200);
    const double labelHeight = QFontMetricsF(left.qcpAxis()->tickLabelFont()).height();
    EXPECT_GE(left.qcpAxis()->coordToPixel(ticks[0]) - left.qcpAxis()->coordToPixel(ticks[1]), labelHeight);

    // Long labels on a narrow bottom axis thin the same way.
    Axis& bottom = plot.bottomAxis();
    bottom.setMinMax(0, 1000000);
    bottom.setTickCount(11);
    plot.resize(200, 300);
    plot.replotNow();
    const QVector<double> x = bottom.qcpAxis()->tickVector();
    EXPECT_LT(x.size(), 11);
    EXPECT_EQ(x.front(), 0);
}
