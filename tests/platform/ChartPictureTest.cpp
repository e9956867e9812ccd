#include "platform/chart/Plot.h"
#include <QPainter>
#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <cmath>

using namespace chart;

namespace {

// Counts pixels of one colour inside a rectangle of the picture.
int CountColour(const QImage& image, const QRect& area, QColor colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++n;
    return n;
}

// A sensor-window chart as drawn offscreen: captions and labels inside the picture, the curve and
// the markers in the field, the legend box of the draw-end hook over them. Set
// VELTRANA_CHART_PICTURE to a file name to keep the picture for a look.
TEST(ChartPicture, SensorChartDrawsCompletely)
{
    Plot plot;
    plot.resize(480, 320);
    Axis& x = plot.bottomAxis();
    Axis& y = plot.leftAxis();
    x.setCaption("t, с");
    y.setCaption("a, м/с^2");
    x.setMinMax(0, 20);
    y.setMinMax(-160, 160);
    for (Axis* a : {&x, &y}) {
        a->setTickCount(11);
        a->setGridVisible(true);
        a->setLabelFormatter([](double v) { return QString::number(v, 'f', 0); });
    }
    Series& s = plot.addSeries("Line0");
    s.setPen(QPen(Qt::red, 2));
    s.setLegend("X - Координата");
    Series& t = plot.addSeries("Line1");
    t.setPen(QPen(Qt::blue, 2));
    t.setPointsVisible(true);
    t.setPointBrush(QBrush(Qt::blue, Qt::DiagCrossPattern));
    t.setLegend("Y - Координата");
    s.setLockInvalidate(true);
    for (int i = 0; i <= 400; ++i) {
        s.addXY(i * 0.05, 120 * std::sin(i * 0.05));
        if (i % 20 == 0)
            t.addXY(i * 0.05, i == 200 ? NAN : 60 * std::cos(i * 0.05));
    }
    s.setLockInvalidate(false);
    LineMarker& m = plot.addMarker("LineMarker0", Orientation::Vertical, MarkerRole::Moving);
    m.setPen(QPen(Qt::yellow, 2));
    m.setPosition(5);
    LineMarker& h = plot.addMarker("hStaticMarker0", Orientation::Horizontal, MarkerRole::LevelStatic);
    h.setPen(QPen(QColor(Qt::green), 2));
    h.setPosition(-100);
    plot.setOnDrawEnd([&](QPainter& painter, QRect field) {
        const QRect box(field.left() + 6, field.top() + 6, 150, 36);
        painter.fillRect(box, QColor(Qt::lightGray));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(box);
        int row = 0;
        for (const auto& series : plot.seriesList()) {
            const QRect sample(box.left() + 1, box.top() + 1 + row * 17, 24, 15);
            series->drawLegendSample(painter, sample);
            painter.setPen(Qt::black);
            painter.drawText(sample.right() + 2, sample.bottom() - 2, series->legend());
            ++row;
        }
    });

    const QImage image = plot.grabImage();
    if (qEnvironmentVariableIsSet("VELTRANA_CHART_PICTURE"))
        image.save(qEnvironmentVariable("VELTRANA_CHART_PICTURE"));
    ASSERT_EQ(image.size(), QSize(480, 320));
    const QRect field = plot.fieldRect();
    EXPECT_TRUE(QRect(0, 0, 480, 320).contains(field));
    EXPECT_GT(field.width(), 300);
    EXPECT_GT(field.height(), 200);
    // The axis labels have room: the field keeps a margin on the left and at the bottom.
    EXPECT_GT(field.left(), 30);
    EXPECT_LT(field.bottom(), 320 - 30);
    EXPECT_GT(CountColour(image, field, Qt::red), 200);
    EXPECT_GT(CountColour(image, field, Qt::blue), 20);
    // The vertical marker stands on its value over the whole field height.
    const int mx = qRound(x.pixelOfValue(5));
    EXPECT_GT(CountColour(image, QRect(mx - 1, field.top(), 3, field.height()), Qt::yellow), field.height() * 8 / 10);
    const int hy = qRound(y.pixelOfValue(-100));
    EXPECT_GT(CountColour(image, QRect(field.left(), hy - 1, field.width(), 3), QColor(Qt::green)), field.width() * 8 / 10);
    // The legend box is drawn last, over the curve.
    EXPECT_GT(CountColour(image, QRect(field.left() + 8, field.top() + 8, 140, 30), QColor(Qt::lightGray)), 1000);
    // Nothing is drawn outside the picture's frame: the right and top margins stay background.
    EXPECT_EQ(CountColour(image, QRect(field.right() + 2, 0, 480 - field.right() - 2, 320), Qt::red), 0);
}

} // namespace

namespace {

// A custom point handler replaces the series' own marks: it gets every finite point after the
// line, with the marks' pen and brush, at the point's pixel; an exception it throws stops the
// points of that pass only.
TEST(ChartPicture, ACustomPointHandlerDrawsThePointsInsteadOfTheMarks)
{
    Plot plot;
    plot.resize(300, 200);
    plot.bottomAxis().setMinMax(0, 10);
    plot.leftAxis().setMinMax(0, 10);
    for (AxisId id : {AxisId::Left, AxisId::Bottom})
        plot.axis(id).setGridVisible(false);
    Series& s = plot.addSeries("Points", SeriesKind::Ordered);
    s.setLineVisible(false);
    s.setPointsVisible(true);
    s.setPointPen(QPen(Qt::red));
    s.setPointBrush(QBrush(Qt::red));
    s.addXY(2, 2);
    s.addXY(NAN, 4);
    s.addXY(8, 6);

    struct tCall {
        QPointF Pixel;
        double X, Y;
        QColor Pen;
    };
    std::vector<tCall> calls;
    s.setOnDrawPoint([&](QPainter& painter, const Series& series, QPointF pixel, double x, double y) {
        EXPECT_EQ(&series, &s);
        calls.push_back({pixel, x, y, painter.pen().color()});
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::blue);
        painter.drawRect(QRectF(pixel - QPointF(2, 2), QSizeF(4, 4)));
    });
    EXPECT_TRUE(s.customPoints());
    const QImage image = plot.grabImage();
    // One call a point and pass (the picture may take more than one); no call for the point
    // without an X.
    ASSERT_FALSE(calls.empty());
    ASSERT_EQ(calls.size() % 2, 0u);
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].X, i % 2 == 0 ? 2 : 8) << i;
    EXPECT_EQ(calls[1].X, 8);
    EXPECT_EQ(calls[1].Y, 6);
    EXPECT_EQ(calls[1].Pen, QColor(Qt::red));
    EXPECT_NEAR(calls[0].Pixel.x(), plot.bottomAxis().pixelOfValue(2), 0.5);
    EXPECT_NEAR(calls[0].Pixel.y(), plot.leftAxis().pixelOfValue(2), 0.5);
    const QRect around = QRect(calls[0].Pixel.toPoint() - QPoint(4, 4), QSize(9, 9));
    EXPECT_EQ(CountColour(image, around, Qt::red), 0) << "no mark of the series' own";
    EXPECT_GT(CountColour(image, around, Qt::blue), 0);

    // Cleared: the series' own red marks again.
    s.setOnDrawPoint({});
    EXPECT_GT(CountColour(plot.grabImage(), around, Qt::red), 0);
}

} // namespace
