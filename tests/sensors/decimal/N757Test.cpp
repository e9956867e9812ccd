/*
 * Checks the N757 accelerometer window from its queries to its curves, markers, export and
 * dialogs, with a scripted relay on the sensor side and scripted prompts on the user's side.
 * Opening the window runs its start-up queries, so answers for them are set first. OnStart clears
 * the curves, Feed delivers values by channel, and OnStop gives the commands and marker clicks
 * back. Besides what any three-axis window needs, the tests cover a range combo, readings relative
 * to the first sample, and a reading timer that must not overlap its own exchanges.
 */
#include "ThreeAxisWindowTest.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Gauge.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/LineMarker.h"
#include "sensors/decimal/N757FM.h"
#include "windows/ChooseCoordsFM.h"
#include "windows/MarkerSet.h"
#include "windows/SetZeroFM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace {

// Makes two protected members reachable: FMarkedPoints, to set the saved rows directly, and FFreq,
// to fix the sample period before a run.
class tN757Probe : public TfmN757 {
public:
    using TfmN757::TfmN757;
    using TfmN757::FMarkedPoints;
    using TfmN757::FFreq;
};

class N757Test : public tThreeAxisWindowTest {
protected:
    N757Test()
    {
        // Start-up asks for all three, so they are set before any test opens the window. RANGE "0"
        // selects the first range, and a test that needs another one overrides it before calling
        // Window().
        Main.Relay.Answer("MIN_VALUE=?", tFakeRelay::Padded("-19.6"))
            .Answer("MAX_VALUE=?", tFakeRelay::Padded("19.6"))
            .Answer("RANGE=?", QByteArray("0"));
    }
    tN757Probe* Window() { return Open<tN757Probe>(3, QStringLiteral("N757")); }

    tN757Probe* Run(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& zs)
    {
        return AxesRun(Window(), xs, ys, zs);
    }
};

// The window is only made, so no answer has reached it: the range combo has no selection (-1)
// although the fixture has "0" ready, and the left axis still has its own limits.
TEST_F(N757Test, FormHasItsControlsAndStartsWithoutRangeOrAveraging)
{
    tN757Probe* w = Make<tN757Probe>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Акселерометр"));
    EXPECT_TRUE(w->edAVG->isHidden());
    EXPECT_EQ(w->cbRange->currentIndex(), -1);
    EXPECT_EQ(w->cbRange->count(), 4);
    EXPECT_EQ(w->cbMode->currentText(), QStringLiteral("Ускорение"));
    EXPECT_TRUE(w->cgSignal->isHidden());
    EXPECT_EQ(w->tmZero->interval(), 200);
    EXPECT_FALSE(w->tmZero->isActive());
    EXPECT_EQ(w->acToolsSetZero->ShortCuts(), QStringList{QStringLiteral("Ctrl+Alt+Z")});
    EXPECT_EQ(w->Plot0->leftAxis().min(), -160);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 160);
    const QStringList legends{w->Line0->legend(), w->Line1->legend(), w->Line2->legend(), w->Line3->legend()};
    EXPECT_EQ(legends, QStringList({"X - Координата", "Y - Координата", "Z - Координата", "Сумма"}));
    EXPECT_EQ(w->Line2->pen().color(), QColor(Qt::magenta));
    EXPECT_EQ(w->miXCoord->text().at(0), QChar(0x0425)); // the Cyrillic Х
    for (QAction* item : {w->miXCoord, w->miYCoord, w->miZCoord, w->miSum})
        EXPECT_TRUE(item->isCheckable() && !item->isChecked());
}

// The queries are nested in a fixed order. The range answer triggers its requeries before the mode
// is asked, and the mode answer triggers the same set again, so the expected list is built in that
// order.
TEST_F(N757Test, InitAsksAdcConstantsRangeAndModeEachAnswerBringingTheRangesAgain)
{
    Main.Relay.Answer("RANGE=?", QByteArray("2")).Answer("MODE=?", QByteArray("A"));
    tN757Probe* w = Window();
    std::vector<tFakeRelay::tExchange> expected{{"ADC_REF", 39}, {"ADC_DROP", 39}, {"RANGE=?", 1}};
    AddRequeries(expected);
    expected.push_back({"MODE=?", 1});
    AddRequeries(expected);
    EXPECT_EQ(TranscriptFrom("ADC_REF"), expected);
    EXPECT_EQ(w->cbRange->currentText(), QStringLiteral("±78.4 м/с^2 (8g)"));
    EXPECT_EQ(w->cbMode->currentText(), QStringLiteral("АЦП"));
    // The axis limits come from the MIN_VALUE and MAX_VALUE answers and not from the chosen item:
    // they are 19.6 although the combo shows the 78.4 range.
    EXPECT_EQ(w->Line0->yAxis().min(), -19.6);
    EXPECT_EQ(w->Line0->yAxis().max(), 19.6);
}

// Separates three kinds of range answer. One character from 0 to 3 selects that item, another
// single character clears the selection, and an answer that is empty or longer is ignored. The
// mode has no clearing case: anything but a lone known letter leaves it alone.
TEST_F(N757Test, RangeAndModeAnswersPickOnlyWhatTheyNameAndAlwaysRequery)
{
    struct tCase {
        const char* Query;
        QByteArray Answer;
        int Range, Mode; // the combos afterwards, from range 1 and mode 1
    };
    const tCase cases[] = {
        {"RANGE=?", "3", 3, 1},  {"RANGE=?", "7", -1, 1},  {"RANGE=?", "x", -1, 1}, // one character outside 0..3
        {"RANGE=?", "12", 1, 1}, {"RANGE=?", "", 1, 1},    {"MODE=?", "N", 1, 0},
        {"MODE=?", "X", 1, 1},   {"MODE=?", "NA", 1, 1},   {"MODE=?", "", 1, 1},
    };
    tN757Probe* w = Window();
    for (const tCase& c : cases) {
        // Both combos start from 1 before each case, so a result of 1 means untouched, and a
        // change in the combo that was not asked about would show up too.
        w->cbRange->setCurrentIndex(1);
        w->cbMode->setCurrentIndex(1);
        Main.Relay.Answer(c.Query, c.Answer);
        Main.Relay.ClearTranscript();
        w->SendCommand(c.Query, 1);
        EXPECT_EQ(w->cbRange->currentIndex(), c.Range) << c.Query << " " << c.Answer.constData();
        EXPECT_EQ(w->cbMode->currentIndex(), c.Mode) << c.Query << " " << c.Answer.constData();
        EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>{c.Query} + Requeries) << c.Query << " " << c.Answer.constData();
    }
}

// A setting's answer reaches the row of its key: what it names is shown before the ranges are read
// again; the hub's acknowledgement names nothing, and a refused setting brings no queries.
TEST_F(N757Test, ASettingsAnswerIsShownBeforeTheRequeriesAndARefusalBringsNone)
{
    struct tCase {
        const char* Combo;
        int Choice;
        QByteArray Setting, Answer;
        int Shown; // the combo when the ranges are read again, and afterwards
    };
    // The sensor has the last word: choosing MODE=A and getting "N" puts the combo back to item 0.
    // A plain acknowledgement or an error leaves the user's choice standing.
    const tCase cases[] = {
        {"cbMode", 1, "MODE=A", tFakeRelay::Ok(), 1},   {"cbMode", 1, "MODE=A", "N", 0},
        {"cbMode", 1, "MODE=A", tFakeRelay::Error(), 1}, {"cbRange", 3, "RANGE=3", tFakeRelay::Ok(), 3},
        {"cbRange", 3, "RANGE=3", "2", 2},               {"cbRange", 3, "RANGE=3", tFakeRelay::Error(), 3},
    };
    tN757Probe* w = Window();
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Setting.toStdString() + " <- " + c.Answer.toStdString());
        auto* combo = w->findChild<QComboBox*>(QLatin1String(c.Combo));
        ASSERT_NE(combo, nullptr);
        // Puts the combo on an item other than the choice, so that the index seen later is the
        // result of this case and not of the one before.
        combo->setCurrentIndex(0);
        const bool refused = c.Answer.startsWith("CONNECT: Error");
        // Records the combo's index at the moment MIN_VALUE=? is asked, which proves that the
        // answer was shown before the ranges were read again. The value -2 means that this query
        // never came, as expected after a refusal.
        const int shownAtRequery =
            ChooseAnswered(combo, c.Choice, c.Setting, c.Answer, "MIN_VALUE=?", tFakeRelay::Padded("-19.6"));
        std::vector<tFakeRelay::tExchange> expected{{c.Setting, 0}};
        if (!refused)
            AddRequeries(expected);
        EXPECT_EQ(shownAtRequery, refused ? -2 : c.Shown);
        EXPECT_EQ(Main.Relay.Transcript(), expected);
        EXPECT_EQ(combo->currentIndex(), c.Shown);
    }
    // One message box for each of the two refused settings. The other four cases raise none.
    EXPECT_EQ(Prompts.MessageTexts().size(), 2);
}

TEST_F(N757Test, UnreadableAnswersAreReportedByNameAndKeepTheValues)
{
    // The constants, and the minimum each time the ranges are read (Init, after the range and the mode).
    AnswerUnreadable(5);
    // Scripted before the window opens, because the maximum is read during start-up together with
    // the unreadable minimum.
    Main.Relay.Answer("MAX_VALUE=?", tFakeRelay::Padded("19,6"));
    tN757Probe* w = Window();
    ExpectUnreadableReported(w, QStringLiteral("TfmN757"));
    // The maximum takes ',' as the separator.
    EXPECT_EQ(w->Line0->yAxis().max(), 19.6);

    // The constant accepts a comma as well: "2,5" is stored as 2.5.
    Main.Relay.Answer("ADC_REF", tFakeRelay::Padded("2,5"));
    w->SendCommand("ADC_REF", 39);
    EXPECT_EQ(w->AdcRef(), 2.5);
}

TEST_F(N757Test, AxesArePlottedAgainstTheSampleIndexWithTheirMagnitude)
{
    tN757Probe* w = Window();
    // Fixes the spacing of the points: with 10000, sample i is plotted at i times 0.01 s, which
    // the expected x values rely on.
    w->FFreq = 10000;
    w->OnStart();
    Feed(w, {3, 6, 9}, 0);
    EXPECT_EQ(Xs(w->Line0), std::vector<double>({0, 0.01, 0.02}));
    EXPECT_EQ(w->Line3->count(), 0); // no complete triple yet
    Feed(w, {4, 8}, 1);
    Feed(w, {0, 0, 0}, 2);
    // The sum runs up to the shortest axis; the third appears with Y's third value.
    EXPECT_EQ(Ys(w->Line3), std::vector<double>({5, 10}));
    EXPECT_EQ(Xs(w->Line3), std::vector<double>({0, 0.01}));
    EXPECT_EQ(w->LineMarker0->tag(), 2);
    Feed(w, {12}, 1);
    EXPECT_EQ(Ys(w->Line3), std::vector<double>({5, 10, 15}));
    // Status: every shown curve's newest value, the unit with a Latin "c".
    EXPECT_EQ(w->stbData->currentMessage(),
              QStringLiteral("ax, м/c^2 = 9\tay, м/c^2 = 12\taz, м/c^2 = 0\ta, м/c^2 = 15\t"));
    w->Line2->setShown(false);
    // Adds a fourth X without a matching Y, so the status shows the new X next to the magnitude of
    // the third triple, still 15.
    Feed(w, {1}, 0);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("ax, м/c^2 = 1\tay, м/c^2 = 12\ta, м/c^2 = 15\t"));

    // A new run starts every curve again.
    w->OnStart();
    for (const chart::Series* s : {w->Line0, w->Line1, w->Line2, w->Line3})
        EXPECT_EQ(s->count(), 0);
    w->OnStop();
}

// The offset is taken from the raw first sample of the run. X = 3, 5, 6 is plotted as 0, 2, 3, and
// the magnitude, which has its own menu item, is built from the plotted values and then reduced by
// its own first value, 4.
TEST_F(N757Test, RelativeReadingsSubtractTheRunsFirstSample)
{
    tN757Probe* w = Window();
    w->miXCoord->setChecked(true);
    w->miSum->setChecked(true);
    w->OnStart();
    Feed(w, {3, 5, 6}, 0);
    Feed(w, {4, 4, 4}, 1);
    Feed(w, {0, 0, 0}, 2);
    EXPECT_EQ(Ys(w->Line0), std::vector<double>({0, 2, 3}));
    EXPECT_EQ(Ys(w->Line1), std::vector<double>({4, 4, 4})); // not checked: raw
    // The magnitude of the plotted values (0,4,0), (2,4,0), (3,4,0), less the first.
    EXPECT_EQ(w->Line3->y(0), 0);
    EXPECT_DOUBLE_EQ(w->Line3->y(1), std::sqrt(20.0) - 4);
    EXPECT_DOUBLE_EQ(w->Line3->y(2), 1);
    // Unchecked mid-run: raw values from then on; checked again, the same first sample.
    w->miXCoord->setChecked(false);
    Feed(w, {7}, 0);
    w->miXCoord->setChecked(true);
    Feed(w, {8}, 0);
    EXPECT_EQ(Ys(w->Line0), std::vector<double>({0, 2, 3, 7, 5}));
    w->OnStop();
}

TEST_F(N757Test, FilteringStartsFromRestAndEachClickRestartsIt)
{
    tN757Probe* w = Window();
    QTest::mouseClick(w->chIIR, Qt::LeftButton);
    ASSERT_TRUE(w->chIIR->isChecked());
    w->OnStart();
    Feed(w, {2, 2}, 0);
    // From rest, the first output is the input times the first coefficient. The second must be
    // larger, since the filter is then climbing towards 2.
    EXPECT_DOUBLE_EQ(w->Line0->y(0), 2 * IirB[0]);
    EXPECT_GT(w->Line0->y(1), w->Line0->y(0));
    // Off and on again: the filter is back at rest, so the next value starts from 0 again.
    w->chIIR->click();
    // After two clicks the filter is on as before but has lost its state, so the third point
    // equals the first one instead of continuing the climb.
    w->chIIR->click();
    Feed(w, {2}, 0);
    EXPECT_DOUBLE_EQ(w->Line0->y(2), 2 * IirB[0]);
    // Relative and filtered: the first sample's difference is 0, which rests at 0.
    w->OnStart();
    // Checked after the start but before the first Y value, which is early enough. The result also
    // fixes the order of the steps: the offset is subtracted first and the filter then sees 0, 0.
    // Filtering first would leave the rising response visible in the second point.
    w->miYCoord->setChecked(true);
    Feed(w, {9, 9}, 1);
    EXPECT_EQ(Ys(w->Line1), std::vector<double>({0, 0}));
    w->OnStop();
}

TEST_F(N757Test, SignalLevelGoesToTheGaugeAndOtherChannelsAreIgnored)
{
    tN757Probe* w = Window();
    // The gauge can report itself visible only inside a shown window.
    w->show();
    w->OnStart();
    Feed(w, {}, 15);
    EXPECT_TRUE(w->cgSignal->isHidden());
    // The last value of the block is used and its fraction cut off, so 85.9 gives 85.
    Feed(w, {12.7, 85.9}, 15);
    EXPECT_TRUE(w->cgSignal->isVisible());
    EXPECT_EQ(w->cgSignal->Progress(), 85);
    Feed(w, {-0.5}, 15);
    EXPECT_EQ(w->cgSignal->Progress(), 0);
    Feed(w, {}, 15);
    EXPECT_EQ(w->cgSignal->Progress(), 0);
    // Taken before the foreign channels are fed, to show that they neither add points nor rewrite
    // the status text.
    const QString status = w->stbData->currentMessage();
    for (int channel : {3, 7, 14})
        Feed(w, {1, 2, 3}, channel);
    for (const chart::Series* s : {w->Line0, w->Line1, w->Line2, w->Line3})
        EXPECT_EQ(s->count(), 0);
    EXPECT_EQ(w->stbData->currentMessage(), status);
    w->OnStop();
    EXPECT_TRUE(w->cgSignal->isHidden());
}

TEST_F(N757Test, RunSwitchesOffActionsCombosAndMarkersAndStopBringsThemBack)
{
    tN757Probe* w = Run({1, 2}, {1, 2}, {1, 2});
    // Moved away from 0 so that the reset to 0 across the run can be seen.
    w->StaticMarker0->setPosition(3);
    w->OnStart();
    EXPECT_FALSE(w->acToolsSetZero->isEnabled());
    EXPECT_FALSE(w->acChooseCoords->isEnabled());
    EXPECT_FALSE(w->cbMode->isEnabled());
    EXPECT_FALSE(w->cbRange->isEnabled());
    EXPECT_TRUE(w->bb0->isHidden());
    // Zooming is blocked while data comes in and allowed in both directions again after the stop.
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::None);
    // The click on the tool button does nothing during the run.
    QTest::mouseClick(w->tbToolsChooseCoords, Qt::LeftButton);
    EXPECT_EQ(Prompts.Records().size(), 0);
    w->OnStop();
    EXPECT_TRUE(w->acToolsSetZero->isEnabled());
    EXPECT_TRUE(w->cbRange->isEnabled());
    EXPECT_TRUE(w->bb0->isVisible());
    EXPECT_EQ(w->StaticMarker0->position(), 0);
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::Both);
}

// Checks the choice of rows in order of priority: saved rows first, then the stretch between two
// placed markers, and otherwise every point. A window without data still writes its header.
TEST_F(N757Test, ExportWritesTheShownCurvesOverTheMarkedRowsOrTheMarkerRange)
{
    tN757Probe* w = Window();
    QStringList lines;
    w->ExportData(lines);
    // Cyrillic "с" in every unit of the header.
    EXPECT_EQ(lines, QStringList{QStringLiteral("t, с\tax, м/с^2\tay, м/с^2\taz, м/с^2\ta, м/с^2\t")});
    // Compares bytes because the Cyrillic "с" and the Latin "c" look the same in the source. The
    // export uses the Cyrillic letter (d1 81), while the status and marker texts use the Latin one
    // in the unit.
    EXPECT_EQ(lines[0].toUtf8(), QByteArray("t, \xd1\x81\tax, \xd0\xbc/\xd1\x81^2\tay, \xd0\xbc/\xd1\x81^2\taz, "
                                            "\xd0\xbc/\xd1\x81^2\ta, \xd0\xbc/\xd1\x81^2\t"));

    std::vector<double> xs, ys, zs;
    for (int i = 0; i < 10; ++i) {
        xs.push_back(i);
        ys.push_back(10 + i);
        zs.push_back(0);
    }
    ys.pop_back(); // Y is one sample short
    // From here w is the window that Run opens with data, and no longer the empty one used for the
    // header.
    w = Run(xs, ys, zs);
    w->Line2->setShown(false);
    lines.clear();
    w->ExportData(lines);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("t, с\tax, м/с^2\tay, м/с^2\ta, м/с^2\t"));
    EXPECT_EQ(lines[1], QStringLiteral("0.0\t0\t10\t10\t"));
    // Past the end of the shorter curves the cells stay empty.
    EXPECT_EQ(lines[10], QStringLiteral("0.09\t9\t\t\t"));

    // Unsorted and with a repeat, to show that the rows are written in ascending order and once
    // each.
    w->FMarkedPoints = {7, 3, 7};
    lines.clear();
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList({lines[0], QStringLiteral("0.03\t3\t13\t13.342\t"), QStringLiteral("0.07\t7\t17\t18.385\t")}));

    // Without marked rows: from the fixed marker to the moving one.
    w->FMarkedPoints.clear();
    // The fixed marker is placed after the moving one on purpose. The rows still run upwards from
    // 4 to 5, and both ends are included.
    w->StaticMarker0->setTag(5);
    w->StaticMarker0->setVisible(true);
    w->LineMarker0->setTag(4);
    w->LineMarker0->setVisible(true);
    lines.clear();
    w->ExportData(lines);
    EXPECT_EQ(lines.mid(1), QStringList({QStringLiteral("0.04\t4\t14\t14.56\t"), QStringLiteral("0.05\t5\t15\t15.811\t")}));
}

TEST_F(N757Test, ClicksReadEveryShownCurveAtTheMarkersPoint)
{
    tN757Probe* w = Run({0, 1, 2, 3}, {3, 4, 5, 6}, {4, 0, 0});
    // Hiding Y takes its line out of the label but not out of the magnitude, which at sample 1 is
    // still sqrt(1 + 16 + 0) = 4.123.
    w->Line1->setShown(false);
    // Samples 10 ms apart: a click at 12 ms is nearest to sample 1.
    Click(w, Qt::LeftButton, 0.012);
    EXPECT_TRUE(w->LineMarker0->visible());
    EXPECT_EQ(w->LineMarker0->tag(), 1);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral("ax, м/c^2 = 1\r\naz, м/c^2 = 0\r\na, м/c^2 = 4.123\r\nt, с = 0.01\r\n"
                                                      "dt, с = 0.01"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("ax, м/c^2 = 1\taz, м/c^2 = 0\ta, м/c^2 = 4.123\t"));
    QCoreApplication::processEvents();
    ASSERT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);

    // On sample 3 the sum and Z have no point: their lines are left out.
    Click(w, Qt::LeftButton, 0.03);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral("ax, м/c^2 = 3\r\nt, с = 0.03\r\ndt, с = 0.03"));

    // The right button: the fixed marker, and the distance between the two.
    Click(w, Qt::RightButton, 0.01);
    EXPECT_TRUE(w->StaticMarker0->visible());
    EXPECT_EQ(w->StaticMarker0->tag(), 1);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral(" t, с = 0.02"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 1);

    // The right button in the left margin: the fixed marker back to 0.
    QTest::mouseClick(w->Plot0->customPlot(), Qt::RightButton, Qt::NoModifier,
                      QPoint(w->Plot0->fieldRect().left() - 10, w->Plot0->fieldRect().center().y()));
    EXPECT_FALSE(w->StaticMarker0->visible());
    EXPECT_EQ(w->StaticMarker0->tag(), 0);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral("ax, м/c^2 = 3\r\nt, с = 0.03\r\ndt, с = 0.03"));
    QCoreApplication::processEvents();
    // Removing the marker is announced as well. The bus has not been cleared since the first right
    // click, so the count is now two.
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 2);
}

TEST_F(N757Test, ClicksAndMarkerMessagesWithoutPointsOrDuringARunChangeNothing)
{
    tN757Probe* w = Run({}, {}, {});
    ExpectEmptyChartIgnored(w);

    w->OnStart();
    // The run now has points to hit, so it is the running state that makes the following click do
    // nothing.
    Feed(w, {1, 2}, 0);
    Click(w, Qt::LeftButton, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_TRUE(Bus.Messages().isEmpty());
    w->OnStop();
    // Another window's marker moves the own one to the nearest own point on Line0.
    w->SyncLineMarker({1, 0.008, int(chart::MarkerRole::Moving)});
    EXPECT_EQ(w->LineMarker0->tag(), 1);
    EXPECT_TRUE(w->LineMarker0->visible());
}

TEST_F(N757Test, MarkerButtonWritesOncePerShownCurveAndPostsTheSync)
{
    tN757Probe* w = Run({1, 2, 3}, {1, 2, 3}, {1, 2, 3});
    w->Line3->setShown(false);
    ExpectButtonWritesShownCurves(w);
    // The export writes the repeats once.
    QStringList lines;
    // The button saved the same point once for each of the three shown curves, yet the export has
    // two lines: the header and a single row.
    w->ExportData(lines);
    EXPECT_EQ(lines.size(), 2);
}

// Hiding a curve changes what is drawn and not what is stored. The dialog opens with the present
// state of the curves, and its check marks take effect on OK alone.
TEST_F(N757Test, ChooseCoordsShowsAndHidesCurvesThatKeepTheirPoints)
{
    tN757Probe* w = Window();
    std::vector<bool> opened;
    // The index i stands for the curve of the same number, so clearing 1 and 3 hides Line1 and
    // Line3.
    Prompts.AnswerDialog([&](QDialog& d) {
        auto& fm = static_cast<TfmChooseCoords&>(d);
        for (int i = 0; i < 4; ++i)
            opened.push_back(fm.Checked(i));
        fm.SetChecked(1, false);
        fm.SetChecked(3, false);
        return int(QDialog::Accepted);
    });
    w->acChooseCoords->Execute();
    EXPECT_EQ(opened, std::vector<bool>({true, true, true, true}));
    EXPECT_TRUE(w->Line0->shown());
    EXPECT_FALSE(w->Line1->shown());
    EXPECT_FALSE(w->Line3->shown());
    // The dialog must not stay behind as a child of the window after it has closed.
    EXPECT_TRUE(w->findChildren<TfmChooseCoords*>().isEmpty());

    Prompts.AnswerDialog([&](QDialog& d) {
        static_cast<TfmChooseCoords&>(d).SetChecked(1, true);
        return int(QDialog::Rejected);
    });
    w->acChooseCoords->Execute();
    EXPECT_FALSE(w->Line1->shown());
    w->OnStart();
    // Feeds the hidden Y curve: the point is kept, so showing the curve later would bring it up
    // with its data.
    Feed(w, {1}, 1);
    EXPECT_EQ(w->Line1->count(), 1);
    w->OnStop();
}

// The sensor side of the zero-level dialog.
void AnswerLevels(tFakeRelay& relay)
{
    relay.Answer("ZERO_X=?", tFakeRelay::Padded("2048"))
        .Answer("ZERO_Y=?", tFakeRelay::Padded("2047"))
        .Answer("ZERO_Z=?", tFakeRelay::Padded("2790"))
        .Answer("CURRENT_X=?", tFakeRelay::Padded("2050"))
        .Answer("CURRENT_Y=?", tFakeRelay::Padded("2040"))
        .Answer("CURRENT_Z=?", tFakeRelay::Padded("2795"));
    // The window sends the levels back after asking for them. The reply is the number alone:
    // mid(7) drops the seven characters of "ZERO_X=" and leaves "2048".
    for (const char* echo : {"ZERO_X=2048", "ZERO_Y=2047", "ZERO_Z=2790"})
        relay.Answer(echo, tFakeRelay::Padded(QByteArray(echo).mid(7)));
}

// Walks through the dialog while it is open and then compares the complete exchange. The tick made
// inside it accounts for the second group of CURRENT queries, between the first nine exchanges and
// the three settings sent on OK.
TEST_F(N757Test, ZeroLevelDialogAsksEchoesShowsReadingsAndSendsTheRowsOnOk)
{
    AnswerLevels(Main.Relay);
    tN757Probe* w = Window();
    Main.Relay.ClearTranscript();
    QStringList rows, readings;
    bool timerOn = false, calcShown = true;
    Prompts.AnswerDialog([&](QDialog& d) {
        auto& fm = static_cast<TfmSetZero&>(d);
        EXPECT_EQ(w->SetZeroDialog(), &fm);
        EXPECT_EQ(fm.windowTitle(), QStringLiteral("Установка уровней"));
        rows = fm.vleData->Strings();
        readings = {fm.ZERO_X->text(), fm.ZERO_Y->text(), fm.ZERO_Z->text()};
        timerOn = w->tmZero->isActive();
        calcShown = fm.sbCalc->isVisible();
        // A tick while the dialog is up refreshes the readings.
        Main.Relay.Answer("CURRENT_Y=?", tFakeRelay::Padded("2001"));
        // Called directly, so the test does not wait for the 200 ms interval and the transcript
        // holds exactly one extra round of readings.
        w->tmZeroTimer();
        EXPECT_EQ(fm.ZERO_Y->text(), QStringLiteral("2001"));
        // Takes the refreshed reading 2001 into Y's row, replacing the stored 2047. X and Z are
        // not clicked and go out with their stored levels.
        QTest::mouseDClick(fm.ZERO_Y, Qt::LeftButton);
        EXPECT_TRUE(fm.ZERO_X->isReadOnly());
        return int(QDialog::Accepted);
    });
    w->acToolsSetZero->Execute();
    EXPECT_EQ(rows, QStringList({"ZERO_X=2048", "ZERO_Y=2047", "ZERO_Z=2790"}));
    EXPECT_EQ(readings, QStringList({"2050", "2040", "2795"}));
    EXPECT_TRUE(timerOn);
    EXPECT_FALSE(calcShown);
    const std::vector<tFakeRelay::tExchange> expected{
        {"ZERO_X=?", 39},    {"ZERO_Y=?", 39},    {"ZERO_Z=?", 39},    {"ZERO_X=2048", 39}, {"ZERO_Y=2047", 39},
        {"ZERO_Z=2790", 39}, {"CURRENT_X=?", 39}, {"CURRENT_Y=?", 39}, {"CURRENT_Z=?", 39}, {"CURRENT_X=?", 39},
        {"CURRENT_Y=?", 39}, {"CURRENT_Z=?", 39}, {"ZERO_X=2048", 0},  {"ZERO_Y=2001", 0},  {"ZERO_Z=2790", 0}};
    // The order is part of the check: the levels have to be asked before they can be sent back,
    // and the settings with length 0 come last because they wait for OK.
    EXPECT_EQ(Main.Relay.Transcript(), expected);
    EXPECT_EQ(w->SetZeroDialog(), nullptr);
    EXPECT_FALSE(w->tmZero->isActive());
    EXPECT_TRUE(w->findChildren<TfmSetZero*>().isEmpty());

    // Cancel sends nothing more; answers after the dialog closed change nothing.
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog(QDialog::Rejected);
    w->acToolsSetZero->Execute();
    EXPECT_EQ(Main.Relay.Transcript().size(), 9u);
    EXPECT_FALSE(w->tmZero->isActive());
    // These answers arrive with no dialog to fill in. They must not bring one into being.
    w->SendCommand("CURRENT_X=?", 39);
    w->SendCommand("ZERO_X=?", 39);
    EXPECT_EQ(w->SetZeroDialog(), nullptr);
}

// The tick handler has to withstand being entered again while it is still sending, since an
// exchange or a message box can let the timer fire. A nested tick must return without a query, or
// the exchanges would overlap.
TEST_F(N757Test, ReadingTimerSendsNothingWhileItsSendOrAnErrorBoxIsOut)
{
    AnswerLevels(Main.Relay);
    tN757Probe* w = Window();
    // A tick that arrives while the previous tick's queries are out.
    Main.Relay.Answer("CURRENT_X=?", [w](const QByteArray&, int) {
        w->tmZeroTimer();
        return tFakeRelay::Padded("1");
    });
    // A failed exchange: the tick inside its error box sends nothing either.
    Main.Relay.Answer("CURRENT_Y=?", tFakeRelay::Error());
    Prompts.AnswerMessage(mbCancel, [w] { w->tmZeroTimer(); });
    Main.Relay.ClearTranscript();
    w->tmZeroTimer();
    // Exactly one round in spite of two nested ticks. The failed Y query does not stop the round
    // either: Z is still asked after the box is closed.
    EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>({"CURRENT_X=?", "CURRENT_Y=?", "CURRENT_Z=?"}));
    // Once done, the next tick sends again.
    Main.Relay.ClearTranscript();
    Main.Relay.Answer("CURRENT_Y=?", tFakeRelay::Padded("2"));
    // Shows that the block is lifted after a round that contained a failure. If it stayed on, the
    // readings would stop for good after one error.
    w->tmZeroTimer();
    EXPECT_EQ(Main.Relay.Requests().size(), 3);
}

// Two actions claim the same key here, one in the main window's list and one in the sensor window.
// Qt treats a shortcut matched twice as ambiguous and triggers neither in the usual way, so the
// test demands that the inner window's action wins.
TEST_F(N757Test, CtrlAltZInTheWindowOpensItsZeroLevelsNotTheMainWindowsCommand)
{
    AnswerLevels(Main.Relay);
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    tActionList mainList(&main, QStringLiteral("alMain"));
    int mainRan = 0;
    mainList.Add(QStringLiteral("acMeasureParams"), QStringLiteral("&Параметры..."), QString(),
                 {QStringLiteral("Ctrl+Alt+Z")})
        ->OnExecute = [&](QObject*) { ++mainRan; };
    tN757Probe* w = Window();
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->show();
    main.show();
    main.activateWindow();
    // Shortcuts are dispatched in the active window, so the key press has to wait for the
    // activation to happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    area->setActiveSubWindow(sub);
    // The focus decides which window the key belongs to. It sits on the chart, inside the sensor
    // window.
    w->Plot0->setFocus();
    Prompts.AnswerDialog(QDialog::Rejected);
    QTest::keyClick(w->Plot0, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].DialogName, QStringLiteral("fmSetZero"));
    EXPECT_EQ(mainRan, 0);
    // Takes the sensor window out of the MDI area before the local main window is destroyed, since
    // Qt deletes child widgets together with their parent.
    sub->setWidget(nullptr);
    w->setParent(nullptr);
}

TEST_F(N757Test, LegendIsDrawnOverTheFieldOnlyWhenItFits)
{
    tN757Probe* w = Run({1, 2}, {1, 2}, {1, 2});
    const QColor silver(192, 192, 192);
    // Samples a pixel just inside the top left corner of the plotting field. Silver there means
    // that the legend was drawn over it. The picture is taken anew at each call, so the same check
    // serves both sizes.
    const auto inside = [&] {
        const QImage image = w->Plot0->grabImage();
        const QRect field = w->Plot0->fieldRect();
        return image.pixelColor(field.left() + 8, field.top() + 8);
    };
    EXPECT_EQ(inside(), silver);
    // Four rows do not fit into a flat chart: nothing is drawn.
    w->Plot0->setFixedHeight(90);
    QCoreApplication::processEvents();
    EXPECT_NE(inside(), silver);
}

} // namespace
