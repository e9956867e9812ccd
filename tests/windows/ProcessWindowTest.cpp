/*
 * Fills the tables of a fake process window of the Plain, Ext and Spring kinds, then checks that
 * ClearTables empties them and reaches the second-table step once for Ext and Spring but not for
 * Plain.
 */
#include "support/FakeProcessWindow.h"

#include <gtest/gtest.h>

namespace {

void AddRecord(tMemTable& table)
{
    table.Append();
    table.Fields(0).SetAsFloat(1.0);
    table.Post();
}

} // namespace

TEST(ProcessWindow, ClearTablesEmptiesTheSecondTableOnlyOnTwoTableKinds)
{
    for (tProcessKind kind : {tProcessKind::Plain, tProcessKind::Ext, tProcessKind::Spring}) {
        tFakeProcessWindow process(kind, {"_Q717"}, {"_R757"});
        AddRecord(process.Table());
        // Table2 can be null, so the second table is filled and checked only when it exists.
        if (process.Table2())
            AddRecord(*process.Table2());

        process.ClearTables();

        EXPECT_TRUE(process.Table().IsEmpty());
        EXPECT_EQ(process.Clear2Calls, kind == tProcessKind::Plain ? 0 : 1);
        if (process.Table2()) {
            EXPECT_TRUE(process.Table2()->IsEmpty());
        }
    }
}
