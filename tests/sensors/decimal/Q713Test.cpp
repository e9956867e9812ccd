/*
 * These tests drive the Q713 window through a fake relay and fake main-window state. Values enter
 * either as raw bytes or already parsed, are averaged in groups, and land on the line by time or
 * by the main window's abscissa, depending on the mode. Further tests cover what a finished run
 * allows: markers, export, zoom history and messages to other windows. A window must be opened
 * after the relay answers are set, and a run must be started before values are fed.
 */
#include "DecimalWindowTest.h"
#include "platform/Exception.h"
#include "platform/chart/LineMarker.h"
#include "sensors/decimal/Q713FM.h"
#include "support/FakeProcessWindow.h"
#include "windows/MarkerSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

namespace {

class Q713Test : public tDecimalWindowTest {
protected:
    // The answer 35000 gives a sample spacing of 0.035 s, on which the expected times below rest.
    // A group sits in the middle of its samples, so with one sample per group the first point is
    // at 0.0175 and the third at 2.5 * 0.035 = 0.0875.
    Q713Test() { AnswerStandard(Main.Relay, "35000"); }
    // The default index 1 matters to the mode test: a point request for this window is bit 1 of
    // the mask, the value 2.
    TfmQ713* Window(int index = 1) { return Open<TfmQ713>(index, QStringLiteral("Q713")); }
    // A window after a run of the points (i + 1, 10 i), i = 0 .. 9 (placed at the main window's
    // abscissa in the manual mode).
    TfmQ713* Run() { return ManualRun(Window()); }
};

TEST_F(Q713Test, ValueRangeAnswersSetTheYAxis)
{
    // Both answers have to be in place before the window opens, because it reads its range while
    // opening. The decimal comma in 110,5 must be understood as 110.5.
    Main.Relay.Answer("MIN_VALUE=?", tFakeRelay::Padded("-10")).Answer("MAX_VALUE=?", tFakeRelay::Padded("110,5"));
    TfmQ713* w = Window();
    EXPECT_EQ(w->Plot0->leftAxis().min(), -10);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 110.5);

    // Not a number: the guard shows the error, the range stays (also for the next run).
    Prompts.AnswerMessage(mbOK);
    // The message reply is queued before this call because the bad answer raises a prompt. The
    // start that follows applies the stored range again, so a damaged stored value would show
    // there even if the axis had looked right.
    w->DeliverAnswer("MAX_VALUE=?", tFakeRelay::Padded("abc"));
    EXPECT_EQ(Prompts.Records().size(), 1);
    w->OnStart();
    EXPECT_EQ(w->Plot0->leftAxis().max(), 110.5);
    EXPECT_EQ(w->Plot0->leftAxis().min(), -10);
}

TEST_F(Q713Test, ModeRulePlacesAddsReplacesOrSkips)
{
    // Each row feeds the groups 1, 2 and 3, with the optional request set just before group 2. In
    // the key mode group 1 makes the first point, a requested group 2 adds one, and group 3
    // overwrites the last, giving two points ending in 3. In the manual mode group 2 alone is
    // placed, so the last value is 2.
    struct Case {
        const char* name;
        int mode;
        bool request; // a point requested before the second group
        int count;    // points after three groups
        double lastX, lastY;
    } cases[] = {
        {"time", 0, false, 3, 0.0875, 3},
        {"X-Y mode: still against time", 4, false, 3, 0.0875, 3},
        {"key, no request: the last point follows", 1, false, 1, 7.5, 3},
        {"key, a request adds", 1, true, 2, 7.5, 3},
        {"variable step, a request adds", 2, true, 2, 7.5, 3},
        {"manual: only on request", 3, true, 1, 7.5, 2},
        {"manual, no request", 3, false, 0, 0, 0},
        {"none chosen", -1, true, 0, 0, 0},
        {"unknown", 7, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TfmQ713* w = Window();
        w->OnStart();
        Main.Mode = c.mode;
        Main.Abscissa = 7.5;
        // The main-window state outlives a table row, so the mask is cleared here; a request left
        // by the previous row would otherwise act on group 1.
        Main.SavePointMask = 0;
        Feed(w, {1});
        // The mask is set once and not cleared before group 3. The expected counts therefore also
        // check that one request serves a single group.
        Main.SavePointMask = c.request ? 2u : 0u;
        Feed(w, {2});
        Feed(w, {3});
        EXPECT_EQ(w->Line0->count(), c.count) << c.name;
        if (c.count > 0) {
            EXPECT_DOUBLE_EQ(w->Line0->x(c.count - 1), c.lastX) << c.name;
            EXPECT_EQ(w->Line0->y(c.count - 1), c.lastY) << c.name;
        }
        // The status bar shows every mean, placed or not.
        EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("T, °C = 3")) << c.name;
        w->close();
    }
}

TEST_F(Q713Test, BytesOfTheStreamBecomePointsOfChannelZero)
{
    TfmQ713* w = Window();
    w->OnStart();
    // 21.5 and, after a value on channel 1, -12.5 on channel 0; then 23.5 in the next block,
    // still on channel 0.
    std::vector<unsigned char> first{0xD0, 0xE2, 0x1B, 0x5C, 0xD1, 0xE9, 0x9C, 0xD0, 0xA1, 0x2B, 0x5C};
    std::vector<unsigned char> second{0xE2, 0x3B, 0x5C};
    // The stream is cut between two blocks, so the parser has to carry its current channel from
    // one call to the next.
    w->ParseData(first);
    w->ParseData(second);
    ASSERT_EQ(w->Line0->count(), 3);
    EXPECT_DOUBLE_EQ(w->Line0->x(0), 0.0175);
    // The third point is at 2.5 * 0.035, so the value on channel 1 takes no time slot from channel
    // 0.
    EXPECT_DOUBLE_EQ(w->Line0->x(2), 0.0875);
    EXPECT_EQ(w->Line0->y(0), 21.5);
    EXPECT_EQ(w->Line0->y(1), -12.5);
    EXPECT_EQ(w->Line0->y(2), 23.5);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("T, °C = 23.5"));
    EXPECT_EQ(w->LineMarker0->tag(), 2) << "the moving marker follows the newest point";
}

TEST_F(Q713Test, RunsHideTheMarkersAndTheButtonAndStopsBringTheButtonBack)
{
    TfmQ713* w = Run();
    EXPECT_TRUE(w->Markers->bb0->isVisible());
    EXPECT_TRUE(w->Markers->sbMarker->isHidden());
    // The left button places the moving marker and the right button the static one. Both are set
    // so that the start has something to reset.
    Click(w, Qt::LeftButton, 4);
    Click(w, Qt::RightButton, 2);
    EXPECT_TRUE(w->StaticMarker0->visible());
    w->OnStart();
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_FALSE(w->StaticMarker0->visible());
    EXPECT_EQ(w->LineMarker0->tag(), 0);
    EXPECT_TRUE(w->Markers->bb0->isHidden());
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::None);
    // During a run a click does nothing.
    Feed(w, {5});
    Click(w, Qt::LeftButton, 0);
    EXPECT_FALSE(w->LineMarker0->visible());
    // Stopping brings back the button and the zoom, but not the markers: the static one stays
    // hidden at position 0, so later differences count from zero again.
    w->OnStop();
    EXPECT_TRUE(w->Markers->bb0->isVisible());
    EXPECT_FALSE(w->StaticMarker0->visible());
    EXPECT_EQ(w->StaticMarker0->position(), 0);
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::Both);
}

TEST_F(Q713Test, AClickReadsThePointAndTheExportEndsThere)
{
    TfmQ713* w = Run();
    // The points lie at 1 to 10, so 5.2 snaps to x = 5, which is index 4 with the value 40. With
    // no static marker set, dt is measured from 0 and equals t.
    Click(w, Qt::LeftButton, 5.2);
    EXPECT_EQ(w->LineMarker0->tag(), 4);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral("T, °C = 40\r\nt, с = 5.0\r\ndt, с = 5.0"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("T, °C = 40"));
    // The marker message is posted, not sent, so the event loop has to run before it can be
    // counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED)[0].Position, 5.0);

    QStringList lines;
    w->ExportData(lines);
    // One header and the points of index 0 to 4: the row under the moving marker is included and
    // the later ones are left out.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("t, с\tT, °C"));
    EXPECT_EQ(lines[1], QStringLiteral("1.0\t0"));
    EXPECT_EQ(lines[5], QStringLiteral("5.0\t40"));
}

TEST_F(Q713Test, TheMarkerButtonRecordsPointsThatTheExportListsInOrder)
{
    TfmQ713* w = Run();
    // The clicks are out of order and repeat 8 on purpose. The export sorts by point and keeps the
    // duplicate, and recorded points replace the rule that ends the export at the marker.
    for (double x : {8.0, 4.0, 8.0}) {
        Click(w, Qt::LeftButton, x);
        QTest::mouseClick(w->Markers->bb0, Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Bus.Ids().count(WM_MARKERS_SYNC), 3);
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines.mid(1), QStringList({QStringLiteral("4.0\t30"), QStringLiteral("8.0\t70"), QStringLiteral("8.0\t70")}));
}

TEST_F(Q713Test, OtherWindowsMarkersMoveItsMarkersWithoutEcho)
{
    TfmQ713* w = Run();
    // Positions from other windows need not match a point here, so they snap to the nearest: 6.7
    // becomes 7 and 2.2 becomes 2. The label then shows the difference, 5.0.
    w->SyncLineMarker({3, 6.7, int(chart::MarkerRole::Moving)});
    EXPECT_TRUE(w->LineMarker0->visible());
    EXPECT_EQ(w->LineMarker0->position(), 7.0);
    w->SyncStaticMarker({3, 2.2, int(chart::MarkerRole::Static)});
    EXPECT_EQ(w->StaticMarker0->position(), 2.0);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral(" t, с = 5.0"));
    w->SyncMarkerButton();
    QCoreApplication::processEvents();
    // Answering a synchronisation with a message of its own would make windows trigger each other
    // endlessly, so the bus must stay empty. The button press is still recorded locally, as index
    // 6 for x = 7.
    EXPECT_TRUE(Bus.Ids().isEmpty());
    EXPECT_EQ(w->Markers->ExportRows(), std::vector<int>({6}));
}

TEST_F(Q713Test, ZoomStepsAreUndoneByADoubleClick)
{
    TfmQ713* w = Run();
    chart::Axis& bottom = w->Plot0->bottomAxis();
    chart::Axis& left = w->Plot0->leftAxis();
    const double bottomMax = bottom.max(), leftMax = left.max();
    ZoomDrag(w, {2, 20}, {6, 60});
    // The drag is made in whole pixels, so the new limits match the requested ones only roughly.
    // Undoing the last step restores the saved limits, which can be compared exactly.
    EXPECT_NEAR(bottom.max(), 6, 0.2);
    ZoomDrag(w, {3, 30}, {4, 40});
    EXPECT_NEAR(bottom.max(), 4, 0.2);
    QTest::mouseDClick(w->Plot0->customPlot(), Qt::LeftButton, Qt::NoModifier, PixelOf(w, 3.5));
    EXPECT_NEAR(bottom.max(), 6, 0.2);
    QTest::mouseDClick(w->Plot0->customPlot(), Qt::LeftButton, Qt::NoModifier, PixelOf(w, 3.5));
    EXPECT_EQ(bottom.max(), bottomMax);
    EXPECT_EQ(left.max(), leftMax);
    // An empty history changes nothing; a run starts it afresh.
    QTest::mouseDClick(w->Plot0->customPlot(), Qt::LeftButton, Qt::NoModifier, PixelOf(w, 3.5));
    EXPECT_EQ(bottom.max(), bottomMax);
}

TEST_F(Q713Test, EachBlockSendsItsNewestPointToTheProcessingTable)
{
    tFakeProcessWindow& process = AutoAddProcess("Q713");
    TfmQ713* w = Window();
    // With two samples per group the blocks give 21, then 25 with 28 left waiting, then (28 + 30)
    // / 2 = 29. Each block completes one group, hence three records.
    w->edAVG->setText(QStringLiteral("2"));
    w->OnStart();
    Feed(w, {20, 22});
    Feed(w, {24, 26, 28});
    Feed(w, {30});
    ASSERT_EQ(process.Table().RecordCount(), 3);
    process.Table().Last();
    EXPECT_EQ(process.Table().FieldByName(QStringLiteral("_Q713")).AsFloat(), 29);
    // The third group covers samples 5 and 6, from 0.14 to 0.21 s, so its middle is 0.175.
    EXPECT_DOUBLE_EQ(process.Table().FieldByName(QStringLiteral("_T_Q713")).AsFloat(), 0.175);
}

} // namespace
