/*
 * Drives the N756 gyroscope window against a scripted relay and scripted prompts, and checks what
 * it sends, plots, exports and shows in its status bar. The fixture sets the range answers before
 * a test opens the window, because opening it already sends queries. Samples then enter through
 * Feed, by channel, or as encoded bytes through ParseData: channels 0 to 2 become the axis curves
 * Line0 to Line2, their magnitude becomes Line3, and channel 15 goes to the signal gauge. Answers
 * to dialogs and message boxes have to be queued in Prompts before the call that opens the box.
 */
#include "ThreeAxisWindowTest.h"
#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/Gauge.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/LineMarker.h"
#include "sensors/decimal/N756FM.h"
#include "windows/MarkerSet.h"
#include "windows/MySensor.h"
#include "windows/SetZeroFM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

// Makes the inherited FMarkedPoints public, so that the export test can set the saved rows
// directly instead of placing markers and pressing the marker button.
class tN756Probe : public TfmN756 {
public:
    using TfmN756::TfmN756;
    using TfmN756::FMarkedPoints;
};

class N756Test : public tThreeAxisWindowTest {
protected:
    N756Test()
    {
        // Has to be in place before Window() is called: opening the window reads the range, and
        // these two answers become the limits of the value axis, -250 and 250. A test that needs
        // further answers adds them before it opens the window.
        Main.Relay.Answer("MIN_VALUE=?", tFakeRelay::Padded("-250")).Answer("MAX_VALUE=?", tFakeRelay::Padded("250"));
    }
    tN756Probe* Window() { return Open<tN756Probe>(2, QStringLiteral("N756")); }

    // X 0..9, Y 10..18 (one sample short), Z all 0, 10 ms apart.
    tN756Probe* TenSamples()
    {
        // Point i gets X = i and Y = 10 + i, so an exported row shows by its values which index it
        // came from. With Z at 0 the magnitude is easy to check: point 3 gives sqrt(9 + 169) =
        // 13.342.
        std::vector<double> xs, ys, zs;
        for (int i = 0; i < 10; ++i) {
            xs.push_back(i);
            ys.push_back(10 + i);
            zs.push_back(0);
        }
        // Leaves Y with nine values, so the magnitude ends at index 8 as well, while X and Z reach
        // index 9. The last row therefore has both filled and missing cells.
        ys.pop_back();
        return AxesRun(Window(), xs, ys, zs);
    }
    static void PlaceMarkers(tN756Probe* w, int line, int fixed)
    {
        // A marker's tag is the index of the point it stands on. Visibility is set too, because
        // the integral treats a marker that is not shown as not placed, whatever its tag.
        w->LineMarker0->setTag(line);
        w->LineMarker0->setVisible(true);
        w->StaticMarker0->setTag(fixed);
        w->StaticMarker0->setVisible(true);
    }
};

// Uses Make instead of Window(), so the form is seen before the relay's answers reach it: the left
// axis still has its own -160 to 160 and not the -250 to 250 of the fixture.
TEST_F(N756Test, FormIsTheGyroscopesWithTheIntegralHidden)
{
    tN756Probe* w = Make<tN756Probe>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Гироскоп"));
    EXPECT_TRUE(w->edAVG->isHidden());
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("w"));
    EXPECT_EQ(w->Plot0->leftAxis().min(), -160);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 160);
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("t, с"));
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 20);
    EXPECT_EQ(w->cbMode->itemText(0), QStringLiteral("Угл. скорость"));
    EXPECT_EQ(w->cbMode->itemText(1), QStringLiteral("АЦП"));
    EXPECT_FALSE(w->chIIR->isChecked());
    EXPECT_TRUE(w->cgSignal->isHidden());
    EXPECT_EQ(w->tmZero->interval(), 200);
    EXPECT_EQ(w->acToolsSetZero->ShortCuts(), QStringList{QStringLiteral("Ctrl+Alt+Z")});
    EXPECT_FALSE(w->acToolsIntegral->isVisible());
    EXPECT_TRUE(w->acToolsIntegral->shortcuts().isEmpty());
    EXPECT_FALSE(w->tbToolsIntegral->isVisibleTo(w));
    EXPECT_EQ(w->tbToolsChooseCoords->menu(), nullptr);
    const QStringList legends{w->Line0->legend(), w->Line1->legend(), w->Line2->legend(), w->Line3->legend()};
    EXPECT_EQ(legends, QStringList({"X - Координата", "Y - Координата", "Z - Координата", "Сумма"}));
    // No ranges here.
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cbRange")), nullptr);
}

TEST_F(N756Test, InitAsksTheAdcConstantsThenTheModeWhoseAnswerBringsTheRangesAgain)
{
    // Scripted before the window opens, since Init asks for the mode once and the combo would
    // otherwise not move to the ADC item.
    Main.Relay.Answer("MODE=?", QByteArray("A"));
    tN756Probe* w = Window();
    std::vector<tFakeRelay::tExchange> expected{{"ADC_REF", 39}, {"ADC_DROP", 39}, {"MODE=?", 1}};
    AddRequeries(expected);
    // "A" picks the ADC item and sends nothing of its own.
    EXPECT_EQ(TranscriptFrom("ADC_REF"), expected);
    EXPECT_EQ(w->cbMode->currentText(), QStringLiteral("АЦП"));
    EXPECT_EQ(w->Line0->yAxis().min(), -250);
    EXPECT_EQ(w->Line0->yAxis().max(), 250);
    EXPECT_EQ(w->AdcDrop(), 4096.0);
}

// Covers both directions of the mode: an answer from the sensor moves the combo, and a choice in
// the combo sends the setting. An answer counts only if it is exactly one known letter. "NA"
// starting from item 1 stays on 1, although reading just its first letter would have moved it to
// 0.
TEST_F(N756Test, ModeAnswersPickOnlyTheirLetterAndChoicesSendTheSetting)
{
    struct tCase {
        QByteArray Answer;
        int From, To;
    };
    const tCase cases[] = {{"A", 0, 1}, {"N", 1, 0}, {"X", 1, 1}, {"", 0, 0}, {"NA", 1, 1}};
    tN756Probe* w = Window();
    for (const tCase& c : cases) {
        // Changing the index from code does not emit activated, the signal that Qt keeps for a
        // user's choice, so preparing the start state is not itself a choice. The transcript is
        // cleared afterwards in any case.
        w->cbMode->setCurrentIndex(c.From);
        Main.Relay.Answer("MODE=?", c.Answer);
        Main.Relay.ClearTranscript();
        w->SendCommand("MODE=?", 1);
        EXPECT_EQ(w->cbMode->currentIndex(), c.To) << c.Answer.constData();
        // The ranges are read again even when the answer was empty or unknown, so the follow-up
        // queries do not depend on whether the combo moved.
        EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>{"MODE=?"} + Requeries) << c.Answer.constData();
    }
    Main.Relay.ClearTranscript();
    w->cbMode->setCurrentIndex(1);
    // Emitted by hand to stand in for the user's choice, because setCurrentIndex alone does not
    // raise it. Item 1 sends MODE=A and item 0 sends MODE=N, both followed by the range queries.
    emit w->cbMode->activated(1);
    w->cbMode->setCurrentIndex(0);
    emit w->cbMode->activated(0);
    EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>{"MODE=A"} + Requeries + QList<QByteArray>{"MODE=N"} + Requeries);
}

TEST_F(N756Test, UnreadableAnswersAreReportedUnderTheGyroscopesNamesAndKeepTheValues)
{
    // The two constants and the minimum each time the range is read (Init, after the mode).
    AnswerUnreadable(4);
    tN756Probe* w = Window();
    ExpectUnreadableReported(w, QStringLiteral("TfmN756"));
    // The maximum is still readable, so the fixture's 250 is applied although the minimum of the
    // same range could not be read. One bad answer does not discard the other.
    EXPECT_EQ(w->Line0->yAxis().max(), 250);
}

// Checks how the magnitude keeps pace with axes that arrive in separate blocks. A point of Line3
// needs a value of the same index on all three axes, so nine Y values hold it at nine points:
// sqrt(9 + 16 + 144) = 13.
TEST_F(N756Test, MagnitudeRunsUpToTheShortestAxisAndTheStatusShowsTheShownCurves)
{
    tN756Probe* w = Window();
    w->OnStart();
    std::vector<double> ten(10, 3.0), nine(9, 4.0);
    Feed(w, ten, 0);
    Feed(w, nine, 1);
    Feed(w, std::vector<double>(10, 12.0), 2);
    ASSERT_EQ(w->Line3->count(), 9);
    EXPECT_EQ(w->Line3->y(8), 13);
    EXPECT_DOUBLE_EQ(w->Line3->x(8), 0.08); // the index times the period, no half period
    // The marker follows the ten-point curves, whose last index is 9, and not the magnitude, which
    // ends at 8 at this moment.
    EXPECT_EQ(w->LineMarker0->tag(), 9);
    // Y's tenth value brings the tenth magnitude.
    Feed(w, {0}, 1);
    ASSERT_EQ(w->Line3->count(), 10);
    EXPECT_DOUBLE_EQ(w->Line3->y(9), std::sqrt(9.0 + 144.0));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("wx = 3\twy = 0\twz = 12\tw = 12.369\t"));
    // Hiding Y removes its item from the status but not its share in the magnitude. The eleventh X
    // value has no partners yet, so w keeps the tenth result, sqrt(9 + 0 + 144) = 12.369.
    w->Line1->setShown(false);
    Feed(w, {5}, 0);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("wx = 5\twz = 12\tw = 12.369\t"));
    w->OnStop();
}

// Tells a reset filter from a running one by its first output. From rest, an input of 5 gives 5
// times the first coefficient, about 0.00045, while a filter that has already settled would give a
// value close to 5.
TEST_F(N756Test, FilterStartsFromRestSettlesOnTheInputAndRestartsAtAStartAndOnAClick)
{
    tN756Probe* w = Window();
    QTest::mouseClick(w->chIIR, Qt::LeftButton);
    ASSERT_TRUE(w->chIIR->isChecked());
    const double c = 5;
    w->OnStart();
    Feed(w, std::vector<double>(400, c), 0);
    EXPECT_DOUBLE_EQ(w->Line0->y(0), c * 9.066644224621e-05);
    EXPECT_NEAR(w->Line0->y(399), c, 1e-9);
    // A click (on or off) puts every axis back at rest.
    w->chIIR->click();
    // The second click leaves the filter on, as it was, so what differs for the next value is the
    // cleared state. Point 400 therefore repeats the output of point 0 instead of continuing at
    // about 5.
    w->chIIR->click();
    Feed(w, {c}, 0);
    EXPECT_DOUBLE_EQ(w->Line0->y(400), c * 9.066644224621e-05);
    // Fifty values move Y's filter well away from rest before the run is stopped. Without a reset
    // in OnStart the first value of the next run would carry on from there.
    Feed(w, std::vector<double>(50, c), 1);
    w->OnStop();
    w->OnStart();
    Feed(w, {c}, 1);
    EXPECT_DOUBLE_EQ(w->Line1->y(0), c * 9.066644224621e-05);
    w->OnStop();
}

TEST_F(N756Test, SignalLevelGoesToTheGaugeAndOtherChannelsAreIgnored)
{
    struct tCase {
        std::vector<double> Values;
        bool Shown;
        int Progress;
    };
    // The cases share one window and depend on their order. An empty block does not bring up the
    // gauge at first, but does not hide it once it is shown. The last value of a block counts and
    // loses its fraction: 37.9 gives 37 and -0.5 gives 0, where rounding down would give -1.
    const tCase cases[] = {{{}, false, 0}, {{12.0, 37.9}, true, 37}, {{-0.5}, true, 0}, {{}, true, 0}};
    tN756Probe* w = Window();
    // A child widget reports isVisible only when its window is shown as well, so the checks on the
    // gauge need this call.
    w->show();
    w->OnStart();
    for (const tCase& c : cases) {
        Feed(w, c.Values, 15);
        EXPECT_EQ(w->cgSignal->isVisible(), c.Shown) << c.Values.size();
        EXPECT_EQ(w->cgSignal->Progress(), c.Progress) << c.Values.size();
    }
    for (int channel = 3; channel < 15; ++channel)
        Feed(w, {1, 2, 3}, channel);
    for (const chart::Series* s : {w->Line0, w->Line1, w->Line2, w->Line3})
        EXPECT_EQ(s->count(), 0);
    w->OnStop();
    EXPECT_TRUE(w->cgSignal->isHidden());
}

// Runs the whole path from encoded bytes to the curves in one block, with the channels mixed. The
// value on channel 7 is dropped, and the one complete triple gives the magnitude sqrt(2.25 + 4 +
// 4) = sqrt(10.25).
TEST_F(N756Test, BytesOfTheStreamReachTheAxesAndTheGaugeThroughTheDecoder)
{
    tN756Probe* w = Window();
    w->show();
    w->OnStart();
    QByteArray stream = hubsim::EncodeDecimal(1.5, 1, 0) + hubsim::EncodeDecimal(-2, 0, 1)
                        + hubsim::EncodeDecimal(2, 0, 2) + hubsim::EncodeDecimal(9, 0, 7)
                        + hubsim::EncodeDecimal(37.9, 1, 15) + hubsim::EncodeDecimal(2.5, 1, 0);
    // These two bytes end what ParseData takes from the block. The Y value 4 is appended behind
    // them to prove it: Line1 must hold just -2.
    stream += char(0xF4);
    stream += char(0xF7);
    stream += hubsim::EncodeDecimal(4, 0, 1); // after the end: not read
    std::vector<unsigned char> block(stream.begin(), stream.end());
    w->ParseData(block);
    EXPECT_EQ(Ys(w->Line0), std::vector<double>({1.5, 2.5}));
    EXPECT_EQ(Ys(w->Line1), std::vector<double>({-2}));
    EXPECT_EQ(Ys(w->Line2), std::vector<double>({2}));
    EXPECT_EQ(Ys(w->Line3), std::vector<double>({std::sqrt(10.25)}));
    EXPECT_EQ(Xs(w->Line0), std::vector<double>({0, 0.01}));
    EXPECT_TRUE(w->cgSignal->isVisible());
    EXPECT_EQ(w->cgSignal->Progress(), 37);
    w->OnStop();
}

// Without saved rows the export writes a header and one row for each of the ten points. With saved
// rows it writes those points alone, and a hidden curve loses its column in the header as well as
// in the rows.
TEST_F(N756Test, ExportWritesTheShownCurvesOverTheSavedRowsOrEveryPoint)
{
    tN756Probe* w = TenSamples();
    QStringList lines;
    w->ExportData(lines);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("t, с\twx\twy\twz\tw\t"));
    EXPECT_EQ(lines[1], QStringLiteral("0.0\t0\t10\t0\t10\t"));
    // Past the end of the shorter curves the cells stay empty.
    EXPECT_EQ(lines[10], QStringLiteral("0.09\t9\t\t0\t\t"));

    w->Line2->setShown(false);
    // Out of order and with a repeat on purpose: the rows must come out as 3, 7, sorted and with
    // the duplicate written once.
    w->FMarkedPoints = {7, 3, 7};
    lines.clear();
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("t, с\twx\twy\tw\t"), QStringLiteral("0.03\t3\t13\t13.342\t"),
                                  QStringLiteral("0.07\t7\t17\t18.385\t")}));
}

// Goes through the three states of the interval: one marker missing, both on the same point, and a
// real stretch. The window must give the warning in the first state and computed sums in the
// others.
TEST_F(N756Test, IntegralSumsTheShownCurvesBetweenTheMarkersOrAsksForAnInterval)
{
    tN756Probe* w = TenSamples();
    // Only the moving marker: the warning, nothing computed.
    Prompts.AnswerMessage(mbOK);
    // The fixed marker stays hidden, so there is no interval. The reply is queued first because
    // the call does not return until the message box is answered.
    w->LineMarker0->setVisible(true);
    w->acToolsIntegralExecute(nullptr);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Warning);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Выберите интервал для интегрирования"));

    // Both markers on one point.
    PlaceMarkers(w, 4, 4);
    // Stays hidden for the rest of the test, which is why no Sum(w) line appears in either of the
    // texts below.
    w->Line3->setShown(false);
    Prompts.AnswerMessage(mbOK);
    w->acToolsIntegralExecute(nullptr);
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[1].CaptionId, 20002);
    EXPECT_EQ(Prompts.Records()[1].Text, QStringLiteral("Sum(wx)=0.00\r\nSum(wy)=0.00\r\nSum(wz)=0.00\r\n"));

    // From the fixed marker at 4 back to the moving one at 0; Y hidden is left out.
    PlaceMarkers(w, 0, 4);
    w->Line1->setShown(false);
    // The order of the markers does not change the sign. The trapezoids between X = 0, 1, 2, 3, 4
    // add up to 0.5 + 1.5 + 2.5 + 3.5 = 8, and times the 0.01 s step that is 0.08.
    EXPECT_EQ(w->IntegralText(), QStringLiteral("Sum(wx)=0.08\r\nSum(wz)=0.00\r\n"));
}

TEST_F(N756Test, ClicksAndOtherWindowsMarkersReadEveryShownCurveWithTheWholeReadoutInTheStatus)
{
    // Z has three points against four in X and Y, so index 3 has no Z and no magnitude. That is
    // the point the moving marker reaches at the end.
    tN756Probe* w = AxesRun(Window(), {0, 1, 2, 3}, {3, 4, 5, 6}, {4, 0, 0});
    Click(w, Qt::LeftButton, 0.012);
    EXPECT_EQ(w->LineMarker0->tag(), 1);
    EXPECT_EQ(w->Markers->LabelText(),
              QStringLiteral("wx = 1\r\nwy = 4\r\nwz = 0\r\nw = 4.123\r\nt, с = 0.01\r\ndt, с = 0.01"));
    EXPECT_EQ(w->stbData->currentMessage(),
              QStringLiteral("wx = 1\twy = 4\twz = 0\tw = 4.123\tt, с = 0.01\tdt, с = 0.01"));
    // The marker message is posted and not sent directly, so the event loop has to run before the
    // bus can show it.
    QCoreApplication::processEvents();
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);
    Bus.Clear();

    // Another window's fixed marker, then its moving one: the nearest own points, nothing posted;
    // past the end of the shorter curves their items are left out.
    w->SyncStaticMarker({7, 0.008, int(chart::MarkerRole::Static)});
    EXPECT_TRUE(w->StaticMarker0->visible());
    EXPECT_EQ(w->StaticMarker0->tag(), 1);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral(" t, с = 0.0"));
    // 0.029 is nearest to the point at 0.03. The fixed marker was moved to 0.01 just before, hence
    // dt = 0.02.
    w->SyncLineMarker({7, 0.029, int(chart::MarkerRole::Moving)});
    EXPECT_EQ(w->LineMarker0->tag(), 3);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral("wx = 3\r\nwy = 6\r\nt, с = 0.03\r\ndt, с = 0.02"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("wx = 3\twy = 6\tt, с = 0.03\tdt, с = 0.02"));
    QCoreApplication::processEvents();
    // A window that follows another one's marker must not announce the move again, or two
    // synchronised windows would keep answering each other.
    EXPECT_TRUE(Bus.Messages().isEmpty());
}

TEST_F(N756Test, RunSwitchesTheCommandsAndTheModeOffAndStopBringsThemBack)
{
    // The finished run leaves a point in every curve, so the zero count after the next OnStart
    // shows that the curves were cleared and not merely empty from the beginning.
    tN756Probe* w = AxesRun(Window(), {1}, {1}, {1});
    w->OnStart();
    for (const QWidget* c : std::initializer_list<const QWidget*>{w->cbMode, w->tbToolsChooseCoords})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w->acToolsSetZero->isEnabled());
    EXPECT_TRUE(w->bb0->isHidden());
    EXPECT_EQ(w->Line0->count(), 0);
    w->OnStop();
    for (const QWidget* c : std::initializer_list<const QWidget*>{w->cbMode, w->tbToolsChooseCoords})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(w->acToolsSetZero->isEnabled());
    EXPECT_TRUE(w->bb0->isVisible());
}

TEST_F(N756Test, ClicksAndMarkerMessagesOnAnEmptyChartChangeNothing)
{
    ExpectEmptyChartIgnored(AxesRun(Window(), {}, {}, {}));
}

TEST_F(N756Test, MarkerButtonWritesOncePerShownCurveThenPostsTheSync)
{
    tN756Probe* w = AxesRun(Window(), {1, 2, 3}, {1, 2, 3}, {1, 2, 3});
    // The hidden curve must not add a saved row, so three of the four curves count here.
    w->Line0->setShown(false);
    ExpectButtonWritesShownCurves(w);
}

TEST_F(N756Test, ExperimentShowsEachLineUnlessItsKeyIsZero)
{
    tN756Probe* w = Window();
    tMySensor sensor;
    sensor.Params = {QStringLiteral("Line2_Active=0"), QStringLiteral("Line1_Active=5"), QStringLiteral("Line3_Active=x")};
    // Hidden beforehand, so that the missing key has to show the line actively instead of leaving
    // it as it was.
    w->Line0->setShown(false);
    w->InitExperiment(sensor);
    EXPECT_TRUE(w->Line0->shown()); // missing: 1
    EXPECT_TRUE(w->Line1->shown());
    EXPECT_FALSE(w->Line2->shown());
    EXPECT_TRUE(w->Line3->shown()); // no number: 1
    // The inherited step still runs: the experiment's period goes to the sensor.
    EXPECT_TRUE(Main.Relay.Requests().contains("FREQ=10000"));
}

// Follows the zero-level dialog through its whole exchange: the stored levels are asked, sent
// back, and then the current readings are asked. OK adds three settings with the values in the
// rows, while Cancel ends after the first nine exchanges.
TEST_F(N756Test, ZeroLevelsAreAskedEchoedWatchedAndSentOnOkOnly)
{
    Main.Relay.Answer("ZERO_X=?", tFakeRelay::Padded("2048"))
        .Answer("ZERO_Y=?", tFakeRelay::Padded("2047"))
        .Answer("ZERO_Z=?", tFakeRelay::Padded("2049"))
        .Answer("CURRENT_X=?", tFakeRelay::Padded("2050"))
        .Answer("CURRENT_Y=?", tFakeRelay::Padded("2040"))
        .Answer("CURRENT_Z=?", tFakeRelay::Padded("2060"));
    tN756Probe* w = Window();
    // Without the dialog the level answers go nowhere.
    w->SendCommand("ZERO_X=?", 39);
    w->SendCommand("CURRENT_X=?", 39);
    EXPECT_EQ(w->SetZeroDialog(), nullptr);

    Main.Relay.ClearTranscript();
    bool timerOn = false;
    // Runs while the dialog is open inside Execute, the one moment at which the reading timer and
    // the dialog's fields can be inspected.
    Prompts.AnswerDialog([&](QDialog& d) {
        auto& fm = static_cast<TfmSetZero&>(d);
        timerOn = w->tmZero->isActive();
        EXPECT_EQ(fm.ZERO_Z->text(), QStringLiteral("2060"));
        // A double click on a reading copies it into the row of that axis. X is therefore sent as
        // 2050 on OK, while Y and Z go out with their stored 2047 and 2049.
        QTest::mouseDClick(fm.ZERO_X, Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    w->acToolsSetZero->Execute();
    EXPECT_TRUE(timerOn);
    const std::vector<tFakeRelay::tExchange> expected{
        {"ZERO_X=?", 39},    {"ZERO_Y=?", 39},    {"ZERO_Z=?", 39},    {"ZERO_X=2048", 39}, {"ZERO_Y=2047", 39},
        {"ZERO_Z=2049", 39}, {"CURRENT_X=?", 39}, {"CURRENT_Y=?", 39}, {"CURRENT_Z=?", 39}, {"ZERO_X=2050", 0},
        {"ZERO_Y=2047", 0},  {"ZERO_Z=2049", 0}};
    EXPECT_EQ(Main.Relay.Transcript(), expected);
    EXPECT_EQ(w->SetZeroDialog(), nullptr);
    EXPECT_FALSE(w->tmZero->isActive());

    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog(QDialog::Rejected);
    w->acToolsSetZero->Execute();
    EXPECT_EQ(std::vector<tFakeRelay::tExchange>(expected.begin(), expected.begin() + 9), Main.Relay.Transcript());
}

} // namespace
