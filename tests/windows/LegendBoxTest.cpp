#include "platform/chart/Plot.h"
#include "windows/LegendBox.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

class LegendBoxTest : public ::testing::Test {
protected:
    LegendBoxTest()
    {
        for (const char* name : {"A", "B", "C"}) {
            chart::Series& s = plot.addSeries(QLatin1String(name));
            s.setPen(QPen(Qt::red, 2));
            series.push_back(&s);
        }
        series[0]->setLegend(QStringLiteral("X - Координата"));
        series[1]->setLegend(QStringLiteral("Сумма"));
        series[2]->setLegend(QStringLiteral("Z - Координата, длинная подпись"));
    }
    QFontMetrics Metrics() const { return QFontMetrics(plot.font()); }

    chart::Plot plot;
    std::vector<chart::Series*> series;
};

TEST_F(LegendBoxTest, CountsShownSeriesWithPointsAndSizesTheBoxByTheWidestText)
{
    const QRect field(40, 10, 400, 300);
    // No series holds a point yet: nothing to draw.
    EXPECT_TRUE(LayoutLegendBox(plot, Metrics(), field).Rows.empty());

    series[0]->addXY(0, 1);
    series[1]->addXY(0, 1);
    series[2]->addXY(0, 1);
    series[2]->setShown(false); // hidden: neither a row nor counted for the width
    const tLegendLayout layout = LayoutLegendBox(plot, Metrics(), field);
    ASSERT_EQ(layout.Rows.size(), 2u);
    EXPECT_EQ(layout.Rows[0], series[0]);
    EXPECT_EQ(layout.Rows[1], series[1]);
    const int h = Metrics().height() + 2;
    EXPECT_EQ(layout.RowHeight, h);
    const int widest = Metrics().horizontalAdvance(series[0]->legend());
    EXPECT_EQ(layout.Box, QRect(46, 16, widest + h / 2 + h + 8, 2 * h));
    EXPECT_EQ(layout.SampleRect(1), QRect(47, 17 + h, h / 2 + h + 1, h - 2));
    EXPECT_TRUE(layout.Fits);
}

TEST_F(LegendBoxTest, TheLegendFilterLeavesOutSeriesWithoutText)
{
    const QRect field(40, 10, 400, 300);
    for (chart::Series* s : series)
        s->addXY(0, 1);
    series[1]->setLegend(QString());
    series[2]->setShown(false);
    EXPECT_EQ(LayoutLegendBox(plot, Metrics(), field).Rows.size(), 2u); // every shown curve
    const tLegendLayout named = LayoutLegendBox(plot, Metrics(), field, eLegendRows::WithLegend);
    ASSERT_EQ(named.Rows.size(), 1u);
    EXPECT_EQ(named.Rows[0], series[0]);
    series[0]->setLegend(QString());
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_FALSE(DrawLegendBox(plot, painter, field, eLegendRows::WithLegend));
}

TEST_F(LegendBoxTest, DrawnOnlyWhenItEndsTwoPixelsAboveTheFieldsBottom)
{
    series[0]->addXY(0, 1);
    const int h = Metrics().height() + 2;
    // Box from top + 6, h high: it fits while top + 6 + h <= top + height - 2.
    struct tCase {
        int Height;
        bool Drawn;
    };
    for (const tCase c : {tCase{h + 8, true}, tCase{h + 7, false}, tCase{200, true}, tCase{3, false}}) {
        const QRect field(0, 0, 300, c.Height);
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        EXPECT_EQ(DrawLegendBox(plot, painter, field), c.Drawn) << c.Height;
        painter.end();
        // The box's inside is silver, its frame black; nothing at all when it is not drawn.
        const QColor inside = image.pixelColor(6 + 1, 6 + h - 2);
        EXPECT_EQ(inside, c.Drawn ? QColor(192, 192, 192) : QColor(Qt::white)) << c.Height;
        EXPECT_EQ(image.pixelColor(6, 6), c.Drawn ? QColor(Qt::black) : QColor(Qt::white)) << c.Height;
    }
}

TEST_F(LegendBoxTest, EachRowShowsTheSeriesOwnSample)
{
    series[0]->addXY(0, 1);
    series[1]->addXY(0, 1);
    series[1]->setPen(QPen(Qt::blue, 2));
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRect field(0, 0, 400, 300);
    ASSERT_TRUE(DrawLegendBox(plot, painter, field));
    painter.end();
    const tLegendLayout layout = LayoutLegendBox(plot, Metrics(), field);
    const QRect first = layout.SampleRect(0), second = layout.SampleRect(1);
    EXPECT_EQ(image.pixelColor(first.center().x(), first.top() + first.height() / 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(second.center().x(), second.top() + second.height() / 2), QColor(Qt::blue));
}

TEST_F(LegendBoxTest, TheLowerLeftBoxEndsSixPixelsAboveTheFieldAndCanSkipTheFitTest)
{
    series[0]->addXY(0, 1);
    series[1]->addXY(0, 1);
    const int h = Metrics().height() + 2;
    const tLegendOptions lowerLeft{tLegendCorner::BottomLeft, true};
    const QRect field(40, 10, 400, 300);
    const tLegendLayout layout = LayoutLegendBox(plot, Metrics(), field, lowerLeft);
    const int widest = Metrics().horizontalAdvance(series[0]->legend());
    // The field's bottom is its first row below (310); the box ends 6 above it.
    EXPECT_EQ(layout.Box, QRect(46, 310 - 6 - 2 * h, widest + h / 2 + h + 8, 2 * h));
    EXPECT_EQ(layout.SampleRect(0).topLeft(), layout.Box.topLeft() + QPoint(1, 1));
    EXPECT_TRUE(layout.Fits);

    // Too short a field: left out with the fit test, drawn (and clipped) without it.
    const QRect low(0, 0, 300, 2 * h);
    for (bool fitTest : {true, false}) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setClipRect(low);
        EXPECT_EQ(DrawLegendBox(plot, painter, low, {tLegendCorner::BottomLeft, fitTest}), !fitTest);
        painter.end();
        const QColor inside = image.pixelColor(8, 2 * h - 8);
        EXPECT_EQ(inside, fitTest ? QColor(Qt::white) : QColor(192, 192, 192)) << fitTest;
    }
}

} // namespace

namespace {

TEST_F(LegendBoxTest, RightCornersEndSixPixelsInAndABoxTooWideForThemIsLeftOut)
{
    series[0]->addXY(0, 1);
    series[1]->addXY(0, 1);
    const int h = Metrics().height() + 2;
    const int width = Metrics().horizontalAdvance(series[0]->legend()) + h / 2 + h + 8;
    // The field's right (bottom) is its first column (row) past it: 440 and 310.
    const QRect field(40, 10, 400, 300);
    struct tCase {
        tLegendCorner Corner;
        QPoint TopLeft;
    } cases[] = {
        {tLegendCorner::TopRight, {440 - 6 - width, 16}},
        {tLegendCorner::BottomRight, {440 - 6 - width, 310 - 6 - 2 * h}},
    };
    for (const tCase& c : cases) {
        const tLegendLayout layout = LayoutLegendBox(plot, Metrics(), field, {c.Corner, true});
        EXPECT_EQ(layout.Box, QRect(c.TopLeft, QSize(width, 2 * h)));
        EXPECT_TRUE(layout.Fits);
    }

    // The left edge may lie up to 2 pixels left of the field's: a narrower field refuses the box
    // at a right corner and keeps it at a left one.
    for (const auto& [fieldWidth, fits] : {std::pair{width + 4, true}, std::pair{width + 3, false}}) {
        const QRect narrow(40, 10, fieldWidth, 300);
        EXPECT_EQ(LayoutLegendBox(plot, Metrics(), narrow, {tLegendCorner::TopRight, true}).Fits, fits) << fieldWidth;
        EXPECT_EQ(LayoutLegendBox(plot, Metrics(), narrow, {tLegendCorner::BottomRight, true}).Fits, fits) << fieldWidth;
        EXPECT_TRUE(LayoutLegendBox(plot, Metrics(), narrow, {tLegendCorner::TopLeft, true}).Fits) << fieldWidth;
    }
    // Too tall for a bottom corner: left out.
    EXPECT_FALSE(LayoutLegendBox(plot, Metrics(), QRect(40, 10, 400, 2 * h + 7), {tLegendCorner::BottomRight, true}).Fits);
}

} // namespace

namespace {

// A low chart laid out at its size, drawing its legend kept clear of the data as a sensor window
// tiled with others does.
class LegendClearOfDataTest : public LegendBoxTest {
protected:
    LegendClearOfDataTest()
    {
        plot.resize(480, 320);
        plot.setCompact(true);
        plot.leftAxis().setMinMax(0, 100);
        plot.bottomAxis().setMinMax(0, 100);
        plot.setOnDrawEnd([this](QPainter& painter, QRect field) { Drawn = DrawLegendClearOfData(plot, painter, field); }, true);
        series[1]->setShown(false);
        series[2]->setShown(false);
    }
    // Where the legend stands after a whole drawing; empty when it is left out.
    QRect Legend()
    {
        plot.replotNow();
        EXPECT_EQ(Drawn, !plot.coveredArea().isEmpty());
        return plot.coveredArea();
    }
    // The corner of the field a box stands in.
    QString Corner(const QRect& box) const
    {
        const QRect field = plot.fieldRect();
        return QStringLiteral("%1 %2").arg(box.center().y() < field.center().y() ? "top" : "bottom", box.center().x() < field.center().x() ? "left" : "right");
    }
    bool Drawn = false;
};

} // namespace

TEST_F(LegendClearOfDataTest, StandsInTheFirstCornerWhereItCoversNoCurveAndIsLeftOutWhereItCoversOneInEach)
{
    struct tCase {
        const char* Name;
        std::vector<QPointF> Points;
        bool Marks;
        const char* Corner; // nullptr: left out
    } cases[] = {
        {"a curve low down leaves the top left", {{0, 10}, {100, 10}}, false, "top left"},
        {"rising from the top left", {{0, 98}, {50, 50}, {100, 2}}, false, "top right"},
        // Two points far apart: only their line passes under the top corners.
        {"a line across the top", {{0, 95}, {100, 95}}, false, "bottom left"},
        {"marks alone, no line, near the top left corner", {{3, 97}, {100, 2}}, true, "top right"},
        {"through every corner", {{0, 98}, {50, 2}, {100, 98}, {100, 2}, {50, 98}, {0, 2}}, false, nullptr},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        series[0]->clear();
        series[0]->setLineVisible(!c.Marks);
        series[0]->setPointsVisible(c.Marks);
        for (const QPointF& p : c.Points)
            series[0]->addXY(p.x(), p.y());
        const QRect box = Legend();
        if (!c.Corner) {
            EXPECT_TRUE(box.isEmpty()) << Corner(box).toStdString();
            continue;
        }
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(Corner(box), QLatin1String(c.Corner));
        EXPECT_FALSE(plot.drawsDataIn(box));
    }
    // At its designed size the chart has its legend where it was built to, over the curves or not.
    plot.setCompact(false);
    plot.replotNow();
    EXPECT_TRUE(Drawn);
    EXPECT_TRUE(plot.coveredArea().isEmpty());
    EXPECT_EQ(plot.grabImage().pixelColor(plot.fieldRect().topLeft() + QPoint(8, 8)), QColor(192, 192, 192));
}

// New points that reach the legend during a run draw the chart again whole, and the legend gets
// out of their way; points elsewhere leave it where it is.
TEST_F(LegendClearOfDataTest, MovesOutOfTheWayOfNewPoints)
{
    plot.show();
    series[0]->addXY(0, 50);
    series[0]->addXY(10, 50);
    const QRect first = Legend();
    ASSERT_EQ(Corner(first), QStringLiteral("top left"));
    series[0]->addXY(12, 40); // below the box
    QCoreApplication::processEvents();
    EXPECT_EQ(plot.coveredArea(), first);
    series[0]->addXY(20, 97); // a line up into the top left corner
    QCoreApplication::processEvents();
    EXPECT_NE(Corner(plot.coveredArea()), QStringLiteral("top left"));
    EXPECT_FALSE(plot.drawsDataIn(plot.coveredArea()));
}
