// The processing window's formulas: the variable texts, footer statistics, check values and the
// record events that compute formula and linearisation columns.

#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Guard.h"
#include "platform/ValueListEditor.h"
#include "processing/LinearizationFM.h"
#include "processing/ProcessCheckFR.h"
#include "processing/ProcessFM.h"
#include "processing/ProcessVariables.h"
#include "processing/TableEvents.h"
#include "processing/core/FormulaEvaluator.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/DependencyWindow.h"
#include "windows/MainServices.h"

#include <QLineEdit>
#include <QTabWidget>

#include <optional>
#include <utility>

namespace {

// Copies the editor's rows in their order, so ListVariables can build its text from plain data
// without knowing the widget. Rows with an empty key or value are passed on as they are.
std::vector<tVariableRow> RowsOf(const tValueListEditor& list)
{
    std::vector<tVariableRow> rows;
    rows.reserve(size_t(list.RowCount()));
    for (int row = 0; row < list.RowCount(); ++row)
        rows.push_back({list.Key(row), list.Value(row)});
    return rows;
}

// An empty result means the formula gave no value. Callers treat that as "leave the target as it
// is", so a formula that cannot be computed yet does not overwrite an earlier result with zero.
std::optional<double> Evaluate(const QString& formula, const QString& variables)
{
    return TryEvaluate(formula.toStdString(), variables.toStdString());
}

void LogBadDefault(const tField& field, const QString& text)
{
    LogWrite(QStringLiteral("Processing table: default '%1' of field %2 is not a value of its type; left empty")
                 .arg(text, field.FieldName()));
}

// A default expression converted by the field's type; a number may be written with '.' or ','.
// A default that is no value of its field leaves the field empty and is logged.
void WriteDefault(tField& field, const QString& text)
{
    const tProgramWrite write(field);
    if (field.IsNumeric()) {
        double number = 0;
        // The parse result decides, not the number: after a failed parse the initial 0 is not
        // written, because a zero would look like a measured value.
        if (TryStrToFloatEx(text, number))
            field.SetAsFloat(number);
        else
            LogBadDefault(field, text);
        return;
    }
    // Just the conversion error is absorbed here, so a bad default does not stop the insertion.
    // Other exceptions travel on to the caller.
    try {
        field.SetAsString(text);
    } catch (const EConvertError&) {
        LogBadDefault(field, text);
    }
}

} // namespace

// Connects both tables, the two value lists and the grid title to their handlers. The tables share
// jvdsTableRecordChanged, which tells them apart by address, while the insert, edit and
// before-post handlers are set here for jvmdTable alone.
void TfmProcess::BindTableEvents()
{
    jvmdTable.BeforeInsert = [this](tMemTable& table) { jvmdTableBeforeInsert(table); };
    jvmdTable.AfterInsert = [this](tMemTable& table) { jvmdTableAfterInsert(table); };
    jvmdTable.BeforeEdit = [this](tMemTable& table) { jvmdTableBeforeEdit(table); };
    jvmdTable.BeforePost = [this](tMemTable& table) { jvmdTableBeforePost(table); };
    // No OnCalcFields binding: the table raises that event before every post, right after
    // BeforePost, which computes the record already.
    jvmdTable.OnRecordChanged = [this](tMemTable& table, tField*) { jvdsTableRecordChanged(table); };
    jvmdTable.OnDataSetScrolled = [this](tMemTable& table) { jvdsTableDataSetScrolled(table); };
    jvmdStat.OnRecordChanged = [this](tMemTable& table, tField*) { jvdsTableRecordChanged(table); };
    jvmdTable.AfterPost = [this](tMemTable& table) { jvmdTableAfterPostDelete(table); };
    // Deleting needs the same recalculation as posting. The handler is taken over from AfterPost,
    // so that one has to be assigned first.
    jvmdTable.AfterDelete = jvmdTable.AfterPost;
    jvmdStat.AfterPost = [this](tMemTable& table) { jvmdStatAfterPostDelete(table); };
    jvmdStat.AfterDelete = jvmdStat.AfterPost;

    for (tValueListEditor* list : {vleSource, vleTemp}) {
        list->OnKeyPress = [this](QChar& key, const QString& text) { vleSourceKeyPress(key, text); };
        // cellChanged also fires when code sets a cell, not just when the user types, so filling
        // either list starts the whole-table pass as long as its signals are not blocked.
        connect(list, &QTableWidget::cellChanged, this, GuardedSlot([this] { vleSourceStringsChange(nullptr); }));
    }
    // A right answer can open the gate of a linked column, whose value was held back until then.
    // The full pass fills that column in the existing records.
    connect(this, &TfmProcess::CheckAnswered, this, GuardedSlot([this] { vleSourceStringsChange(nullptr); }));
    connect(dbgeTable, &tDataGrid::TitleButtonClicked, this,
            GuardedSlot([this](int column) { dbgeTableTitleBtnClick(column); }));
    BindGridEvents();
}

// ---- variable texts --------------------------------------------------------------------------

QString TfmProcess::GetSourceVariables() const
{
    // With the source page hidden, or not in the tab widget at all (indexOf gives -1), formulas
    // get no Source_ variables, whatever the list still holds.
    if (!pcProcess->isTabVisible(pcProcess->indexOf(tsSourceData)))
        return {};
    return ListVariables(RowsOf(*vleSource), QStringLiteral("Source_"));
}

QString TfmProcess::GetTempVariables() const
{
    // The empty prefix leaves these names as they stand in the list, whereas the source list's
    // names get "Source_" in front.
    return ListVariables(RowsOf(*vleTemp), QString());
}

QString TfmProcess::GetStatFooterVariables() const
{
    // Works from the footers as they were last calculated. A caller that has just changed the
    // statistics table must run RecalcFooters first, as RecalcStatistics does.
    return StatFooterVariables(jvmdStat, dbgeStat->Columns());
}

QString TfmProcess::GetTableFooterVariables() const
{
    return TableFooterVariables(jvmdTable, dbgeTable->Columns());
}

QString TfmProcess::GetCoefficientVariables() const
{
    std::vector<QStringList> lists;
    // The bound stops one short of FChartTag: with FChartTag at 3, pages 0 and 1 are read. Numbers
    // without a page are skipped.
    for (int n = 0; n < FChartTag - 1; ++n)
        if (const tChartPage* page = ChartPage(n))
            lists.push_back(page->CoeffHolder->Strings());
    return CoefficientVariables(lists);
}

void TfmProcess::RecalcFooters(tDataGrid& grid, tMemTable& data)
{
    grid.Columns().CalcFooters(data);
}

// ---- check values ----------------------------------------------------------------------------

TfrProcessCheck* TfmProcess::CheckFrame(int index) const
{
    // Gives null when no component has that name or when it is of another class, so callers test
    // the result before use.
    return qobject_cast<TfrProcessCheck*>(FindComponentByName(QStringLiteral("frProcessCheck_%1").arg(index)));
}

void TfmProcess::UpdateCheckValues(const QString& variables)
{
    if (pnCheck->isHidden())
        return;
    const tScopedDecimalSeparator point;
    for (int i = 0; i < FCheckCount; ++i) {
        TfrProcessCheck* frame = CheckFrame(i);
        // A check answered right is frozen: later changes of the data no longer touch its text.
        if (!frame || frame->IsAnsweredRight())
            continue;
        // When the function cannot be evaluated with these variables, the edit keeps its previous
        // text.
        if (const std::optional<double> value = Evaluate(frame->FFunction, variables))
            frame->edCheck->setText(FloatToStr(*value));
    }
}

// Collects link, tag and answer state from the frames that exist and leaves the decision to the
// free function of the same name. The leading :: is needed, because inside the class the plain
// name finds this method instead.
bool TfmProcess::CheckGateOpen(int column) const
{
    std::vector<tCheckLink> links;
    for (int i = 0; i < FCheckCount; ++i)
        if (const TfrProcessCheck* frame = CheckFrame(i))
            links.push_back({frame->IsLinked(), frame->Tag(), frame->IsAnsweredRight()});
    return ::CheckGateOpen(links, !pnCheck->isHidden(), column);
}

// ---- record events ---------------------------------------------------------------------------

bool TfmProcess::TwoThermometerPlot() const
{
    // Without a main form or a dependency window the answer is false, and jvmdTableBeforePost then
    // computes the record as usual.
    const IDependencyWindow* window = FMain ? FMain->DependencyWindow() : nullptr;
    return window && window->Kind() == tDependencyKind::TT;
}

void TfmProcess::jvmdTableBeforeInsert(tMemTable& DataSet)
{
    const int limit = &DataSet == &jvmdTable ? FTableRowLimit : 0;
    // The limit holds in Edit mode alone, and 0 means no limit. With a limit of 5, an insertion at
    // 4 records goes through and one at 5 is aborted before the new record exists.
    if (FTableMode == int(tTableWriteMode::Edit) && limit != 0 && DataSet.RecordCount() >= limit)
        throw EAbort();
}

void TfmProcess::jvmdTableAfterInsert(tMemTable& DataSet)
{
    for (int f = 0; f < DataSet.FieldCount(); ++f) {
        tField& field = DataSet.Fields(f);
        // Defaults go into null fields alone, so a value that the new record already carries is
        // kept.
        if (field.IsNull() && !field.DefaultExpression.isEmpty())
            WriteDefault(field, field.DefaultExpression);
    }
}

void TfmProcess::jvmdTableBeforeEdit(tMemTable&) {}

void TfmProcess::jvmdTableBeforePost(tMemTable& DataSet)
{
    // While the TT dependency window is there, the record is posted with the values it has, and no
    // formula or linearisation column is computed.
    if (!TwoThermometerPlot())
        jvmdTableCalcFields(DataSet);
}

void TfmProcess::jvmdTableCalcFields(tMemTable& DataSet)
{
    const tScopedDecimalSeparator point;
    const QString base = GetSourceVariables() + GetStatFooterVariables() + GetTempVariables();
    const bool processingTable = &DataSet == &jvmdTable;
    // In the processing table, columns from FFieldCount on are left alone; the smaller count also
    // keeps the index inside the data set. With FFieldCount 8 and 10 fields, columns 0 to 7 are
    // visited; with 6 fields, 0 to 5.
    const int count = processingTable ? std::min(FFieldCount, DataSet.FieldCount()) : DataSet.FieldCount();
    for (int q = 0; q < count; ++q) {
        // Taken again for each column, so that a formula can pick up what this loop wrote further
        // left. Moved out of the loop, it would fix the inputs at their state before the first
        // write.
        const QString variables =
            base + RecordVariables(DataSet, tRecordVariant::A, processingTable ? FFieldCount : -1);
        tField& field = DataSet.Fields(q);
        const QString& name = field.FieldName();
        // A column whose name contains ':' carries its formula in the name, so the whole name is
        // evaluated.
        if (name.contains(u':')) {
            if (const std::optional<double> value = Evaluate(name, variables)) {
                if (CheckGateOpen(q))
                    WriteComputed(field, *value);
                // Reached with the gate closed as well: the formula had a value, so the column is
                // settled and must not be tried as a linearisation. A formula without a value goes
                // on to the test below.
                continue;
            }
        }
        if (!name.startsWith(QLatin1String("_Linearization")))
            continue;
        const TfmLinearization* chooser = Linearization(name);
        const QString function = chooser ? chooser->GetFunction() : QString();
        // Without a chooser, or with no function chosen yet, the column keeps what it has.
        if (function.isEmpty())
            continue;
        if (const std::optional<double> value = Evaluate(function, variables))
            WriteComputed(field, *value);
    }
}

void TfmProcess::jvdsTableRecordChanged(tMemTable& Sender)
{
    // Values are computed while an existing record is being edited. For a newly inserted record in
    // the processing table, the before-post handler does the work.
    if (Sender.State() != tDataSetState::Edit)
        return;
    // While the statistics grid takes typing its formulas wait for Enter or a paste, which switch
    // its editing option off around this.
    if (&Sender == &jvmdStat && !dbgeStat->ReadOnly())
        return;
    const tScopedDecimalSeparator point;
    const QString base =
        GetSourceVariables() + GetStatFooterVariables() + GetTempVariables() + GetCoefficientVariables();
    for (int r = 0; r < Sender.FieldCount(); ++r) {
        // Rebuilt per column for the same reason as in jvmdTableCalcFields: an earlier write in
        // this loop may change the inputs of a later formula.
        const QString variables = base + RecordVariables(Sender, tRecordVariant::B);
        tField& field = Sender.Fields(r);
        const QString& name = field.FieldName();
        // Formulas over columns the program fills ("_" names) wait for the post.
        if (!name.contains(u':') || name.contains(QLatin1String(":_")))
            continue;
        const std::optional<double> value = Evaluate(name, variables);
        if (!value)
            continue;
        // WriteComputed changes a field and would raise OnRecordChanged again, running this
        // handler inside itself. The event comes back at the end of each pass of the loop.
        const tDetachedEvent<tFieldChangeEvent> quiet(Sender.OnRecordChanged);
        if (CheckGateOpen(r))
            WriteComputed(field, *value);
    }
}

// The check values follow the record the cursor stands on, so a scroll evaluates them anew from
// that record together with the source, footer, temporary and coefficient variables.
void TfmProcess::jvdsTableDataSetScrolled(tMemTable& Sender)
{
    const tScopedDecimalSeparator point;
    UpdateCheckValues(GetSourceVariables() + GetStatFooterVariables() + GetTempVariables()
                      + GetCoefficientVariables() + RecordVariables(Sender, tRecordVariant::C)
                      + GetTableFooterVariables());
}

// ---- source data -----------------------------------------------------------------------------

void TfmProcess::vleSourceKeyPress(QChar& Key, const QString& ValueText)
{
    if (Key != u'.' && Key != u',')
        return;
    // A comma becomes a point, and a second separator is replaced by a null character. With "3" in
    // the cell, ',' turns into '.'; with "3.5" both keys are dropped.
    Key = ValueText.contains(u'.') ? QChar() : QChar(u'.');
}

// Recomputes the formula and linearisation columns of the whole processing table after its inputs
// outside the table changed: a source or temporary value, an answered check or a newly chosen
// function.
void TfmProcess::vleSourceStringsChange(QObject*)
{
    if (!jvmdTable.Active())
        return;
    // These variables do not depend on the row, so they are built once and shared by the whole
    // pass.
    const QString base = GetSourceVariables() + GetStatFooterVariables() + GetTempVariables();
    {
        const tScopedDecimalSeparator point;
        // Both guards end with this block, so the closing jvmdTableAfterPostDelete runs after the
        // walk has gone back and the handlers are restored.
        const tKeptPostHandler handlers(jvmdTable);
        const tTableWalkGuard walk(jvmdTable);
        try {
            for (jvmdTable.First(); !jvmdTable.Eof(); jvmdTable.Next())
                for (int q = 0; q < jvmdTable.FieldCount(); ++q) {
                    // Built anew per column; the pass writes only columns that are no variables,
                    // so every formula of a row sees the same inputs.
                    const QString variables = base + RecordVariables(jvmdTable, tRecordVariant::F);
                    tField& field = jvmdTable.Fields(q);
                    const QString name = field.FieldName();
                    std::optional<double> value;
                    if (name.contains(u':')) {
                        // A column linked to a check value keeps its value until the check is right.
                        value = Evaluate(name, variables);
                        if (value && !CheckGateOpen(q))
                            continue;
                    }
                    // Also reached by a ':' name whose formula gave no value, if it has this
                    // prefix too.
                    if (!value && name.startsWith(QLatin1String("_Linearization"))) {
                        const TfmLinearization* chooser = Linearization(name);
                        const QString function = chooser ? chooser->GetFunction() : QString();
                        if (!function.isEmpty())
                            value = Evaluate(function, variables);
                    }
                    if (!value)
                        continue;
                    // Edit and post go column by column: a row with three computed values is
                    // posted three times, and a row without one is not touched.
                    jvmdTable.Edit();
                    WriteComputed(field, *value);
                    jvmdTable.Post();
                }
        } catch (...) {
            // A row left in edit would be stored by the walk's way back.
            jvmdTable.Cancel();
            // Rows posted before the failure stay changed, so footers, check values and charts are
            // brought in line with them before the error goes on.
            jvmdTableAfterPostDelete(jvmdTable);
            throw;
        }
    }
    jvmdTableAfterPostDelete(jvmdTable);
}

void TfmProcess::dbgeTableTitleBtnClick(int Column)
{
    const tGridColumns& columns = dbgeTable->Columns();
    if (Column < 0 || Column >= columns.Count())
        return;
    TfmLinearization* chooser = Linearization(columns[Column].FieldName);
    // The chosen function applies to the column in all rows, hence the full pass. A cancelled
    // dialog, or a column without a chooser, changes nothing.
    if (chooser && Prompts().ExecDialog(*chooser) == QDialog::Accepted)
        vleSourceStringsChange(nullptr);
}
