#include "platform/chart/Plot.h"
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <cmath>

using namespace chart;

namespace {

void AddWave(Series& s, int from, int to)
{
    for (int i = from; i < to; ++i)
        s.addXY(i * 0.01, 50 + 40 * std::sin(i * 0.05));
}

enum class tHook { None, LegendOnly, FromValues };

struct tRedrawCase {
    const char* Name;
    bool AutoMax;       // the left axis follows the data and the new points pass its top
    tHook Hook;         // a draw-end hook drawing a legend box, or one that says it reads values
    bool SecondSeries;  // the second series gets its first point: a new legend row
    bool WholeReplot;   // so the axes, labels and hook are drawn again
};

class ChartRedraw : public ::testing::TestWithParam<tRedrawCase> {};

// New points draw the series again over the kept picture of the rest; whatever the path, the
// chart on the screen is the one a whole replot of the same state draws.
TEST_P(ChartRedraw, NewPointsShowWhatAWholeReplotShows)
{
    const tRedrawCase& c = GetParam();
    Plot plot;
    plot.resize(400, 300);
    plot.show();
    plot.bottomAxis().setMinMax(0, 20);
    plot.leftAxis().setMinMax(0, 100);
    plot.leftAxis().setGridVisible(true);
    Series& s = plot.addSeries("Line0");
    s.setPen(QPen(Qt::red, 2));
    s.setLegend("X");
    Series& t = plot.addSeries("Line1");
    t.setPen(QPen(Qt::blue, 2));
    t.setLegend("Y");
    plot.addMarker("Level", Orientation::Horizontal, MarkerRole::LevelStatic).setPosition(30);
    if (c.Hook != tHook::None)
        plot.setOnDrawEnd(
            [&](QPainter& painter, QRect field) {
                int row = 0;
                for (const auto& series : plot.seriesList())
                    if (series->count() > 0)
                        painter.fillRect(field.left() + 6, field.top() + 6 + 12 * row++, 40, 10, series->pen().color());
            },
            c.Hook == tHook::LegendOnly);
    AddWave(s, 0, 300);
    QCoreApplication::processEvents();
    if (c.AutoMax)
        plot.leftAxis().setAutoMax(true);
    QCoreApplication::processEvents();

    QSignalSpy replots(plot.customPlot(), &QCustomPlot::afterReplot);
    QSignalSpy layouts(plot.customPlot(), &QCustomPlot::afterLayout);
    AddWave(s, 300, 600);
    if (c.AutoMax)
        s.addXY(6.5, 180);
    if (c.SecondSeries)
        t.addXY(7, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    EXPECT_EQ(layouts.count(), c.WholeReplot ? 1 : 0);
    if (c.AutoMax) {
        EXPECT_EQ(plot.leftAxis().qcpAxis()->range().upper, 180);
    }

    const QImage shown = plot.customPlot()->grab().toImage();
    const QImage whole = plot.grabImage();
    EXPECT_EQ(shown.format(), whole.format());
    EXPECT_TRUE(shown == whole);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartRedraw,
    ::testing::Values(tRedrawCase{"PointsInsideTheAxes", false, tHook::None, false, false},
                      tRedrawCase{"PointsThatMoveAnAutoEnd", true, tHook::None, false, true},
                      tRedrawCase{"PointsUnderALegendBox", false, tHook::LegendOnly, false, false},
                      tRedrawCase{"AFirstPointAddsALegendRow", false, tHook::LegendOnly, true, true},
                      tRedrawCase{"PointsUnderAHookThatReadsValues", false, tHook::FromValues, false, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// A chart nobody can see draws nothing: on a hidden page of a shown window, or in a minimised
// window; it draws once when it can be seen again.
TEST(ChartRedrawHidden, WaitsUntilItCanBeSeen)
{
    QWidget top;
    top.resize(500, 400);
    auto* page = new QWidget(&top);
    auto* layout = new QVBoxLayout(page);
    auto* plot = new Plot(page);
    layout->addWidget(plot);
    page->resize(500, 400);
    top.show();
    Series& s = plot->addSeries("Line0");
    s.addXY(0, 0);
    QCoreApplication::processEvents();
    QSignalSpy replots(plot->customPlot(), &QCustomPlot::afterReplot);

    page->hide();
    s.addXY(1, 1);
    plot->bottomAxis().setMinMax(0, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 0);
    // A picture of the hidden chart is taken as it is now, not as it was last drawn.
    const QImage hidden = plot->customPlot()->grab().toImage();
    EXPECT_EQ(replots.count(), 1);
    EXPECT_TRUE(hidden == plot->grabImage());
    s.addXY(1.5, 0.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 2);
    page->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 3);

    top.showMinimized();
    QCoreApplication::processEvents();
    replots.clear();
    s.addXY(2, 2);
    QCoreApplication::processEvents();
    if (top.isMinimized()) {
        EXPECT_EQ(replots.count(), 0);
    }
    top.showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    EXPECT_EQ(plot->bottomAxis().qcpAxis()->range().upper, 5);
}

// How much is drawn in a rectangle of a white picture whose marks have no blue, and its centre.
struct tInk {
    double Total = 0, X = 0, Y = 0;
};

tInk InkOf(const QImage& image, const QRect& area)
{
    tInk ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double w = 255 - image.pixelColor(x, y).blue();
            ink.Total += w;
            ink.X += w * x;
            ink.Y += w * y;
        }
    if (ink.Total > 0) {
        ink.X /= ink.Total;
        ink.Y /= ink.Total;
    }
    return ink;
}

// Many circle marks are stamped from a picture of one: they stand where the shapes stand, to a
// quarter of a pixel, with the same pen and brush (crosses stay shapes). The second chart draws
// the same points as shapes, in series short enough not to be stamped.
TEST(ChartRedrawMarks, StampedMarksStandWhereTheShapesStand)
{
    for (const PointShape shape : {PointShape::Ellipse, PointShape::DiagCross}) {
        SCOPED_TRACE(int(shape));
        Plot stamped, drawn;
        std::vector<Series*> parts;
        for (Plot* plot : {&stamped, &drawn}) {
            plot->resize(420, 300);
            plot->bottomAxis().setMinMax(0, 10);
            plot->leftAxis().setMinMax(-1.2, 1.2);
        }
        const auto style = [&](Series& s) {
            s.setLineVisible(false);
            s.setPointsVisible(true);
            s.setPointShape(shape);
            s.setPointPen(QPen(Qt::darkGreen, 1));
            s.setPointBrush(QBrush(Qt::yellow));
        };
        Series* one = &stamped.addSeries("All");
        style(*one);
        for (int k = 0; k < 4; ++k) {
            parts.push_back(&drawn.addSeries(QStringLiteral("Part%1").arg(k)));
            style(*parts.back());
        }
        for (int i = 0; i < 160; ++i) {
            const double x = 0.2 + i * 0.0613, y = std::sin(i * 0.137);
            one->addXY(x, y);
            parts[size_t(i / 40)]->addXY(x, y);
        }
        const QImage pictureA = stamped.grabImage(), pictureB = drawn.grabImage();
        const QRect field = drawn.fieldRect();
        ASSERT_EQ(field, stamped.fieldRect());
        const tInk a = InkOf(pictureA, field), b = InkOf(pictureB, field);
        EXPECT_GT(b.Total, 160 * 20 * 128.0);
        EXPECT_NEAR(a.Total / b.Total, 1.0, 0.03);
        // Quarter-pixel steps leave the marks' centre of ink where it was; half a pixel off
        // would move it by half a pixel.
        EXPECT_NEAR(a.X, b.X, 0.1);
        EXPECT_NEAR(a.Y, b.Y, 0.1);
    }
}

} // namespace
