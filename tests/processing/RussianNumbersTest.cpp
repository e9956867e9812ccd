// The processing window as a Russian user runs it: ',' as the decimal separator and a no-break
// space between thousands. What the user types and reads uses the comma; what the formulas read
// (variables, coefficient rows, the template's preset rows) keeps the point.
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Series.h"
#include "processing/ChartPage.h"
#include "processing/ProcessCheckFR.h"
#include "processing/ProcessSetupFM.h"
#include "processing/ProcessWindowFixture.h"
#include "support/RussianNumbers.h"

#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <functional>
#include <utility>

namespace {

// Columns of a template, each a shown FLOAT column, with the display formats given.
QStringList Columns(const QStringList& names, const QStringList& formats = {})
{
    // Formats pair with names by position. A missing or empty one writes no DisplayFormat line, so
    // callers may pass fewer formats than names.
    QStringList lines{QStringLiteral("FieldCount=%1").arg(names.size())};
    for (int n = 0; n < names.size(); ++n) {
        lines << QStringLiteral("Field%1_Name=%2").arg(n).arg(names[n]) << QStringLiteral("Field%1_Type=FLOAT").arg(n)
              << QStringLiteral("Field%1_Visible=true").arg(n);
        if (n < formats.size() && !formats[n].isEmpty())
            lines << QStringLiteral("Field%1_DisplayFormat=%2").arg(n).arg(formats[n]);
    }
    return lines;
}

class RussianNumbersTest : public tProcessWindowFixture {
protected:
    // Fills fields from the first on. Passing fewer values leaves the remaining cells empty, which
    // the typing case below uses to get an empty input cell.
    void AppendRow(tMemTable& table, const std::vector<double>& values)
    {
        table.Append();
        for (size_t f = 0; f < values.size(); ++f)
            table.Fields(int(f)).SetAsFloat(values[f]);
        table.Post();
    }
    QByteArray Read(const QString& name)
    {
        QFile file(Home.Path(name));
        // The marker tells a file that could not be opened from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // As a member it lives through the whole test body and is destroyed before the base destructor
    // deletes the window.
    tRussianNumbers Russian;
};

TEST_F(RussianNumbersTest, WhatTheUserTypesAndReadsTakesTheComma)
{
    const QChar nbsp(0x00A0);
    // The cases share one fixture, and Open replaces the previous window. A failed ASSERT returns
    // from its lambda alone, so the separator checks and the later cases still run.
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"a typed formula input", [this] {
             TfmProcess& w = Open({"tsTable.TabVisible=true", "tsTable.Mode=Append"}, Columns({"U", "I", ":U*:I"}));
             w.show();
             AppendRow(Table(), {2});
             QTableView* view = w.dbgeTable->View();
             const QModelIndex cell = view->model()->index(0, 1);
             view->setCurrentIndex(cell);
             view->edit(cell);
             auto* editor = view->viewport()->findChild<QLineEdit*>();
             ASSERT_NE(editor, nullptr);
             editor->clear();
             QTest::keyClicks(editor, "1.5");
             EXPECT_EQ(editor->text(), "1,5") << "the point key types the comma";
             QTest::keyClick(editor, Qt::Key_Return);
             // Lets events posted while the editor commits and closes run before the table is
             // read.
             QCoreApplication::processEvents();
             EXPECT_DOUBLE_EQ(Table().Fields(1).AsFloat(), 1.5);
             EXPECT_DOUBLE_EQ(Table().Fields(2).AsFloat(), 3);
             EXPECT_EQ(view->model()->index(0, 1).data().toString(), "1,5");
         }},
        {"a check-value answer", [this] {
             // The check has :k as its function, so the right answer is 1.26. Typed with a comma
             // it must still count as right.
             tMyExperiment experiment;
             experiment.TempData = {"k=1.26"};
             TfmProcess& w = Open({"tsTable.TabVisible=true", "tsTempData.TabVisible=true"}, Columns({"T"}) +
                                  QStringList{"CheckValuesCount=1", "CheckValues0_Func=:k"}, {}, experiment);
             w.show();
             AppendRow(Table(), {1});
             ASSERT_EQ(w.CheckFrames().size(), 1);
             TfrProcessCheck* check = w.CheckFrames().at(0);
             ASSERT_FALSE(check->edCheck->text().isEmpty());
             QTest::keyClicks(check->edValue, "1,26");
             EXPECT_EQ(check->edValue->text(), "1,26");
             EXPECT_TRUE(check->IsAnsweredRight());
         }},
        {"a fit's legend and coefficient rows", [this] {
             TfmProcess& w = Open({"tsTable.TabVisible=true", "tsChart.TabVisible=true", "tsTable.Mode=Append",
                                   "ChartCount=1", "Chart0_Points_X=X", "Chart0_Points_Y=Y", "Chart0_X_Min=0",
                                   "Chart0_X_Max=10", "Chart0_FunctionCount=1", "Chart0_Function0=Y=A·X+B"},
                                  Columns({"X", "Y"}));
             // The points lie exactly on y = 2x + 1, which gives A = 2, B = 1 and zero deviations.
             const std::pair<double, double> points[] = {{0, 1}, {1, 3}, {2, 5}};
             for (const auto& [x, y] : points)
                 AppendRow(Table(), {x, y});
             w.SetActivePage(w.tsChart);
             ASSERT_TRUE(w.acChartCalcCoeff->Execute());
             const tChartPage& page = *w.ChartPage(0);
             // The rows are variables of later formulas: they keep the point.
             EXPECT_EQ(page.CoeffHolder->Strings(), QStringList({"A=2.00", "dA=0", "B=1.00", "dB=0"}));
             EXPECT_EQ(page.Line->legend(), QStringLiteral("Y=2.00·X+1.00"));
             // Guards the read of point 50 on the next line.
             ASSERT_GT(page.Line->count(), 50);
             EXPECT_NEAR(page.Line->y(50), 2 * page.Line->x(50) + 1, 1e-9);
         }},
        {"the statistics row", [this] {
             tMyExperiment experiment;
             experiment.TempData = {"k=0.5"};
             // :T_1 is T of the table's first row, so the first statistics column is 2500.5 * 0.5
             // = 1250.25. The cell shows it rounded to one decimal, with a no-break space and a
             // comma, while the stored value keeps both decimals.
             TfmProcess& w = Open({"tsTable.TabVisible=true", "tsStat.TabVisible=true", "tsTempData.TabVisible=true",
                                   "tsTable.Mode=Append"},
                                  Columns({"T"}, {"#,##0.00"}), Columns({":T_1*:k", ":T_1"}, {"#,##0.0"}),
                                  experiment);
             AppendRow(Table(), {2500.5});
             w.acTableAddStat->Execute();
             ASSERT_EQ(Stat().RecordCount(), 1);
             EXPECT_DOUBLE_EQ(Stat().Fields(0).AsFloat(), 1250.25);
             EXPECT_DOUBLE_EQ(Stat().Fields(1).AsFloat(), 2500.5);
             EXPECT_EQ(w.dbgeStat->View()->model()->index(0, 0).data().toString(), QString::fromUtf16(u"1\u00A0250,3"));
         }},
        {"the saved preset rows of the set-up editor", [this] {
             tMyExperiment experiment;
             experiment.Process = {"tsTable.Mode=Edit"};
             // In Data0 the comma separates items, so a decimal comma would split one number into
             // two. That is why the edited 1234.25 must be saved with a point and without
             // grouping, even under Russian settings. The trailing comma stays.
             experiment.Table = Columns({"a", "b"}) + QStringList{"RecordCount=1", "Data0=\"1.5,2,\""};
             TfmProcessSetup editor(&Main, nullptr);
             editor.InitExperiment(experiment);
             ASSERT_EQ(editor.jvmdTable.RecordCount(), 1);
             EXPECT_DOUBLE_EQ(editor.jvmdTable.Fields(0).AsFloat(), 1.5);
             editor.jvmdTable.Edit();
             editor.jvmdTable.Fields(1).SetAsFloat(1234.25);
             editor.jvmdTable.Post();
             const QString path = Home.Path("001scn.ini");
             ASSERT_TRUE(editor.SaveToFile(path));
             EXPECT_EQ(tIniFile(path).ReadString("Table", "Data0"), "1.5,1234.25,");
         }},
        {"the processing table's export", [this] {
             TfmProcess& w = Open({"tsTable.TabVisible=true", "tsTable.Mode=Append"},
                                  Columns({"A", "B"}, {"0.0", "#,##0.00"}) +
                                      QStringList{"FooterRowCount=1", "Field1_FooterCount=1", "Field1_Footer0_Type=AVG",
                                                  "Field1_Footer0_DisplayFormat=#,##0.0"});
             AppendRow(Table(), {1.5, 1234.5});
             AppendRow(Table(), {2.25, 2000});
             // The answer has to be queued before the action runs, because the action asks for the
             // file name while it executes.
             Prompts.AnswerFile(Home.Path("t.txt"));
             w.acTableExportTable->Execute();
             // The export carries the text as displayed: 2.25 becomes 2,3 and the average (1234.5
             // + 2000) / 2 = 1617.25 becomes 1 617,3. Column A has no footer, so the last line
             // starts with a tab, and no line break follows it.
             EXPECT_EQ(QString::fromUtf8(Read("t.txt")),
                       QString::fromUtf16(u"A\tB\r\n1,5\t1\u00A0234,50\r\n2,3\t2\u00A0000,00\r\n\t1\u00A0617,3"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        // Building the variables and saving need the point, so each case also has to leave the
        // user's separators as they were.
        EXPECT_EQ(DecimalSeparator(), u',') << "put back";
        EXPECT_EQ(ThousandSeparator(), nbsp);
    }
}

} // namespace
