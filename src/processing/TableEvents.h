#pragma once
// Scoped helpers of the processing window's handlers that write into its tables.
#include "platform/MemTable.h"

#include <utility>

// Takes a table's post and delete handlers away for a walk that posts many records, so that no
// post starts the recalculation again; at the end, on every path, the kept post handler goes on
// both events (the window binds both to one handler, and whoever detaches them detaches both).
class tKeptPostHandler {
public:
    explicit tKeptPostHandler(tMemTable& table)
        : FTable(table), FKept(std::exchange(table.AfterPost, tDataSetEvent{}))
    {
        FTable.AfterDelete = {};
    }
    ~tKeptPostHandler()
    {
        FTable.AfterPost = FKept;
        FTable.AfterDelete = FKept;
    }
    tKeptPostHandler(const tKeptPostHandler&) = delete;
    tKeptPostHandler& operator=(const tKeptPostHandler&) = delete;

private:
    tMemTable& FTable;
    tDataSetEvent FKept;
};

// Values the program writes go in whether or not the column is closed to typing: a column's
// read-only flag keeps the user's hands off it, not the window's. The flag is back on every path.
class tProgramWrite {
public:
    explicit tProgramWrite(tField& field) : FField(field), FReadOnly(std::exchange(field.ReadOnly, false)) {}
    ~tProgramWrite() { FField.ReadOnly = FReadOnly; }
    tProgramWrite(const tProgramWrite&) = delete;
    tProgramWrite& operator=(const tProgramWrite&) = delete;

private:
    tField& FField;
    bool FReadOnly;
};

inline void WriteComputed(tField& field, double value)
{
    const tProgramWrite write(field);
    field.SetAsFloat(value);
}
