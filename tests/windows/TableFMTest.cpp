/*
 * Turns lists of tab-separated lines into tables and checks the records, the error texts, the
 * footers and the window. The first line gives the column names and the others the numbers;
 * LoadLines fills a tMemTable, and Create also builds the window whose grid shows it. Footers need
 * two steps in order: SetupFooters reads "key=value" lines into the grid's columns, then
 * CalcFooters computes the texts from the table. The last test runs the window through scripted
 * dialog answers.
 */
#include "windows/TableFM.h"
#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/MemTable.h"
#include "support/UiFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

class TableFMTest : public tUiFixture {
protected:
    // Numbers are shown through the formatter the application object installs (FormatFloat).
    // Every record as text, cells joined by '|', null as "-".
    static QStringList Records(tMemTable& t)
    {
        QStringList rows;
        // Moves the table's own cursor, so the table cannot be const here and is left at its end.
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList cells;
            for (int i = 0; i < t.FieldCount(); ++i)
                cells << (t.Fields(i).IsNull() ? QStringLiteral("-") : t.Fields(i).AsString());
            rows << cells.join('|');
        }
        return rows;
    }
    static QStringList FieldNames(const tMemTable& t)
    {
        QStringList names;
        for (int i = 0; i < t.FieldCount(); ++i)
            names << t.Fields(i).FieldName();
        return names;
    }
};

TEST_F(TableFMTest, LinesBecomeFloatFieldsAndRecords)
{
    struct tCase {
        const char* Name;
        QStringList Lines;
        QStringList Fields;
        QStringList Records;
    };
    // A cell past the last header is dropped when empty, as in "1\t\t" under one header; with a
    // number in it the line is refused, which the next test checks.
    const std::vector<tCase> cases = {
        {"repeated headers are numbered", {"t\tU\tU\tU", "0\t1\t2\t3"}, {"t", "U", "U (1)", "U (2)"}, {"0|1|2|3"}},
        {"header only", {"t\tA"}, {"t", "A"}, {}},
        {"empty list", {}, {}, {}},
        {"short line and empty cell are null", {"a\tb\tc", "1\t\t3", "4"}, {"a", "b", "c"}, {"1|-|3", "4|-|-"}},
        {"a trailing tab adds no column", {"a\tb\t", "1.5\t-2\t"}, {"a", "b"}, {"1.5|-2"}},
        {"empty cells past the header carry nothing", {"a", "1\t\t"}, {"a"}, {"1"}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tMemTable table;
        TfmTable::LoadLines(table, c.Lines);
        EXPECT_EQ(FieldNames(table), c.Fields);
        EXPECT_EQ(Records(table), c.Records);
        for (int i = 0; i < table.FieldCount(); ++i)
            EXPECT_EQ(table.Fields(i).DataType(), tFieldType::Float);
    }
}

TEST_F(TableFMTest, BadLinesNameLineAndColumnAndOpenNoWindow)
{
    struct tCase {
        const char* Name;
        QStringList Lines;
        QString Where;
        QString Why;
    };
    const std::vector<tCase> cases = {
        {"not a number", {"t\tU", "0\t1", "0.1\tabc"}, "Строка 3, столбец 2", "abc"},
        {"more columns than headers", {"t\tU", "0\t1\t7"}, "Строка 2, столбец 3", "больше столбцов"},
        {"headers equal but for letter case", {"u\tU"}, "Строка 1, столбец 2", "Unable create field."},
        {"an empty header", {"\tU", "1\t2"}, "Строка 1, столбец 1", "Unable create field."},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // topLevelWidgets counts hidden windows too, so a half-built window left behind by the
        // failed Create would show up in the second count.
        const auto before = QApplication::topLevelWidgets().size();
        try {
            auto fm = TfmTable::Create(c.Lines);
            ADD_FAILURE() << "a table was made";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(c.Where)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.Why)) << e.Message().toStdString();
        }
        EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    }
}

TEST_F(TableFMTest, FootersFromTheDescription)
{
    auto fm = TfmTable::Create({"X\tY\tZ\tW", "1\t1\t\t", "2\t2\t\t", "3\t3\t\t"});
    tDataGrid& grid = *fm->Grid();
    // Keys count fields and footers from 0 and ignore letter case. AVG and ERR_SQR are computed;
    // another type, such as "Среднее", is shown as its own text. Field9 has no column and is
    // passed over.
    TfmTable::SetupFooters(grid, {"FooterRowCount=2", "Field0_FooterCount=2", "Field0_Footer0_Type=Среднее",
                                  "Field0_Footer1_Type=СКО", "Field1_FooterCount=2", "Field1_Footer0_Type=AVG",
                                  "Field1_Footer0_DisplayFormat=0.0", "Field1_Footer1_Type=ERR_SQR",
                                  "Field1_Footer1_DisplayFormat=0.000", "field2_footercount=2",
                                  "Field2_Footer0_Type=avg", "Field2_Footer1_Type=ERR_SQR", "Field3_FooterCount=x",
                                  "Field9_FooterCount=3", "Field9_Footer0_Type=AVG"});
    TfmTable::CalcFooters(grid, fm->mteData());
    const tGridColumns& columns = grid.Columns();
    EXPECT_EQ(columns.FooterRowCount(), 2);
    EXPECT_EQ(columns.FooterText(0, 0), "Среднее");
    EXPECT_EQ(columns.FooterText(1, 0), "СКО");
    EXPECT_EQ(columns.FooterText(0, 1), "2.0");
    // For 1, 2, 3 the squared deviations from the mean sum to 2, and sqrt(2 / 3) / sqrt(3) =
    // 0.471: the deviation divided by the root of the count.
    EXPECT_EQ(columns.FooterText(1, 1), "0.471");
    EXPECT_EQ(columns.FooterText(0, 2), "0") << "lower-case avg computes; all null gives 0";
    EXPECT_EQ(columns.FooterText(1, 2), "0");
    EXPECT_EQ(columns[2].Footers[0].Type, "AVG");
    EXPECT_TRUE(columns[3].Footers.empty()) << "a count that is not an integer is 0";

    // Header only: the computed footers are blank, the labels stay.
    auto empty = TfmTable::Create({"X\tY"});
    TfmTable::SetupFooters(*empty->Grid(), {"FooterRowCount=1", "Field0_FooterCount=1", "Field0_Footer0_Type=Среднее",
                                            "Field1_FooterCount=1", "Field1_Footer0_Type=AVG"});
    TfmTable::CalcFooters(*empty->Grid(), empty->mteData());
    EXPECT_EQ(empty->Grid()->Columns().FooterText(0, 0), "Среднее");
    // No records give a blank, unlike records that are all null, which give 0 above.
    EXPECT_EQ(empty->Grid()->Columns().FooterText(0, 1), "");
}

TEST_F(TableFMTest, WindowShowsTheTableReadOnlyAndReportsTheButtonPressed)
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    // Set before Create, which parses "1,5" with the separator in force.
    SetDecimalSeparator(',');
    auto fm = TfmTable::Create({"t\tU", "0\t1,5", "1\t2"}, &owner);
    EXPECT_EQ(fm->windowTitle(), "Таблица");
    auto* grid = Child<tDataGrid>(fm.get(), "DBGridEh1");
    auto* ok = Child<QPushButton>(fm.get(), "bbOk");
    auto* cancel = Child<QPushButton>(fm.get(), "bbCancel");
    ASSERT_TRUE(grid && ok && cancel);
    EXPECT_EQ(cancel->text(), "Очистка");
    EXPECT_EQ(grid->View()->model()->rowCount(), 2);
    EXPECT_EQ(grid->View()->model()->data(grid->View()->model()->index(0, 1)).toString(), "1,5")
        << "cells read and shown with the program's separator";
    EXPECT_FALSE(grid->View()->model()->flags(grid->View()->model()->index(0, 1)) & Qt::ItemIsEditable);

    // The answer is queued first and runs inside ExecDialog, so the checks see the dialog in use;
    // what it returns becomes ExecDialog's result.
    Prompts.AnswerDialog([&](QDialog& dialog) {
        TfmTable::SetupFooters(*grid, {"FooterRowCount=1", "Field1_FooterCount=1", "Field1_Footer0_Type=AVG"});
        TfmTable::CalcFooters(*grid, fm->mteData());
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Fitted widths: the columns fill the grid, and the footers stand under them after a resize.
        dialog.resize(700, 400);
        // Lets the layout react to the resize before widths are read.
        QCoreApplication::processEvents();
        QHeaderView* header = grid->Header();
        EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), header->viewport()->width());
        EXPECT_EQ(grid->FooterCellRect(0, 1).width(), header->sectionSize(1));
        // The strip and the header are different widgets, so their x positions are compared in
        // screen coordinates.
        EXPECT_EQ(grid->FooterStrip()->mapToGlobal(grid->FooterCellRect(0, 1).topLeft()).x(),
                  header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(1), 0)).x());
        EXPECT_EQ(grid->Columns().FooterText(0, 1), "1,75");
        QTest::mouseClick(cancel, Qt::LeftButton);
        return dialog.result();
    });
    // The :: is needed: inside the fixture Prompts alone names the object that holds the scripted
    // answers.
    EXPECT_EQ(::Prompts().ExecDialog(*fm), QDialog::Rejected);

    Prompts.AnswerDialog([&](QDialog& dialog) {
        QTest::mouseClick(ok, Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_EQ(::Prompts().ExecDialog(*fm), QDialog::Accepted);
}

} // namespace
