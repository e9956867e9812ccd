/*
 * Checks the "name=value;" text through which table fields, footers, variable lists and chart
 * coefficients reach the formula evaluator. The fixture sets separators unlike the evaluator's,
 * then each test fills an in-memory table or grid columns, builds the text and compares it whole.
 * Two tests go on to feed the text to TryEvaluate, which shows that an empty or formatted value
 * does not cut off the variables after it. The last test stands apart and covers the rule that
 * opens or closes a gate on the answered checks.
 */
#include "platform/FormatSettings.h"
#include "platform/GridColumns.h"
#include "platform/MemTable.h"
#include "processing/ProcessVariables.h"
#include "processing/core/FormulaEvaluator.h"

#include <QVariant>
#include <cmath>
#include <gtest/gtest.h>

namespace {

tGridFooter Footer(const QString& text, const QString& format, const QString& type)
{
    tGridFooter footer;
    footer.Text = text;
    footer.DisplayFormat = format;
    footer.Type = type;
    return footer;
}

// A comma as the decimal separator and a comma as the thousands separator too, as a worst case:
// every piece must still write '.' and nothing grouped.
class ProcessVariablesTest : public ::testing::Test {
protected:
    // The old separators are taken in the initialiser list, before the body overwrites them. They
    // are process-wide, so the destructor must restore them for the tests that follow.
    ProcessVariablesTest() : FOldDecimal(DecimalSeparator()), FOldThousand(ThousandSeparator())
    {
        SetDecimalSeparator(u',');
        SetThousandSeparator(u' ');
    }
    ~ProcessVariablesTest() override
    {
        SetDecimalSeparator(FOldDecimal);
        SetThousandSeparator(FOldThousand);
    }

    // Fields by name and type, opened.
    void Define(std::initializer_list<std::pair<const char*, tFieldType>> fields)
    {
        // The order given here is the field number that Row, the format settings and names such as
        // Stat_Field0 rely on.
        for (const auto& [name, type] : fields)
            Table.AddField(QString::fromUtf8(name), type);
        Table.Open();
    }
    // Appends a row; an invalid QVariant leaves the cell empty.
    void Row(std::initializer_list<QVariant> values)
    {
        Table.Append();
        int f = 0;
        for (const QVariant& value : values) {
            if (value.isValid())
                Table.Fields(f).SetValue(value);
            // Counts skipped cells too, so that the values after an empty one still land in their
            // own fields.
            ++f;
        }
        Table.Post();
    }

    tMemTable Table;

private:
    QChar FOldDecimal, FOldThousand;
};

TEST_F(ProcessVariablesTest, ListRowsAreNamedUpToTheirFirstCommaAndKeepTheirValueText)
{
    // The value is copied as text: 9,81 keeps its comma even though the other builders write a
    // point. A row with no value still gives its name, as in "k=;".
    const std::vector<tVariableRow> rows{{"m,Масса тела", "0.5"}, {"g", "9,81"}, {"k, a, b", ""}};
    EXPECT_EQ(ListVariables(rows, "Source_"), "Source_m=0.5;Source_g=9,81;Source_k=;");
    EXPECT_EQ(ListVariables(rows, ""), "m=0.5;g=9,81;k=;");
    EXPECT_EQ(ListVariables({}, "Source_"), "");
    EXPECT_EQ(DecimalSeparator(), u',');
}

TEST_F(ProcessVariablesTest, FieldValueTextCarriesTheDisplayPrecisionWithAPoint)
{
    Define({{"F", tFieldType::Float}, {"I", tFieldType::Integer}});
    // An empty cell takes the look of its format, "0.00" or "0.0", and is empty text when there is
    // no format. Otherwise the format sets the decimals, so 1.26 under "0.0" gives 1.3.
    const struct {
        int field;
        const char* format;
        QVariant value;
        const char* expected;
    } cases[] = {
        {0, "0.00", 2.0, "2.00"},
        {0, "0.00", QVariant(), "0.00"},
        {0, "", QVariant(), ""},
        {0, "0.0", 1.26, "1.3"},
        {0, "", 2.5, "2.5"},
        {1, "", 7, "7"},
        {1, "0.0", QVariant(), "0.0"},
        // Grouping would make the value unreadable to the evaluator.
        {0, "#,##0.00", 1234.5, "1234.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        tField& field = Table.Fields(c.field);
        field.DisplayFormat = c.format;
        Table.Append();
        if (c.value.isValid())
            field.SetValue(c.value);
        EXPECT_EQ(GetFieldValueText(field), c.expected);
        // Drops the row just appended, so the next case starts again from empty cells.
        Table.Cancel();
    }
    EXPECT_EQ(DecimalSeparator(), u',');
}

TEST_F(ProcessVariablesTest, RecordVariantsTakeTheirOwnFields)
{
    Define({{"A", tFieldType::Float},
            {":A*2", tFieldType::Float},
            {"_Linearization0", tFieldType::Float},
            {"S", tFieldType::String},
            {"E", tFieldType::Float},
            {"N", tFieldType::AutoInc},
            {"I", tFieldType::Integer}});
    Row({1.5, 3.0, 4.0, "x", QVariant(), QVariant(), 3});
    // The rows differ in whether the empty column and _Linearization0 are written, and in the last
    // one fields go by number instead of name and the formula column joins in. Those numbers are
    // field positions, so skipping the text and the empty column leaves a gap from 2 to 5. A limit
    // of 6 stops before field 6, the integer, and -1 sets no limit. The counter N was left empty
    // and got its 1 from the table.
    const struct {
        tRecordVariant variant;
        int limit;
        const char* expected;
    } cases[] = {
        {tRecordVariant::A, -1, "A=1.5;N=1;I=3;"},
        {tRecordVariant::A, 6, "A=1.5;N=1;"},
        {tRecordVariant::B, -1, "A=1.5;_Linearization0=4;E=;N=1;I=3;"},
        {tRecordVariant::C, -1, "A=1.5;_Linearization0=4;E=;N=1;I=3;"},
        {tRecordVariant::D, -1, "A=1.5;_Linearization0=4;N=1;I=3;"},
        {tRecordVariant::E, -1, "Stat_Field0=1.5;Stat_Field1=3;Stat_Field2=4;Stat_Field5=1;Stat_Field6=3;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordVariables(Table, c.variant, c.limit), c.expected) << int(c.variant);
}

TEST_F(ProcessVariablesTest, RowVariablesNumberTheRowsAndLeaveTheCursorAlone)
{
    Define({{"U", tFieldType::Float}, {":U*2", tFieldType::Float}, {"S", tFieldType::String}});
    Row({1.5, 3.0, "a"});
    Row({QVariant(), QVariant(), "b"});
    Row({2.0, 4.0, "c"});
    Table.SetRecNo(2);
    // A formula column's entry would read as an empty name and end the evaluator's variables.
    EXPECT_EQ(RowVariables(Table), "U_2=;");
    const QString all = AllRowVariables(Table);
    EXPECT_EQ(all, "U_1=1.5;U_2=;U_3=2;");
    // 1.5 + 2 + 10 = 13.5. The empty "U_2=;" in the middle must not stop the evaluator from
    // reaching U_3 and Y.
    EXPECT_EQ(TryEvaluate(":U_1+:U_3+:Y", (all + "Y=10;").toStdString()), 13.5);
    EXPECT_EQ(Table.RecNo(), 2);
}

TEST_F(ProcessVariablesTest, FooterPiecesFromFooterTexts)
{
    Define({{"A", tFieldType::Float}, {"B", tFieldType::Float}, {"NoColumn", tFieldType::Float}});
    tGridColumns columns;
    // CalcFooters is not called, so these texts are used as they stand. The Stat_ pieces skip the
    // empty text and the word, and apply the format, turning 3 into 3.00. The Table_ pieces keep
    // the empty footer, leave out the TEXT ones and write 3 unformatted.
    columns.Add("A").Footers = {Footer("", "0.0", "AVG"), Footer("2,5", "0.0", "AVG"), Footer("Итого", "", "TEXT"),
                                Footer("7", "", "TEXT")};
    columns.Add("B").Footers = {Footer("3", "0.00", "LABEL")};
    // Footers of a column whose field the table lacks give nothing.
    columns.Add("Missing").Footers = {Footer("1", "", "AVG")};
    EXPECT_EQ(StatFooterVariables(Table, columns),
              "Stat_Field0_Footer1=2.5;Stat_Field0_Footer3=7;Stat_Field1_Footer0=3.00;");
    EXPECT_EQ(TableFooterVariables(Table, columns),
              "Table_Field0_Footer0=;Table_Field0_Footer1=2.5;Table_Field1_Footer0=3;");
}

TEST_F(ProcessVariablesTest, GroupedFootersAndFieldsStillReadAsNumbers)
{
    SetDecimalSeparator(u'.');
    SetThousandSeparator(u',');
    Define({{"A", tFieldType::Float}});
    Table.Fields(0).DisplayFormat = "#,##0.00";
    // Two equal rows make the average 1234.5 and the deviation 0, so the expected text is easy to
    // check by hand.
    Row({1234.5});
    Row({1234.5});
    tGridColumns columns;
    columns.Add("A").Footers = {Footer("", "#,##0.00", "AVG"), Footer("", "#,##0.0", "ERR_SQR")};
    columns.CalcFooters(Table);
    // Makes sure the footer really holds a grouping comma; without it the checks below would prove
    // nothing about removing one.
    ASSERT_EQ(columns[0].Footers[0].Text, "1,234.50");

    const QString text = StatFooterVariables(Table, columns) + TableFooterVariables(Table, columns)
                         + RecordVariables(Table, tRecordVariant::C) + "Y=3;";
    EXPECT_EQ(text, "Stat_Field0_Footer0=1234.50;Stat_Field0_Footer1=0.0;"
                    "Table_Field0_Footer0=1234.50;Table_Field0_Footer1=0.0;A=1234.50;Y=3;");
    // Every variable, the ones after the grouped values included, reaches the evaluator.
    EXPECT_EQ(TryEvaluate(":Table_Field0_Footer0+:A+:Y", text.toStdString()), 2472.0);
}

TEST_F(ProcessVariablesTest, CoefficientListsAreNumberedByChart)
{
    // The empty list in the middle still takes number 1, so k belongs to Chart2.
    EXPECT_EQ(CoefficientVariables({{"a=1.5", "b=-2"}, {}, {"k=3"}}), "Chart0_a=1.5;Chart0_b=-2;Chart2_k=3;");
}

TEST(CheckGate, TheLastLinkedCheckDecidesWhileThePanelShows)
{
    const tCheckLink wrong{true, 2, false};
    const tCheckLink right{true, 2, true};
    const tCheckLink other{true, 3, false};
    const tCheckLink unlinked{false, 2, false};
    // Checks that are unlinked or carry a number other than the 2 asked for are passed over. Of
    // the rest the last one decides, so a right answer after a wrong one opens the gate. With none
    // left, or with the panel hidden, the gate is open.
    const struct {
        std::vector<tCheckLink> checks;
        bool panel;
        bool open;
    } cases[] = {
        {{}, true, true},
        {{wrong}, false, true},
        {{wrong}, true, false},
        {{right}, true, true},
        {{right, wrong}, true, false},
        {{wrong, right}, true, true},
        {{wrong, other}, true, false},
        {{other, unlinked}, true, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CheckGateOpen(cases[i].checks, cases[i].panel, 2), cases[i].open) << "case " << i;
}

} // namespace
