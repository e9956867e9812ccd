// The table and statistics pages of the processing set-up editor: previews and column commands.
#include "platform/DataGrid.h"
#include "processing/ColumnSelectFM.h"
#include "processing/ColumnSetupFM.h"
#include "processing/ProcessSetupFM.h"
#include "processing/ProcessTables.h"
#include "processing/ProcessTemplate.h"
#include "processing/StepSpinBox.h"
#include "services/Settings.h"
#include "services/UiPrompts.h"

#include <QComboBox>
#include <QRegularExpression>

namespace {

// The previews leave out what only the processing window needs: text lengths and footer texts.
const tTableTemplateOptions kPreview{false, false};

// The titles of a definition list's columns, for a preview that could not be built.
QStringList TitlesOf(const QStringList& defs)
{
    QStringList titles;
    for (int n = 0; n < TemplateFieldCount(defs); ++n) {
        const QString label = ListValue(defs, QStringLiteral("Field%1_DisplayLabel").arg(n));
        titles << (label.isEmpty() ? ListValue(defs, QStringLiteral("Field%1_Name").arg(n)) : label);
    }
    return titles;
}

} // namespace

TfmProcessSetup::tTableSide TfmProcessSetup::TableSide() { return {FTableDefs, jvmdTable, *dbgeTable, *upFooters}; }

TfmProcessSetup::tTableSide TfmProcessSetup::StatSide() { return {FStatDefs, jvmdStat, *dbgeStat, *udStatFooters}; }

void TfmProcessSetup::LoadFieldDefs(tMemTable& table, const QStringList& defs) { DefineFields(table, defs, kPreview); }

void TfmProcessSetup::LoadFieldData(tMemTable& table, const QStringList& defs) { ApplyTableTemplate(table, defs); }

void TfmProcessSetup::LoadFooters(tDataGrid& grid, const QStringList& defs) { DefineFooters(grid.Columns(), defs, kPreview); }

void TfmProcessSetup::RebuildPreview(const tTableSide& side)
{
    side.Grid.SetDataSet(nullptr);
    LoadFieldDefs(side.Table, side.Defs);
    side.Grid.SetDataSet(&side.Table);
    LoadFooters(side.Grid, side.Defs);
}

void TfmProcessSetup::LoadTable(const tTableSide& side, const QStringList& lines)
{
    side.Defs = lines;
    side.Footers.SetPosition(ReadInt(lines, QStringLiteral("FooterRowCount"), 0));
    RebuildPreview(side);
}

int TfmProcessSetup::SelectColumn(tDataGrid& grid)
{
    QStringList titles;
    for (int c = 0; c < grid.Columns().Count(); ++c)
        titles << grid.Columns()[c].Title;
    // A preview that could not be built still offers the columns of its list, so that the faulty
    // one can be mended or dropped.
    if (!grid.DataSet() || !grid.DataSet()->Active())
        titles = TitlesOf(&grid == dbgeTable ? FTableDefs : FStatDefs);
    TfmColumnSelect select(this);
    select.cbSource->addItems(titles);
    const tField* field = grid.SelectedField();
    select.cbSource->setCurrentIndex(titles.isEmpty() ? -1 : field ? field->Index() : 0);
    if (Prompts().ExecDialog(select) != QDialog::Accepted)
        return -1;
    return select.cbSource->currentIndex();
}

void TfmProcessSetup::AddColumn(const tTableSide& side)
{
    TfmColumnSetup column(FMain, this);
    if (Prompts().ExecDialog(column) != QDialog::Accepted)
        return;
    const int n = TemplateFieldCount(side.Defs);
    SetListValue(side.Defs, QStringLiteral("FieldCount"), QString::number(n + 1));
    column.SaveColumn(n, &side.Defs);
    RebuildPreview(side);
}

void TfmProcessSetup::EditColumn(const tTableSide& side)
{
    const int n = SelectColumn(side.Grid);
    if (n < 0)
        return;
    TfmColumnSetup column(FMain, this);
    column.LoadColumn(n, &side.Defs);
    if (Prompts().ExecDialog(column) == QDialog::Accepted)
        column.SaveColumn(n, &side.Defs);
    RebuildPreview(side);
}

void TfmProcessSetup::DropColumn(const tTableSide& side)
{
    const int a = SelectColumn(side.Grid);
    if (a < 0)
        return;
    // The columns above a move down by one, over a's keys; what the last one leaves behind lies
    // beyond the new count.
    static const QRegularExpression fieldKey(QStringLiteral("^Field(\\d+)_(.*)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = side.Defs;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = fieldKey.match(SettingName(line));
        bool ok = false;
        const int c = m.hasMatch() ? m.captured(1).toInt(&ok) : -1;
        if (ok && c > a)
            SetListValue(side.Defs, QStringLiteral("Field%1_").arg(c - 1) + m.captured(2), SettingValue(line));
    }
    SetListValue(side.Defs, QStringLiteral("FieldCount"), QString::number(TemplateFieldCount(side.Defs) - 1));
    RebuildPreview(side);
}

void TfmProcessSetup::ClearTable(const tTableSide& side)
{
    side.Footers.SetPosition(0);
    side.Defs.clear();
    SetListValue(side.Defs, QStringLiteral("FieldCount"), QStringLiteral("0"));
    RebuildPreview(side);
}

void TfmProcessSetup::FootersStep(const tTableSide& side, int to)
{
    side.Grid.Columns().SetFooterRowCount(to);
    side.Grid.Columns().Changed(tGridColumns::tChange::Footers);
    SetListValue(side.Defs, QStringLiteral("FooterRowCount"), QString::number(to));
}
