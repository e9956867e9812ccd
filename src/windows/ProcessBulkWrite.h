#pragma once
#include "platform/MemTable.h"

class IProcessWindow;

// A write of many rows into the processing table with its recalculation held back: the table's
// after-post handler taken away (with its after-delete handler), the recalculation flag cleared
// and the controls disabled. Restore() puts everything back and runs the remembered handler once;
// it runs on every path, and the controls come back even when that handler throws.
//
//   tBulkWrite bulk(*process, process->Table());
//   process->SetRecalcGuard(false);
//   ... write ...
//   bulk.Restore();
class tBulkWrite {
public:
    tBulkWrite(IProcessWindow& process, tMemTable& table);
    // Restores when Restore() did not run (an exception is leaving); a failure of the handler
    // then is logged, since the error already leaving is the one to report.
    ~tBulkWrite();
    tBulkWrite(const tBulkWrite&) = delete;
    tBulkWrite& operator=(const tBulkWrite&) = delete;

    void Restore();

private:
    IProcessWindow& FProcess;
    tMemTable& FTable;
    tDataSetEvent FAfterPost;
    bool FRestored = false;
};
