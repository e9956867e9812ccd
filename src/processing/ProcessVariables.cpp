/*
 * Builds the "name=value;" texts for the formula evaluator from list rows, grid footers, records
 * and chart coefficients. The builders set '.' as the decimal separator for their own scope and
 * append entries one after another. Field values go through GetFieldValueText, which drops
 * thousands grouping, and the two footer builders differ in the name pattern and the callback they
 * give FooterEntries. CheckGateOpen stands apart and only evaluates the check links it is given.
 */
#include "processing/ProcessVariables.h"

#include "platform/FormatSettings.h"
#include "platform/GridColumns.h"
#include "platform/MemTable.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"

#include <functional>
#include <optional>

namespace {

QString Entry(const QString& name, const QString& value)
{
    return name + u'=' + value + u';';
}

bool IsFormulaName(const QString& name)
{
    return name.contains(u':');
}

// The footers of the column that shows `field`, or none.
const std::vector<tGridFooter>* FootersOf(const tGridColumns& columns, const tField& field)
{
    const int column = columns.IndexOfField(field.FieldName());
    return column < 0 ? nullptr : &columns[column].Footers;
}

// Which fields a record variant takes, and under which name.
// One entry per footer of the columns that show the table's fields, in field and footer order,
// named by `name` (field index, footer index); a footer without a value gives none.
QString FooterEntries(const tMemTable& table, const tGridColumns& columns, const QString& name,
                      const std::function<std::optional<QString>(const tGridFooter&)>& valueOf)
{
    QString text;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const std::vector<tGridFooter>* footers = FootersOf(columns, table.Fields(i));
        if (!footers)
            continue;
        // Both indexes count skipped items too, so a name gives the footer's real place: if footer
        // 0 of field 2 has no value, the next one is still "Stat_Field2_Footer1".
        for (size_t j = 0; j < footers->size(); ++j)
            if (const std::optional<QString> value = valueOf((*footers)[j]))
                text += Entry(name.arg(i).arg(j), *value);
    }
    return text;
}

bool TakesField(const tField& field, tRecordVariant variant, int fieldLimit)
{
    if (!field.IsNumeric())
        return false;
    const QString& name = field.FieldName();
    switch (variant) {
    case tRecordVariant::A:
        // The limit itself is excluded: with 3, fields 0 to 2 can pass, and a negative limit
        // switches the test off.
        if (fieldLimit >= 0 && field.Index() >= fieldLimit)
            return false;
        return !IsFormulaName(name) && !name.contains(QLatin1String("_Linearization")) && !field.IsNull();
    case tRecordVariant::B:
    case tRecordVariant::C:
        return !IsFormulaName(name);
    case tRecordVariant::D:
        return !IsFormulaName(name) && !field.IsNull();
    case tRecordVariant::E:
        // Formula columns may pass here because RecordVariables names these entries by field
        // index, so a ':' never gets into the variable name.
        return !field.IsNull();
    case tRecordVariant::F:
        return !IsFormulaName(name) && !name.contains(QLatin1String("_Linearization"));
    }
    return false;
}

bool TakesRowField(const tField& field)
{
    return field.IsNumeric() && !IsFormulaName(field.FieldName());
}

// Row variables of the current record, without a separator scope of their own.
QString CurrentRowEntries(const tMemTable& table)
{
    QString text;
    const QString recNo = QString::number(table.RecNo());
    for (int f = 0; f < table.FieldCount(); ++f) {
        const tField& field = table.Fields(f);
        if (TakesRowField(field))
            text += Entry(field.FieldName() + u'_' + recNo, GetFieldValueText(field));
    }
    return text;
}

} // namespace

QString VariableRowName(const QString& key)
{
    const qsizetype comma = key.indexOf(u',');
    return comma < 0 ? key : key.left(comma);
}

QString ListVariables(const std::vector<tVariableRow>& rows, const QString& prefix)
{
    const tScopedDecimalSeparator point;
    QString text;
    for (const tVariableRow& row : rows)
        text += Entry(prefix + VariableRowName(row.Key), row.Value);
    return text;
}

QString StatFooterVariables(const tMemTable& stat, const tGridColumns& columns)
{
    const tScopedDecimalSeparator point;
    return FooterEntries(stat, columns, QStringLiteral("Stat_Field%1_Footer%2"), [](const tGridFooter& footer) {
        double value = 0;
        // A stored value comes first; without one the footer's text is tried, and a text that is
        // no number gives an empty result, which makes FooterEntries leave the entry out.
        if (footer.Value)
            value = *footer.Value;
        else if (!TryStrToFloatEx(footer.Text, value))
            return std::optional<QString>();
        return std::optional<QString>(FormatFloat(PatternWithoutGrouping(footer.DisplayFormat), value));
    });
}

QString TableFooterVariables(const tMemTable& table, const tGridColumns& columns)
{
    const tScopedDecimalSeparator point;
    return FooterEntries(table, columns, QStringLiteral("Table_Field%1_Footer%2"), [](const tGridFooter& footer) {
        if (footer.Type == QLatin1String("TEXT"))
            return std::optional<QString>();
        if (footer.Value)
            return std::optional<QString>(FormatFloat(PatternWithoutGrouping(footer.DisplayFormat), *footer.Value));
        // The text goes in unparsed, only with its commas turned into points: "2,5" becomes "2.5",
        // and a blank footer still gets its entry.
        return std::optional<QString>(QString(footer.Text).replace(u',', u'.'));
    });
}

QString GetFieldValueText(const tField& field)
{
    const tScopedDecimalSeparator point;
    if (field.DisplayFormat.isEmpty())
        return field.AsString();
    // Fields without a pattern have returned above with their own text. An empty field with the
    // pattern "0.00" is formatted as zero and gives "0.00".
    const QVariant value = field.IsNull() ? QVariant(0.0) : field.Value();
    return field.FormatValue(value, PatternWithoutGrouping(field.DisplayFormat));
}

QString RecordVariables(const tMemTable& table, tRecordVariant variant, int fieldLimit)
{
    const tScopedDecimalSeparator point;
    QString text;
    for (int f = 0; f < table.FieldCount(); ++f) {
        const tField& field = table.Fields(f);
        if (!TakesField(field, variant, fieldLimit))
            continue;
        const QString name =
            variant == tRecordVariant::E ? QStringLiteral("Stat_Field%1").arg(f) : field.FieldName();
        text += Entry(name, GetFieldValueText(field));
    }
    return text;
}

QString RowVariables(const tMemTable& table)
{
    const tScopedDecimalSeparator point;
    return CurrentRowEntries(table);
}

QString AllRowVariables(tMemTable& table)
{
    const tScopedDecimalSeparator point;
    QString text;
    if (!table.Active())
        return text;
    // The guard has to exist before First() moves the cursor, because it is what puts the cursor
    // back, also when a row throws.
    const tTableWalkGuard walk(table);
    for (table.First(); !table.Eof(); table.Next())
        text += CurrentRowEntries(table);
    return text;
}

QString CoefficientVariables(const std::vector<QStringList>& coefficientLists)
{
    const tScopedDecimalSeparator point;
    QString text;
    // arg() is applied to the prefix alone, so a '%' in a line stays as it is. Lines must already
    // read name=value: "A=2" in the second list gives "Chart1_A=2;", as the lists are numbered
    // from 0.
    for (size_t n = 0; n < coefficientLists.size(); ++n)
        for (const QString& line : coefficientLists[n])
            text += QStringLiteral("Chart%1_").arg(n) + line + u';';
    return text;
}

bool CheckGateOpen(const std::vector<tCheckLink>& checks, bool panelShown, int column)
{
    bool open = true;
    if (!panelShown)
        return open;
    // The loop does not stop at a match: a later linked check overwrites the result, so a right
    // answer followed by a wrong one for the same column closes the gate, and the other order
    // opens it.
    for (const tCheckLink& check : checks)
        if (check.Linked && check.Column == column)
            open = check.AnsweredRight;
    return open;
}
