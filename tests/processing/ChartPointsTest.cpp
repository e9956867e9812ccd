/*
 * Builds small in-memory tables and checks the points BuildChartPoints makes from them. A source
 * picks its data either by a Binding of field indices or by X and Y expressions, evaluated for
 * each record with its fields as :NAME variables. Points come out last record first, or by
 * descending X when Sorted is set, and error pairs are keyed by the position in that final order.
 */
#include "platform/FormatSettings.h"
#include "platform/MemTable.h"
#include "processing/ChartPoints.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using tPoint = std::pair<double, double>;
using tRow = std::vector<std::optional<double>>;

// A table of numeric columns named `names`, one record per row; an empty optional leaves the cell
// empty. The cursor ends on `current` (1-based).
void Fill(tMemTable& table, const std::vector<QString>& names, const std::vector<tRow>& rows, int current = 1)
{
    for (const QString& name : names)
        table.AddField(name, tFieldType::Float);
    table.Open();
    for (const tRow& row : rows) {
        table.Append();
        for (size_t f = 0; f < row.size(); ++f)
            if (row[f])
                table.Fields(int(f)).SetAsFloat(*row[f]);
        table.Post();
    }
    // An empty table has no record to move to.
    if (!rows.empty())
        table.SetRecNo(current);
}

// Leaves Binding unset, so the points come from the expressions.
tChartPointSource Unbound(const QString& x, const QString& y, bool sorted = false)
{
    tChartPointSource source;
    source.XExpression = x;
    source.YExpression = y;
    source.Sorted = sorted;
    return source;
}

TEST(ChartPoints, BoundSeriesTakesRowsWithBothCellsFilled)
{
    tMemTable table;
    // Rows 2 and 3 lack Y or X and drop out. Row 4 lacks only Z, which the binding does not use,
    // so it stays. The cursor is put on record 2 to show that the build returns it there.
    Fill(table, {"X", "Y", "Z"}, {{1, 10, 0}, {2, std::nullopt, 0}, {std::nullopt, 30, 0}, {4, 40, std::nullopt}}, 2);
    tChartPointSource source;
    source.Binding = {0, 1};
    const tChartPoints result = BuildChartPoints(table, source);
    // Unsorted: last record first.
    EXPECT_EQ(result.Points, (std::vector<tPoint>{{4, 40}, {1, 10}}));
    EXPECT_TRUE(result.Errors.empty());
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_FALSE(table.ControlsDisabled());
}

TEST(ChartPoints, BindingToAFieldTheTableLacksGivesNoPoints)
{
    // The statistics chart applies the processing table's field indices to the statistics table.
    tMemTable table;
    Fill(table, {"A", "B"}, {{1, 2}});
    tChartPointSource source;
    source.Binding = {0, 5};
    EXPECT_TRUE(BuildChartPoints(table, source).Points.empty());
}

TEST(ChartPoints, UnboundSeriesDropsRowsWhoseExpressionFailsTheCheck)
{
    tMemTable table;
    // Row 2 has no U, so :U is missing there; row 3 divides by zero.
    Fill(table, {"U", "I"}, {{2, 4}, {std::nullopt, 5}, {3, 0}, {6, 3}});
    // Row 1 gives x = 4, y = 2/4 = 0.5 and row 4 gives x = 3, y = 6/3 = 2; read backwards, row 4
    // comes first.
    const tChartPoints result = BuildChartPoints(table, Unbound(":I", ":U/:I"));
    EXPECT_EQ(result.Points, (std::vector<tPoint>{{3, 2}, {4, 0.5}}));
}

TEST(ChartPoints, UnboundSeriesSeesTheBaseVariablesAndTheChosenRecordVariant)
{
    tMemTable table;
    Fill(table, {"U", "I"}, {{1, 10}, {2, 20}});
    tChartPointSource source = Unbound(":U", ":I*:K");
    source.BaseVariables = "K=3;";
    // K comes from the base variables: the last record gives 20*3 = 60, the first 10*3 = 30.
    EXPECT_EQ(BuildChartPoints(table, source).Points, (std::vector<tPoint>{{2, 60}, {1, 30}}));

    // Over the statistics table the fields are named by their index.
    source = Unbound(":Stat_Field0", ":Stat_Field1");
    source.Variant = tRecordVariant::E;
    EXPECT_EQ(BuildChartPoints(table, source).Points, (std::vector<tPoint>{{2, 20}, {1, 10}}));
    // The processing-table names do not exist there.
    source = Unbound(":U", ":I");
    source.Variant = tRecordVariant::E;
    EXPECT_TRUE(BuildChartPoints(table, source).Points.empty());
}

TEST(ChartPoints, ExpressionsReadNumbersWithAPointWhateverTheSeparator)
{
    const tScopedDecimalSeparator comma(u',');
    tMemTable table;
    Fill(table, {"U"}, {{1.5}});
    EXPECT_EQ(BuildChartPoints(table, Unbound(":U", ":U*2")).Points, (std::vector<tPoint>{{1.5, 3}}));
    // The build must leave the global separator as it found it.
    EXPECT_EQ(DecimalSeparator(), u',');
}

TEST(ChartPoints, SortedSeriesRunsInDescendingXWithEachPointsOwnErrors)
{
    tMemTable table;
    Fill(table, {"X", "E"}, {{3, 0.3}, {1, 0.1}, {2, 0.2}});
    // No two X values are equal, so the expected order does not depend on how ties are treated.
    tChartPointSource source = Unbound(":X", ":X*10", true);
    source.XErrorExpression = ":E";
    source.YErrorExpression = ":E*100";
    const tChartPoints result = BuildChartPoints(table, source);
    EXPECT_EQ(result.Points, (std::vector<tPoint>{{3, 30}, {2, 20}, {1, 10}}));
    ASSERT_EQ(result.Errors.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const double x = result.Points[size_t(p)].first;
        // Each record has E = X/10, so the errors can be worked out from the point itself: x = 2
        // needs 0.2 and 0.2*100 = 20. An error left behind at its place before sorting would not
        // match.
        EXPECT_DOUBLE_EQ(result.Errors.at(p).first, x / 10);
        EXPECT_DOUBLE_EQ(result.Errors.at(p).second, x * 10);
    }
}

TEST(ChartPoints, TiesEndInTheExchangeLoopsOrder)
{
    // A stable sort would give (2,10), (1,30), (1,20).
    tMemTable table;
    Fill(table, {"X", "Y"}, {{2, 10}, {1, 20}, {1, 30}});
    tChartPointSource source = Unbound(":X", ":Y", true);
    // Read last record first, the points start as (1,30), (1,20), (2,10). Exchanging the first
    // with the third puts 2 in front and leaves (1,20) before (1,30).
    EXPECT_EQ(BuildChartPoints(table, source).Points, (std::vector<tPoint>{{2, 10}, {1, 20}, {1, 30}}));
    // The same data through a binding must give the same order of ties.
    source.Binding = {0, 1};
    EXPECT_EQ(BuildChartPoints(table, source).Points, (std::vector<tPoint>{{2, 10}, {1, 20}, {1, 30}}));
}

TEST(ChartPoints, UnsortedSeriesKeepsRecordOrderReversed)
{
    tMemTable table;
    Fill(table, {"X", "Y"}, {{3, 1}, {1, 2}, {2, 3}});
    // X runs 3, 1, 2 in the table, so the reversed order 2, 1, 3 cannot be mistaken for a sorted
    // one.
    EXPECT_EQ(BuildChartPoints(table, Unbound(":X", ":Y")).Points, (std::vector<tPoint>{{2, 3}, {1, 2}, {3, 1}}));
}

TEST(ChartPoints, ErrorPairsOnlyWhenAnErrorExpressionIsSet)
{
    tMemTable table;
    Fill(table, {"X", "E"}, {{1, 0.5}, {2, 0.25}});
    // The series is unsorted, so point 0 is the last record, with x = 2 and E = 0.25, and point 1
    // the first, with E = 0.5.
    const struct {
        const char* xError;
        const char* yError;
        std::map<int, tPoint> errors;
    } cases[] = {
        {"", "", {}},
        // One set: both are evaluated, the empty one gives 0.
        {":E", "", {{0, {0.25, 0}}, {1, {0.5, 0}}}},
        {"", ":E*2", {{0, {0, 0.5}}, {1, {0, 1}}}},
        // Evaluated without a check: a failing one gives 0 and the point stays.
        {":E", ":NOSUCH", {{0, {0.25, 0}}, {1, {0.5, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xError) + " | " + c.yError);
        tChartPointSource source = Unbound(":X", ":X");
        source.XErrorExpression = c.xError;
        source.YErrorExpression = c.yError;
        const tChartPoints result = BuildChartPoints(table, source);
        EXPECT_EQ(result.Points.size(), 2u);
        EXPECT_EQ(result.Errors, c.errors);
    }
}

TEST(ChartPoints, EmptyOrClosedTableGivesNothing)
{
    tMemTable empty;
    Fill(empty, {"X", "Y"}, {});
    EXPECT_TRUE(BuildChartPoints(empty, Unbound(":X", ":Y", true)).Points.empty());
    tMemTable closed;
    closed.AddField("X", tFieldType::Float);
    tChartPointSource source;
    // Field 0 exists, so the empty result is due to the table not being open and not to a bad
    // index.
    source.Binding = {0, 0};
    EXPECT_TRUE(BuildChartPoints(closed, source).Points.empty());
}

} // namespace
