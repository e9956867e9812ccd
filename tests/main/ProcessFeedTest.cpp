// The real processing window fed by sensor windows: a thermometer streaming through the simulated
// hub with the automatic transfer and the run's hand-over of the table, and the marker read-out's
// table modes writing into the same window.
#include "main/ExperimentKit.h"

#include "platform/DataGrid.h"
#include "platform/GridColumns.h"
#include "platform/MemTable.h"
#include "platform/WaitUntil.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "processing/ChartPage.h"
#include "processing/ProcessFM.h"
#include "services/FormatFloat.h"
#include "windows/DatChartMDIFM.h"
#include "windows/MarkerReadout.h"

#include <algorithm>
#include <vector>

namespace {

struct tRow {
    double T = 0, V = 0;
};

class ProcessFeedTest : public tMainHubFixture {
protected:
    // Experiment 7 with one Q713: the table of `mode` with the thermometer's time and value
    // columns (the value averaged in the footer), chart 0 bound to them; the processing window
    // made by the program's creator.
    TfmProcess* Choose(tTestMain& main, const QString& mode)
    {
        tMyExperiment& e = DataModule.Experiments()[7];
        e.ID = 7;
        tMySensor sensor;
        sensor.Name = QStringLiteral("Q713");
        sensor.Freq = 100000;
        sensor.MaxX = 100;
        e.Sensors = {sensor};
        e.Process = {"tsTable.TabVisible=true", "tsChart.TabVisible=true", "tsTable.Mode=" + mode,
                     "UseAutoAdd=TRUE", "ChartCount=1", "Chart0_Points_X=_T_Q713", "Chart0_Points_Y=_Q713",
                     "Chart0_UseInterval=1"};
        e.Table = {"FieldCount=2",
                   "Field0_Name=_T_Q713", "Field0_Type=FLOAT", "Field0_Visible=true",
                   "Field1_Name=_Q713", "Field1_Type=FLOAT", "Field1_Visible=true",
                   "FooterRowCount=1", "Field1_FooterCount=1", "Field1_Footer0_Type=AVG",
                   "Field1_Footer0_DisplayFormat=0.000"};
        TfmMain::SetProcessCreator(
            [](TfmMain& owner, const tMyExperiment& e) { return CreateProcessWindow(&owner, &owner, e); });
        TfmMain::SetExperimentChooser([](TfmMain&) { return 7; });
        main.acMeasureChooseExperimentExecute(nullptr);
        return qobject_cast<TfmProcess*>(main.FProcessForm.data());
    }

    // Counts the runs of the table's post and delete handler from here on; whoever takes the
    // handler away and gives it back takes and gives back the counting one.
    void CountPasses(tMemTable& table)
    {
        Passes = 0;
        const tDataSetEvent kept = table.AfterPost;
        table.AfterPost = [this, kept](tMemTable& t) {
            ++Passes;
            kept(t);
        };
        table.AfterDelete = table.AfterPost;
    }

    static std::vector<tRow> Rows(tMemTable& table)
    {
        std::vector<tRow> rows;
        const tTableWalkGuard walk(table);
        for (table.First(); !table.Eof(); table.Next())
            rows.push_back({table.Fields(0).AsFloat(), table.Fields(1).AsFloat()});
        return rows;
    }

    // The footer and chart 0 show the table: the mean of the values, and one point per row in
    // descending time (the default sort), the fit interval over the points.
    static void ExpectShowsTable(TfmProcess& w)
    {
        const std::vector<tRow> rows = Rows(w.jvmdTable);
        ASSERT_FALSE(rows.empty());
        double sum = 0;
        for (const tRow& r : rows)
            sum += r.V;
        EXPECT_EQ(w.dbgeTable->Columns().FooterText(0, 1), FormatFloat(QStringLiteral("0.000"), sum / double(rows.size())));

        std::vector<tRow> sorted = rows;
        std::stable_sort(sorted.begin(), sorted.end(), [](const tRow& a, const tRow& b) { return a.T > b.T; });
        const chart::Series& points = *w.ChartPage(0)->Points;
        ASSERT_EQ(points.count(), int(rows.size()));
        for (int i = 0; i < points.count(); ++i) {
            EXPECT_EQ(points.x(i), sorted[size_t(i)].T) << i;
            EXPECT_EQ(points.y(i), sorted[size_t(i)].V) << i;
        }
        EXPECT_EQ(w.ChartPage(0)->bMarker->position(), sorted.back().T);
        EXPECT_EQ(w.ChartPage(0)->eMarker->position(), sorted.front().T);
    }

    int Passes = 0;
};

TEST_F(ProcessFeedTest, AnAutoAddRunFillsTheTableFromTheHubAndRecalculatesOnceAtTheStop)
{
    // At the hub's real rate; the ramp rises by 1 per second of sample time, and the window dates
    // a reading at the middle of its 0.1 s sampling period, so a reading is its time less 0.05.
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q713"});
    config.FramePeriodMs = 5;
    config.Ports[0].Wave = {hubsim::eWave::Ramp, 0, 1000, 1000};
    config.Ports[0].Decimals = 3;
    StartHubs({config});
    auto main = Make();
    main->acMeasureConnect->Execute();
    auto* sensor = qobject_cast<TfmDatChartMDI*>(main->FindSensorWindow(0));
    ASSERT_NE(sensor, nullptr);
    ASSERT_STREQ(sensor->metaObject()->className(), "TfmQ713");
    TfmProcess* w = Choose(*main, QStringLiteral("Append"));
    ASSERT_NE(w, nullptr);
    tMemTable& table = w->jvmdTable;
    CountPasses(table);

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    ASSERT_TRUE(main->acMeasureStop->Enabled());
    EXPECT_FALSE(w->FRecalcGuard);
    // Rows arrive while the run goes on, with nothing recalculated for them.
    ASSERT_TRUE(WaitUntil([&] { return table.RecordCount() >= 8; }, 15000, main.get()));
    EXPECT_EQ(Passes, 0);
    EXPECT_EQ(w->dbgeTable->Columns().FooterText(0, 1), "");
    EXPECT_EQ(w->ChartPage(0)->Points->count(), 0);

    main->alMain->UpdateAll();
    main->acMeasureStop->Execute();
    const int rowsAtStop = table.RecordCount();
    // The kept handler once, then once more for the last row, which the stop deletes.
    EXPECT_EQ(Passes, 2);
    EXPECT_TRUE(w->FRecalcGuard);
    ASSERT_GE(rowsAtStop, 7);

    // The ramp: each row a newer reading (a block's newest), its time less half a period.
    const std::vector<tRow> rows = Rows(table);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i].V, rows[i].T - 0.05, 0.002) << i;
        if (i > 0) {
            EXPECT_GT(rows[i].T, rows[i - 1].T) << i;
        }
    }
    ExpectShowsTable(*w);

    // The handlers are back: a change of the table recalculates again.
    table.First();
    table.Delete();
    EXPECT_EQ(Passes, 3);
    ExpectShowsTable(*w);
}

// The marker read-out of a sensor window into the real table, by the table's mode: the bulk
// modes run the recalculation once at their end, with the handlers and the flag given back.
TEST_F(ProcessFeedTest, EveryTableModeOfTheMarkerReadOutLeavesTheWindowRecalculated)
{
    auto main = Make();
    tChartSensor* sensor = AddSensor(*main, 0, QStringLiteral("Q713"));
    chart::Series& line = *sensor->findChild<chart::Plot*>(QStringLiteral("Plot0"))->series(QStringLiteral("Line0"));
    for (int i = 0; i < 6; ++i)
        line.addXY(0.5 * i, 20.0 + i * i);

    const struct {
        const char* mode;
        int presetRows;      // rows written in Append mode before
        int rowsAfter;
        std::vector<tRow> firstRows;
    } cases[] = {
        // One reading at the marker (point 4), relative to the fixed marker (point 1, at 0.5).
        {"Append", 1, 2, {{1.5, 36}}},
        // Points 1 to 4 replace the table.
        {"Rewrite", 3, 4, {{0, 21}, {0.5, 24}, {1, 29}, {1.5, 36}}},
        // Points 1 to 4 over the rows from the first on.
        {"Rewrite_Append", 4, 4, {{0, 21}, {0.5, 24}, {1, 29}, {1.5, 36}}},
        // The only column pair is taken in the first row: the table starts again.
        {"Rewrite_Multi", 2, 4, {{0, 21}, {0.5, 24}, {1, 29}, {1.5, 36}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TfmProcess* w = Choose(*main, QString::fromLatin1(c.mode));
        ASSERT_NE(w, nullptr);
        tMemTable& table = w->jvmdTable;
        // Earlier readings, written as one-point rows the way the Append mode writes them.
        for (int r = 0; r < c.presetRows; ++r) {
            table.Append();
            table.Fields(0).SetAsFloat(-1 - r);
            table.Fields(1).SetAsFloat(100 + r);
            table.Post();
        }
        CountPasses(table);
        const tMarkerValue marker{4, 2.0, true};
        const tMarkerValue fixed{1, 0.5, true};
        sensor->WriteMarkerReadings(marker, fixed, tChartSeriesView(line), false);

        EXPECT_EQ(Passes, 1);
        EXPECT_TRUE(w->FRecalcGuard);
        EXPECT_TRUE(bool(table.AfterPost));
        EXPECT_TRUE(bool(table.AfterDelete));
        const std::vector<tRow> rows = Rows(table);
        ASSERT_EQ(int(rows.size()), c.rowsAfter);
        const size_t first = std::string_view(c.mode) == "Append" ? rows.size() - 1 : 0;
        for (size_t i = 0; i < c.firstRows.size(); ++i) {
            EXPECT_EQ(rows[first + i].T, c.firstRows[i].T) << i;
            EXPECT_EQ(rows[first + i].V, c.firstRows[i].V) << i;
        }
        ExpectShowsTable(*w);
    }
}

} // namespace
