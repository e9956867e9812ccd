/*
 * Asks the user for a number and, separately, fills one column of a table row by row from a
 * function of the record number.
 */
#include "processing/IncrementFill.h"

#include "platform/Exception.h"
#include "platform/MemTable.h"
#include "services/Numbers.h"
#include "services/StringTable.h"
#include "windows/AskValidated.h"

std::optional<double> AskIncrementStep()
{
    return AskValidated(LoadStr(5008), QString(), [](const QString& text) {
        double value = 0;
        if (!TryStrToFloatEx(text, value))
            throw Exception(LoadStr(1010));
        return value;
    });
}

void FillColumn(tMemTable& table, tField& field, const std::function<double(int recNo)>& valueOf)
{
    if (!table.Active())
        return;
    const tTableWalkGuard walk(table);
    try {
        for (table.First(); !table.Eof(); table.Next()) {
            // Each row is posted on its own, so if valueOf throws, the rows before it keep their
            // new values.
            table.Edit();
            field.SetAsFloat(valueOf(table.RecNo()));
            table.Post();
        }
    } catch (...) {
        // A row left in edit would be stored by the walk's way back.
        table.Cancel();
        throw;
    }
}
