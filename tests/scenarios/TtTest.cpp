// The two-thermometer window: the table rewrite of its difference columns, picking a moment with
// the markers (and the thermometer windows following), legends, export, the run states, the feed
// from the thermometer windows and the marker button's writes into the processing table.
#include "platform/MemTable.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "scenarios/TtFM.h"
#include "support/FakeProcessWindow.h"
#include "support/SensorWindowHarness.h"
#include "windows/CalibratedSensorFM.h"

#include <QToolButton>

namespace {

// The columns of the two-thermometer experiment's table: a number, the time, t1 and t2, their
// difference and the changes of t1 and t2 from the record before.
const QStringList kColumns = {QStringLiteral("N"),      QStringLiteral("_T_Q757"), QStringLiteral("_Q757_1"),
                              QStringLiteral("_Q757_2"), QStringLiteral("dT"),      QStringLiteral("d1"),
                              QStringLiteral("d2")};

// Exercises the two-thermometer window as the dependency window of a scripted Main, both alone and
// with real thermometer windows open. Readings arrive in Line0 and Line1, clicks choose points in
// them by index, and the legends, the export and the thermometers' markers follow from those
// points. The marker button sends the data the other way: the thermometers write into the
// processing table, and RecalcProcessTable then orders each record and fills its differences.
// Marker tags are point indexes throughout, and the window must be registered in Main before
// thermometers feed or stop.
class TtTest : public tWindowTest {
protected:
    TtTest()
    {
        AnswerCalibrated(Main.Relay);
        Main.Dependency = &tt;
    }
    // Main belongs to the base and outlives tt, so its pointer is cleared here, before the member
    // window is destroyed.
    ~TtTest() override { Main.Dependency = nullptr; }

    void Fill(chart::Series& curve, const std::vector<double>& xs, const std::vector<double>& ys)
    {
        for (size_t i = 0; i < xs.size(); ++i)
            curve.addXY(xs[i], ys[i]);
    }
    // The pixel of time x on the plot, at mid height.
    QPoint At(double x)
    {
        // Drawn first, so that the axis and field geometry match the latest points when the pixel
        // is computed.
        tt.Plot0->replotNow();
        const int px = int(std::lround(tt.Plot0->bottomAxis().pixelOfValue(x)));
        return QPoint(px, tt.Plot0->fieldRect().center().y());
    }
    void Rows(tFakeProcessWindow& process, const std::vector<std::pair<QVariant, QVariant>>& rows)
    {
        tMemTable& table = process.Table();
        // Posting would run the table's after-post step for each row, so it is taken out while the
        // rows are set up and put back after them. A default QVariant in a pair leaves an empty
        // reading.
        const auto after = std::exchange(table.AfterPost, tDataSetEvent{});
        for (const auto& [t1, t2] : rows) {
            table.Append();
            table.Fields(2).SetValue(t1);
            table.Fields(3).SetValue(t2);
            table.Post();
        }
        table.AfterPost = after;
    }
    static QVariant Cell(tMemTable& table, int row, int field)
    {
        return table.RowValue(row, field);
    }

    TfmTT tt{&Main};
};

TEST_F(TtTest, TheRewriteOrdersEachRecordsReadingsAndFillsTheirDifferences)
{
    tFakeProcessWindow process(tProcessKind::Plain, kColumns);
    tMemTable& table = process.Table();
    Rows(process, {{30.0, 20.0}, {25.0, 40.0}, {QVariant(), 12.0}});
    // A record other than the last one worked on, to show that the rewrite returns to it.
    table.SetRecNo(2);
    int beforePosts = 0;
    table.BeforePost = [&](tMemTable&) { ++beforePosts; };
    // Counts are compared with this starting value, so recalculations during the set-up do not
    // matter.
    const int recalculated = process.Recalculated;

    tt.RecalcProcessTable(&process);

    // The changes are taken between records already put in order. The first becomes 20, 30, so the
    // second gives 25 - 20 = 5 and 40 - 30 = 10; unordered it would have given 25 - 30 = -5. The
    // third gives 0 - 25 = -25 and 12 - 40 = -28. The first record has nothing before it and keeps
    // both changes empty.
    const std::vector<std::vector<QVariant>> expected = {
        {20.0, 30.0, 10.0, QVariant(), QVariant()},
        {25.0, 40.0, 15.0, 5.0, 10.0},
        {0.0, 12.0, 12.0, -25.0, -28.0}, // an empty reading counts as 0
    };
    for (int row = 0; row < 3; ++row)
        for (int field = 2; field <= 6; ++field) {
            const QVariant want = expected[size_t(row)][size_t(field - 2)];
            const QVariant got = Cell(table, row, field);
            // An empty cell converts to 0, so it is checked by isNull and not by its number.
            if (want.isNull())
                EXPECT_TRUE(got.isNull()) << row << ' ' << field;
            else
                EXPECT_DOUBLE_EQ(got.toDouble(), want.toDouble()) << row << ' ' << field;
        }
    EXPECT_EQ(beforePosts, 0) << "the before-post step stays off during the rewrite";
    EXPECT_EQ(process.Recalculated, recalculated + 1) << "one recalculation at the end";
    EXPECT_EQ(table.RecNo(), 2) << "back on the record that was current";
    EXPECT_FALSE(table.ControlsDisabled());
    // Every handler is back, the before-post one too.
    ASSERT_TRUE(table.BeforePost);
    ASSERT_TRUE(table.AfterDelete);
    // One real post and then one real delete must each add a recalculation, which shows that the
    // handlers work again and are not merely set.
    table.Edit();
    table.Post();
    EXPECT_EQ(beforePosts, 1);
    EXPECT_EQ(process.Recalculated, recalculated + 2);
    table.Delete();
    EXPECT_EQ(process.Recalculated, recalculated + 3);
}

TEST_F(TtTest, AFailedPostStillPutsTheTableBackAndRecalculatesOnce)
{
    tFakeProcessWindow process(tProcessKind::Plain, kColumns);
    tMemTable& table = process.Table();
    Rows(process, {{30.0, 20.0}, {25.0, 40.0}, {1.0, 2.0}});
    // Fails on the second record alone: the first is already ordered to 20, 30 when it is
    // calculated, and the third is not reached. The Edit check keeps calculations outside an edit
    // from throwing.
    table.OnCalcFields = [](tMemTable& t) {
        if (t.State() == tDataSetState::Edit && t.Fields(2).AsFloat() == 25.0)
            throw Exception(QStringLiteral("refused"));
    };
    const int recalculated = process.Recalculated;

    EXPECT_THROW(tt.RecalcProcessTable(&process), Exception);
    // The edit that failed has been given up, so the table is usable after the exception.
    EXPECT_EQ(table.State(), tDataSetState::Browse);
    EXPECT_FALSE(table.ControlsDisabled());
    EXPECT_EQ(process.Recalculated, recalculated + 1);
    EXPECT_TRUE(table.AfterPost);
    EXPECT_TRUE(table.AfterDelete);
    EXPECT_DOUBLE_EQ(Cell(table, 0, 4).toDouble(), 10.0) << "records before the failure are rewritten";
    // The refused record keeps none of its rewrite, and its difference stays empty.
    EXPECT_TRUE(Cell(table, 1, 4).isNull());
}

TEST_F(TtTest, ANarrowTableOrNoProcessingWindowIsLeftAlone)
{
    // Six columns leave out d2, the last one the rewrite fills.
    tFakeProcessWindow narrow(tProcessKind::Plain, kColumns.mid(0, 6));
    Rows(narrow, {{30.0, 20.0}});
    const int recalculated = narrow.Recalculated;
    tt.RecalcProcessTable(&narrow);
    // The larger reading is still first, so not even the ordering was done.
    EXPECT_DOUBLE_EQ(Cell(narrow.Table(), 0, 2).toDouble(), 30.0);
    EXPECT_EQ(narrow.Recalculated, recalculated);
    EXPECT_TRUE(LogText().contains(QStringLiteral("6 fields")));
    // A null window is accepted; this call passes by returning normally.
    tt.RecalcProcessTable(nullptr);
}

TEST_F(TtTest, ClicksPutTheMarkersOnTheNearestPointAndTheLegendsFollow)
{
    tt.show();
    // A click before the first point changes nothing.
    tt.Plot0MouseUp(Qt::LeftButton, At(100));
    EXPECT_FALSE(tt.LineMarker0->visible());

    // Two points at 200 s: equally near to any click, the earlier one wins.
    Fill(*tt.Line0, {100, 200, 200, 300}, {20, 25.25, 26, 35});
    Fill(*tt.Line1, {100, 200}, {50, 49});

    // Right: the reference marker, and the moving one shown where it stands.
    tt.Plot0MouseUp(Qt::RightButton, At(100));
    EXPECT_TRUE(tt.StaticMarker0->visible());
    // The tag is the index of the point, the position its time.
    EXPECT_EQ(tt.StaticMarker0->tag(), 0);
    EXPECT_DOUBLE_EQ(tt.StaticMarker0->position(), 100);
    EXPECT_TRUE(tt.LineMarker0->visible());

    tt.Plot0MouseUp(Qt::LeftButton, At(200));
    EXPECT_EQ(tt.LineMarker0->tag(), 1);
    EXPECT_DOUBLE_EQ(tt.LineMarker0->position(), 200);
    // The legend shows the reading to one decimal, 25.25 as 25.3, and the time from the reference
    // marker, 200 - 100 = 100. Point 2 would have shown 26.0.
    EXPECT_EQ(tt.Line0->legend(), QStringLiteral("t1,°C=25.3  t, с=100"));
    EXPECT_EQ(tt.Line1->legend(), QStringLiteral("t2,°C=49.0  t, с=100"));

    // Beyond t2's last point: t2 keeps its legend.
    tt.Plot0MouseUp(Qt::LeftButton, At(300));
    EXPECT_EQ(tt.LineMarker0->tag(), 3);
    // Point 3 reads 35 at 300 - 100 = 200 s. t2 has no point 3, so its legend still describes the
    // earlier pick.
    EXPECT_EQ(tt.Line0->legend(), QStringLiteral("t1,°C=35.0  t, с=200"));
    EXPECT_EQ(tt.Line1->legend(), QStringLiteral("t2,°C=49.0  t, с=100"));

    // The middle button moves nothing.
    tt.Plot0MouseUp(Qt::MiddleButton, At(100));
    EXPECT_EQ(tt.LineMarker0->tag(), 3);
}

TEST_F(TtTest, TheExportStopsAtTheShorterCurve)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 10; ++i) {
        xs.push_back(i * 0.5);
        ys.push_back(20 + i * 0.25);
    }
    Fill(*tt.Line0, xs, ys);
    // Seven points against the ten of t1, which makes a heading and seven lines.
    Fill(*tt.Line1, {0, 0.5, 1, 1.5, 2, 2.5, 3}, {40, 41, 42, 43, 44, 45, 46.06});
    const QStringList lines = tt.ExportLines();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("t, с\tt1, °C\tt2, °C"));
    // Point 6 is the last that both curves have: 6 * 0.5 = 3.0 s and 20 + 6 * 0.25 = 21.5, with
    // 46.06 rounded to 46.1.
    EXPECT_EQ(lines[7], QStringLiteral("3.0\t21.5\t46.1"));

    // The answer is queued before the click, because the file dialog opens and is answered inside
    // it.
    Prompts.AnswerFile(Home.Path("tt.txt"));
    tt.tbExportTable->click();
    EXPECT_EQ(Home.Read("tt.txt"), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

TEST_F(TtTest, ARunClearsTheCurvesAndUndoesTheZoomOfTheLeftAndBottomAxes)
{
    Fill(*tt.Line0, {1}, {20});
    tt.Line0->setLegend(QStringLiteral("old"));
    tt.LineMarker0->setVisible(true);
    // A leftover index that would point past the end of the emptied curve if the start did not
    // reset it.
    tt.LineMarker0->setTag(5);
    bool allowed = true;
    for (double max : {70.0, 60.0}) {
        // The handler is called before the axis changes, so it can still see the range that is
        // about to be lost. The second round must not replace the remembered range, or the start
        // would restore 70 instead of 85.
        tt.Plot0AxisZoom(tt.Plot0->leftAxis(), 15, max, allowed);
        tt.Plot0->leftAxis().setMinMax(15, max);
    }
    tt.Plot0AxisZoom(tt.Plot0->rightAxis(), 0, 1, allowed);
    tt.OnStop();
    // Maximized so that the start has a state to undo; the window must not cover the others during
    // a run.
    tt.showMaximized();

    tt.OnStart();
    EXPECT_EQ(tt.Line0->count(), 0);
    EXPECT_EQ(tt.Line0->legend(), QString());
    EXPECT_FALSE(tt.LineMarker0->visible());
    EXPECT_EQ(tt.LineMarker0->tag(), 0);
    EXPECT_DOUBLE_EQ(tt.Plot0->leftAxis().max(), 85) << "the range before the first zoom";
    EXPECT_FALSE(tt.bb0->isVisible());
    EXPECT_FALSE(tt.tbExportTable->isEnabled());
    EXPECT_FALSE(tt.tbExportPicture->isEnabled());
    // Zooming and panning are off for the length of the run and return at its stop.
    EXPECT_EQ(tt.Plot0->zoom(), chart::ZoomPan::None);
    EXPECT_FALSE(tt.windowState() & Qt::WindowMaximized);

    tt.OnStop();
    EXPECT_TRUE(tt.bb0->isVisible());
    EXPECT_TRUE(tt.tbExportTable->isEnabled());
    EXPECT_EQ(tt.Plot0->pan(), chart::ZoomPan::Both);
}

// Adds real thermometer windows, entered in Main.Mdi by hand. Their readings are base + i at
// second i, so a value in the table tells both its window and its point.
class TtThermometersTest : public TtTest {
protected:
    // A thermometer window with points every second and its markers on points 1 and 3.
    TfmCalibratedSensor* Thermometer(int index, double base)
    {
        auto* w = Open<TfmCalibratedSensor>(index, QStringLiteral("Q757"));
        Main.Mdi.append(w);
        for (int i = 0; i < 5; ++i)
            w->Line0->addXY(i, base + i);
        w->StaticMarker0->setTag(1);
        w->StaticMarker0->setPosition(1);
        w->LineMarker0->setTag(3);
        w->LineMarker0->setPosition(3);
        return w;
    }
};

TEST_F(TtThermometersTest, TheMarkerButtonWritesEachThermometerAndRewritesTheTable)
{
    // The first thermometer is the warmer one: over points 1 to 3 it holds 31 to 33, the second 21
    // to 23. The ordering step therefore has to swap the pair in every record.
    Thermometer(0, 30);
    TfmCalibratedSensor* second = Thermometer(1, 20);
    tFakeProcessWindow process(tProcessKind::Plain, kColumns);
    // Under plain Rewrite the two writes must still end up side by side in the same rows, with the
    // second not wiping out the first.
    process.Mode = int(tTableWriteMode::Rewrite);
    Main.Process = &process;
    tt.show();

    tt.bb0Click();
    EXPECT_TRUE(tt.isMinimized());
    tMemTable& table = process.Table();
    ASSERT_EQ(table.RecordCount(), 3) << "points 1 to 3 of the marked interval";
    for (int row = 0; row < 3; ++row) {
        // The reference marker stands at 1 s, so point 1 becomes time 0 and point 3 becomes time
        // 2.
        EXPECT_DOUBLE_EQ(Cell(table, row, 1).toDouble(), row) << "time from the reference marker";
        // t1 was the warmer one: the rewrite puts the smaller reading first.
        EXPECT_DOUBLE_EQ(Cell(table, row, 2).toDouble(), 21 + row);
        EXPECT_DOUBLE_EQ(Cell(table, row, 3).toDouble(), 31 + row);
        EXPECT_DOUBLE_EQ(Cell(table, row, 4).toDouble(), 10);
    }
    // From the record before: 23 - 22 = 1, in the ordered column.
    EXPECT_DOUBLE_EQ(Cell(table, 2, 5).toDouble(), 1);
    EXPECT_EQ(process.Mode, int(tTableWriteMode::Rewrite)) << "the user's mode comes back";
    EXPECT_EQ(process.Recalculated, 3) << "once per thermometer and once after the rewrite";

    // A mode that was already Rewrite_Append stays so; a thermometer closed meanwhile is skipped.
    process.Mode = int(tTableWriteMode::RewriteAppend);
    second->SetPostOnClose(false);
    second->close();
    // Closing leaves the deletion to the event loop; flushing it makes the window really gone
    // before the button is pressed again.
    FlushDeferredDeletes();
    tt.bb0Click();
    EXPECT_EQ(process.Mode, int(tTableWriteMode::RewriteAppend));
    // The second press replaced the three rows instead of adding more below them.
    EXPECT_EQ(table.RecordCount(), 3);
}

TEST_F(TtThermometersTest, WithoutAProcessingWindowTheReadingsAreOnlyMarked)
{
    Thermometer(0, 30);
    // Main.Process is not set here, so there is no table to write to or to rewrite.
    tt.bb0Click();
    EXPECT_EQ(Main.DataProcessCalls, 1) << "the processing command was asked for";
}

TEST_F(TtThermometersTest, TheThermometersFollowThePickedMoment)
{
    TfmCalibratedSensor* first = Thermometer(0, 30);
    TfmCalibratedSensor* second = Thermometer(1, 20);
    auto* other = Open<TfmCalibratedSensor>(2, QStringLiteral("X001"));
    Main.Mdi.append(other);
    tt.show();
    Fill(*tt.Line0, {0, 1, 2, 3, 4}, {30, 31, 32, 33, 34});
    // A fixed range keeps the seconds on well separated pixels, so each click has one nearest
    // point.
    tt.Plot0->bottomAxis().setMinMax(0, 4);

    // The reference goes first: the left click then moves the other marker and the thermometers
    // receive both positions.
    tt.Plot0MouseUp(Qt::RightButton, At(0));
    tt.Plot0MouseUp(Qt::LeftButton, At(2));
    // Thermometer() had left the markers on points 1 and 3, so 0 and 2 can only come from the
    // clicks.
    for (TfmCalibratedSensor* w : {first, second}) {
        EXPECT_EQ(w->LineMarker0->tag(), 2);
        EXPECT_DOUBLE_EQ(w->LineMarker0->position(), 2);
        EXPECT_TRUE(w->LineMarker0->visible());
        EXPECT_EQ(w->StaticMarker0->tag(), 0);
        EXPECT_DOUBLE_EQ(w->StaticMarker0->position(), 0);
    }
    EXPECT_FALSE(other->LineMarker0->visible()) << "only the Q757 windows follow";
}

TEST_F(TtThermometersTest, ThermometersCopyTheirNewPointsDuringARun)
{
    auto* first = Open<TfmCalibratedSensor>(0, QStringLiteral("Q757"));
    // The second thermometer has index 3, not 1, and its points still have to arrive in Line1.
    auto* second = Open<TfmCalibratedSensor>(3, QStringLiteral("Q757"));
    // This start empties both curves, so it has to come before any values are fed.
    tt.OnStart();
    first->OnStart();
    second->OnStart();
    std::vector<double> block{21, 22, 23};
    first->AddValues(block, 0, 0);
    std::vector<double> other{40, 41};
    second->AddValues(other, 0, 0);
    ASSERT_EQ(tt.Line0->count(), first->Line0->count());
    ASSERT_EQ(tt.Line1->count(), second->Line0->count());
    // Without this, two empty curves would satisfy the comparisons above.
    ASSERT_GT(tt.Line0->count(), 0);
    const int last = tt.Line0->count() - 1;
    EXPECT_DOUBLE_EQ(tt.Line0->y(last), first->Line0->y(last));
    // The second thermometer was fed last, so the marker stands on the last point of Line1 and not
    // of Line0.
    EXPECT_EQ(tt.LineMarker0->tag(), tt.Line1->count() - 1) << "the marker follows the newest copy";
    EXPECT_FALSE(tt.Line1->legend().isEmpty());

    // Stopping hides the thermometers' own marker button: this window writes their readings.
    first->OnStop();
    EXPECT_TRUE(first->bb0->isHidden());
    // With no dependency window registered, the second thermometer keeps its own marker button
    // when it stops.
    Main.Dependency = nullptr;
    second->OnStop();
    EXPECT_FALSE(second->bb0->isHidden());
}

} // namespace
