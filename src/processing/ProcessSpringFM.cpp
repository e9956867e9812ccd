/*
 * Builds a processing window whose second table divides time spans by a number of periods and
 * averages the quotient in a footer. SpringLayout describes the table, grid and tool bar; the base
 * constructor turns that into widgets and actions, and the constructor here then binds handlers to
 * them. A stored or deleted row of the second table renews its footers, whose texts can then feed
 * the statistics. Both statistics commands gather variables as text and hand them to
 * WriteStatisticsField, which evaluates a field's own name over them.
 */
#include "processing/ProcessSpringFM.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "platform/FormatSettings.h"
#include "platform/ValueListEditor.h"
#include "processing/IncrementFill.h"
#include "processing/ProcessVariables.h"
#include "processing/ToolBar.h"
#include "processing/core/FormulaEvaluator.h"
#include "services/UiPrompts.h"

#include <QBoxLayout>
#include <QScopeGuard>
#include <QToolButton>

#include <optional>
#include <vector>

namespace {

// The field's name is itself the quotient of the two fields before it. The field list and the
// column list share this constant because the grid column finds its field by name.
const QString kPeriod = QStringLiteral(":_T_L757/:K");

tSecondTableLayout SpringLayout()
{
    tSecondTableLayout layout;
    layout.Kind = tProcessKind::Spring;
    layout.Fields = {
        {QStringLiteral("N"), tFieldType::AutoInc, QStringLiteral("Номер"), {}},
        {QStringLiteral("_T_L757"), tFieldType::Float, QStringLiteral("dt, с"), QStringLiteral("0.000")},
        {QStringLiteral("K"), tFieldType::Integer, {}, {}},
        {kPeriod, tFieldType::Float, QStringLiteral("Период, с"), QStringLiteral("0.000")},
    };
    tGridFooter average;
    average.DisplayFormat = QStringLiteral("0.000");
    average.Type = QStringLiteral("AVG");
    layout.Columns = {
        {QStringLiteral("N"), {}, {}},
        {QStringLiteral("_T_L757"), {}, {}},
        {QStringLiteral("K"), QStringLiteral("n"), {}},
        {kPeriod, QStringLiteral("Период T, с"), {average}},
    };
    layout.Actions = {
        {"acTableAddStat1", QStringLiteral("&Добавить в статистику"), QStringLiteral("Добавить данные в статистику")},
        {"acTableFillInc", QStringLiteral("Заполнить таблицу..."),
         QStringLiteral("Заполнить поле таблицы с постоянным инкрементом")},
    };
    // acTableFillInc is declared above but left out here: the constructor puts its button on the
    // first table's bar.
    layout.ToolBar = {"acTableDropRecord1", "acTableClearTable1", "|tbTableSeparator0", "acTableExportTable1",
                      "acTableExportPicture1", "|tbTableSeparator1", "acTableAddStat1", "|tbTableSeparator2",
                      "acTableSavePoint"};
    return layout;
}

} // namespace

TfmProcessSpring::TfmProcessSpring(IMainServices* mainServices, QWidget* owner)
    : TfmProcessTable2(mainServices, owner, SpringLayout())
{
    // BuildActions has already made these two from the layout, so the names must match those in
    // SpringLayout.
    acTableAddStat1 = alMain->Find(QStringLiteral("acTableAddStat1"));
    acTableFillInc = alMain->Find(QStringLiteral("acTableFillInc"));
    acTableAddStat1->OnExecute = [this](QObject* sender) { acTableAddStat1Execute(sender); };
    acTableFillInc->OnExecute = [this](QObject* sender) { acTableFillIncExecute(sender); };
    acTableDropRecord1->OnUpdate = [this](tAction* action) { acTableDropRecord1Update(action); };
    acTableClearTable1->OnUpdate = acTableDropRecord1->OnUpdate;
    // The chart pages' statistics command writes into the second field here.
    acChartAddStat->OnExecute = [this](QObject* sender) { acChartAddStatExecute(sender); };

    // The main table's own increment fill leads its tool bar.
    QToolButton* fill = AddToolButton(tlbTable, QStringLiteral("tbTableFillInc"), acTableFillInc, true);
    // The new button is taken out of its place in the layout and put back at index 0; removeWidget
    // leaves the button itself alive.
    auto* bar = static_cast<QBoxLayout*>(tlbTable->layout());
    bar->removeWidget(fill);
    bar->insertWidget(0, fill);

    dbgeTable1->OnDrawFooterCell = [this](QPainter& painter, const QRect& cell, int row, int column) {
        dbgeTableDrawFooterCell(dbgeTable1, painter, cell, row, column);
    };
}

void TfmProcessSpring::FormShow()
{
    TfmProcess::FormShow();
    for (const char* name : {"tbTableFillIncNew", "tbTableSeparator4"})
        if (QWidget* item = tlbTable->findChild<QWidget*>(QLatin1String(name)))
            item->hide();
    acTableFillIncNew->SetVisible(false);
}

void TfmProcessSpring::jvmdTable1AfterPostDelete(tMemTable& DataSet)
{
    // The footers come second because they are taken over the values the recalculation has just
    // put into the rows.
    jvmdTableAfterPostDelete(DataSet);
    const tScopedDecimalSeparator point;
    RecalcFooters(*dbgeTable1, DataSet);
}

void TfmProcessSpring::acTableFillIncExecute(QObject*)
{
    const std::optional<double> step = AskIncrementStep();
    tField* x = jvmdTable.FindField(QStringLiteral("X"));
    if (!step || !x)
        return;
    // Record numbers count from 1, so a step of 0.5 gives 0, 0.5 and 1 for the first three rows.
    FillColumn(jvmdTable, *x, [step](int recNo) { return (recNo - 1) * *step; });
}

QString TfmProcessSpring::Table2FooterVariables() const
{
    const tScopedDecimalSeparator point;
    const tGridColumns& columns = dbgeTable1->Columns();
    QString text;
    // The number in the name is the field's index in the table, not the grid column's position.
    // With the period as field 3 and its one footer reading 0.200, the text is
    // "Table2_Field3_Footer0=0.200;". Fields without a column and footers without text add
    // nothing, so the result may be empty.
    for (int f = 0; f < jvmdTable1.FieldCount(); ++f) {
        const int c = columns.IndexOfField(jvmdTable1.Fields(f).FieldName());
        if (c < 0)
            continue;
        const std::vector<tGridFooter>& footers = columns[c].Footers;
        for (size_t j = 0; j < footers.size(); ++j)
            if (!footers[j].Text.isEmpty())
                text += QStringLiteral("Table2_Field%1_Footer%2=").arg(f).arg(j) + footers[j].Text + u';';
    }
    return text;
}

void TfmProcessSpring::acTableAddStat1Execute(QObject*)
{
    const QString variables = Table2FooterVariables();
    if (variables.isEmpty()) {
        Prompts().Beep();
        return;
    }
    WriteStatisticsField(2, variables);
}

void TfmProcessSpring::acChartAddStatExecute(QObject*)
{
    const tChartPage* page = ChartPage(ActiveChartIndex());
    if (!page || page->CoeffHolder->RowCount() == 0)
        return;
    // The coefficient entries of this chart alone, under its own number.
    std::vector<QStringList> coefficients(size_t(page->Index) + 1);
    // The position in the vector is the chart's number: for page index 2 the lists 0 and 1 stay
    // empty and list 2 holds the entries.
    coefficients.back() = page->CoeffHolder->Strings();
    QString variables;
    {
        const tScopedDecimalSeparator point;
        variables = GetSourceVariables() + GetStatFooterVariables() + GetTempVariables() + GetTableFooterVariables()
                    + CoefficientVariables(coefficients);
    }
    WriteStatisticsField(1, variables);
}

void TfmProcessSpring::WriteStatisticsField(int field, const QString& variables)
{
    // A statistics table with fewer fields has no place for the value.
    if (!jvmdStat.Active() || jvmdStat.FieldCount() <= field) {
        Prompts().Beep();
        return;
    }
    jvmdStat.DisableControls();
    const auto enable = qScopeGuard([this] { jvmdStat.EnableControls(); });
    jvmdStat.First();
    // Stops on the first row where the field is null; running off the end, as an empty table does
    // at once, means a new row is appended.
    while (!jvmdStat.Eof() && !jvmdStat.Fields(field).IsNull())
        jvmdStat.Next();
    if (jvmdStat.Eof())
        jvmdStat.Append();
    else
        jvmdStat.Edit();
    // Shared by the normal and the failing path, so that an evaluation error does not leave the
    // row in edit or insert state.
    const auto finish = [this] {
        jvmdStat.Post();
        SetActivePage(tsStat);
    };
    try {
        tField& target = jvmdStat.Fields(field);
        const tScopedDecimalSeparator point;
        // The field's name is the formula. Without a value the field is left as it is, yet the row
        // is still stored and the page shown.
        if (const std::optional<double> value = TryEvaluate(target.FieldName().toStdString(), variables.toStdString()))
            target.SetAsFloat(*value);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
