/*
 * Builds the column names for sensor readings, finds the matching fields and writes values into
 * them one after another, using the grid's selected field as the memory of where the next value
 * goes.
 */
#include "windows/ProcessColumns.h"
#include "platform/DataGrid.h"
#include "platform/MemTable.h"

QString ReadingColumnName(tReadingKind kind, const QString& modelCode, int channel)
{
    QString code = modelCode;
    code.remove(QLatin1Char('-'));
    QString name;
    switch (kind) {
    case tReadingKind::Time: name = QStringLiteral("_T_"); break;
    case tReadingKind::Value: name = QStringLiteral("_"); break;
    case tReadingKind::Amplitude: name = QStringLiteral("_AMP_"); break;
    }
    name += code;
    // Channel 2 of a Value reading for "Q-717" gives "_Q717_2"; channel 0 gives "_Q717".
    if (channel != 0)
        name += QLatin1Char('_') + QString::number(channel);
    return name;
}

void FieldsStartingWith(const tMemTable& table, const QString& name, QList<tField*>& fields)
{
    QString prefix = name;
    prefix.remove(QLatin1Char('-'));
    for (int i = 0; i < table.FieldCount(); ++i) {
        tField& field = table.Fields(i);
        if (field.FieldName().startsWith(prefix))
            fields.append(&field);
    }
}

void WriteFieldValue(tDataGrid& grid, const QList<tField*>& fields, double value)
{
    tMemTable* table = grid.DataSet();
    if (!table || (table->State() != tDataSetState::Edit && table->State() != tDataSetState::Insert))
        return;
    if (fields.isEmpty())
        return;
    // The index is -1 when the selected field is not in the list, or when nothing is selected.
    int current = int(fields.indexOf(grid.SelectedField()));
    if (current >= 0) {
        fields[current]->SetAsFloat(value);
    } else {
        // The last field is the fallback and gets overwritten when the loop finds no null one.
        current = int(fields.size()) - 1;
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i]->IsNull()) {
                current = i;
                break;
            }
        fields[current]->SetAsFloat(value);
    }
    // With three fields, writing index 2 selects index 0 next.
    grid.SetSelectedField(fields[(current + 1) % int(fields.size())]);
}
