/*
 * Checks how the processing window's derived values follow a stored or deleted row: formula
 * columns, footers, chart points with their interval markers, error pairs and expected check
 * values. A test builds string-list templates, hands them to Open for a fresh window over the fake
 * main services, then posts or deletes rows or calls the post/delete handler directly, and reads
 * the outcome from the window. The same three preset rows and k=2 run through it, so expected
 * numbers can be worked by hand. References into a window die at the next Open, which deletes it.
 */
#include "platform/DataGrid.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "processing/ChartPage.h"
#include "processing/ProcessCheckFR.h"
#include "processing/ProcessFM.h"
#include "support/FakeMainServices.h"
#include "support/UiFixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

using tPoints = std::vector<std::pair<double, double>>;

// The processing table of these tests: U, I and the product :U*:k with k from the intermediate
// data, its first column averaged in the footer. Three preset rows.
QStringList TableTemplate(const QStringList& more = {})
{
    return QStringList{
               "FieldCount=3",
               "Field0_Name=U", "Field0_Type=FLOAT", "Field0_Visible=true",
               "Field1_Name=I", "Field1_Type=FLOAT", "Field1_Visible=true",
               "Field2_Name=:U*:k", "Field2_Type=FLOAT", "Field2_Visible=true",
               "FooterRowCount=1", "Field0_FooterCount=1", "Field0_Footer0_Type=AVG",
               "Field0_Footer0_DisplayFormat=0.0",
               "RecordCount=3", "Data0=\"3,30\"", "Data1=\"1,10\"", "Data2=\"2,\"",
           }
           + more;
}

// The same rows without the formula column.
const QStringList kInputs{
    "FieldCount=2",
    "Field0_Name=U", "Field0_Type=FLOAT", "Field0_Visible=true",
    "Field1_Name=I", "Field1_Type=FLOAT", "Field1_Visible=true",
    "RecordCount=3", "Data0=\"3,30\"", "Data1=\"1,10\"", "Data2=\"2,\"",
};

// Two charts: chart 0 bound to U and I, chart 1 unbound over I and the product; chart 1 is
// also what the statistics chart settings name in the tests that want one.
const QStringList kPages{"tsTable.TabVisible=true", "tsTempData.TabVisible=true", "tsChart.TabVisible=true",
                        "tsStat.TabVisible=true", "ChartCount=2"};

QStringList ChartProcess(const QStringList& more = {})
{
    // Chart 0 names its columns plainly while chart 1 uses formulas with a colon. Both depend on
    // I, so row 3 is missing from either chart.
    return kPages
           + QStringList{
               "Chart0_Points_X=U", "Chart0_Points_Y=I", "Chart0_UseInterval=1", "Chart0_UseMarker=1",
               "Chart1_Points_X=:I", "Chart1_Points_Y=:U*:k",
           }
           + more;
}

// The statistics table: two numbers per row.
const QStringList kStatTemplate{
    "FieldCount=2",
    "Field0_Name=A", "Field0_Type=FLOAT", "Field0_Visible=true",
    "Field1_Name=B", "Field1_Type=FLOAT", "Field1_Visible=true",
    "FooterRowCount=3", "Field0_FooterCount=3", "Field0_Footer0_Type=AVG", "Field0_Footer1_Type=AVG_1",
    "Field0_Footer2_Type=ERR_SQR",
};

class ProcessRecalcTest : public tUiFixture {
protected:
    // The window holds a pointer to Main and has no parent to delete it, so it has to go here,
    // before the members are destroyed. The QPointer reads null if the window is already gone,
    // which rules out a double delete.
    ~ProcessRecalcTest() override
    {
        if (Window)
            delete Window.data();
    }

    // Replaces the current window by one built from the given lists, with k=2 as its intermediate
    // data. Settings a test puts into Main beforehand survive, because Main belongs to the fixture
    // and not to the window.
    TfmProcess& Open(const QStringList& process, const QStringList& table, const QStringList& statistic = {})
    {
        if (Window)
            delete Window.data();
        tMyExperiment experiment;
        experiment.Process = process;
        experiment.Table = table;
        experiment.Statistic = statistic;
        experiment.TempData = {"k=2"};
        Main.Experiment = 1;
        Window = new TfmProcess(&Main, nullptr);
        Window->InitExperiment(experiment);
        return *Window;
    }

    tMemTable& Table() { return Window->jvmdTable; }
    tMemTable& Stat() { return Window->jvmdStat; }
    // Moves the table's cursor to recNo and leaves it there, so a test that checks the current row
    // must do so before calling this.
    double Product(int recNo)
    {
        Table().SetRecNo(recNo);
        return Table().Fields(2).AsFloat();
    }
    // Copies the points in series order without sorting them, so comparing the result also checks
    // the order in which the chart was filled.
    static tPoints PointsOf(const chart::Series& series)
    {
        tPoints points;
        for (int i = 0; i < series.count(); ++i)
            points.emplace_back(series.x(i), series.y(i));
        return points;
    }
    tPoints Points(int chart) { return PointsOf(*Window->ChartPage(chart)->Points); }
    // A nullopt leaves its field unset, which makes an incomplete row. The Post at the end sets
    // off the recalculation under test.
    void AddStatRow(std::optional<double> a, std::optional<double> b)
    {
        Stat().Append();
        if (a)
            Stat().Fields(0).SetAsFloat(*a);
        if (b)
            Stat().Fields(1).SetAsFloat(*b);
        Stat().Post();
    }
    // Counts the runs of the processing table's post handler from here on.
    int& CountTablePasses()
    {
        Passes = 0;
        const tDataSetEvent kept = Table().AfterPost;
        // The wrapper still calls the handler it replaces, so the table recalculates as before.
        // The handler is held by value because the assignment overwrites the original. Each call
        // adds one more wrapper to the current table, so call it once per window.
        Table().AfterPost = [this, kept](tMemTable& table) {
            ++Passes;
            kept(table);
        };
        return Passes;
    }

    tFakeMainServices Main;
    QPointer<TfmProcess> Window;
    int Passes = 0;
};

// One row is posted after k has changed from 2 to 10 unnoticed. The posted row gives 5*10=50 in
// both cases. With RecalcTable on, rows 1 and 3 also take the new k and become 30 and 20;
// otherwise they keep 6 and 4, still computed with k=2.
TEST_F(ProcessRecalcTest, RecalcTableDecidesWhetherOnePostRecomputesEveryRow)
{
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        Main.ProcessValues["RecalcTable"] = whole ? "true" : "FALSE";
        TfmProcess& w = Open({"tsTempData.TabVisible=true"}, TableTemplate());
        ASSERT_EQ(Product(1), 6);
        {
            // Quietly: a changed list would recompute every row itself.
            const QSignalBlocker quiet(w.vleTemp);
            w.vleTemp->SetStrings({"k=10"});
        }
        int& passes = CountTablePasses();
        Table().SetRecNo(2);
        Table().Edit();
        Table().Fields(0).SetAsFloat(5);
        Table().Post();
        // The count stays at 1 even when the whole table is recomputed: storing the other rows
        // must not start the handler again for each of them.
        EXPECT_EQ(passes, 1);
        // Checked before Product moves the cursor: the pass has to return to the row that was
        // posted.
        EXPECT_EQ(Table().RecNo(), 2);
        EXPECT_EQ(Product(2), 50);
        EXPECT_EQ(Product(1), whole ? 30 : 6);
        EXPECT_EQ(Product(3), whole ? 20 : 4);
        // The pass gives both events back, the kept handler on each.
        EXPECT_TRUE(Table().AfterPost);
        EXPECT_TRUE(Table().AfterDelete);
        EXPECT_FALSE(Table().ControlsDisabled());
        EXPECT_EQ(Table().State(), tDataSetState::Browse);
    }
    EXPECT_EQ(Main.Experiments.size(), 0u);
}

TEST_F(ProcessRecalcTest, APostRefreshesFootersAndTheTablesChartsButNotTheStatisticsChart)
{
    TfmProcess& w = Open(ChartProcess({"ChartRecalc=1"}), TableTemplate(), kStatTemplate);
    tChartPage& bound = *w.ChartPage(0);
    // Leftovers of an earlier evaluation: a line, coefficients and visible markers. The refresh
    // has to clear the line and hide the markers but keep the coefficients.
    bound.Line->addXY(0, 0);
    bound.CoeffHolder->SetStrings({"A=1"});
    bound.vMarker->setVisible(true);
    bound.hMarker->setVisible(true);

    Table().SetRecNo(3);
    Table().Edit();
    Table().Fields(0).SetAsFloat(8);
    Table().Post();

    // U is now 3, 1 and 8, so the mean is 12/3 = 4.0.
    EXPECT_EQ(w.dbgeTable->Columns().FooterText(0, 0), "4.0");
    // Row 3 has no I: no point there. Sorted by default, so descending X.
    EXPECT_EQ(Points(0), (tPoints{{3, 30}, {1, 10}}));
    EXPECT_EQ(bound.Line->count(), 0);
    EXPECT_FALSE(bound.Points->lockInvalidate());
    EXPECT_FALSE(bound.vMarker->visible());
    EXPECT_FALSE(bound.hMarker->visible());
    // The interval is laid over the plotted points, from the smallest X to the largest. Row 3,
    // with U=8 but no I, does not widen it.
    EXPECT_EQ(bound.bMarker->position(), 1);
    EXPECT_EQ(bound.eMarker->position(), 3);
    EXPECT_EQ(bound.CoeffHolder->Strings(), QStringList{"A=1"});
    // Chart 1 is the statistics chart: the processing table leaves it alone.
    EXPECT_EQ(w.ChartPage(1)->Points->count(), 0);
    EXPECT_EQ(Table().RecNo(), 3);

    // Without a statistics chart, chart 1 plots I against the product; row 3 has no I.
    TfmProcess& all = Open(ChartProcess(), TableTemplate(), kStatTemplate);
    // Nothing has been posted in this new window, so the handler is called directly to fill the
    // charts.
    all.jvmdTableAfterPostDelete(Table());
    EXPECT_EQ(Points(1), (tPoints{{30, 6}, {10, 2}}));
}

TEST_F(ProcessRecalcTest, DroppedPointsKeepTheIntervalAndTheLastDeleteBlanksEverything)
{
    TfmProcess& w = Open(ChartProcess(), TableTemplate(), kStatTemplate);
    w.jvmdTableAfterPostDelete(Table());
    tChartPage& bound = *w.ChartPage(0);
    ASSERT_EQ(bound.eMarker->position(), 3);

    // Deleting from the end leaves only row 1, so chart 0 holds the single point (3, 30).
    while (Table().RecordCount() > 1) {
        Table().Last();
        Table().Delete();
    }
    ASSERT_EQ(Points(0).size(), 1u);
    // The positions are read while one point is left and compared after the last delete: an empty
    // chart has no X range to set an interval from, so the markers must stay put.
    const double begin = bound.bMarker->position();
    const double end = bound.eMarker->position();
    Table().Delete();
    EXPECT_EQ(w.dbgeTable->Columns().FooterText(0, 0), "");
    EXPECT_TRUE(Points(0).empty());
    EXPECT_TRUE(Points(1).empty());
    EXPECT_EQ(bound.bMarker->position(), begin);
    EXPECT_EQ(bound.eMarker->position(), end);
}

TEST_F(ProcessRecalcTest, ErrorPairsFollowTheirPointsAndAreNeverAddedForChartsWithoutThem)
{
    TfmProcess& w = Open(ChartProcess({"Chart1_Points_X_Error=:I/10", "Chart1_Points_Y_Error="}), TableTemplate(),
                         kStatTemplate);
    w.jvmdTableAfterPostDelete(Table());
    EXPECT_EQ(Points(1), (tPoints{{30, 6}, {10, 2}}));
    // Pairs are stored by chart number and then by point index. The X error is I/10, so 30 gives 3
    // and 10 gives 1; the empty Y expression gives 0.
    const auto& errors = w.FPointErrors.at(1);
    EXPECT_EQ(errors.at(0), (std::pair<double, double>{3, 0}));
    EXPECT_EQ(errors.at(1), (std::pair<double, double>{1, 0}));
    EXPECT_EQ(w.FPointErrors.count(0), 0u);
    EXPECT_EQ(w.FErrorExpressions.count(0), 0u);

    // Fewer points later: the earlier pair of the second point stays.
    Table().SetRecNo(2);
    Table().Delete();
    EXPECT_EQ(Points(1), (tPoints{{30, 6}}));
    // The number of stored pairs can exceed the number of points, so code that walks the pairs
    // must take its limit from the series.
    EXPECT_EQ(w.FPointErrors.at(1).size(), 2u);
}

// Only the chart named by ChartRecalc may be rebuilt, and only if StartChartIndex does not lie
// above it: chart 0 is rebuilt from start 0 but not from start 1. The values -1 and 2 name no
// page, since there are two charts, and must leave both alone.
TEST_F(ProcessRecalcTest, TheStatisticsChartFollowsChartRecalcAndStartChartIndex)
{
    const struct {
        const char* recalc;
        const char* start;
        bool rebuilt;
    } cases[] = {
        {"-1", "1", false}, {"0", "1", false}, {"0", "0", true}, {"1", "1", true}, {"2", "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.recalc) + " from " + c.start);
        TfmProcess& w = Open(kPages + QStringList({QStringLiteral("ChartRecalc=") + c.recalc,
                                           QStringLiteral("StartChartIndex=") + c.start,
                                           "Chart0_Points_X=:Stat_Field0", "Chart0_Points_Y=:Stat_Field1",
                                           "Chart1_Points_X=:Stat_Field0", "Chart1_Points_Y=:Stat_Field1"}),
                             TableTemplate(), kStatTemplate);
        // A marker point that no statistics row produces. If it is still there after the post, the
        // chart was not touched; a rebuilt chart holds just (1, 2).
        for (int n : {0, 1})
            w.ChartPage(n)->Points->addXY(-1, -1);
        AddStatRow(1, 2);
        const int chart = QByteArray(c.recalc).toInt();
        for (int n : {0, 1}) {
            const bool expectRebuilt = c.rebuilt && n == chart;
            const tPoints expected = expectRebuilt ? tPoints{{1, 2}} : tPoints{{-1, -1}};
            EXPECT_EQ(Points(n), expected) << "chart " << n;
        }
    }
}

// Rows go in with X in the order 1, 3, 2, so the descending result can only come from sorting, and
// the setting -1 shows that it need not be 1. The row without A is left out.
TEST_F(ProcessRecalcTest, TheStatisticsChartTakesCompleteRowsSortsOnAnyNonZeroSettingAndKeepsTheInterval)
{
    TfmProcess& w = Open(kPages + QStringList({"ChartRecalc=1", "Chart1_Sort=-1", "Chart1_UseInterval=1",
                                       "Chart1_Points_X=:Stat_Field0", "Chart1_Points_Y=:Stat_Field1"}),
                         TableTemplate(), kStatTemplate);
    tChartPage& page = *w.ChartPage(1);
    // Both positions lie outside the data, whose X runs from 1 to 3, so an interval refitted to
    // the points would show at once.
    page.bMarker->setPosition(-5);
    page.eMarker->setPosition(50);
    int scrolls = 0;
    Stat().BeforeScroll = [&scrolls](tMemTable&) { ++scrolls; };
    AddStatRow(1, 10);
    AddStatRow(3, 30);
    AddStatRow(std::nullopt, 99);
    AddStatRow(2, 20);
    EXPECT_EQ(Points(1), (tPoints{{3, 30}, {2, 20}, {1, 10}}));
    EXPECT_EQ(page.bMarker->position(), -5);
    EXPECT_EQ(page.eMarker->position(), 50);
    // The handler that stores a row left by hand is back after the walk.
    EXPECT_GT(scrolls, 0);
    EXPECT_TRUE(Stat().BeforeScroll);
    EXPECT_EQ(Stat().RecNo(), 4);

    // Deleting every row empties the chart and blanks the footers.
    while (!Stat().IsEmpty())
        Stat().Delete();
    EXPECT_TRUE(Points(1).empty());
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(w.dbgeStat->Columns().FooterText(row, 0), "") << row;
}

// The formula needs U_2, the U of row 2, which is 1, so the answer is 1*2 = 2. In Append mode a
// statistics change supplies that variable only while row 2 is current.
TEST_F(ProcessRecalcTest, CheckValuesSeeEveryRowOnlyInTheEditModeWithARowLimit)
{
    const QStringList check{"CheckValuesCount=1", "CheckValues0_Caption=U2 = ", "CheckValues0_Func=:U_2*:k"};
    // A table change adds the rows' variables only in the Edit mode with a row limit; a statistics
    // change adds the current row's otherwise.
    const struct {
        const char* mode;
        int current;
        const char* afterTableChange;
        const char* afterStatChange;
    } cases[] = {
        {"Edit", 1, "2", "2"},
        {"Append", 1, "", ""},
        {"Append", 2, "", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " on row " + std::to_string(c.current));
        TfmProcess& w = Open(ChartProcess({QStringLiteral("tsTable.Mode=") + c.mode}), kInputs + check, kStatTemplate);
        QLineEdit* expected = w.CheckFrames().at(0)->edCheck;
        Table().SetRecNo(c.current);
        // A formula whose variables are missing leaves the old text in place, so the field is
        // emptied before each step to keep an earlier result from passing as a new one.
        expected->clear();
        w.jvmdTableAfterPostDelete(Table());
        EXPECT_EQ(expected->text(), c.afterTableChange);
        expected->clear();
        AddStatRow(1, 1);
        EXPECT_EQ(expected->text(), c.afterStatChange);
        EXPECT_EQ(Table().RecNo(), c.current);
    }
}

TEST_F(ProcessRecalcTest, AfterAStatisticsChangeTheTableFootersFollowTheRowsOfAFormulaTable)
{
    // The table has the formula column :U*:k; the footer variables come after the rows' variables.
    const QStringList check{"CheckValuesCount=1", "CheckValues0_Caption=S = ",
                            "CheckValues0_Func=:U_1+:Table_Field0_Footer0"};
    for (const char* mode : {"Edit", "Append"}) {
        SCOPED_TRACE(mode);
        TfmProcess& w = Open(ChartProcess({QStringLiteral("tsTable.Mode=") + mode}), TableTemplate(check), kStatTemplate);
        QLineEdit* expected = w.CheckFrames().at(0)->edCheck;
        // In Append mode only the current row supplies its variables, so the cursor must be on row
        // 1 for U_1 to exist.
        Table().SetRecNo(1);
        w.jvmdTableAfterPostDelete(Table());
        expected->clear();
        AddStatRow(1, 1);
        EXPECT_EQ(expected->text(), "5") << "U of row 1 and the mean of U, 3 + 2";
    }
}

} // namespace
