/*
 * Drives the chart markers of a measuring window through clicks, button presses and calls standing
 * for moves in other windows. A click is turned into the nearest point of the curve, the marker
 * moves there, the label and status bar get new text, and a message is posted that reaches the
 * recording bus once events are processed. Sync calls move the markers in the same way but post
 * nothing. Clicks take effect after a first run, so most tests start from a window that has
 * already been started, filled and stopped, with its earlier messages drained.
 */
#include "support/WindowProbe.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "windows/DatMeasureMDIFM.h"
#include "windows/MarkerMessage.h"
#include "windows/MarkerSet.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A decimal-stream window with one chart, one curve and the marker set, wired as sensor windows
// wire it.
class tMarkerWindow : public TfmDatMeasureMDI {
public:
    explicit tMarkerWindow(IMainServices* main) : TfmDatMeasureMDI(main)
    {
        // The plot is a child of the window, which deletes it. The marker set is made last because
        // it is handed the plot, the curve and the status bar.
        Plot0 = new chart::Plot(this);
        Plot0->setObjectName(QStringLiteral("Plot0"));
        ClientLayout()->addWidget(Plot0);
        Line0 = &Plot0->addSeries(QStringLiteral("Line0"));
        Plot0->bottomAxis().setCaption(QStringLiteral("t, c"));
        Plot0->leftAxis().setCaption(QStringLiteral("U, В"));
        Plot0->bottomAxis().setMinMax(0, 10);
        Markers = new tMarkerSet(*this, *Plot0, *Line0, stbData);
    }
    // The base hook runs first in both overrides, then the marker set is told. Without this
    // forwarding the set would not learn of a run, and clicks would go on changing nothing.
    void OnStart() override
    {
        TfmDatMeasureMDI::OnStart();
        Markers->RunStarted();
    }
    void OnStop() override
    {
        TfmDatMeasureMDI::OnStop();
        Markers->RunStopped();
    }
    void SyncStaticMarker(const tMarkerMoved& m) override { Markers->SyncStaticMarker(m); }
    void SyncLineMarker(const tMarkerMoved& m) override { Markers->SyncLineMarker(m); }
    void SyncMarkerButton() override { Markers->SyncMarkerButton(); }
    using TfmMeasureMDI::FMarkedPoints;

    chart::Plot* Plot0;
    chart::Series* Line0;
    tMarkerSet* Markers;
};

class MarkerSetTest : public tWindowTest {
protected:
    // A window after a run of points (i, 10 i) for i = 0 .. 9 at X = 1, 2, ..., 10.
    tMarkerWindow* Measured(int index = 1)
    {
        // A point's index is one less than its X: index 3 lies at X = 4 with the value 30. The
        // tags and positions expected in the tests differ by one for this reason.
        tMarkerWindow* w = Open<tMarkerWindow>(index, QStringLiteral("Q713"));
        w->OnStart();
        for (int i = 0; i < 10; ++i)
            w->Line0->addXY(i + 1.0, 10.0 * i);
        w->OnStop();
        w->Plot0->leftAxis().setCaption(QStringLiteral("U, В")); // not the sensor's units
        // Messages posted while opening and running must not be counted by the test that follows.
        Drain();
        return w;
    }
    // Delivers what was posted so far and forgets it.
    void Drain()
    {
        // Events go first: clearing the bus before delivery would let the pending messages turn up
        // later, in the middle of a check.
        QCoreApplication::processEvents();
        Bus.Clear();
    }
};

TEST_F(MarkerSetTest, EverythingStartsHidden)
{
    tMarkerWindow* w = Open<tMarkerWindow>(1, QStringLiteral("Q713"));
    tMarkerSet& m = *w->Markers;
    for (chart::LineMarker* marker : {m.LineMarker0, m.StaticMarker0, m.hLineMarker0, m.hStaticMarker0})
        EXPECT_FALSE(marker->visible()) << marker->name().toStdString();
    EXPECT_TRUE(m.lbData->isHidden());
    EXPECT_TRUE(m.bb0->isHidden());
    EXPECT_TRUE(m.sbMarker->isHidden());
    EXPECT_EQ(m.LineMarker0->pen().color(), QColor(Qt::yellow));
    EXPECT_EQ(m.LineMarker0->role(), chart::MarkerRole::Moving);
    EXPECT_EQ(m.StaticMarker0->role(), chart::MarkerRole::Static);
    EXPECT_EQ(w->findChild<QToolButton*>("sbMarker")->toolTip(), QStringLiteral("Фиксирует на экране вертикальные маркеры"));

    // The curve gets a point so that the click has something to find; what keeps the marker hidden
    // is the lack of a run.
    w->Line0->addXY(1, 1);
    m.HandlePlotClick(Qt::LeftButton, 1, 1);
    EXPECT_FALSE(m.LineMarker0->visible()) << "before the first run a click changes nothing";
    EXPECT_TRUE(m.lbData->isHidden());
}

TEST_F(MarkerSetTest, ClicksPlaceTheMarkersOnTheNearestPoints)
{
    tMarkerWindow* w = Measured();
    tMarkerSet& m = *w->Markers;

    // 4.4 is 0.4 from X = 4 and 0.6 from X = 5, so index 3 is taken. The static marker is hidden
    // and counts as 0, which makes dt equal to t.
    m.HandlePlotClick(Qt::LeftButton, 4.4, 0);
    EXPECT_TRUE(m.LineMarker0->visible());
    EXPECT_EQ(m.LineMarker0->tag(), 3);
    EXPECT_EQ(m.LineMarker0->position(), 4.0);
    EXPECT_EQ(m.LabelText(), QStringLiteral("U, В = 30\r\nt, c = 4.0\r\ndt, c = 4.0"));
    // The widget shows the text with bare line feeds, while LabelText keeps the CR LF that a copy
    // to the clipboard carries.
    EXPECT_EQ(m.lbData->text(), QStringLiteral("U, В = 30\nt, c = 4.0\ndt, c = 4.0"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("U, В = 30"));

    // The nearest point to 1.6 is X = 2. Placing the reference reduces the label to the distance
    // between the two markers, 4.0 - 2.0.
    m.HandlePlotClick(Qt::RightButton, 1.6, 0);
    EXPECT_TRUE(m.StaticMarker0->visible());
    EXPECT_EQ(m.StaticMarker0->tag(), 1);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" t, c = 2.0"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("U, В = 30")) << "the status bar keeps its text";

    m.HandlePlotClick(Qt::LeftButton, 6.5, 0); // a tie between points 5 and 6: the earlier
    EXPECT_EQ(m.LineMarker0->tag(), 5);
    EXPECT_EQ(m.LabelText(), QStringLiteral("U, В = 50\r\nt, c = 6.0\r\ndt, c = 4.0"));

    m.HandlePlotClick(Qt::MiddleButton, 9, 0);
    EXPECT_EQ(m.LineMarker0->tag(), 5);

    // The moves are posted, not sent, so they are counted after the events have run: two left
    // clicks, one right click, and nothing for the middle one.
    QCoreApplication::processEvents();
    const QList<tMarkerMoved> line = Moves(WM_LINE_MARKER_MOVED), stat = Moves(WM_STATIC_MARKER_MOVED);
    ASSERT_EQ(line.size(), 2);
    ASSERT_EQ(stat.size(), 1);
    EXPECT_EQ(line[1].SourceTag, 1);
    EXPECT_EQ(line[1].Position, 6.0);
    EXPECT_EQ(stat[0].Position, 2.0);
    EXPECT_EQ(Bus.Messages()[0].WParam, 1);
}

TEST_F(MarkerSetTest, ARightClickLeftOfTheAxisResetsTheReference)
{
    tMarkerWindow* w = Measured();
    tMarkerSet& m = *w->Markers;
    m.HandlePlotClick(Qt::LeftButton, 7, 0);
    m.HandlePlotClick(Qt::RightButton, 3, 0);
    Drain();

    // The marker hides and its position and index return to 0, so dt is measured from 0 again:
    // 7.0, where the reference at 3 would give 4.0. The reset is posted like a move.
    m.HandlePlotClick(Qt::RightButton, -0.5, 0);
    EXPECT_FALSE(m.StaticMarker0->visible());
    EXPECT_EQ(m.StaticMarker0->position(), 0.0);
    EXPECT_EQ(m.StaticMarker0->tag(), 0);
    EXPECT_EQ(m.LabelText(), QStringLiteral("U, В = 60\r\nt, c = 7.0\r\ndt, c = 7.0"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("U, В = 60"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 1);
}

TEST_F(MarkerSetTest, LevelMarkersWhileTheSwitchIsDown)
{
    tMarkerWindow* w = Measured();
    tMarkerSet& m = *w->Markers;
    // With the switch down a click places a horizontal marker at the clicked height itself,
    // without snapping to the curve: 2.5 is no value of any point.
    m.sbMarker->setChecked(true);

    m.HandlePlotClick(Qt::LeftButton, 5, 2.5);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" U, В = 2.5"));
    // Hiding the first level leaves the right click's level alone, so the label gives the level
    // itself. With both visible it gives their difference, 3 - 1 = 2 and then 3 - 0.5 = 2.5.
    m.hLineMarker0->setVisible(false);
    m.HandlePlotClick(Qt::RightButton, 5, 1);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" U, В = 1"));
    m.HandlePlotClick(Qt::LeftButton, 5, 3);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" dU, В = 2"));
    m.HandlePlotClick(Qt::RightButton, 5, 0.5);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" dU, В = 2.5"));
    // A middle click leaves the label as it was but writes the clicked level to the status bar.
    m.HandlePlotClick(Qt::MiddleButton, 5, 9);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" dU, В = 2.5"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("U, В = 9"));
    EXPECT_FALSE(m.LineMarker0->visible()) << "the vertical markers stay where they were";
}

TEST_F(MarkerSetTest, SyncFollowsTheOwnNearestPointAndPostsNothing)
{
    tMarkerWindow* w = Measured();
    tMarkerSet& m = *w->Markers;
    // The message brings the other window's position, and this window snaps it to its own curve:
    // 7.8 becomes X = 8 at index 7.
    w->SyncLineMarker({2, 7.8, int(chart::MarkerRole::Moving)});
    EXPECT_EQ(m.LineMarker0->tag(), 7);
    EXPECT_EQ(m.LineMarker0->position(), 8.0);
    EXPECT_EQ(m.LabelText(), QStringLiteral("U, В = 70\r\nt, c = 8.0\r\ndt, c = 8.0"));
    w->SyncStaticMarker({2, 2.2, int(chart::MarkerRole::Static)});
    EXPECT_TRUE(m.StaticMarker0->visible());
    EXPECT_EQ(m.StaticMarker0->position(), 2.0);
    EXPECT_EQ(m.LabelText(), QStringLiteral(" t, c = 6.0"));
    // Anything posted would be still in the queue, so it is delivered before the bus is checked. A
    // sync that posted could set windows answering one another.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Bus.Messages().isEmpty());

    tMarkerWindow* empty = Open<tMarkerWindow>(3, QStringLiteral("Q713"));
    empty->SyncLineMarker({1, 5, 0});
    EXPECT_FALSE(empty->Markers->LineMarker0->visible()) << "an empty curve has no point to follow";
}

TEST_F(MarkerSetTest, TheMarkerButtonRecordsPointsForTheExport)
{
    tMarkerWindow* w = Measured();
    tMarkerSet& m = *w->Markers;
    m.HandlePlotClick(Qt::LeftButton, 8, 0);
    // A press appends the line marker's current index, so two presses at X = 8 record 7 twice. The
    // list keeps the order of presses; the export sorts it and drops repeats on request.
    QTest::mouseClick(m.bb0, Qt::LeftButton);
    QTest::mouseClick(m.bb0, Qt::LeftButton);
    m.HandlePlotClick(Qt::LeftButton, 3, 0);
    QTest::mouseClick(m.bb0, Qt::LeftButton);
    EXPECT_EQ(w->FMarkedPoints, (std::vector<int>{7, 7, 2}));
    EXPECT_EQ(m.ExportRows(), (std::vector<int>{2, 7, 7}));
    EXPECT_EQ(m.ExportRows(true), (std::vector<int>{2, 7}));
    QCoreApplication::processEvents();
    EXPECT_EQ(Bus.Ids().count(WM_MARKERS_SYNC), 3);

    w->FMarkedPoints.clear();
    // The reference lands on index 4 and the line marker is still on index 2, so the range is 2 to
    // 4.
    m.HandlePlotClick(Qt::RightButton, 5, 0);
    EXPECT_EQ(m.ExportRows(), (std::vector<int>{2, 3, 4})) << "without marked points the marker range";

    // The sync call records the own line marker's index, as a press would.
    w->SyncMarkerButton();
    EXPECT_EQ(w->FMarkedPoints, (std::vector<int>{2}));
    // Starting a run empties the list, hides the line marker, disables the switch and turns
    // zooming off.
    w->OnStart();
    EXPECT_TRUE(w->FMarkedPoints.empty());
    w->SyncMarkerButton();
    EXPECT_TRUE(w->FMarkedPoints.empty()) << "during a run the button writes nothing";
    EXPECT_FALSE(m.LineMarker0->visible());
    EXPECT_FALSE(m.sbMarker->isEnabled());
    EXPECT_EQ(w->Plot0->zoom(), chart::ZoomPan::None);
}

TEST_F(MarkerSetTest, LabelCopyZoomHistoryAndButtonPlace)
{
    tMarkerWindow* w = Measured();
    tMarkerSet& m = *w->Markers;
    m.HandlePlotClick(Qt::LeftButton, 2, 0);
    QTest::mouseDClick(m.lbData, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("U, В = 10\r\nt, c = 2.0\r\ndt, c = 2.0"));

    QList<chart::AxisId> pushed, popped;
    // The hooks capture local lists by reference, so they are valid just for the length of this
    // test.
    m.PushAxisRange = [&](chart::Axis* a) { pushed << a->id(); };
    m.PopAxisRange = [&](chart::Axis* a) { popped << a->id(); };
    bool can = false;
    // A zoom that is not permitted must not enter the history: the bottom axis is skipped with the
    // flag false, and the left one is pushed with it true.
    m.Plot0AxisZoom(w->Plot0->bottomAxis(), 1, 2, can);
    can = true;
    m.Plot0AxisZoom(w->Plot0->leftAxis(), 1, 2, can);
    EXPECT_EQ(pushed, QList<chart::AxisId>({chart::AxisId::Left}));
    // A double click pops the four axes in a fixed order, including those for which nothing was
    // pushed.
    m.Plot0DblClick();
    EXPECT_EQ(popped, QList<chart::AxisId>({chart::AxisId::Left, chart::AxisId::Bottom, chart::AxisId::Right,
                                            chart::AxisId::Top}));

    // Positions are meaningful once the layout has run, hence the show and the event pass before
    // measuring.
    w->resize(500, 400);
    w->show();
    QApplication::processEvents();
    const QRect plot(w->Plot0->mapTo(w, QPoint(0, 0)), w->Plot0->size());
    EXPECT_EQ(m.bb0->geometry().right(), plot.right() - 5);
    // QRect's bottom is the last row inside the rectangle, so 1 is added to reach the first row
    // below the bar, and then the margin of 5.
    EXPECT_EQ(m.bb0->y(), w->cbMDI->geometry().bottom() + 1 + 5);
}

} // namespace
