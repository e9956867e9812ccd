/*
 * Turns a template's list of named values into a table's fields and preset rows and into a grid's
 * footers. DefineFields rebuilds the table and ends in ApplyTableTemplate, which can also run
 * alone on an open table; DefineFooters works on the grid's existing columns, so these must be
 * there first. Counts read from the template pass through CappedCount before they drive a loop.
 */
#include "processing/ProcessTables.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/GridColumns.h"
#include "platform/MemTable.h"
#include "processing/ProcessTemplate.h"
#include "services/LogFile.h"
#include "services/Settings.h"

namespace {

QString FieldKey(int n, const char* suffix)
{
    return QStringLiteral("Field%1_").arg(n) + QLatin1String(suffix);
}

// Controls off for a scope, on again on every path.
class tControlsOff {
public:
    explicit tControlsOff(tMemTable& table) : FTable(table) { FTable.DisableControls(); }
    ~tControlsOff() { FTable.EnableControls(); }
    tControlsOff(const tControlsOff&) = delete;
    tControlsOff& operator=(const tControlsOff&) = delete;

private:
    tMemTable& FTable;
};

} // namespace

// A negative count passes through unchanged; a loop that runs up to it then does nothing.
int CappedCount(int count, int cap, const QString& key)
{
    if (count <= cap)
        return count;
    LogWrite(QStringLiteral("Processing template: %1 = %2 is above %3; %3 used").arg(key).arg(count).arg(cap));
    return cap;
}

int TemplateFieldCount(const QStringList& list)
{
    return CappedCount(ReadInt(list, QStringLiteral("FieldCount"), 0), kMaxTemplateCount, QStringLiteral("FieldCount"));
}

int TemplateRecordCount(const QStringList& list)
{
    return CappedCount(ReadInt(list, QStringLiteral("RecordCount"), 0), kMaxTemplateCount,
                       QStringLiteral("RecordCount"));
}

void DefineFields(tMemTable& table, const QStringList& list, const tTableTemplateOptions& options)
{
    const int count = TemplateFieldCount(list);
    table.Close();
    table.ClearFields();
    for (int n = 0; n < count; ++n) {
        const tTemplateColumn column = ReadTemplateColumn(list, n);
        // By now the table is closed and its old fields are gone, so the exception leaves it
        // closed with just the columns before n. SelectColumn of the set-up editor reckons with
        // such a table and takes its titles from the list.
        if (!column.Type)
            throw Exception(QStringLiteral("Столбец %1 \"%2\": неизвестный тип поля \"%3\".")
                                .arg(n)
                                .arg(column.Name, column.TypeText));
        const int size = options.FieldSizes ? ReadInt(list, FieldKey(n, "Size"), 20) : 20;
        table.AddField(column.Name, *column.Type, size);
    }
    table.Open();
    ApplyTableTemplate(table, list);
}

void ApplyTableTemplate(tMemTable& table, const QStringList& list)
{
    {
        tScopedDecimalSeparator point;
        tControlsOff quiet(table);
        const int rows = TemplateRecordCount(list);
        // Rows are appended to whatever the table holds; nothing here empties it first.
        for (int r = 0; r < rows; ++r) {
            const QStringList items = ReadPresetRow(list, r);
            table.Append();
            try {
                // The shorter of row and field list sets the end. Items 1, empty and 2.5 fill
                // fields 0 and 2 and leave field 1 as Append made it.
                for (int m = 0; m < items.size() && m < table.FieldCount(); ++m)
                    if (!items[m].isEmpty())
                        table.Fields(m).SetAsString(items[m]);
            } catch (...) {
                // The half-filled row is dropped before the error goes on, so the table is not
                // left in insert state.
                table.Cancel();
                throw;
            }
            table.Post();
        }
        table.First();
    }
    // These come after the rows, so on freshly made fields the list's ReadOnly and
    // DefaultExpression are not yet set while the preset rows load.
    for (int n = 0; n < table.FieldCount(); ++n) {
        tField& field = table.Fields(n);
        field.DisplayLabel = ListValue(list, FieldKey(n, "DisplayLabel"));
        field.DefaultExpression = ListValue(list, FieldKey(n, "DefaultExpression"));
        field.ReadOnly = ReadFlag(list, FieldKey(n, "ReadOnly"));
        if (field.IsNumeric())
            field.DisplayFormat = ListValue(list, FieldKey(n, "DisplayFormat"));
        field.Visible = ReadFlag(list, FieldKey(n, "Visible"));
    }
}

void DefineFooters(tGridColumns& columns, const QStringList& list, const tTableTemplateOptions& options)
{
    columns.SetFooterRowCount(
        CappedCount(ReadInt(list, QStringLiteral("FooterRowCount"), 0), kMaxTemplateCount, QStringLiteral("FooterRowCount")));
    // The column's position serves as the field number in the keys, so the columns must stand in
    // field order.
    for (int n = 0; n < columns.Count(); ++n) {
        tGridColumn& column = columns[n];
        column.Footers.clear();
        const int count = CappedCount(ReadInt(list, FieldKey(n, "FooterCount"), 0), kMaxTemplateCount,
                                      FieldKey(n, "FooterCount"));
        for (int j = 0; j < count; ++j) {
            const QString prefix = QStringLiteral("Field%1_Footer%2_").arg(n).arg(j);
            tGridFooter footer;
            footer.DisplayFormat = ListValue(list, prefix + QLatin1String("DisplayFormat"));
            footer.Type = ListValue(list, prefix + QLatin1String("Type")).toUpper();
            // A text left out still yields a footer with its type, so later footers keep their
            // places.
            if (footer.Type == QLatin1String("TEXT") && options.FooterTexts)
                footer.Text = ListValue(list, prefix + QLatin1String("Value"));
            column.Footers.push_back(footer);
        }
    }
    columns.Changed(tGridColumns::tChange::Footers);
}
