/*
 * Holds back the table's recalculation for the lifetime of an object, then triggers it once on
 * restoring.
 */
#include "windows/ProcessBulkWrite.h"

#include "services/LogFile.h"
#include "windows/ProcessWindow.h"

#include <utility>

tBulkWrite::tBulkWrite(IProcessWindow& process, tMemTable& table) : FProcess(process), FTable(table)
{
    FTable.DisableControls();
    FAfterPost = std::exchange(FTable.AfterPost, tDataSetEvent{});
    FTable.AfterDelete = tDataSetEvent{};
}

tBulkWrite::~tBulkWrite()
{
    if (FRestored)
        return;
    try {
        Restore();
    } catch (...) {
        LogWrite(QStringLiteral("Processing table: the table's handler failed while restoring after a write"));
    }
}

void tBulkWrite::Restore()
{
    // Set first, so that a handler that throws below is not run a second time by the destructor.
    FRestored = true;
    FTable.AfterPost = FAfterPost;
    FTable.AfterDelete = FAfterPost;
    FProcess.SetRecalcGuard(true);
    // Declared before the handler runs, so unwinding enables the controls even when it throws.
    struct tEnable {
        tMemTable& Table;
        ~tEnable() { Table.EnableControls(); }
    } enable{FTable};
    if (FAfterPost)
        FAfterPost(FTable);
}
