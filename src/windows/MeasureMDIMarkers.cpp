// Marker read-outs of TfmMeasureMDI: the processing-table columns, the table write modes, the
// marker-moved messages and the cell chooser and "by points" hooks.
#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/MemTable.h"
#include "platform/chart/LineMarker.h"
#include "services/LogFile.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/MainServices.h"
#include "windows/MarkerReadout.h"
#include "windows/MeasureMDIFM.h"
#include "windows/ProcessBulkWrite.h"
#include "windows/ProcessColumns.h"
#include "windows/ProcessWindow.h"
#include "windows/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <cstdlib>

namespace {

// The three column lists of one read-out.
struct tReadingFields {
    QList<tField*> T, V, A;
    bool AllEmpty() const { return T.isEmpty() && V.isEmpty() && A.isEmpty(); }
    // An empty set of columns gives false here, the same as one whose cells are all filled, so a
    // caller that has to tell the two apart asks AllEmpty as well. The cells tested are those of
    // the table's current record.
    bool AnyNull() const
    {
        for (const QList<tField*>* list : {&T, &V, &A})
            for (tField* field : *list)
                if (field->IsNull())
                    return true;
        return false;
    }
};

bool Editing(const tMemTable& table)
{
    return table.State() == tDataSetState::Edit || table.State() == tDataSetState::Insert;
}

} // namespace

// Appends the matching columns to Fields without clearing it first. An Ext window with R757 in its
// caption looks only in the second table and adds nothing when there is none. Otherwise a hidden
// chooser leaves the search to the base class, and a visible one yields at most a single column.
void TfmMeasureMDI::GetFields(QList<tField*>& Fields, const QString& Name, int)
{
    IProcessWindow* process = MainServices() ? MainServices()->ProcessWindow() : nullptr;
    if (!process)
        return;
    QString name = Name;
    name.remove(QLatin1Char('-'));
    if (process->Kind() == tProcessKind::Ext && Caption().contains(QLatin1String("R757"))) {
        if (process->Table2())
            FieldsStartingWith(*process->Table2(), name, Fields);
        return;
    }
    if (cbChoose->isHidden()) {
        TfmMDI::GetFields(Fields, name, 0);
        return;
    }
    // The chooser names one value column; the time and amplitude columns of that reading carry
    // its name behind their own prefix.
    if (cbChoose->currentIndex() < 0)
        return;
    // With item data "_P1", a name starting "_T_" looks for "_T_P1", one starting "_AMP_" for
    // "_AMP_P1", and a name with neither prefix for "_P1" itself. The rest of the requested name
    // plays no part.
    QString column = cbChoose->currentData().toString();
    if (name.startsWith(QLatin1String("_T_")))
        column = QStringLiteral("_T") + column;
    else if (name.startsWith(QLatin1String("_AMP_")))
        column = QStringLiteral("_AMP") + column;
    if (tField* field = process->Table().FindField(column))
        Fields.append(field);
}

// The table's write mode decides how much is written: Edit and Append store the point under the
// marker, the rewrite modes store the points from one marker to the other, except for the R757 Ext
// window. With no processing window the marker's index is only queued in FMarkedPoints.
void TfmMeasureMDI::WriteMarkerReadings(const tMarkerValue& Marker, const tMarkerValue& Static,
                                        const tSeriesView& Line, bool Show, std::optional<double> HLine,
                                        std::optional<double> HStatic)
{
    IMainServices* main = MainServices();
    IProcessWindow* process = OpenProcessWindow(main);
    if (!process) {
        FMarkedPoints.push_back(Marker.Tag);
        return;
    }
    // Without a chosen item GetFields would find no column, so the method stops here, before a
    // rewrite mode can clear the table.
    if (!cbChoose->isHidden() && cbChoose->currentIndex() < 0) {
        Prompts().Warning(QStringLiteral("Выберите ячейку таблицы для датчика."));
        cbChoose->setFocus();
        return;
    }

    const int n = Line.Tag();
    // Columns come from the table written: the Spring kind's second table has its own fields.
    tMemTable* fieldTable = nullptr;
    // fieldTable is captured by reference: once the Append case points it at the second table,
    // later lookups go there. It must therefore be set before fieldsWithSuffix runs.
    const auto lookup = [&](QList<tField*>& list, tReadingKind kind, int channel) {
        const QString name = ReadingColumnName(kind, FModelCode, channel);
        if (fieldTable)
            FieldsStartingWith(*fieldTable, name, list);
        else
            GetFields(list, name, 0);
    };
    const auto fieldsOf = [&](tReadingFields& f, int channel) {
        lookup(f.T, tReadingKind::Time, channel);
        lookup(f.V, tReadingKind::Value, channel);
        lookup(f.A, tReadingKind::Amplitude, channel);
    };
    // The channel's own columns, or the plain ones when the table has none of the channel's.
    const auto fieldsWithSuffix = [&](tReadingFields& f) {
        // True means that a channel with a number had no columns of its own and fell back to the
        // plain ones. The rewrite case takes that as the sign to start from an empty table.
        if (n != 0) {
            fieldsOf(f, n);
            if (!f.AllEmpty())
                return false;
        }
        fieldsOf(f, 0);
        return n != 0;
    };
    // Both levels are needed; with one missing the amplitude cells stay untouched. Levels of 5.0
    // and 1.5 give 3.5, and every point of a range gets this same figure.
    const std::optional<double> amplitude =
        HLine && HStatic ? std::optional<double>(*HLine - *HStatic) : std::nullopt;
    // Writes point i (skipped when the index is outside the curve, as with a stale marker).
    const auto writePoint = [&](tDataGrid& grid, const tReadingFields& f, int i) {
        if (!Line.Contains(i))
            return;
        // Time counts from the static marker: a point at X 12.5 with the static marker at 10 is
        // stored as 2.5, and points to its left come out negative.
        WriteFieldValue(grid, f.T, Line.X(i) - Static.Position);
        WriteFieldValue(grid, f.V, Line.Y(i));
        if (amplitude)
            WriteFieldValue(grid, f.A, *amplitude);
    };
    // Both ends belong to the range: tags 7 and 3 give low 3 and 5 points, so indices 3 to 7 are
    // visited whichever marker is on the left.
    const int low = std::min(Marker.Tag, Static.Tag);
    const int points = std::abs(Marker.Tag - Static.Tag) + 1;
    const bool r757Ext = process->Kind() == tProcessKind::Ext && Caption().contains(QLatin1String("R757"));
    bool secondUsed = false;

    tMemTable& table = process->Table();
    tDataGrid& grid = process->Grid();
    switch (process->WriteMode()) {
    case int(tTableWriteMode::Edit): {
        // Tested before Edit, so an index outside the curve does not open and post the record for
        // nothing. This mode uses the plain columns whatever the channel.
        if (!Line.Contains(Marker.Tag))
            break;
        tReadingFields f;
        fieldsOf(f, 0);
        table.Edit();
        writePoint(grid, f, Marker.Tag);
        table.Post();
        break;
    }
    case int(tTableWriteMode::Append): {
        tMemTable* target = &table;
        tDataGrid* targetGrid = &grid;
        // A Spring reading goes to the second table only while the static marker is visible and
        // stands past index 0. Table, grid and column lookup have to switch together, and
        // secondUsed later selects the page shown.
        if (process->Kind() == tProcessKind::Spring && Static.Visible && Static.Tag > 0 && process->Table2()) {
            target = process->Table2();
            targetGrid = process->Grid2();
            fieldTable = target;
            secondUsed = true;
        }
        try {
            tReadingFields f;
            fieldsWithSuffix(f);
            if (!Line.Contains(Marker.Tag))
                break;
            // One free cell among the columns is enough to fill the current record instead of
            // adding one. When channel 1 has appended a row, channel 2 finds its own cells there
            // still empty and joins that row. Without any columns no record is opened, and the
            // Editing test below then skips the Post.
            if (f.AnyNull())
                target->Edit();
            else if (!f.AllEmpty())
                target->Append();
            writePoint(*targetGrid, f, Marker.Tag);
            if (Editing(*target))
                target->Post();
        } catch (const Exception& e) {
            // The reading is dropped, and so is the half-written record.
            LogWrite(QStringLiteral("Marker readings: append failed: ") + e.Message());
            target->Cancel();
        }
        break;
    }
    case int(tTableWriteMode::Rewrite):
    case int(tTableWriteMode::RewriteAppend): {
        tBulkWrite bulk(*process, table);
        bool append = false;
        // Rewrite clears the table for series tags 0 and 1 only. A series with tag 2 and columns
        // of its own edits the existing records from the first one on, which puts its values
        // beside those already there.
        if (process->WriteMode() == int(tTableWriteMode::Rewrite) && (n == 0 || n == 1)) {
            process->ClearTable();
            append = true;
        }
        process->SetRecalcGuard(false);
        tReadingFields f;
        if (fieldsWithSuffix(f)) {
            process->ClearTable();
            append = true;
        }
        table.First();
        for (int k = 0; k < points; ++k) {
            const int i = low + k;
            // Skipping before Append or Edit means an index outside the curve leaves no blank
            // record and does not advance the cursor.
            if (!Line.Contains(i))
                continue;
            if (append)
                table.Append();
            else
                table.Edit();
            writePoint(grid, f, i);
            if (append)
                table.Post();
            else
                table.Next();
        }
        bulk.Restore();
        break;
    }
    case int(tTableWriteMode::RewriteMulti): {
        // For this window GetFields already searches the second table, so the columns match the
        // table that receives the record. One point is added, not the range, and the empty third
        // list keeps the amplitude out.
        if (r757Ext && process->Table2()) {
            tReadingFields f;
            GetFields(f.T, ReadingColumnName(tReadingKind::Time, FModelCode), 0);
            GetFields(f.V, ReadingColumnName(tReadingKind::Value, FModelCode), 0);
            if (!Line.Contains(Marker.Tag))
                break;
            process->Table2()->Append();
            writePoint(*process->Grid2(), {f.T, f.V, {}}, Marker.Tag);
            process->Table2()->Post();
            break;
        }
        tBulkWrite bulk(*process, table);
        // The search for free columns below reads the cells of the current record, so the cursor
        // has to be on the first one by then.
        table.First();
        process->SetRecalcGuard(false);
        tReadingFields f;
        const auto takeTV = [&] {
            f = {};
            GetFields(f.T, ReadingColumnName(tReadingKind::Time, FModelCode), 0);
            GetFields(f.V, ReadingColumnName(tReadingKind::Value, FModelCode), 0);
        };
        takeTV();
        // The first column pair whose cells of the first record are still free.
        for (QList<tField*>* list : {&f.T, &f.V})
            while (!list->isEmpty() && !list->first()->IsNull())
                list->removeFirst();
        // Either list running out clears the table and starts again from the full set of columns.
        // With three pairs, the fourth run therefore wipes the first three and fills pair one.
        if (f.T.isEmpty() || f.V.isEmpty()) {
            process->ClearTable();
            takeTV();
        }
        // At the end straight after the move to the start means an empty table; each list is then
        // cut to its first column, so that the run fills one pair.
        if (table.Eof()) {
            for (QList<tField*>* list : {&f.T, &f.V})
                if (list->size() > 1)
                    *list = {list->first()};
        }
        for (int k = 0; k < points; ++k) {
            const int i = low + k;
            if (!Line.Contains(i))
                continue;
            // Asked afresh for each point, since a run may be longer than the table: 12 points
            // over 10 records edit ten and append two. The result is kept because Append moves off
            // the end before the Post is decided.
            const bool appended = table.Eof();
            if (appended)
                table.Append();
            else
                table.Edit();
            writePoint(grid, {f.T, f.V, {}}, i);
            if (appended)
                table.Post();
            table.Next();
        }
        bulk.Restore();
        break;
    }
    default:
        break;
    }

    if (!Show)
        return;
    // A Spring window passes on whether its second table was the target; other kinds pass true
    // only for the R757 Ext window. A skipped stale marker still gets here, as the cases leave by
    // break.
    process->ShowTablePage(process->Kind() == tProcessKind::Spring ? secondUsed : r757Ext);
}

void TfmMeasureMDI::PostMarkerMoved(const chart::LineMarker& Marker)
{
    ::PostMarkerMoved({Tag(), Marker.position(), int(Marker.role())});
}

void TfmMeasureMDI::UpdateChoose()
{
    // Hiding the chooser first matters: GetFields no longer takes its single-column route in the
    // lookup below.
    ClearChoose();
    // The value columns of this code; nothing fills the chooser from them yet, the lookup only
    // keeps the order of the calls.
    QList<tField*> fields;
    GetFields(fields, ReadingColumnName(tReadingKind::Value, FModelCode), 0);
    PostTableColumnChanged(this);
}

void TfmMeasureMDI::ClearChoose()
{
    // Clearing alone would leave a visible chooser with no selection, for which
    // WriteMarkerReadings warns and writes nothing. Hidden, it no longer blocks the writing.
    cbChoose->clear();
    cbChoose->hide();
    PostTableColumnChanged(this);
}

void TfmMeasureMDI::cbChooseChange()
{
    PostTableColumnChanged(this);
}

void TfmMeasureMDI::chModeClick()
{
    // The Qt check state is passed on rather than a bool, so a ticked box arrives as 2, not 1.
    PostByPointsChanged(Tag(), chMode->checkState());
}
