// The processing window's variants with a second table: the light-gate times of TfmProcessExt and
// the oscillation periods of TfmProcessSpring, set up from a template and driven as a user would.
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "platform/FormatSettings.h"
#include "platform/MemTable.h"
#include "platform/ValueListEditor.h"
#include "processing/ChartPage.h"
#include "processing/ProcessExtFM.h"
#include "processing/ProcessSpringFM.h"
#include "processing/ProcessWindowFixture.h"

#include <QFile>
#include <QImage>
#include <QLayout>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Gives the three settings of field n, so Column(0, "X") starts with "Field0_Name=X". FieldCount
// is not among them: the caller has to state it and keep it in step with the fields added. A
// formula may stand as the name, which makes it a computed field.
QStringList Column(int n, const QString& name, const QString& type = QStringLiteral("FLOAT"))
{
    const QString prefix = QStringLiteral("Field%1_").arg(n);
    return {prefix + "Name=" + name, prefix + "Type=" + type, prefix + "Visible=true"};
}

// Every page of the window shows.
const QStringList kPages{"tsSourceData.TabVisible=true", "tsTempData.TabVisible=true", "tsTable.TabVisible=true",
                         "tsTable2.TabVisible=true",     "tsChart.TabVisible=true",    "tsStat.TabVisible=true",
                         "ChartCount=1",                 "tsTable.Mode=Append"};
const QStringList kTable = QStringList{"FieldCount=2"} + Column(0, "X") + Column(1, "Y");
// Chart 0 over X and Y with the straight line.
const QStringList kChart{"Chart0_Points_X=X", "Chart0_Points_Y=Y", "Chart0_FunctionCount=1", "Chart0_Function0=Y=A·X+B"};

// Helpers for both variants. Rows are stored through Append and Post so that the table's events
// run as they would for a typed row, and bars, pages and fields are turned into text so that one
// comparison covers both content and order.
class ProcessTable2Test : public tProcessWindowFixture {
protected:
    // Values go by field position. An invalid QVariant skips its field, so {{}, 2.0, 4} leaves
    // field 0 unset, and a list shorter than the table leaves the remaining fields unset.
    static void AppendRow(tMemTable& table, const QList<QVariant>& values)
    {
        table.Append();
        for (int f = 0; f < values.size(); ++f)
            if (values[f].isValid())
                table.Fields(f).SetValue(values[f]);
        table.Post();
    }
    // An empty cell comes back as an invalid QVariant, which keeps it apart from 0. An expected
    // std::vector<QVariant>(3) therefore means three rows with nothing in the column.
    static std::vector<QVariant> ColumnValues(tMemTable& table, const QString& field)
    {
        std::vector<QVariant> values;
        const tTableWalkGuard walk(table);
        for (table.First(); !table.Eof(); table.Next()) {
            const tField& f = table.FieldByName(field);
            values.push_back(f.IsNull() ? QVariant() : f.Value());
        }
        return values;
    }
    static QStringList PageNames(const TfmProcess& w)
    {
        QStringList names;
        for (int tab = 0; tab < w.pcProcess->count(); ++tab)
            names << w.pcProcess->widget(tab)->objectName() + "=" + w.pcProcess->tabText(tab);
        return names;
    }
    // The bar's buttons by their actions and its separators by name ("|name"), in their order.
    static QString BarItems(const QWidget* bar)
    {
        QStringList items;
        for (int i = 0; i < bar->layout()->count(); ++i) {
            const QWidget* item = bar->layout()->itemAt(i)->widget();
            // Layout items such as spacers and stretches have no widget and are left out.
            if (!item)
                continue;
            const auto* button = qobject_cast<const QToolButton*>(item);
            // Whatever has no default action is listed as a separator. Visibility plays no part,
            // so a hidden button still appears in the text and needs a check of its own.
            items << (button && button->defaultAction() ? button->defaultAction()->objectName()
                                                       : "|" + item->objectName());
        }
        return items.join(u' ');
    }
    static QStringList FieldNames(const tMemTable& table)
    {
        QStringList names;
        for (int f = 0; f < table.FieldCount(); ++f)
            names << table.Fields(f).FieldName();
        return names;
    }
};

// ---- the light-gate variant --------------------------------------------------------------------

TEST_F(ProcessTable2Test, ExtOpensWithEveryInheritedPageAndItsSecondTable)
{
    TfmProcessExt& w = OpenAs<TfmProcessExt>(kPages, kTable, QStringList{"FieldCount=1"} + Column(0, "A"));
    EXPECT_EQ(PageNames(w).join(u','),
              "tsSourceData=Исх. данные,tsTempData=Промеж. данные,tsTable=Таблица 1,tsTable2=Таблица 2,tsChart=,"
              "tsStat=Статистика");
    EXPECT_EQ(w.GetVisiblePageCount(), 6);
    EXPECT_EQ(w.Kind(), tProcessKind::Ext);
    EXPECT_EQ(w.Table2(), &w.jvmdTable1);
    EXPECT_EQ(w.Grid2(), w.dbgeTable1);
    EXPECT_EQ(w.dbgeTable1->DataSet(), &w.jvmdTable1);
    EXPECT_TRUE(w.jvmdTable1.Active());
    // The template describes only X and Y of the first table. These three fields belong to the
    // variant itself, and N numbers the rows.
    EXPECT_EQ(FieldNames(w.jvmdTable1).join(u','), "_T_R757_1,S,N");
    EXPECT_EQ(w.jvmdTable1.FieldByName("N").DataType(), tFieldType::AutoInc);
    EXPECT_EQ(BarItems(w.ToolBar1),
              "acTableFillInc1 | acTableDropRecord1 acTableClearTable1 |tbTableSeparator0 acTableExportTable1 "
              "acTableExportPicture1 |tbTableSeparator1 acTableAddStat |tbTableSeparator2 acTableSavePoint");
    EXPECT_NE(w.findChild<QWidget*>("pnCheck1"), nullptr);

    // The first table's fill by "Inc" and its separator are gone.
    EXPECT_FALSE(w.acTableFillIncNew->Visible());
    EXPECT_TRUE(w.tlbTable->findChild<QWidget*>("tbTableSeparator4")->isHidden());

    // Captions are compared together with the ampersand that marks the access key; the fill's
    // caption has none.
    struct tCommand {
        tAction* Action;
        const char* Caption;
        const char* Hint;
    };
    for (const tCommand& c : {tCommand{w.acTableExportTable1, "Экспорт &таблицы", "Экспортировать данные в Excel"},
                              tCommand{w.acTableExportPicture1, "Экспорт &изображения",
                                       "Экспортировать данные как изображение"},
                              tCommand{w.acTableDropRecord1, "&Удалить запись...", "Удалить запись из таблицы данных"},
                              tCommand{w.acTableClearTable1, "&Очистить...", "Очистить таблицу данных"},
                              tCommand{w.acTableFillInc1, "Заполнить таблицу...",
                                       "Заполнить поле таблицы с постоянным инкрементом"}}) {
        EXPECT_EQ(c.Action->Caption(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(c.Action->Hint(), QString::fromUtf8(c.Hint));
    }
    // Without the automatic transfer the save point and the separator before it are hidden here
    // as on the first table's bar.
    EXPECT_TRUE(w.ToolBar1->findChild<QWidget*>("tbTableSavePoint")->isHidden());
    EXPECT_TRUE(w.ToolBar1->findChild<QWidget*>("tbTableSeparator2")->isHidden());
    // Only the save point's group goes: the statistics button and the separator before it stay.
    EXPECT_FALSE(w.ToolBar1->findChild<QWidget*>("tbTableAddStat")->isHidden());
    EXPECT_FALSE(w.ToolBar1->findChild<QWidget*>("tbTableSeparator1")->isHidden());

    // Always enabled, an empty table too.
    w.RefreshActions();
    for (tAction* a : {w.acTableExportTable1, w.acTableExportPicture1, w.acTableDropRecord1, w.acTableClearTable1,
                       w.acTableFillInc1})
        EXPECT_TRUE(a->Enabled()) << a->objectName().toStdString();
}

TEST_F(ProcessTable2Test, ExtFillsSWithTheRecordNumberTimesTheStep)
{
    TfmProcessExt& w = OpenAs<TfmProcessExt>(kPages, kTable);
    // Only field 0, the time, is set, so S is empty in each row until the fill writes it.
    for (double t : {0.1, 0.25, 0.4})
        AppendRow(w.jvmdTable1, {t});
    // The appends end on row 3. Row 2 is chosen so that a fill which left the cursor at either end
    // of its walk would be noticed below.
    w.jvmdTable1.SetRecNo(2);

    // Letters: the message and the box again with them; Cancel then leaves the table as it was.
    Prompts.AnswerInput("шаг").AnswerMessage(mbOK).AnswerInput(std::nullopt);
    w.acTableFillInc1->Execute();
    EXPECT_EQ(ColumnValues(w.jvmdTable1, "S"), std::vector<QVariant>(3));
    // The three records are the first input box, the message and the second input box. The last
    // one opens with the rejected text as its initial value.
    ASSERT_EQ(Prompts.Records().size(), 3);
    EXPECT_EQ(Prompts.Records()[1].Text, "Введите вещественное число.");
    EXPECT_EQ(Prompts.Records()[2].Initial, "шаг");

    Prompts.AnswerInput("0.5");
    w.acTableFillInc1->Execute();
    // S is the record number times the step: 1·0.5, 2·0.5 and 3·0.5. The first row gets a whole
    // step, not zero.
    EXPECT_EQ(ColumnValues(w.jvmdTable1, "S"), (std::vector<QVariant>{0.5, 1.0, 1.5}));
    EXPECT_EQ(ColumnValues(w.jvmdTable1, "_T_R757_1"), (std::vector<QVariant>{0.1, 0.25, 0.4}));
    EXPECT_EQ(w.jvmdTable1.RecNo(), 2) << "the cursor is back";
    EXPECT_EQ(w.jvmdTable.RecordCount(), 0) << "the first table is not touched";
}

TEST_F(ProcessTable2Test, ClearingTheSecondTableLeavesTheFirstAndForgetsTheChecks)
{
    // Both variants are driven through their common base TfmProcessTable2, so one body covers the
    // clear for each of them.
    for (const bool spring : {false, true}) {
        SCOPED_TRACE(spring ? "Spring" : "Ext");
        // The cast gives both branches of the conditional the same base type. The result is a
        // reference to the opened window, not a copy.
        TfmProcessTable2& w = spring ? static_cast<TfmProcessTable2&>(OpenAs<TfmProcessSpring>(kPages, kTable))
                                     : OpenAs<TfmProcessExt>(kPages, kTable);
        AppendRow(w.jvmdTable, {1.0, 2.0});
        // The same values land in different fields: the time and S in Ext, N and the time in
        // Spring. Only the number of rows matters here.
        AppendRow(w.jvmdTable1, {0.5, 2});
        AppendRow(w.jvmdTable1, {0.7, 3});
        // An entry under any key will do: it only has to be gone after the clear.
        w.FChecks["g"] = {};

        // The handler runs once, over the second table, with the recalculation flag on.
        std::vector<bool> guards;
        const tDataSetEvent kept = w.jvmdTable1.AfterPost;
        // The wrapper notes the flag at the moment of each call and then passes the table on to
        // the handler that was installed before.
        w.jvmdTable1.AfterPost = [&](tMemTable& table) {
            EXPECT_EQ(&table, &w.jvmdTable1);
            guards.push_back(w.FRecalcGuard);
            kept(table);
        };
        // The flag starts off, so that being on inside the handler and off again afterwards are
        // two separate observations.
        w.FRecalcGuard = false;
        w.acTableClearTable1->Execute();
        // Two rows go but there is a single call, so the clear does not recalculate per deleted
        // row.
        EXPECT_EQ(guards, std::vector<bool>{true});
        EXPECT_FALSE(w.FRecalcGuard) << "the flag as it was";
        EXPECT_EQ(w.jvmdTable1.RecordCount(), 0);
        EXPECT_TRUE(w.jvmdTable1.Active());
        EXPECT_EQ(w.jvmdTable.RecordCount(), 1);
        EXPECT_TRUE(w.FChecks.empty());

        // The run start's clear reaches both tables; the numbering starts again.
        w.FRecalcGuard = true;
        // In Ext this row takes a number of its own before the clear. Without a restart of the
        // numbering the row added after it could not read 1.
        AppendRow(w.jvmdTable1, {0.9});
        w.ClearTables();
        EXPECT_EQ(w.jvmdTable.RecordCount(), 0);
        EXPECT_EQ(w.jvmdTable1.RecordCount(), 0);
        AppendRow(w.jvmdTable1, {0.9});
        EXPECT_EQ(w.jvmdTable1.FieldByName("N").AsInteger(), 1);
    }
}

TEST_F(ProcessTable2Test, ExtDeletesTheCurrentRecordAndNothingOnAnEmptyTable)
{
    TfmProcessExt& w = OpenAs<TfmProcessExt>(kPages, kTable);
    // On an empty table the command has to return without a prompt or a change.
    w.acTableDropRecord1->Execute();
    EXPECT_EQ(w.jvmdTable1.RecordCount(), 0);

    for (double t : {0.1, 0.2, 0.3})
        AppendRow(w.jvmdTable1, {t});
    // Row 2 is made current, so the middle value 0.2 goes and both neighbours stay. A delete of
    // the first or last row would give another result.
    w.jvmdTable1.SetRecNo(2);
    w.acTableDropRecord1->Execute();
    EXPECT_EQ(ColumnValues(w.jvmdTable1, "_T_R757_1"), (std::vector<QVariant>{0.1, 0.3}));
}

TEST_F(ProcessTable2Test, ExtMovesAShownCheckPanelOntoTheStatisticsPage)
{
    TfmProcessExt& w = OpenAs<TfmProcessExt>(kPages, kTable + QStringList{"CheckValuesCount=1"});
    ASSERT_FALSE(w.pnCheck->isHidden());
    // After opening, the panel is still on the first table's page; it is show() that moves it. The
    // order of these checks and the call therefore matters.
    ASSERT_TRUE(w.tsTable->isAncestorOf(w.pnCheck));
    w.show();
    EXPECT_TRUE(w.tsStat->isAncestorOf(w.pnCheck));
    EXPECT_FALSE(w.pnCheck->isHidden());
    EXPECT_EQ(w.CheckFrames().size(), 1);

    // Without checks the panel stays where it is.
    TfmProcessExt& plain = OpenAs<TfmProcessExt>(kPages, kTable);
    // The same call without CheckValuesCount: showing the window must not move the panel.
    plain.show();
    EXPECT_TRUE(plain.tsTable->isAncestorOf(plain.pnCheck));
}

// ---- the oscillation-period variant ------------------------------------------------------------

class ProcessSpringTest : public ProcessTable2Test {
protected:
    // Statistics of three fields (or `fields`): the third a formula over the second table's period
    // footer, the second over the chart's fit.
    TfmProcessSpring& OpenSpring(int fields = 3, const QStringList& extra = {})
    {
        QStringList stat{QStringLiteral("FieldCount=%1").arg(fields)};
        // The order fixes which command fills which field: the chart's statistics go to the
        // second, the second table's to the third. Opening with fewer fields cuts the list from
        // its end, so 2 drops the footer formula and 1 the chart formula too. More than three
        // would run past the list.
        const QStringList names{"M", ":Chart0_A*10", ":Table2_Field3_Footer0*2"};
        for (int f = 0; f < fields; ++f)
            stat += Column(f, names[f]);
        return OpenAs<TfmProcessSpring>(kPages + extra + kChart, kTable, stat);
    }
    // Column 3 is the period and footer row 0 its mean. The text is returned as shown, so it is
    // blank when there is no mean.
    static QString Footer(TfmProcessSpring& w) { return w.dbgeTable1->Columns().FooterText(0, 3); }
    // A straight line through the first table's points (A = 2), its chart page active.
    static void Fit(TfmProcessSpring& w)
    {
        // The points (0, 1), (1, 3) and (2, 5) lie on Y = 2·X + 1, so the fit gives A = 2 and the
        // statistics formula :Chart0_A*10 gives 20.
        for (const auto& [x, y] : {std::pair{0.0, 1.0}, {1.0, 3.0}, {2.0, 5.0}})
            AppendRow(w.jvmdTable, {x, y});
        w.SetActivePage(w.tsChart);
        // A failed ASSERT leaves only this helper, which has to return void for it; the calling
        // test goes on.
        ASSERT_TRUE(w.acChartCalcCoeff->Execute());
        ASSERT_EQ(w.ChartPage(0)->CoeffHolder->Values("A"), "2.00");
    }
};

TEST_F(ProcessSpringTest, OpensWithItsSecondTableAndTheFillOfX)
{
    TfmProcessSpring& w = OpenSpring();
    EXPECT_EQ(w.Kind(), tProcessKind::Spring);
    EXPECT_EQ(w.pcProcess->tabText(w.pcProcess->indexOf(w.tsTable2)), "Таблица 2");
    EXPECT_EQ(w.pcProcess->indexOf(w.tsTable2), w.pcProcess->indexOf(w.tsTable) + 1);
    // The last field is named by its own formula, the time divided by K, and tests read the period
    // under that name.
    EXPECT_EQ(FieldNames(w.jvmdTable1).join(u','), "N,_T_L757,K,:_T_L757/:K");
    EXPECT_EQ(w.jvmdTable1.FieldByName("K").DataType(), tFieldType::Integer);
    const tGridColumns& columns = w.dbgeTable1->Columns();
    ASSERT_EQ(columns.Count(), 4);
    QStringList titles;
    for (int c = 0; c < columns.Count(); ++c)
        titles << columns.ShownTitle(c);
    // Two of the titles contain a comma themselves, so the joined text has more commas than breaks
    // between the four columns. K is shown as n.
    EXPECT_EQ(titles.join(u','), "Номер,dt, с,n,Период T, с");
    EXPECT_EQ(columns.FooterRowCount(), 1);
    ASSERT_EQ(columns[3].Footers.size(), 1u);
    EXPECT_EQ(columns[3].Footers[0].Type, "AVG");
    // Unlike the Ext bar, this one has no fill, and its statistics button runs acTableAddStat1
    // instead of acTableAddStat.
    EXPECT_EQ(BarItems(w.ToolBar1),
              "acTableDropRecord1 acTableClearTable1 |tbTableSeparator0 acTableExportTable1 acTableExportPicture1 "
              "|tbTableSeparator1 acTableAddStat1 |tbTableSeparator2 acTableSavePoint");
    EXPECT_EQ(w.acTableAddStat1->Caption(), "&Добавить в статистику");
    EXPECT_EQ(w.acTableAddStat1->Hint(), "Добавить данные в статистику");

    // The fill of X leads the first tool bar; showing the window hides the fill by "Inc".
    EXPECT_TRUE(BarItems(w.tlbTable).startsWith("acTableFillInc acTableFillIncNew |tbTableSeparator4 "));
    w.show();
    EXPECT_FALSE(w.acTableFillIncNew->Visible());
    EXPECT_TRUE(w.tlbTable->findChild<QWidget*>("tbTableFillIncNew")->isHidden());
    EXPECT_TRUE(w.tlbTable->findChild<QWidget*>("tbTableSeparator4")->isHidden());
    EXPECT_FALSE(w.tlbTable->findChild<QWidget*>("tbTableFillInc")->isHidden());
}

TEST_F(ProcessSpringTest, PeriodsAreDtOverNAndTheirMeanIsTheFooter)
{
    TfmProcessSpring& w = OpenSpring();
    // 2.0 / 4 and 3.0 / 6 both give 0.5. The first value is left out so that the table numbers N
    // itself.
    AppendRow(w.jvmdTable1, {{}, 2.0, 4});
    AppendRow(w.jvmdTable1, {{}, 3.0, 6});
    EXPECT_EQ(ColumnValues(w.jvmdTable1, ":_T_L757/:K"), (std::vector<QVariant>{0.5, 0.5}));
    EXPECT_EQ(ColumnValues(w.jvmdTable1, "N"), (std::vector<QVariant>{1, 2}));
    // DisplayText reads the current record, so the cursor is put on a known row first.
    w.jvmdTable1.First();
    EXPECT_EQ(w.jvmdTable1.FieldByName(":_T_L757/:K").DisplayText(), "0.500");
    EXPECT_EQ(Footer(w), "0.500");

    // n = 0 divides by zero: the period stays empty and the mean ignores the row.
    AppendRow(w.jvmdTable1, {{}, 1.0, 0});
    EXPECT_EQ(ColumnValues(w.jvmdTable1, ":_T_L757/:K"), (std::vector<QVariant>{0.5, 0.5, QVariant()}));
    // 2.0 / 2 = 1, so the mean is (0.5 + 0.5 + 1) / 3 = 0.667. Counting the empty period as 0
    // would give 2 / 4 = 0.500 instead.
    AppendRow(w.jvmdTable1, {{}, 2.0, 2});
    EXPECT_EQ(Footer(w), "0.667");

    // A delete recomputes the footer; an empty table leaves it blank.
    w.jvmdTable1.Last();
    // The row with period 1 goes. The row with n = 0 is still there and still ignored, so the mean
    // is back at 0.500.
    w.acTableDropRecord1->Execute();
    EXPECT_EQ(Footer(w), "0.500");
    w.acTableClearTable1->Execute();
    EXPECT_EQ(Footer(w), "");
}

TEST_F(ProcessSpringTest, TheFillWritesXFromZeroUpInSteps)
{
    TfmProcessSpring& w = OpenSpring();
    // Y is set and X left empty, so the fill has four rows to write and the rows exist before it
    // runs.
    for (int i = 0; i < 4; ++i)
        AppendRow(w.jvmdTable, {{}, i});
    Prompts.AnswerInput("x").AnswerMessage(mbOK).AnswerInput(std::nullopt);
    w.acTableFillInc->Execute();
    EXPECT_EQ(ColumnValues(w.jvmdTable, "X"), std::vector<QVariant>(4));

    // A comma is accepted as the decimal separator. The fill gives row i the value i·0.1 counted
    // from zero, so X runs 0, 0.1, 0.2, 0.3, while the Ext fill of S starts at one step.
    Prompts.AnswerInput("0,1");
    w.acTableFillInc->Execute();
    const std::vector<QVariant> x = ColumnValues(w.jvmdTable, "X");
    ASSERT_EQ(x.size(), 4u);
    // Steps of 0.1 have no exact binary form, so the comparison allows for rounding in the last
    // digits.
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(x[size_t(i)].toDouble(), i * 0.1) << i;
}

TEST_F(ProcessSpringTest, TableTwoStatisticsFillTheThirdFieldOfTheFirstFreeRow)
{
    TfmProcessSpring& w = OpenSpring();
    // No footer value yet: only the beep.
    w.acTableAddStat1->Execute();
    // The count of beeps runs on through the test, so the unchanged 1 at its end shows that the
    // later uses found a value.
    EXPECT_EQ(Prompts.Beeps(), 1);
    EXPECT_EQ(Stat().RecordCount(), 0);

    // A row whose third field is set is passed over, one whose third field is empty is used.
    AppendRow(Stat(), {7.0, {}, 9.0});
    // The missing third value makes this the first free row, although its second field is set.
    AppendRow(Stat(), {8.0, 1.0});
    AppendRow(w.jvmdTable1, {{}, 2.0, 4});
    w.SetActivePage(w.tsTable2);
    w.acTableAddStat1->Execute();
    // The period 2.0 / 4 = 0.5 is the mean, and the formula doubles it to 1.0. It goes into row 2,
    // and the 9.0 of row 1 stays.
    EXPECT_EQ(ColumnValues(Stat(), ":Table2_Field3_Footer0*2"), (std::vector<QVariant>{9.0, 1.0}));
    EXPECT_EQ(ColumnValues(Stat(), "M"), (std::vector<QVariant>{7.0, 8.0})) << "the other fields as they were";
    EXPECT_EQ(w.pcProcess->currentWidget(), w.tsStat);

    // Then new rows.
    AppendRow(w.jvmdTable1, {{}, 4.0, 4});
    // The periods 0.5 and 4.0 / 4 = 1 have the mean 0.75, doubled to 1.5. No row is free any more,
    // so each use appends one, and the earlier 1.0 is not recomputed.
    w.acTableAddStat1->Execute();
    w.acTableAddStat1->Execute();
    EXPECT_EQ(ColumnValues(Stat(), ":Table2_Field3_Footer0*2"), (std::vector<QVariant>{9.0, 1.0, 1.5, 1.5}));
    EXPECT_EQ(Prompts.Beeps(), 1);
}

TEST_F(ProcessSpringTest, TwoUsesOnAnEmptyStatisticsTableFillRowsOneAndTwo)
{
    TfmProcessSpring& w = OpenSpring();
    AppendRow(w.jvmdTable1, {{}, 2.0, 4});
    // The first use has to create row 1. That row's third field is then set, so the second use
    // must pass it over and add row 2.
    w.acTableAddStat1->Execute();
    w.acTableAddStat1->Execute();
    EXPECT_EQ(ColumnValues(Stat(), ":Table2_Field3_Footer0*2"), (std::vector<QVariant>{1.0, 1.0}));
}

TEST_F(ProcessSpringTest, TheChartStatisticsFillTheSecondField)
{
    TfmProcessSpring& w = OpenSpring();
    // Without results nothing happens.
    w.SetActivePage(w.tsChart);
    // The handler is called directly, so it has to hold back by itself, whatever the enabled state
    // of its action.
    w.acChartAddStatExecute(nullptr);
    EXPECT_EQ(Stat().RecordCount(), 0);

    // Here the second field is set, so the row is not free for the chart's value; the next row,
    // with an empty second field, is.
    AppendRow(Stat(), {5.0, 3.0});
    AppendRow(Stat(), {6.0, {}, 4.0});
    Fit(w);
    w.acChartAddStat->Execute();
    // The write's walk left row 1, whose formula is computed again from the new coefficients.
    EXPECT_EQ(ColumnValues(Stat(), ":Chart0_A*10"), (std::vector<QVariant>{20.0, 20.0}));
    EXPECT_EQ(ColumnValues(Stat(), "M"), (std::vector<QVariant>{5.0, 6.0}));
    // The second table has no rows and so no mean to put into row 1's third field; the 4.0 of row
    // 2 is left alone.
    EXPECT_EQ(ColumnValues(Stat(), ":Table2_Field3_Footer0*2"), (std::vector<QVariant>{QVariant(), 4.0}));
    EXPECT_EQ(w.pcProcess->currentWidget(), w.tsStat);
    // The first use switched to the statistics page. Back on the chart page, the second use finds
    // both rows filled and appends a third.
    w.SetActivePage(w.tsChart);
    w.acChartAddStat->Execute();
    EXPECT_EQ(ColumnValues(Stat(), ":Chart0_A*10"), (std::vector<QVariant>{20.0, 20.0, 20.0}));
}

TEST_F(ProcessSpringTest, TooFewStatisticsFieldsOnlyBeep)
{
    // The statistics have only M and the chart formula. The mean exists, so the beep comes from
    // the missing third field and not from an empty footer.
    TfmProcessSpring& w = OpenSpring(2);
    AppendRow(w.jvmdTable1, {{}, 2.0, 4});
    w.acTableAddStat1->Execute();
    EXPECT_EQ(Prompts.Beeps(), 1);
    EXPECT_EQ(Stat().RecordCount(), 0);

    // With M alone there is no second field for the chart's value, even after a successful fit.
    // The beep is added to the one from the first window.
    TfmProcessSpring& one = OpenSpring(1);
    Fit(one);
    one.acChartAddStat->Execute();
    EXPECT_EQ(Prompts.Beeps(), 2);
    EXPECT_EQ(Stat().RecordCount(), 0);
}

TEST_F(ProcessSpringTest, TheExportsWriteTheSecondGrid)
{
    TfmProcessSpring& w = OpenSpring();
    // This row belongs to the first table. Its 9.0 would show up in the file if the export took
    // the wrong grid.
    AppendRow(w.jvmdTable, {9.0, 9.0});
    AppendRow(w.jvmdTable1, {{}, 2.0, 4});
    AppendRow(w.jvmdTable1, {{}, 3.0, 4});
    Prompts.AnswerFile(Home.Path("t2.txt"));
    w.acTableExportTable1->Execute();
    QFile text(Home.Path("t2.txt"));
    // Opened without text mode, so the carriage returns in the file reach the comparison
    // unchanged.
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // Cells are split by tabs and rows by CR LF, with nothing after the last line. That line is
    // the footer: three tabs put the mean (0.5 + 0.75) / 2 = 0.625 under the fourth column.
    EXPECT_EQ(QString::fromUtf8(text.readAll()), "Номер\tdt, с\tn\tПериод T, с\r\n1\t2.000\t4\t0.500\r\n"
                                                 "2\t3.000\t4\t0.750\r\n\t\t\t0.625");

    w.resize(600, 400);
    Prompts.AnswerFile(Home.Path("t2.bmp"));
    w.acTableExportPicture1->Execute();
    // Only the size is compared: the picture has to measure the same as a grab of the second grid.
    EXPECT_EQ(QImage(Home.Path("t2.bmp")).size(), w.dbgeTable1->grab().size());
}

TEST_F(ProcessSpringTest, DeleteAndClearWaitForARowAndTheGridStoresItsOwnRow)
{
    TfmProcessSpring& w = OpenSpring();
    // The enabled state is brought up to date by RefreshActions, so it is called again after the
    // row is added. In Ext the same two commands stay enabled on an empty table.
    w.RefreshActions();
    EXPECT_FALSE(w.acTableDropRecord1->Enabled());
    EXPECT_FALSE(w.acTableClearTable1->Enabled());
    AppendRow(w.jvmdTable1, {{}, 2.0, 4});
    w.RefreshActions();
    EXPECT_TRUE(w.acTableDropRecord1->Enabled());
    EXPECT_TRUE(w.acTableClearTable1->Enabled());

    // Typed separators become the system's; Enter stores the second table's row, not the first's.
    QChar key(u',');
    // The handler takes the key by reference and replaces it, so the result is read from the same
    // variable.
    w.dbgeTable1KeyPress(key);
    EXPECT_EQ(key, DecimalSeparator());
    w.jvmdTable1.Edit();
    w.jvmdTable1.FieldByName("K").SetValue(8);
    // The edit of K is still open here; the Enter key has to post it. Only then is the period
    // computed, 2.0 / 8 = 0.25, and the footer with it.
    key = QChar(13);
    w.dbgeTable1KeyPress(key);
    EXPECT_EQ(w.jvmdTable1.State(), tDataSetState::Browse);
    EXPECT_EQ(ColumnValues(w.jvmdTable1, ":_T_L757/:K"), std::vector<QVariant>{0.25});
    EXPECT_EQ(Footer(w), "0.250");
}

} // namespace
