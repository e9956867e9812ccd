// Keys of the processing window's two grids and the events that compute a statistics row again.

#include "platform/DataGrid.h"
#include "platform/FormatSettings.h"
#include "platform/MemTable.h"
#include "processing/ProcessFM.h"

#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr QChar kEnter(13);

bool Editing(const tMemTable& table)
{
    return table.State() == tDataSetState::Edit || table.State() == tDataSetState::Insert;
}

std::vector<QVariant> CurrentValues(const tMemTable& table)
{
    std::vector<QVariant> values;
    for (int f = 0; f < table.FieldCount(); ++f)
        values.push_back(table.Fields(f).Value());
    return values;
}

bool IsSeparatorKey(QChar key)
{
    return key == u'.' || key == u',';
}

// The grid's editing option off for a scope and back on, on every path, when it was on: the
// statistics row recalculation computes nothing while the user may type into the row.
class tEditingOff {
public:
    explicit tEditingOff(tDataGrid& grid) : FGrid(grid), FWasOn(!grid.ReadOnly())
    {
        if (FWasOn)
            FGrid.SetReadOnly(true);
    }
    ~tEditingOff()
    {
        if (FWasOn)
            FGrid.SetReadOnly(false);
    }
    tEditingOff(const tEditingOff&) = delete;
    tEditingOff& operator=(const tEditingOff&) = delete;

private:
    tDataGrid& FGrid;
    bool FWasOn;
};

} // namespace

void TfmProcess::BindGridEvents()
{
    dbgeTable->OnKeyPress = [this](QChar& key) { dbgeTableKeyPress(key); };
    dbgeTable->OnExit = [this] { dbgeTableExit(dbgeTable); };
    dbgeTable->OnDrawFooterCell = [this](QPainter& painter, const QRect& cell, int row, int column) {
        dbgeTableDrawFooterCell(dbgeTable, painter, cell, row, column);
    };
    dbgeStat->OnKeyPress = [this](QChar& key) { dbgeStatKeyPress(key); };
    dbgeStat->OnKeyUp = [this](int key, Qt::KeyboardModifiers shift) { dbgeStatKeyUp(dbgeStat, key, shift); };
    jvmdStat.OnDataSetChanged = [this](tMemTable& table) { jvdsStatDataSetChanged(table); };
    jvmdStat.BeforePost = [this](tMemTable& table) { jvmdStatBeforePost(table); };
    jvmdStat.BeforeScroll = [this](tMemTable& table) { jvmdStatBeforeScroll(table); };
}

bool TfmProcess::RunStatRowRecalc()
{
    if (!jvmdStat.OnRecordChanged)
        return false;
    // A copy: the handler may detach itself while it runs.
    const tFieldChangeEvent recalc = jvmdStat.OnRecordChanged;
    recalc(jvmdStat, nullptr);
    return true;
}

// ---- processing grid -------------------------------------------------------------------------

void TfmProcess::dbgeTableKeyPress(QChar& Key)
{
    // The grid shows and takes numbers in the system's format.
    if (IsSeparatorKey(Key)) {
        Key = DecimalSeparator();
        return;
    }
    if (Key == kEnter && jvmdTable.Active())
        jvmdTable.Post();
}

void TfmProcess::dbgeTableExit(QObject*)
{
    if (Editing(jvmdTable))
        jvmdTable.Post();
}

void TfmProcess::dbgeTableDrawFooterCell(QObject* Sender, QPainter& Painter, const QRect& Cell, int Row, int Column)
{
    if (const auto* grid = qobject_cast<const tDataGrid*>(Sender))
        grid->DrawFooterCellDefault(Painter, Cell, Row, Column);
}

void TfmProcess::tlbTableDblClick(QObject*) {}

void TfmProcess::tlbStatDblClick(QObject*) {}

// ---- statistics grid -------------------------------------------------------------------------

void TfmProcess::dbgeStatKeyPress(QChar& Key)
{
    if (IsSeparatorKey(Key)) {
        Key = DecimalSeparator();
        return;
    }
    if (Key != kEnter || !jvmdStat.Active())
        return;
    const tEditingOff off(*dbgeStat);
    if (Editing(jvmdStat)) {
        RunStatRowRecalc();
        jvmdStat.Post();
        return;
    }
    // Editing an empty table would append a blank statistics row.
    if (jvmdStat.IsEmpty())
        return;
    jvmdStat.Edit();
    RunStatRowRecalc();
    jvmdStat.Post();
}

void TfmProcess::dbgeStatKeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift)
{
    if (Key != Qt::Key_V || !(Shift & Qt::ControlModifier) || Sender != dbgeStat)
        return;
    const tEditingOff off(*dbgeStat);
    if (!jvmdStat.OnRecordChanged || !jvmdStat.Active() || (jvmdStat.IsEmpty() && !Editing(jvmdStat)))
        return;
    jvmdStat.Edit();
    RunStatRowRecalc();
    jvmdStat.Post();
}

// ---- statistics table ------------------------------------------------------------------------

void TfmProcess::RepostStatRow(tDataSetEvent& Own)
{
    // The post below must not come back to the event that asked for it.
    const tDetachedEvent<tDataSetEvent> quiet(Own);
    if (jvmdStat.State() == tDataSetState::Edit) {
        RunStatRowRecalc();
        return;
    }
    jvmdStat.Edit();
    RunStatRowRecalc();
    jvmdStat.Post();
}

void TfmProcess::jvdsStatDataSetChanged(tMemTable& Sender)
{
    if (Sender.OnRecordChanged && !Sender.IsEmpty())
        RepostStatRow(Sender.OnDataSetChanged);
    // The data set also reports a change when a walk gives the controls back.
    RecalcStatRowsLeft();
}

void TfmProcess::jvmdStatBeforePost(tMemTable&)
{
    RunStatRowRecalc();
}

void TfmProcess::jvmdStatBeforeScroll(tMemTable& DataSet)
{
    if (!DataSet.OnRecordChanged || DataSet.IsEmpty())
        return;
    if (!DataSet.ControlsDisabled()) {
        RepostStatRow(DataSet.BeforeScroll);
        return;
    }
    // A walk of the program's own (footers, charts, exports, the variants' writes): storing the
    // row now would start the statistics recalculation, and its chart walk, inside the walk.
    if (FRecalcingStatRowsLeft)
        return;
    const tBookmark row = DataSet.GetBookmark();
    if (std::none_of(FStatRowsLeft.begin(), FStatRowsLeft.end(), [&row](const tBookmark& b) { return b.Id == row.Id; }))
        FStatRowsLeft.push_back(row);
}

void TfmProcess::RecalcStatRowsLeft()
{
    if (FStatRowsLeft.empty() || FRecalcingStatRowsLeft || jvmdStat.ControlsDisabled() || !jvmdStat.Active()
        || jvmdStat.State() != tDataSetState::Browse)
        return;
    // The walks below, and the one recalculation after them, leave rows too: those were computed
    // just now.
    const QScopedValueRollback busy(FRecalcingStatRowsLeft, true);
    const std::vector<tBookmark> rows = std::exchange(FStatRowsLeft, {});
    bool changed = false;
    {
        const tDetachedEvent<tDataSetEvent> afterPost(jvmdStat.AfterPost);
        const tDetachedEvent<tDataSetEvent> afterDelete(jvmdStat.AfterDelete);
        const tDetachedEvent<tDataSetEvent> changedSet(jvmdStat.OnDataSetChanged);
        const tTableWalkGuard walk(jvmdStat);
        for (const tBookmark& row : rows) {
            if (!jvmdStat.BookmarkValid(row))
                continue;
            jvmdStat.GotoBookmark(row);
            const std::vector<QVariant> before = CurrentValues(jvmdStat);
            jvmdStat.Edit();
            try {
                RunStatRowRecalc();
                if (CurrentValues(jvmdStat) == before) {
                    jvmdStat.Cancel();
                    continue;
                }
                jvmdStat.Post();
                changed = true;
            } catch (...) {
                // A row left in edit would be stored by the walk's way back.
                jvmdStat.Cancel();
                throw;
            }
        }
    }
    if (changed)
        RecalcStatistics(jvmdStat);
}
