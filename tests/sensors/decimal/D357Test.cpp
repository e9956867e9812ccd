#include "DecimalWindowTest.h"
#include "platform/chart/LineMarker.h"
#include "sensors/decimal/D357FM.h"
#include "support/FakeProcessWindow.h"
#include "windows/MarkerSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

namespace {

class D357Test : public tDecimalWindowTest {
protected:
    D357Test()
    {
        AnswerStandard(Main.Relay, "100000");
        Main.Relay.Answer("CAPTION=?", tFakeRelay::Padded("RH")).Answer("UNITS=?", tFakeRelay::Padded("%"));
    }
    TfmD357* Window(const QString& code = QStringLiteral("D357")) { return Open<TfmD357>(2, code); }
};

TEST_F(D357Test, GroupsSitInTheMiddleOfTheirTimeWhateverTheMeasuringMode)
{
    for (const QString& code : {QStringLiteral("D357"), QStringLiteral("D353")}) {
        TfmD357* w = Window(code);
        EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("RH, %"));
        EXPECT_TRUE(w->Line0->pointsVisible());
        EXPECT_EQ(w->Line0->pointShape(), chart::PointShape::DiagCross);
        Main.Mode = 3; // the window keeps to the time rule
        w->edAVG->setText(QStringLiteral("5"));
        w->OnStart();
        Feed(w, {40, 41, 42, 43, 44, 50, 50, 50, 50, 50, 60, 60, 60});
        Feed(w, {60, 60, 1});
        ASSERT_EQ(w->Line0->count(), 3) << code.toStdString();
        EXPECT_DOUBLE_EQ(w->Line0->x(0), 0.25);
        EXPECT_DOUBLE_EQ(w->Line0->x(1), 0.75);
        EXPECT_DOUBLE_EQ(w->Line0->x(2), 1.25);
        EXPECT_EQ(w->Line0->y(0), 42);
        EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("RH, % = 60"));
        EXPECT_EQ(w->LineMarker0->tag(), 2);
        EXPECT_FALSE(w->Line0->lockInvalidate()) << "the block's redraw lock is let go";
        Main.Mode = 0;
        w->close();
    }
}

TEST_F(D357Test, ClicksBetweenRunsPlaceBothMarkersAndTellTheOtherWindows)
{
    TfmD357* w = Window();
    w->resize(700, 500);
    w->show();
    w->Line0->addXY(0.25, 40);
    Click(w, Qt::LeftButton, 0.25);
    EXPECT_FALSE(w->LineMarker0->visible()) << "before the first run a click changes nothing";

    w = Measured(w, {40, 45, 50, 55});
    EXPECT_TRUE(w->Markers->bb0->isVisible());
    Click(w, Qt::LeftButton, 0.26);
    EXPECT_EQ(w->LineMarker0->tag(), 2);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral("RH, % = 50\r\nt, с = 0.25\r\ndt, с = 0.25"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("RH, % = 50"));
    // The three lines make the control bar taller; the button stays on the chart's corner.
    QCoreApplication::processEvents();
    EXPECT_GT(w->Markers->bb0->y(), w->Plot0->mapTo(w, QPoint(0, 0)).y());

    Click(w, Qt::RightButton, 0.05);
    EXPECT_TRUE(w->StaticMarker0->visible());
    EXPECT_EQ(w->StaticMarker0->tag(), 0);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral(" t, с = 0.2"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("RH, % = 50")) << "the status bar is left";

    Click(w, Qt::LeftButton, 0.35);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral("RH, % = 55\r\nt, с = 0.35\r\ndt, с = 0.3"));

    // A right click in the left margin is a plain right click here: the first point.
    Click(w, Qt::RightButton, -0.01);
    EXPECT_TRUE(w->StaticMarker0->visible());
    Click(w, Qt::MiddleButton, 0.15);
    EXPECT_EQ(w->LineMarker0->tag(), 3);

    QCoreApplication::processEvents();
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 2);
    ASSERT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 2);
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED)[0].SourceTag, 2);
}

TEST_F(D357Test, AClickOnAnEmptyLineChangesNothing)
{
    TfmD357* w = Measured(Window(), {});
    ASSERT_EQ(w->Line0->count(), 0);
    Click(w, Qt::LeftButton, 1);
    Click(w, Qt::RightButton, 1);
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_FALSE(w->StaticMarker0->visible());
    EXPECT_TRUE(w->lbData->isHidden());
}

TEST_F(D357Test, TheMarkerButtonWritesAndAsksForSynchronisationButIgnoresOtherWindows)
{
    TfmD357* w = Measured(Window(), {40, 45, 50});
    Click(w, Qt::LeftButton, 0.15);
    QCoreApplication::processEvents();
    Bus.Clear();
    QTest::mouseClick(w->Markers->bb0, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_MARKERS_SYNC}));
    EXPECT_EQ(Bus.Messages()[0].WParam, 2);
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("t, с\tRH, %"), QStringLiteral("0.05\t40"),
                                  QStringLiteral("0.15\t45"), QStringLiteral("0.25\t50")}))
        << "the all-points layout, whatever was marked";

    w->SyncLineMarker({5, 0.25, int(chart::MarkerRole::Moving)});
    w->SyncStaticMarker({5, 0.25, int(chart::MarkerRole::Static)});
    EXPECT_DOUBLE_EQ(w->LineMarker0->position(), w->Line0->x(1));
    EXPECT_FALSE(w->StaticMarker0->visible());
}

TEST_F(D357Test, EachBlockSendsItsNewestPointToTheProcessingTable)
{
    tFakeProcessWindow& process = AutoAddProcess("D357");
    TfmD357* w = Window();
    w->OnStart();
    Feed(w, {40});
    Feed(w, {41});
    EXPECT_EQ(process.Table().RecordCount(), 2);
    process.Table().Last();
    EXPECT_EQ(process.Table().FieldByName(QStringLiteral("_D357")).AsFloat(), 41);
}

} // namespace
