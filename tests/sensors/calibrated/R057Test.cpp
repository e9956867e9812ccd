// The dose-rate meter: pulses counted from the detector's step line, one dose-rate point per 40
// seconds, the read-out of those points between runs and their export.
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "sensors/calibrated/R057FM.h"
#include "sensors/calibrated/R077FM.h"
#include "support/SensorWindowHarness.h"
#include "windows/CountCharts.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTest>
#include <optional>
#include <qcustomplot.h>

namespace {

class R057Test : public tSensorWindowHarness {
protected:
    TfmR057* Open() { return OpenClass<TfmR057>(QStringLiteral("TfmR057"), 1, QStringLiteral("R057")); }

    static std::vector<double> Levels(int zeros, int ones)
    {
        std::vector<double> v(size_t(zeros), 0.0);
        v.insert(v.end(), size_t(ones), 1.0);
        return v;
    }
    // The seconds `from` to `to` of the signal at 1 ms: a 2 ms pulse half a second into every
    // second divisible by `every` (a level that short adds nothing at its falling edge).
    static void FeedPulses(TfmR057* w, int from, int to, int every)
    {
        for (int s = from; s < to; ++s) {
            std::vector<double> block(1000, 0.0);
            if (s % every == 0)
                block[500] = block[501] = 1.0;
            FeedValues(w, block);
        }
    }
    static QStringList Export(TfmR057* w)
    {
        QStringList lines;
        w->ExportData(lines);
        return lines;
    }
};

// A rising edge counts one pulse; a falling one adds the whole 25 ms steps of the high level, by
// an extended constant just under 40. The 5 ms cases put the level one rounding either side of
// 0.025, 0.05 and 0.075 s (times built by repeated additions of the step, as the line builds
// them): a count made with 40, or in double precision, is one higher in three of them.
TEST_F(R057Test, EdgesCountPulsesAndLongLevelsCountTheirSteps)
{
    struct tCase {
        int Period; // µs
        int Zeros, Ones;
        int AfterRise, AfterFall;
    } cases[] = {
        {100, 5, 12, 1, 1},    // 1.2 ms
        {100, 5, 600, 1, 3},   // 60 ms: two steps
        {5000, 1, 5, 1, 2},    // 0.025 exactly as a double
        {5000, 5, 5, 1, 1},    // one rounding under it
        {5000, 1, 10, 1, 2},   // under 0.05
        {5000, 7, 10, 1, 3},   // 0.05
        {5000, 1, 15, 1, 3},   // 0.075 as a double: under three steps
    };
    TfmR057* w = Open();
    for (const tCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Period << " µs, " << c.Zeros << " low, " << c.Ones << " high");
        w->SetFreqValue(c.Period);
        StartRun(w);
        FeedValues(w, Levels(c.Zeros, c.Ones));
        EXPECT_EQ(w->PulseCount(), c.AfterRise);
        FeedValues(w, {0});
        EXPECT_EQ(w->PulseCount(), c.AfterFall);
        StopRun(w);
    }
}

TEST_F(R057Test, EqualSamplesMoveTheLastPointAndCountNothing)
{
    TfmR057* w = Open();
    w->SetFreqValue(1000);
    StartRun(w);
    FeedValues(w, {0, 1, 1, 0});
    const int points = w->Line0->count();
    const int count = w->PulseCount();
    FeedValues(w, std::vector<double>(50, 0.0));
    EXPECT_EQ(w->Line0->count(), points);
    EXPECT_EQ(w->PulseCount(), count);
    EXPECT_NEAR(w->Line0->x(points - 1), 0.053, 1e-12);
}

// 40 pulses in the first interval, 20 in the second: each point sits in the middle of its
// interval, comes only once the signal has passed the interval's end, and the count starts afresh.
TEST_F(R057Test, ADoseRatePointFollowsEachFortySeconds)
{
    TfmR057* w = Open();
    w->SetFreqValue(1000);
    StartRun(w);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 40);
    FeedPulses(w, 0, 40, 1);
    EXPECT_EQ(w->Line1->count(), 0); // the signal stands just before 40 s
    FeedPulses(w, 40, 41, 2);
    ASSERT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{20, 40}}));
    EXPECT_EQ(w->Plot0->bottomAxis().min(), 40);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 80);
    FeedPulses(w, 41, 85, 2);
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{20, 40}, {60, 20}}));
    EXPECT_EQ(w->Plot0->bottomAxis().min(), 80);
    EXPECT_EQ(w->PulseCount(), 3); // 80.5, 82.5 and 84.5 s
    StopRun(w);

    EXPECT_EQ(Export(w), QStringList({QStringLiteral("t, с\tD, мкР/ч"), "20.0\t40", "60.0\t20"}));
}

// The points' read-out works between runs only: the period command is off during a run.
TEST_F(R057Test, TheReadOutOfTheDoseRateWaitsForTheRunsEnd)
{
    TfmR057* w = Open();
    EXPECT_FALSE(w->acToolsFreq->isVisible());
    EXPECT_TRUE(w->acToolsFreq->shortcuts().isEmpty());
    tCountCharts& charts = w->Charts();
    charts.Plot1MouseUp(Qt::LeftButton, 0); // no points yet
    EXPECT_FALSE(w->LineMarker1->visible());

    w->SetFreqValue(1000);
    StartRun(w);
    FeedPulses(w, 0, 85, 2);
    ASSERT_EQ(w->Line1->count(), 2);
    EXPECT_FALSE(w->acToolsFreq->isEnabled());
    EXPECT_EQ(w->Plot1->zoom(), chart::ZoomPan::None);
    charts.Plot1MouseUp(Qt::LeftButton, 60);
    EXPECT_FALSE(w->LineMarker1->visible());
    EXPECT_TRUE(w->lbData->isHidden());
    StopRun(w);
    EXPECT_EQ(w->Plot1->zoom(), chart::ZoomPan::Both);
    Bus.Clear();

    charts.Plot1MouseUp(Qt::LeftButton, 45); // nearest: 60
    EXPECT_TRUE(w->LineMarker1->visible());
    EXPECT_EQ(w->LineMarker1->tag(), 1);
    EXPECT_EQ(charts.LabelText(), QStringLiteral("D, мкР/ч = 20\r\nt, c = 60.0\r\ndt, c = 60.0"));
    EXPECT_EQ(StatusText(w), QStringLiteral("D, мкР/ч = 20"));
    charts.Plot1MouseUp(Qt::RightButton, 0);
    EXPECT_TRUE(w->StaticMarker1->visible());
    EXPECT_EQ(w->StaticMarker1->position(), 20);
    EXPECT_EQ(charts.LabelText(), QStringLiteral(" t, c = 40.0"));
    charts.Plot1MouseUp(Qt::MiddleButton, 20);
    EXPECT_EQ(w->LineMarker1->tag(), 1);
    FlushPostedEvents();
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 1);

    // A new run hides the markers again.
    StartRun(w);
    EXPECT_FALSE(w->LineMarker1->visible());
    EXPECT_FALSE(w->StaticMarker1->visible());
    EXPECT_EQ(w->Line1->count(), 0);
}

TEST_F(R057Test, ADoubleClickUndoesTheLastZoomOfTheDoseRateChart)
{
    TfmR057* w = Open();
    w->resize(700, 500);
    w->show();
    chart::Plot* plot = w->Plot1;
    const auto bottom = [plot] { return std::pair{plot->bottomAxis().min(), plot->bottomAxis().max()}; };
    w->PushAxisRange(&plot->bottomAxis());
    plot->bottomAxis().setMinMax(30, 50);
    w->PushAxisRange(&plot->leftAxis());
    plot->leftAxis().setMinMax(10, 20);
    QTest::mouseDClick(plot->customPlot(), Qt::LeftButton, Qt::NoModifier, plot->customPlot()->rect().center());
    EXPECT_EQ(bottom(), (std::pair{0.0, 240.0}));
    EXPECT_EQ(plot->leftAxis().max(), 100);
}

// Both counting windows: the signal chart keeps its height as designed while there is room, gives
// way only down to two fifths of it in a small window (a quarter of a 1280 × 900 screen, and less) so
// neither chart disappears, and keeps the height the user drags the border to.
TEST_F(R057Test, TheSignalChartKeepsItsHeightAndStaysInSightInASmallWindow)
{
    TfmR057* r057 = Open();
    auto* r077 = OpenClass<TfmR077>(QStringLiteral("TfmR077"), 2, QStringLiteral("R077"));
    ASSERT_TRUE(r057 && r077);
    for (TfmMeasureMDI* w : {static_cast<TfmMeasureMDI*>(r057), static_cast<TfmMeasureMDI*>(r077)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        auto* slV = w->findChild<QSplitter*>(QStringLiteral("slV"));
        auto* plot0 = w->findChild<chart::Plot*>(QStringLiteral("Plot0"));
        auto* plot1 = w->findChild<chart::Plot*>(QStringLiteral("Plot1"));
        ASSERT_TRUE(slV && plot0 && plot1);
        w->resize(900, 800);
        w->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(plot0->height(), 150);
        EXPECT_EQ(plot1->height(), slV->height() - slV->handleWidth() - 150);
        for (QSize small : {QSize(634, 424), QSize(500, 300)}) {
            w->resize(small);
            QCoreApplication::processEvents();
            const int room = slV->height() - slV->handleWidth();
            SCOPED_TRACE(room);
            EXPECT_GE(plot0->height(), std::min(150, room * 2 / 5));
            EXPECT_GE(plot1->height(), std::min(120, room / 2));
        }
        // The border the user moves stays where it was put.
        w->resize(900, 800);
        QCoreApplication::processEvents();
        QTest::mousePress(slV->handle(1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 2));
        QTest::mouseMove(slV->handle(1), QPoint(10, 62));
        QTest::mouseRelease(slV->handle(1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 62));
        const int dragged = plot0->height();
        EXPECT_GT(dragged, 150);
        w->resize(900, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(plot0->height(), dragged);
        w->close();
    }
}

// Both counting windows tiled small in the main window's area (four tiled windows on 1280 × 800
// leave each about 960 × 172 inside its frame): both charts keep a readable plot area, the counts (the window's result) as
// well as the signal; too low for one above the other they stand side by side, and given room
// again one above the other.
TEST_F(R057Test, BothChartsKeepAReadablePlotAreaInASmallTiledWindow)
{
    const struct {
        QSize Size;
        std::optional<Qt::Orientation> Orientation; // none: either, as the window's bands leave room
    } cases[] = {
        {{960, 172}, Qt::Horizontal}, {{960, 220}, std::nullopt}, {{960, 260}, std::nullopt},
        {{634, 424}, Qt::Vertical},   {{960, 172}, Qt::Horizontal}, {{1280, 900}, Qt::Vertical},
    };
    QMdiArea area;
    area.resize(2000, 1200);
    area.show();
    TfmR057* r057 = Open();
    auto* r077 = OpenClass<TfmR077>(QStringLiteral("TfmR077"), 2, QStringLiteral("R077"));
    ASSERT_TRUE(r057 && r077);
    for (TfmMeasureMDI* w : {static_cast<TfmMeasureMDI*>(r057), static_cast<TfmMeasureMDI*>(r077)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        auto* slV = w->findChild<QSplitter*>(QStringLiteral("slV"));
        auto* plot0 = w->findChild<chart::Plot*>(QStringLiteral("Plot0"));
        auto* plot1 = w->findChild<chart::Plot*>(QStringLiteral("Plot1"));
        ASSERT_TRUE(slV && plot0 && plot1);
        QMdiSubWindow* sub = area.addSubWindow(w);
        sub->show();
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.Size.width()).arg(c.Size.height()).toStdString());
            sub->resize(c.Size + (sub->size() - w->size()));
            QCoreApplication::processEvents();
            if (c.Orientation) {
                EXPECT_EQ(slV->orientation(), *c.Orientation);
            }
            for (chart::Plot* plot : {plot0, plot1}) {
                EXPECT_TRUE(plot->isVisible());
                plot->replotNow();
                EXPECT_GE(plot->customPlot()->axisRect()->height(), 40);
                EXPECT_GE(plot->customPlot()->axisRect()->width(), 40);
            }
        }
    }
}

} // namespace
