/*
 * Drives a plot through synthesized mouse events and checks what its hooks receive and how its
 * axis limits change, then checks markers, caption sizing and the choice between chart
 * arrangements. The mouse tests share a fixture whose plot is already laid out, so field fractions
 * can be turned into widget pixels, sent as events and compared with the recorded hook calls.
 * Expected values come from the plot's own pixel conversion or from its field size. The remaining
 * tests build plots of their own or work on plain readability values without drawing.
 */
#include "platform/Exception.h"
#include "platform/chart/Plot.h"
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>
#include <cmath>

using namespace chart;

namespace {

// A plot sized and drawn once, with a record of every hook call.
class ChartPlot : public ::testing::Test {
protected:
    // The immediate replot has to come before a test asks for positions: it lays out the field
    // that fieldRect and the pixel conversions rely on. The limits 0 to 20 and 0 to 100 are the
    // base of the numbers expected below.
    void SetUp() override
    {
        plot.resize(400, 300);
        plot.show();
        plot.bottomAxis().setMinMax(0, 20);
        plot.leftAxis().setMinMax(0, 100);
        plot.replotNow();
        plot.setOnMouseUp([this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) {
            ups.push_back({b, m, p});
        });
        // A request is recorded before the veto is applied, so a refused axis still shows up in
        // zooms. Leaving can untouched accepts the zoom.
        plot.setOnAxisZoom([this](Axis& a, double lo, double hi, bool& can) {
            zooms.push_back({&a, lo, hi});
            if (&a == veto)
                can = false;
        });
    }

    QWidget* target() { return plot.customPlot(); }
    // Fractions run from the field's top left corner, and pixels grow downwards: fy 0.25 lies near
    // the value 75 on the left axis, fy 0.75 near 25.
    QPoint inField(double fx, double fy)
    {
        const QRect f = plot.fieldRect();
        return QPoint(f.left() + int(f.width() * fx), f.top() + int(f.height() * fy));
    }
    // The buttons argument is the state after the event, so a press includes its own button and a
    // release leaves it out. sendEvent delivers synchronously: the mouse hooks have run by the
    // time this returns.
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, pos, target()->mapToGlobal(pos), button, buttons, mods);
        QApplication::sendEvent(target(), &e);
    }
    // Sends a whole gesture with the left button. The moves name no button of their own but keep
    // the left one in the held state, as Qt reports real moves, and the halfway move makes the
    // drag arrive in two steps.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, mods);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    }

    struct tUp {
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        QPoint pos;
    };
    struct tZoom {
        Axis* axis;
        double min, max;
    };
    Plot plot;
    std::vector<tUp> ups;
    std::vector<tZoom> zooms;
    // Axis whose zoom the hook refuses; null matches no axis, so all zooms pass.
    Axis* veto = nullptr;
};

TEST_F(ChartPlot, AltDragAsksEachAxisAndAVetoKeepsTheOldRange)
{
    veto = &plot.leftAxis();
    const QPoint a = inField(0.25, 0.75), b = inField(0.5, 0.25);
    // Read before the drag, because the zoom changes the very mapping these values come from. From
    // a quarter to half of the width is about 5 to 10 on the bottom axis; from three quarters down
    // to one quarter is about 25 to 75 on the left.
    const double x0 = plot.bottomAxis().valueAtPixel(a.x()), x1 = plot.bottomAxis().valueAtPixel(b.x());
    const double y0 = plot.leftAxis().valueAtPixel(a.y()), y1 = plot.leftAxis().valueAtPixel(b.y());
    drag(a, b, Qt::AltModifier);
    ASSERT_EQ(zooms.size(), 4u);  // left, bottom, right, top
    EXPECT_EQ(zooms[0].axis, &plot.leftAxis());
    EXPECT_DOUBLE_EQ(zooms[0].min, y0);
    EXPECT_DOUBLE_EQ(zooms[0].max, y1);
    EXPECT_EQ(zooms[1].axis, &plot.bottomAxis());
    EXPECT_DOUBLE_EQ(zooms[1].min, x0);
    EXPECT_DOUBLE_EQ(zooms[1].max, x1);
    EXPECT_LT(zooms[1].min, zooms[1].max);
    // The bottom axis takes its new range although the left one was refused just before it: a veto
    // counts for its own axis, not for the whole gesture.
    EXPECT_DOUBLE_EQ(plot.bottomAxis().min(), x0);
    EXPECT_DOUBLE_EQ(plot.bottomAxis().max(), x1);
    EXPECT_EQ(plot.leftAxis().min(), 0);  // vetoed
    EXPECT_EQ(plot.leftAxis().max(), 100);
    EXPECT_TRUE(ups.empty());  // a drag is not a click
}

TEST_F(ChartPlot, ZoomDirectionsAndAltClick)
{
    // An Alt-click zooms nothing but is a click.
    send(QEvent::MouseButtonPress, inField(0.5, 0.5), Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    // Two pixels of travel between press and release still make a click, and the hook gets the
    // modifiers held at that time.
    send(QEvent::MouseButtonRelease, inField(0.5, 0.5) + QPoint(2, 2), Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    EXPECT_TRUE(zooms.empty());
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].mods, Qt::AltModifier);

    plot.setZoom(ZoomPan::Horizontal);
    drag(inField(0.1, 0.1), inField(0.6, 0.6), Qt::AltModifier);
    // Only the bottom and top axes are asked, although the drag is diagonal.
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_TRUE(zooms[0].axis->isHorizontal() && zooms[1].axis->isHorizontal());
    EXPECT_EQ(plot.leftAxis().max(), 100);

    zooms.clear();
    plot.setZoom(ZoomPan::None);
    // The horizontal zoom above has already moved this limit, so it is compared with its present
    // value and not with 0.
    const double before = plot.bottomAxis().min();
    drag(inField(0.1, 0.1), inField(0.6, 0.6), Qt::AltModifier);
    EXPECT_TRUE(zooms.empty());
    EXPECT_EQ(plot.bottomAxis().min(), before);
}

TEST_F(ChartPlot, PanDragMovesAxesAndIsNoClick)
{
    const QRect f = plot.fieldRect();
    const QPoint from = inField(0.5, 0.5);
    drag(from, from + QPoint(10, 0));
    EXPECT_TRUE(ups.empty());
    // The picture follows the cursor, so a drag to the right lowers both limits. With a field 400
    // pixels wide, 10 pixels would be 10 * 20 / 400 = 0.5, giving -0.5 to 19.5.
    const double shift = -10.0 * 20 / f.width();
    EXPECT_NEAR(plot.bottomAxis().min(), shift, 1e-9);
    EXPECT_NEAR(plot.bottomAxis().max(), 20 + shift, 1e-9);
    EXPECT_EQ(plot.leftAxis().min(), 0);

    // Vertical only: a diagonal drag moves Y alone, and downwards shows higher values.
    plot.setPan(ZoomPan::Vertical);
    drag(from, from + QPoint(20, 20));
    EXPECT_NEAR(plot.bottomAxis().min(), shift, 1e-9);
    // Pixels become values by the axis span over the field height: in a field 250 pixels high, 20
    // pixels down would raise the limits by 20 * 100 / 250 = 8.
    EXPECT_NEAR(plot.leftAxis().min(), 20.0 * 100 / f.height(), 1e-9);

    // With Ctrl as the pan key a plain drag pans nothing.
    plot.setPan(ZoomPan::Both);
    plot.setPanShiftKeys(Qt::ControlModifier);
    const double y = plot.leftAxis().min();
    drag(from, from + QPoint(0, 30));
    EXPECT_EQ(plot.leftAxis().min(), y);
    drag(from, from + QPoint(0, 30), Qt::ControlModifier);
    EXPECT_NE(plot.leftAxis().min(), y);
    // This covers the plain drag under the Ctrl setting too: a drag that pans nothing still does
    // not turn into a click.
    EXPECT_TRUE(ups.empty());
}

TEST_F(ChartPlot, ClickGivesMouseUpWhoseValueRoundTrips)
{
    plot.bottomAxis().setMinMax(5, 5);  // degenerate range: still defined
    plot.replotNow();
    const QPoint p = inField(0.3, 0.6);
    send(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
    // The release is three pixels off the press in both directions, which tells the two apart: the
    // hook must report the release position.
    send(QEvent::MouseButtonRelease, p + QPoint(3, -3), Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].button, Qt::RightButton);
    EXPECT_EQ(ups[0].pos, p + QPoint(3, -3));
    const double x = plot.bottomAxis().valueAtPixel(ups[0].pos.x());
    const double y = plot.leftAxis().valueAtPixel(ups[0].pos.y());
    EXPECT_NEAR(plot.bottomAxis().pixelOfValue(x), ups[0].pos.x(), 1e-6);
    EXPECT_NEAR(plot.leftAxis().pixelOfValue(y), ups[0].pos.y(), 1e-6);
    // The stored limits are both 5, so the bounds come from the drawn range, which is wider: a
    // point left of the middle reads below 5 but above its lower end. On the left axis 0.6 of the
    // way down is about 40, and the three pixels up add little, hence 35 to 45.
    EXPECT_GT(x, plot.bottomAxis().shownMin());
    EXPECT_LT(x, 5);
    EXPECT_GT(y, 35);
    EXPECT_LT(y, 45);
}

TEST_F(ChartPlot, DoubleClickCallsHook)
{
    int doubles = 0;
    plot.setOnDoubleClick([&] { ++doubles; });
    // QTest sends the presses and releases of a full double click, and the hook must run once for
    // the whole sequence.
    QTest::mouseDClick(target(), Qt::LeftButton, Qt::NoModifier, inField(0.5, 0.5));
    EXPECT_EQ(doubles, 1);
}

TEST_F(ChartPlot, HookExceptionsGoToTheHandlerAndVetoTheZoom)
{
    std::vector<QString> errors;
    // The handler is set by a free function, not on the plot, and this one refers to a local
    // vector. It therefore has to be cleared before the test ends.
    SetCallbackErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception& ex) {
            errors.push_back(ex.Message());
        }
    });
    plot.setOnMouseUp([](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { throw Exception("up"); });
    plot.setOnAxisZoom([](Axis&, double, double, bool&) { throw Exception("zoom"); });
    QTest::mouseClick(target(), Qt::LeftButton, Qt::NoModifier, inField(0.5, 0.5));
    drag(inField(0.2, 0.2), inField(0.7, 0.7), Qt::AltModifier);
    SetCallbackErrorHandler({});
    // The zoom hook is asked once per axis and may throw each time, so the number of errors has
    // only a lower bound; the first two show the order.
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[0], "up");
    EXPECT_EQ(errors[1], "zoom");
    // A throwing zoom hook counts as a refusal: the limits from SetUp remain.
    EXPECT_EQ(plot.bottomAxis().min(), 0);
    EXPECT_EQ(plot.bottomAxis().max(), 20);
}

TEST_F(ChartPlot, DrawEndOncePerReplotWithTheField)
{
    int calls = 0;
    QRect field;
    plot.setOnDrawEnd([&](QPainter& painter, QRect f) {
        ++calls;
        field = f;
        painter.fillRect(QRect(f.topLeft() + QPoint(6, 6), QSize(20, 10)), Qt::black);
    });
    // Lets the replots still queued from the setup run first, so that the counter and the spy see
    // only what is requested below.
    QCoreApplication::processEvents();
    calls = 0;
    QSignalSpy replots(plot.customPlot(), &QCustomPlot::afterReplot);
    // Two requests and a changed limit are merged into one queued replot, which runs when events
    // are processed.
    plot.replot();
    plot.replot();
    plot.leftAxis().setMax(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    EXPECT_EQ(calls, replots.count());
    EXPECT_EQ(field, plot.fieldRect());
    const QImage image = plot.grabImage();
    EXPECT_EQ(image.size(), QSize(400, 300));
    // The hook's box covers offsets 6 to 25 across and 6 to 15 down, so offset 10, 10 lies inside
    // it: the grabbed picture includes what the hook paints.
    EXPECT_EQ(image.pixelColor(field.topLeft() + QPoint(10, 10)), QColor(Qt::black));
}

TEST(ChartPlotPicture, GrabOfHiddenPlotHasItsSize)
{
    // This plot is never shown, so the picture cannot depend on a visible widget. A plot of zero
    // size gives a null image instead.
    Plot plot;
    plot.resize(320, 240);
    plot.addSeries("Line0").addXY(1, 1);
    EXPECT_EQ(plot.grabImage().size(), QSize(320, 240));
    Plot empty;
    empty.resize(0, 0);
    EXPECT_TRUE(empty.grabImage().isNull());
}

TEST(ChartMarker, RolePositionAndLayer)
{
    Plot plot;
    LineMarker& m = plot.addMarker("LineMarker0", Orientation::Vertical, MarkerRole::Moving);
    LineMarker& h = plot.addMarker("hStaticMarker0", Orientation::Horizontal, MarkerRole::LevelStatic);
    // Names are unique within a plot, whatever the role.
    EXPECT_THROW(plot.addMarker("LineMarker0", Orientation::Vertical, MarkerRole::Static), Exception);
    EXPECT_EQ(plot.marker("hStaticMarker0"), &h);
    EXPECT_EQ(m.axisId(), AxisId::Bottom);
    EXPECT_EQ(h.axisId(), AxisId::Left);
    // A horizontal marker stands on a value axis, so the top axis is refused.
    EXPECT_THROW(h.setAxis(AxisId::Top), Exception);
    m.setPosition(5);
    m.setTag(3);
    EXPECT_EQ(m.position(), 5);
    EXPECT_EQ(m.tag(), 3);
    EXPECT_EQ(m.role(), MarkerRole::Moving);
    m.setVisible(false);
    EXPECT_FALSE(m.item()->visible());
    m.setVisible(true);
    // The marker was made visible just before, so it is the NaN position alone that hides the
    // item.
    m.setPosition(NAN);  // kept but not drawn
    EXPECT_TRUE(std::isnan(m.position()));
    EXPECT_FALSE(m.item()->visible());
    EXPECT_EQ(m.item()->layer(), plot.markerLayer(true));
    m.setDrawnAfterSeries(false);
    EXPECT_EQ(m.item()->layer(), plot.markerLayer(false));
    plot.removeMarker(h);
    // Two markers were added and one removed; one item left means the removal took its drawing
    // item along, and the refused duplicate left none behind.
    EXPECT_EQ(plot.customPlot()->itemCount(), 1);
}

TEST(ChartMarker, ADetachedMarkerIsNotDrawnWhateverItsVisibleFlag)
{
    Plot plot;
    LineMarker& m = plot.addMarker("vMarker0", Orientation::Vertical, MarkerRole::Moving);
    // Detached first, so the later setVisible(true) is remembered without showing the item. The
    // item is drawn only while both flags hold, which is why attaching again shows it here but not
    // after setVisible(false).
    m.setAttached(false);
    m.setVisible(true);
    EXPECT_FALSE(m.attached());
    EXPECT_TRUE(m.visible());
    EXPECT_FALSE(m.item()->visible());
    m.setAttached(true);
    EXPECT_TRUE(m.item()->visible());
    m.setVisible(false);
    m.setAttached(true);
    EXPECT_FALSE(m.item()->visible());
}

} // namespace

TEST(ChartPlotSize, ALaidOutPlotIsAtLeastTallEnoughForItsLongestValueCaption)
{
    chart::Plot plot;
    plot.resize(400, 300);
    // Height asked for without captions, the baseline for both later comparisons.
    const int bare = plot.minimumSizeHint().height();
    plot.leftAxis().setCaption(QStringLiteral("Отсчетов за период"));
    plot.rightAxis().setVisible(true);
    plot.rightAxis().setCaption(QStringLiteral("Частота пульса, уд/мин, длинная подпись"));
    // The margins read below come from the layout, so the plot has to be laid out with the
    // captions first.
    plot.replotNow();
    QCustomPlot* custom = plot.customPlot();
    const int caption = QFontMetrics(custom->yAxis2->labelFont()).horizontalAdvance(plot.rightAxis().caption());
    const QMargins around = custom->axisRect()->margins();
    EXPECT_GE(plot.minimumSizeHint().height(), caption + around.top() + around.bottom());
    EXPECT_GT(plot.minimumSizeHint().height(), bare);

    // A hidden axis asks for nothing.
    plot.rightAxis().setVisible(false);
    // The left caption goes as well: its axis is still visible and would keep the hint above the
    // bare height.
    plot.leftAxis().setCaption(QString());
    EXPECT_EQ(plot.minimumSizeHint().height(), bare);
}

// A plot squeezed below that height (tiled windows) cuts the caption with an ellipsis instead of
// losing both its ends, and gives it back whole when it grows again.
TEST(ChartPlotSize, ACaptionLongerThanItsFieldEndsInAnEllipsis)
{
    chart::Plot plot;
    const QString caption = QStringLiteral("Частота пульса, уд./мин");
    plot.leftAxis().setCaption(caption);
    QCPAxis* left = plot.customPlot()->yAxis;
    plot.resize(400, 80);
    plot.replotNow();
    EXPECT_TRUE(left->label().endsWith(QChar(0x2026))) << left->label().toStdString();
    // Without its ellipsis the label must be a beginning of the caption, so text is dropped from
    // the end only.
    EXPECT_TRUE(caption.startsWith(left->label().chopped(1)));
    EXPECT_LE(QFontMetrics(left->labelFont()).horizontalAdvance(left->label()), 80);
    // The cut touches only the label of the drawing library; the axis keeps the full text, from
    // which the label is restored when the plot grows.
    EXPECT_EQ(plot.leftAxis().caption(), caption);

    plot.resize(400, 400);
    plot.replotNow();
    EXPECT_EQ(left->label(), caption);
}

// A window keeps the arrangement it was built with wherever each chart can be read, and takes
// another only where the built one is cramped: the one whose least side is largest, whole captions
// deciding only between least sides that read alike.
TEST(ChartReadability, TheBuiltArrangementStaysUnlessCrampedThenTheLargestLeastSideWins)
{
    using R = Plot::tReadability;
    // The table's sides lie close around this limit: 39 counts as cramped, 41 as readable.
    const int readable = Plot::ReadableField;
    struct tCase {
        const char* What;
        std::vector<R> Arrangements; // the built one first
        bool Low;
        size_t Taken;
    } cases[] = {
        // Two charts stacked 971×245 against side by side 449×539: both read.
        {"readable as built", {{245, true}, {449, true}}, false, 0},
        {"readable as built at the least", {{readable, true}, {400, true}}, false, 0},
        {"readable as built, a caption cut", {{245, false}, {449, true}}, false, 0},
        {"cramped: the larger least side", {{30, true}, {38, true}, {35, true}}, false, 1},
        {"cramped: a readable one beats whole captions", {{20, true}, {45, false}, {39, true}}, false, 1},
        {"cramped: the built one where none is better", {{30, true}, {25, true}}, false, 0},
        {"cramped: whole captions among alike sides", {{30, true}, {120, true}, {125, false}}, false, 1},
        {"cramped: alike within a twentieth", {{30, true}, {100, false}, {95, true}}, false, 2},
        {"cramped: apart by more than a twentieth", {{30, true}, {100, false}, {94, true}}, false, 1},
        {"cramped: alike within a couple of pixels", {{20, true}, {24, false}, {22, true}}, false, 2},
        {"cramped: readable and not are never alike", {{30, true}, {41, false}, {39, true}}, false, 1},
        {"cramped: equal, the earlier", {{30, true}, {60, true}, {60, true}}, false, 1},
        // A low window's charts get what a low window has: its arrangements are all weighed.
        {"low: the larger least side", {{41, false}, {146, true}}, true, 1},
        {"low: the built one where none is better", {{100, true}, {60, true}}, true, 0},
        // A 2×3 grid of 256×47 with cut captions against six in a row 42 wide with whole ones.
        {"low: the larger least side before whole captions", {{47, false}, {42, true}}, true, 0},
        {"low: whole captions where the sides are alike", {{47, false}, {46, true}}, true, 1},
    };
    // A twentieth of 100 is 5, so 95 is alike and wins by its whole captions, while 94 is not. For
    // 24 against 22 a twentieth is only 1.2, and the allowance of a couple of pixels makes them
    // alike. In a low window 47 beats 42, but 46 is alike and wins by its captions.
    for (const tCase& c : cases)
        EXPECT_EQ(Plot::mostReadable(c.Arrangements, c.Low), c.Taken) << c.What;
    // An empty list gives 0 as well, which is then no valid index.
    EXPECT_EQ(Plot::mostReadable({}), 0u);
}

TEST(ChartReadability, ArrangementsReadAsTheirLeastChart)
{
    // The sum starts neutral: it neither lowers the least side nor marks captions as cut. Adding
    // keeps the smaller side, and one cut caption makes the whole arrangement count as cut.
    Plot::tReadability all;
    all += {120, true};
    all += {60, false};
    all += {90, true};
    EXPECT_EQ(all.LeastSide, 60);
    EXPECT_FALSE(all.CaptionsWhole);
    // Cut captions alone do not make an arrangement cramped; only the least side does, as the
    // added 39 shows.
    EXPECT_FALSE(all.cramped());
    all += {39, true};
    EXPECT_TRUE(all.cramped());
}
