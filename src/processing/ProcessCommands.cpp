// The commands of the processing window's table and statistics pages: fill with an increment,
// delete a row, empty the statistics, exports, add to statistics and the external program.

#include "platform/Action.h"
#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/chart/Series.h"
#include "processing/IncrementFill.h"
#include "processing/ProcessCheckFR.h"
#include "processing/ProcessFM.h"
#include "processing/ProcessVariables.h"
#include "processing/core/FormulaEvaluator.h"
#include "services/Numbers.h"
#include "services/Paths.h"
#include "services/StringTable.h"
#include "windows/BitmapFile.h"
#include "windows/DependencyWindow.h"
#include "windows/MainServices.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTabWidget>
#include <QUrl>

#include <optional>

namespace {

// A closed table counts as having no records. Active is asked first, so the record count is read
// from an open table only.
bool HasRecords(const tMemTable& table)
{
    return table.Active() && table.RecordCount() > 0;
}

} // namespace

// BuildActions calls this after creating every action, because the handlers are stored straight
// into the action pointers. The update handler of acTableDropRecord is set there and not here.
void TfmProcess::BindCommands()
{
    // Turns a member function into the callback an action holds. The callback keeps the window's
    // pointer, so an action must not fire once the window is gone.
    const auto execute = [this](tAction* action, void (TfmProcess::*handler)(QObject*)) {
        action->OnExecute = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    const auto update = [this](tAction* action, void (TfmProcess::*handler)(tAction*)) {
        action->OnUpdate = [this, handler](tAction* a) { (this->*handler)(a); };
    };
    execute(acTableFillIncNew, &TfmProcess::acTableFillIncNewExecute);
    update(acTableFillIncNew, &TfmProcess::acTableFillIncNewUpdate);
    execute(acTableDropRecord, &TfmProcess::acTableDropRecordExecute);
    execute(acTableExportTable, &TfmProcess::acTableExportTableExecute);
    execute(acTableExportPicture, &TfmProcess::acTableExportPictureExecute);
    execute(acTableAddStat, &TfmProcess::acTableAddStatExecute);
    update(acTableAddStat, &TfmProcess::acTableAddStatUpdate);
    execute(acTableRunExternal, &TfmProcess::acTableRunExternalExecute);
    execute(acStatClearTable, &TfmProcess::acStatClearTableExecute);
    update(acStatClearTable, &TfmProcess::acStatClearTableUpdate);
    execute(acStatDropRecord, &TfmProcess::acStatDropRecordExecute);
    update(acStatDropRecord, &TfmProcess::acStatDropRecordUpdate);
    execute(acStatExportTable, &TfmProcess::acStatExportTableExecute);
    execute(acStatExportPicture, &TfmProcess::acStatExportPictureExecute);

    sdData = TextSaveOptions();
    sdPicture = BitmapSaveOptions();
}

// ---- exports ---------------------------------------------------------------------------------

void TfmProcess::ExportGridToText(tDataGrid& grid)
{
    // No path means the user gave none, and nothing is written.
    const std::optional<QString> path = Prompts().SaveFile(sdData);
    if (!path)
        return;
    // The grid writes to the path handed to the callback, not to the one captured here, so
    // WriteWholeFile decides where the text goes first.
    WriteWholeFile(*path, [&grid](const QString& p) { grid.ExportToText(p); });
}

void TfmProcess::ExportControlToBitmap(QWidget& control)
{
    const std::optional<QString> path = Prompts().SaveFile(sdPicture);
    if (!path)
        return;
    SaveWidgetPicture(*path, control, QStringLiteral("Не удалось создать изображение."));
}

void TfmProcess::acTableExportTableExecute(QObject*)
{
    ExportGridToText(*dbgeTable);
}

void TfmProcess::acTableExportPictureExecute(QObject*)
{
    // The picture takes the whole page control with its tabs, whereas the statistics export takes
    // the grid alone.
    ExportControlToBitmap(*pcProcess);
}

void TfmProcess::acStatExportTableExecute(QObject*)
{
    ExportGridToText(*dbgeStat);
}

void TfmProcess::acStatExportPictureExecute(QObject*)
{
    ExportControlToBitmap(*dbgeStat);
}

// ---- processing table ------------------------------------------------------------------------

void TfmProcess::acTableFillIncNewUpdate(tAction* action)
{
    // FindField gives null when the table has no "Inc" column, which keeps the command off for
    // such templates.
    if (action)
        action->SetEnabled(jvmdTable.Active() && jvmdTable.FindField(QStringLiteral("Inc")));
}

void TfmProcess::acTableFillIncNewExecute(QObject*)
{
    // Without a step or an "Inc" column the table stays untouched. Otherwise each row gets its
    // record number times the step: a step of 0.5 puts 0.5 in record 1 and 1.5 in record 3.
    const std::optional<double> step = AskIncrementStep();
    tField* inc = jvmdTable.FindField(QStringLiteral("Inc"));
    if (!step || !inc)
        return;
    // Each post recalculates the table: the events stay attached.
    FillColumn(jvmdTable, *inc, [step](int recNo) { return recNo * *step; });
}

// Removes a row in one of two ways: a table in Edit mode with a row limit keeps the row and loses
// its values, any other table loses the row itself.
void TfmProcess::acTableDropRecordExecute(QObject*)
{
    if (!HasRecords(jvmdTable))
        return;
    const bool edit = FTableMode == int(tTableWriteMode::Edit);
    if (edit && FTableRowLimit != 0) {
        // The preset rows stay: the row is emptied but for what the user never types.
        jvmdTable.Edit();
        try {
            for (int f = 0; f < jvmdTable.FieldCount(); ++f) {
                tField& field = jvmdTable.Fields(f);
                const tFieldType type = field.DataType();
                if (type == tFieldType::String || type == tFieldType::AutoInc || field.ReadOnly)
                    continue;
                field.Clear();
            }
            // One post stores all the cleared fields together, so the table is not recalculated
            // for each field.
            jvmdTable.Post();
        } catch (...) {
            // Gives up the half-emptied row before passing the error on; otherwise the table would
            // stay in edit and a later post would store it.
            jvmdTable.Cancel();
            throw;
        }
        return;
    }
    // Real deletion. In Edit mode that is all; in the other modes the dependency window may still
    // have to refill the table, which needs the main window's services.
    jvmdTable.Delete();
    if (edit || !FMain)
        return;
    // The two-thermometer plot fills the table from its curves: it rebuilds what the delete left.
    if (IDependencyWindow* dependency = FMain->DependencyWindow(); dependency && dependency->Kind() == tDependencyKind::TT)
        dependency->RecalcProcessTable(this);
}

void TfmProcess::acTableAddStatUpdate(tAction* action)
{
    if (!action)
        return;
    bool enabled = PageVisible(tsStat) && HasRecords(jvmdTable);
    if (FStatChart > 0) {
        // FStatChart counts charts from 1 and the series names from 0, so a value of 2 looks for
        // "Line1". The line must also hold at least one point, since the statistics take their
        // values from that chart.
        const chart::Series* line = FindSeries(QStringLiteral("Line%1").arg(FStatChart - 1));
        enabled = enabled && line && line->count() > 0;
    }
    if (!pnCheck->isHidden())
        for (int i = 0; i < FCheckCount; ++i)
            if (const TfrProcessCheck* check = CheckFrame(i))
                enabled = (enabled && check->FRequired && check->IsAnsweredRight()) || check->IsLinked();
    action->SetEnabled(enabled);
}

// Gathers the window's values into one text of variables, then appends a statistics row whose
// fields are evaluated over that text. The row is begun only after the answers have been checked,
// so a refusal leaves the statistics as they were.
void TfmProcess::acTableAddStatExecute(QObject*)
{
    // Collected before the new row is appended, so the statistics footers used here describe the
    // rows that were there already.
    QString variables = GetSourceVariables() + GetStatFooterVariables() + GetTempVariables() + GetTableFooterVariables();

    bool ok = true;
    if (!pnCheck->isHidden())
        for (int i = 0; i < FCheckCount; ++i) {
            const TfrProcessCheck* check = CheckFrame(i);
            if (!check)
                continue;
            const bool answered = check->IsAnsweredRight();
            if (check->FRequired)
                ok = ok && (answered || jvmdStat.RecordCount() > 0 || check->IsLinked());
            else
                ok = ok || answered || check->IsLinked();
        }
    if (!ok) {
        Prompts().Beep();
        return;
    }

    if (jvmdTable.Active()) {
        // The guard lives in this block only and ends before the statistics row is begun. In Edit
        // mode with a limit of two rows or more the variables cover all rows, otherwise the
        // current one: a limit of 1 still takes the single row.
        const tTableWalkGuard walk(jvmdTable);
        if (FTableMode == int(tTableWriteMode::Edit) && FTableRowLimit >= 2)
            variables += AllRowVariables(jvmdTable);
        else
            variables += RowVariables(jvmdTable);
    }

    // A statistics column's name is its formula over these variables; one that fails stays empty.
    const tScopedDecimalSeparator point;
    // From here to the end the decimal separator set above is in force, for the evaluation as well
    // as for the post and the events it raises.
    jvmdStat.Append();
    try {
        for (int f = 0; f < jvmdStat.FieldCount(); ++f) {
            tField& field = jvmdStat.Fields(f);
            if (const std::optional<double> value = TryEvaluate(field.FieldName().toStdString(), variables.toStdString()))
                field.SetAsFloat(*value);
        }
        jvmdStat.Post();
    } catch (...) {
        // Drops the unfinished row, so a failure leaves no partly filled line in the statistics.
        jvmdStat.Cancel();
        throw;
    }
    // Reached only when the row has been stored; after a refusal or an error the user stays on the
    // present page.
    SetActivePage(tsStat);
}

void TfmProcess::acTableRunExternalExecute(QObject* Sender)
{
    // The file comes from the hint of the action that fired, so a call with any other sender does
    // nothing.
    const auto* action = qobject_cast<tAction*>(Sender);
    if (!action || action->Hint().isEmpty())
        return;
    // The hint names a file, relative to the program's folder unless absolute: a program starts
    // there, anything else opens with the desktop's handler. Failures are not reported.
    const QString folder = ProgramFolder();
    const QFileInfo file(QDir(folder), action->Hint());
    // A folder can pass the executable test too, so isFile is asked as well; folders go to the
    // desktop's handler.
    if (file.isFile() && file.isExecutable())
        QProcess::startDetached(file.absoluteFilePath(), {}, folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

// ---- statistics table ------------------------------------------------------------------------

void TfmProcess::acStatClearTableUpdate(tAction* action)
{
    if (action)
        action->SetEnabled(HasRecords(jvmdStat));
}

void TfmProcess::acStatClearTableExecute(QObject*)
{
    if (!jvmdStat.Active())
        return;
    // Row by row: each delete recalculates the statistics.
    const tTableWalkGuard quiet(jvmdStat);
    // Deleting starts at the first row and goes on until the count is 0. An empty table skips the
    // loop.
    jvmdStat.First();
    while (jvmdStat.RecordCount() > 0)
        jvmdStat.Delete();
}

void TfmProcess::acStatDropRecordUpdate(tAction* action)
{
    if (action)
        action->SetEnabled(HasRecords(jvmdStat));
}

void TfmProcess::acStatDropRecordExecute(QObject*)
{
    // Asked again here because the action's enabled state dates from its last update and the table
    // may have been emptied since.
    if (HasRecords(jvmdStat))
        jvmdStat.Delete();
}
