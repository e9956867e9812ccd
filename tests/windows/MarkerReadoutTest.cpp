/*
 * Exercises helpers that work without a window: the nearest-point search, the readout texts, the
 * choice of export rows, the trapezoid integral, and the naming, finding and filling of table
 * columns. The first four are plain calls on literal data. The column tests on a live table share
 * a fixture that binds an in-memory table to a grid and leaves a new record in edit, because a
 * write depends on both the edit state and the grid's selection. In the writing test the steps
 * build on one another: a write moves the selection, and the next write starts from there.
 */
#include "platform/DataGrid.h"
#include "platform/MemTable.h"
#include "windows/MarkerReadout.h"
#include "windows/ProcessColumns.h"

#include <gtest/gtest.h>

TEST(NearestIndex, FindsTheFirstOfTheClosestPoints)
{
    const tVectorSeriesView none({}, {});
    EXPECT_EQ(NearestIndex(none, 1.0), std::nullopt);

    const tVectorSeriesView one({5.0}, {1.0});
    EXPECT_EQ(NearestIndex(one, -100.0), 0);

    // By default the distance is measured along X: 2.6 is 0.4 from point 3 and 0.6 from point 2,
    // so 3 wins. A target beyond the end gives the last point.
    const tVectorSeriesView line({0.0, 1.0, 2.0, 3.0}, {0.0, 10.0, 0.0, 10.0});
    EXPECT_EQ(NearestIndex(line, 1.5), 1) << "a tie goes to the earlier point";
    EXPECT_EQ(NearestIndex(line, 2.6), 3);
    EXPECT_EQ(NearestIndex(line, 99.0), 3);
    tNearestOptions options;
    // The limit is exclusive: 3 leaves indices 0 to 2 as candidates, so the nearer point 3 loses
    // to point 2. A limit of 0 leaves no candidate, hence no index.
    options.Limit = 3;
    EXPECT_EQ(NearestIndex(line, 2.6, options), 2) << "only indices below the limit";
    options.Limit = 0;
    EXPECT_EQ(NearestIndex(line, 2.6, options), std::nullopt);
    // Fresh options drop the limit of 0, which would otherwise leave no candidate here too.
    options = {};
    options.Y = 0.0;
    EXPECT_EQ(NearestIndex(line, 1.6, options), 2) << "in the plane the low point is nearer";
}

TEST(MarkerReadout, TextsFollowTheCaptionsAndFormats)
{
    const tReadout r{QStringLiteral("t, с"), QStringLiteral("U, В"), QStringLiteral("0.0"), QStringLiteral("0.00")};
    // The arguments are X, value and reference X, so dt is 2.0 - 0.5 = 1.5. Times take the first
    // format and values the second, which is why 1.5 appears as 1.50 in one line and as 1.5 in
    // another.
    EXPECT_EQ(r.PointText(2.0, 1.5, 0.5), QStringLiteral("U, В = 1.50\r\nt, с = 2.0\r\ndt, с = 1.5"));
    EXPECT_EQ(r.DifferenceText(3.0, 1.0), QStringLiteral(" t, с = 2.0"));
    EXPECT_EQ(r.StatusText(4.0), QStringLiteral("U, В = 4.00"));
    EXPECT_EQ(r.LevelDifferenceText(2.0), QStringLiteral(" dU, В = 2.00"));
    EXPECT_EQ(r.LevelText(3.0), QStringLiteral(" U, В = 3.00"));
    EXPECT_EQ(tReadout::JoinLabel({"a", "b"}), QStringLiteral("a\r\nb"));
    EXPECT_EQ(tReadout::JoinStatus({"a", "b"}), QStringLiteral("a\tb"));
}

TEST(SelectExportRows, MarkedPointsElseTheMarkerRange)
{
    struct tCase {
        const char* what;
        std::vector<int> marked;
        tMarkerValue stat, line;
        int count;
        bool dedup;
        std::vector<int> rows;
    };
    // A marker is given by its index and, last, its visibility. The range includes both ends
    // whichever marker comes first: 7 and 3 give 3 to 7. Marked points take precedence over the
    // markers, so {7, 3, 7} wins over the range 0 to 9.
    const tCase cases[] = {
        {"both markers, line before static", {}, {7, 0, true}, {3, 0, true}, 10, false, {3, 4, 5, 6, 7}},
        {"hidden static starts at 0", {}, {7, 0, false}, {2, 0, true}, 10, false, {0, 1, 2}},
        {"hidden line ends at the last point", {}, {8, 0, true}, {2, 0, false}, 10, false, {8, 9}},
        {"empty curve, hidden markers", {}, {0, 0, false}, {0, 0, false}, 0, false, {}},
        {"marked sorted, repeats kept", {7, 3, 7}, {0, 0, true}, {9, 0, true}, 10, false, {3, 7, 7}},
        {"marked sorted, repeats dropped", {7, 3, 7}, {0, 0, true}, {9, 0, true}, 10, true, {3, 7}},
        {"stale indices left out", {12, 1, -1}, {0, 0, true}, {0, 0, true}, 10, false, {1}},
        {"stale marker range clipped", {}, {2, 0, true}, {40, 0, true}, 5, false, {2, 3, 4}},
    };
    for (const tCase& c : cases) {
        // The function sorts the list it is given, so it gets a copy of the constant case.
        std::vector<int> marked = c.marked;
        EXPECT_EQ(SelectExportRows(marked, c.stat, c.line, c.count, c.dedup), c.rows) << c.what;
        EXPECT_TRUE(std::is_sorted(marked.begin(), marked.end())) << c.what << ": the list is sorted in place";
    }
}

TEST(TrapezoidSum, SumsTheSegmentsBetweenTwoPointsOfTheCurveOnly)
{
    // Uneven steps and a sign change: segment areas 1.5, 1, -1.5.
    const tVectorSeriesView line({0, 1, 1.5, 3}, {1, 2, 2, -4});
    struct tCase {
        int From, To;
        double Sum;
    };
    // A segment's area is its step times the mean of its two values: the last is 1.5 * (2 - 4) / 2
    // = -1.5. Swapping the ends does not flip the sign.
    const tCase cases[] = {
        {0, 3, 1.0}, {3, 0, 1.0}, // either order
        {1, 1, 0.0},              // one point
        {2, 9, -1.5},             // the curve ends before To: nothing past its last point
        {-4, 1, 1.5},             // nothing before its first point either
        {5, 9, 0.0},
    };
    for (const tCase& c : cases)
        EXPECT_DOUBLE_EQ(TrapezoidSum(line, c.From, c.To), c.Sum) << c.From << ".." << c.To;
    EXPECT_EQ(TrapezoidSum(tVectorSeriesView({}, {}), 0, 3), 0.0);
}

TEST(ProcessColumns, NamesDropHyphensAndAddTheChannel)
{
    // A name is an underscore, the kind's prefix if it has one, the code without hyphens, and the
    // channel as a suffix when one is passed.
    EXPECT_EQ(ReadingColumnName(tReadingKind::Time, QStringLiteral("Q-717")), QStringLiteral("_T_Q717"));
    EXPECT_EQ(ReadingColumnName(tReadingKind::Value, QStringLiteral("Q717")), QStringLiteral("_Q717"));
    EXPECT_EQ(ReadingColumnName(tReadingKind::Amplitude, QStringLiteral("Q717"), 2), QStringLiteral("_AMP_Q717_2"));
    EXPECT_EQ(ReadingColumnName(tReadingKind::Value, QStringLiteral("N-757"), 1), QStringLiteral("_N757_1"));
}

namespace {

// A table of float fields, open, with one record being edited.
struct tTableFixture {
    explicit tTableFixture(const QStringList& names)
    {
        for (const QString& n : names)
            table.AddField(n, tFieldType::Float);
        // The fields are added before the table opens. Append then starts a record whose fields
        // are null, which the first write looks for.
        table.Open();
        grid.SetDataSet(&table);
        table.Append();
    }
    QList<tField*> Fields(const QString& prefix) const
    {
        QList<tField*> fields;
        FieldsStartingWith(table, prefix, fields);
        return fields;
    }
    QStringList Names(const QList<tField*>& fields) const
    {
        QStringList names;
        for (tField* f : fields)
            names << f->FieldName();
        return names;
    }
    // Declared before the grid, so it is destroyed after it and the grid does not outlive its data
    // set.
    tMemTable table;
    tDataGrid grid;
};

} // namespace

TEST(ProcessColumns, FieldsOfANameKeepTheTableOrder)
{
    tTableFixture t({"_Q717_1", "_T_Q717", "_Q717", "_Q7170", "_AMP_Q717", "_Q717_2"});
    // Hyphens in the prefix are dropped as in column names. The match is a plain prefix from the
    // start of the name, so _Q7170 is included and _T_Q717 is not; a trailing underscore narrows
    // it to the channels.
    EXPECT_EQ(t.Names(t.Fields("_Q-717")), QStringList({"_Q717_1", "_Q717", "_Q7170", "_Q717_2"}));
    EXPECT_EQ(t.Names(t.Fields("_T_Q717")), QStringList({"_T_Q717"}));
    EXPECT_EQ(t.Names(t.Fields("_Q717_")), QStringList({"_Q717_1", "_Q717_2"}));
    EXPECT_TRUE(t.Fields("_X").isEmpty());
}

TEST(ProcessColumns, WriteFieldValueFillsSuccessiveColumns)
{
    tTableFixture t({"a", "_V1", "_V2", "_V3"});
    const QList<tField*> v = t.Fields("_V");

    WriteFieldValue(t.grid, v, 1.0); // no selection among them: the first null one
    EXPECT_EQ(v[0]->AsFloat(), 1.0);
    EXPECT_EQ(t.grid.SelectedField(), v[1]);
    WriteFieldValue(t.grid, v, 2.0); // the selected one
    WriteFieldValue(t.grid, v, 3.0);
    EXPECT_EQ(v[2]->AsFloat(), 3.0);
    EXPECT_EQ(t.grid.SelectedField(), v[0]) << "wraps from the last to the first";

    // Column "a" is not in the list and the three listed columns are filled, so the last one is
    // overwritten, 3 becoming 4, and the selection wraps to the first.
    t.grid.SetSelectedField(&t.table.Fields(0));
    WriteFieldValue(t.grid, v, 4.0); // selection outside the list, none null: the last one
    EXPECT_EQ(v[2]->AsFloat(), 4.0);
    EXPECT_EQ(t.grid.SelectedField(), v[0]);

    t.grid.SetSelectedField(&t.table.Fields(0));
    WriteFieldValue(t.grid, {}, 5.0);
    EXPECT_EQ(t.grid.SelectedField(), &t.table.Fields(0)) << "an empty list writes nothing";

    // Post ends the edit, so the next write must leave both the values and the selection alone.
    t.table.Post();
    WriteFieldValue(t.grid, v, 6.0);
    EXPECT_EQ(v[0]->AsFloat(), 1.0) << "browsing: nothing written";
    EXPECT_EQ(t.grid.SelectedField(), &t.table.Fields(0));
}
