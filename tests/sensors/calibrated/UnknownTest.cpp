// The window of sensors the program does not name, opened by its class name as the factory opens it.
#include "platform/chart/Axis.h"
#include "sensors/calibrated/UnknownFM.h"
#include "services/AppParams.h"
#include "hubsim/Encoding.h"
#include "support/SensorWindowHarness.h"
#include "windows/WindowSettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStringEncoder>
#include <QTest>
#include <QToolButton>
#include <qcustomplot.h>

namespace {

// Opens the window by class name against a scripted relay and checks what the sensor's answers
// turn into: the left caption, the time range, the order of startup queries and the points of a
// run. Answers have to be in place before the window opens, because opening it is what sends the
// queries. The mouse tests compare axis ranges before and after synthetic events. The last test
// swaps the scripted answers for a simulated hub and feeds encoded bytes instead of ready values.
class UnknownTest : public tSensorWindowHarness {
protected:
    UnknownTest() { AnswerCalibrated(Main.Relay); }

    // The sensor's texts travel in Windows-1251.
    static QByteArray Cp1251(const char* utf8)
    {
        QStringEncoder encode("windows-1251");
        return encode(QString::fromUtf8(utf8));
    }

    // Both texts are scripted again on every call, so the defaults mean blank answers, and a
    // CAPTION=? or UNITS=? answer set earlier by a test is overwritten here.
    TfmUnknown* Open(const QString& code, const char* caption = "", const char* units = "")
    {
        Main.Relay.Answer("CAPTION=?", tFakeRelay::Padded(Cp1251(caption))).Answer("UNITS=?", tFakeRelay::Padded(Cp1251(units)));
        return OpenClass<TfmUnknown>(QStringLiteral("TfmUnknown"), 0, code);
    }

    // A left drag across the chart's field with `keys` held, from 30 % to 60 % of its width and
    // height, as the mouse sends it.
    static void Drag(TfmUnknown* w, Qt::KeyboardModifiers keys)
    {
        QWidget* target = w->Plot0->customPlot();
        // Mouse events take positions relative to the receiving widget, so the field is shifted by
        // the widget's own position first.
        const QRect field = w->Plot0->fieldRect().translated(-target->pos());
        // Multiplying before dividing keeps the integer arithmetic from truncating to zero: a
        // field 500 wide starting at 50 gives x = 200 here and 350 for the end point.
        const QPoint a(field.left() + field.width() * 3 / 10, field.top() + field.height() * 3 / 10);
        const QPoint b(field.left() + field.width() * 6 / 10, field.top() + field.height() * 6 / 10);
        // `button` is the one that caused the event and `buttons` those still held after it, hence
        // no button but a held left one for moves, and the reverse for the release.
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, target->mapToGlobal(at), button, buttons, keys);
            QApplication::sendEvent(target, &e);
        };
        send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }

    struct tRanges {
        double XMin, XMax, YMin, YMax;
        // The comparison of doubles is exact, so a range that counts as unmoved or restored must
        // have the very same four values.
        bool operator==(const tRanges&) const = default;
    };
    static tRanges Ranges(TfmUnknown* w)
    {
        const chart::Axis& x = w->Plot0->bottomAxis();
        const chart::Axis& y = w->Plot0->leftAxis();
        return {x.min(), x.max(), y.min(), y.max()};
    }
};

TEST_F(UnknownTest, TheLeftAxisIsNamedByCodeOnlyWhenTheSensorNamesNothing)
{
    struct tCase {
        const char* Code;
        const char* Caption;
        const char* Units;
        const char* Left;
        bool MarkerButton;
    } cases[] = {
        {"X123", "Давление", "кПа", "Давление, кПа", false},
        {"Q757", "Д", "", "Д", false},        // a caption without units is kept
        {"Q757", "", "K", ", K", false},          // and so are units without a caption
        {"Q757", "", "", "t, °C", false},
        {"q757", "", "", "", false},              // codes compare exactly
        {"V977", "", "", "Активность хлорид-ионов", false},
        {"V937", "", "", "Активность нитрат-ионов", false},
        {"V257", "", "", "Y, м", true},
        {"V257", "Y", "m", "Y, m", true},         // the button does not depend on the texts
    };
    for (const tCase& c : cases) {
        TfmUnknown* w = Open(QString::fromLatin1(c.Code), c.Caption, c.Units);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Plot0->leftAxis().caption(), QString::fromUtf8(c.Left)) << c.Code;
        // isHidden() reports the button's own hidden state, whereas isVisible() would also depend
        // on whether its window is on screen.
        EXPECT_EQ(w->sbMarker->isHidden(), !c.MarkerButton) << c.Code;
        w->close();
    }
}

TEST_F(UnknownTest, J957ShowsFiveSecondsUnlessTheCommandLineHasItsSwitch)
{
    // The stored section is present in both passes, so only the switch decides whether it counts:
    // MinX=2 and DeltaX=8 give 2..10, otherwise the axis is 0..5.
    Home.Write(QFileInfo(tWindowSettings::FileName()).fileName(), "[J957_00000001]\r\nMinX=2\r\nDeltaX=8\r\n");
    for (bool withSwitch : {false, true}) {
        SetCommandLine(withSwitch ? QStringList{QStringLiteral("veltrana"), QStringLiteral("/LOG"), QStringLiteral("/J957")}
                                  : QStringList{QStringLiteral("veltrana"), QStringLiteral("/LOG")});
        TfmUnknown* w = Open(QStringLiteral("J957"));
        ASSERT_NE(w, nullptr);
        const chart::Axis& x = w->Plot0->bottomAxis();
        EXPECT_EQ(x.min(), withSwitch ? 2 : 0);
        EXPECT_EQ(x.max(), withSwitch ? 10 : 5);
        // The range holds for the runs too.
        StartRun(w);
        EXPECT_EQ(x.max(), withSwitch ? 10 : 5);
        StopRun(w);
        w->close();
    }
}

TEST_F(UnknownTest, InitAsksTheFrameworksQueriesInOrder)
{
    Main.Relay.Answer("FREQ=?", tFakeRelay::Padded("50000"));
    TfmUnknown* w = Open(QStringLiteral("X123"), "Сила", "Н");
    ASSERT_NE(w, nullptr);
    using X = tFakeRelay::tExchange;
    // The number beside each request is the answer length asked for: 39 for texts and numbers, 1
    // for a one-character answer, 0 for a setting sent without waiting. The whole transcript is
    // compared, so an extra, missing or swapped query fails. The 50000 answered to FREQ=? comes
    // back in the FREQ=50000 setting.
    const std::vector<X> expected = {
        {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39},  {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39},
        {"CAPTION=?", 39},  {"UNITS=?", 39},    {"FREQ=50000", 0}, {"ADC_REF", 39},   {"ADC_DROP", 39},
        // The mode's answer makes the window read its texts, range and period again.
        {"MODE=?", 1},      {"CAPTION=?", 39},  {"UNITS=?", 39}, {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39},
        {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39},  {"TABLE=?", 1},
    };
    EXPECT_EQ(Main.Relay.Transcript(), expected);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("Сила, Н"));
    EXPECT_EQ(w->Plot0->leftAxis().max(), 10);
    EXPECT_TRUE(LogText().contains(QStringLiteral("TfmCalibratedSensor::Init Stop")));
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(UnknownTest, ASensorThatAnswersNothingStillOpens)
{
    // A fresh relay drops the answers scripted by the constructor. The window is then opened
    // through OpenClass directly, since Open would script the caption and units again.
    Main.Relay = tFakeRelay();
    Main.Relay.Otherwise([](const QByteArray&, int) { return QByteArray("CONNECT: Error (status 1)"); });
    Prompts.AnswerMessage(mbOK); // the first error box; OK keeps the others away
    TfmUnknown* w = OpenClass<TfmUnknown>(QStringLiteral("TfmUnknown"), 0, QStringLiteral("X123"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("Значение"));
    Run(w, {1, 2, 3});
    EXPECT_EQ(Points(w).size(), 3u);
}

TEST_F(UnknownTest, DragsPanWithCtrlAndZoomWithAltOnlyBetweenRuns)
{
    TfmUnknown* w = Open(QStringLiteral("X123"), "T", "C");
    ASSERT_NE(w, nullptr);
    // The drag points are fractions of the field, so the window needs a real size and layout
    // before the first drag.
    w->resize(700, 500);
    w->show();
    StartRun(w);
    FeedValues(w, {1, 2, 3, 4, 5});
    w->Plot0->replotNow();
    const tRanges running = Ranges(w);
    for (Qt::KeyboardModifiers keys : {Qt::ControlModifier, Qt::AltModifier, Qt::NoModifier}) {
        Drag(w, keys);
        EXPECT_EQ(Ranges(w), running) << int(keys);
    }
    StopRun(w);

    // Taken again after the stop, so that whatever stopping does to the axes is not mistaken for
    // an effect of the drag.
    const tRanges stopped = Ranges(w);
    Drag(w, Qt::NoModifier); // a plain drag moves nothing: panning needs Ctrl
    EXPECT_EQ(Ranges(w), stopped);

    Drag(w, Qt::ControlModifier);
    const tRanges panned = Ranges(w);
    // The chart follows the pointer: right and down shows earlier times and higher values.
    EXPECT_LT(panned.XMin, stopped.XMin);
    EXPECT_GT(panned.YMin, stopped.YMin);
    // Panning shifts both ends alike, so the width stays; the tolerance only absorbs
    // floating-point rounding.
    EXPECT_NEAR(panned.XMax - panned.XMin, stopped.XMax - stopped.XMin, 1e-9);

    Drag(w, Qt::AltModifier);
    const tRanges zoomed = Ranges(w);
    // The drag covers 30 % to 60 % of the field, so 0.3 of the width remains: a range of 0..10
    // would become about 3..6. The 2 % margin allows for whole-pixel drag points.
    EXPECT_NEAR(zoomed.XMax - zoomed.XMin, (panned.XMax - panned.XMin) * 0.3, (panned.XMax - panned.XMin) * 0.02);
    EXPECT_GT(zoomed.XMin, panned.XMin);
    // A double click takes the zoom back.
    const QPoint middle = w->Plot0->fieldRect().center() - w->Plot0->customPlot()->pos();
    QTest::mouseDClick(w->Plot0->customPlot(), Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(Ranges(w), panned);
}

TEST_F(UnknownTest, ARightClickReachesTheMarkersAndNoMenuOpens)
{
    TfmUnknown* w = Open(QStringLiteral("X123"), "T", "C");
    ASSERT_NE(w, nullptr);
    w->resize(700, 500);
    w->show();
    Run(w, {1, 2, 3, 4, 5});
    w->Plot0->replotNow();
    QWidget* plot = w->Plot0->customPlot();
    const QPoint at = w->Plot0->fieldRect().center() - plot->pos();
    // QTest::mouseClick sends only press and release, so the context menu request has to be
    // delivered separately to show that no popup answers it.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, plot->mapToGlobal(at));
    QApplication::sendEvent(plot, &menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(w->PopupMenu1->actions().isEmpty());
    QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_TRUE(w->StaticMarker0->visible());
    EXPECT_TRUE(LabelText(w).startsWith(QStringLiteral(" t, c = ")));
    EXPECT_TRUE(w->ProgressBar1->isHidden());
}

} // namespace

namespace {

// The sensor of the simulated hub answers Init; the decimal stream's bytes go through the
// window's decoder onto the curve and into the status bar.
TEST_F(UnknownTest, OnTheHubTheStreamsBytesBecomePoints)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"X123"});
    config.Ports[0].Caption = QStringLiteral("Сила");
    config.Ports[0].Units = QStringLiteral("Н");
    UseHub(config);
    auto* w = OpenClass<TfmUnknown>(QStringLiteral("TfmUnknown"), 0, QStringLiteral("X123"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("Сила, Н"));
    EXPECT_EQ(Main.Relay.Transcript().back(), (tFakeRelay::tExchange{"TABLE=?", 1}));

    StartRun(w);
    // Four pieces arrive in one buffer, but only the three encoded values become points; the
    // single byte between the second and third adds none and does not disturb the value after it.
    FeedBytes(w, hubsim::EncodeDecimal(1.5, 2) + hubsim::EncodeDecimal(-2.25, 2) + "\xF4" + hubsim::EncodeDecimal(3, 2));
    EXPECT_EQ(StatusText(w), QStringLiteral("Сила, Н = 3"));
    FeedBytes(w, "\xF6");
    StopRun(w);
    const double p = 0.1; // the hub's sampling period
    // Each point lies in the middle of its sampling period, so with p = 0.1 the times are 0.05,
    // 0.15 and 0.25. QPointF compares with a small tolerance, so the computed times need not match
    // to the last bit.
    EXPECT_EQ(Points(w), (std::vector<QPointF>{{0.5 * p, 1.5}, {1.5 * p, -2.25}, {2.5 * p, 3}}));
    EXPECT_EQ(MarkerOf(w, QStringLiteral("LineMarker0"))->tag(), 2);
    // The unplug byte tells the main window that the sensor has gone.
    EXPECT_EQ(Bus.Ids(), QList<int>({WM_SENSOR_DISCONNECTED}));
}

} // namespace
