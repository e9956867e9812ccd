/*
 * Turns the name=value lists of a processing template into typed values: flags, numbers, write
 * modes, table columns, preset rows and fit functions. The readers look a key up with ListValue
 * and give a default, an empty optional or the caller's current value when the text does not
 * convert. A column is read name and type word first, because its kind is derived from both.
 * Nothing is kept between calls except constant lookup tables.
 */
#include "processing/ProcessTemplate.h"
#include "services/Numbers.h"

#include <utility>

bool ReadFlag(const QStringList& list, const QString& key)
{
    return ListValue(list, key).toUpper() == QLatin1String("TRUE");
}

int ReadInt(const QStringList& list, const QString& key, int defaultValue)
{
    return StrToIntDef(ListValue(list, key), defaultValue);
}

double ReadReal(const QStringList& list, const QString& key, double defaultValue)
{
    double value = defaultValue;
    return TryStrToFloatEx(ListValue(list, key), value) ? value : defaultValue;
}

namespace {

// The value of the word (upper-cased) in a table of upper-case words.
template <typename T, size_t N>
std::optional<T> WordValue(const QString& word, const std::pair<const char*, T> (&table)[N])
{
    // Only the word is upper-cased, so a table entry holding a lower-case letter could never
    // match.
    const QString upper = word.toUpper();
    for (const auto& [text, value] : table)
        if (upper == QLatin1String(text))
            return value;
    return std::nullopt;
}

} // namespace

tTableWriteMode ReadTableMode(const QStringList& list, tTableWriteMode current)
{
    static const std::pair<const char*, tTableWriteMode> modes[] = {
        {"APPEND", tTableWriteMode::Append},
        {"REWRITE", tTableWriteMode::Rewrite},
        {"EDIT", tTableWriteMode::Edit},
        {"REWRITE_APPEND", tTableWriteMode::RewriteAppend},
        {"REWRITE_MULTI", tTableWriteMode::RewriteMulti},
    };
    return WordValue(ListValue(list, QStringLiteral("tsTable.Mode")), modes).value_or(current);
}

namespace {

bool IsBlank(QChar c) { return c.unicode() <= u' '; }

// The quoted item that starts at `pos` (on the opening quote); `pos` ends after the closing
// quote, or at the end of the text when the quote is never closed.
QString TakeQuoted(const QString& text, qsizetype& pos)
{
    QString item;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text.at(pos++);
        if (c != u'"') {
            item += c;
        } else if (pos < text.size() && text.at(pos) == u'"') {
            // A doubled quote stands for one: "a""b" yields the item a"b, and pos steps over the
            // second quote so that it does not close the item.
            item += c;
            ++pos;
        } else {
            break;
        }
    }
    return item;
}

} // namespace

QStringList SplitCommaText(const QString& text)
{
    QStringList items;
    qsizetype pos = 0;
    const qsizetype end = text.size();
    while (pos < end && IsBlank(text.at(pos)))
        ++pos;
    while (pos < end) {
        if (text.at(pos) == u'"') {
            items << TakeQuoted(text, pos);
        } else {
            const qsizetype start = pos;
            while (pos < end && !IsBlank(text.at(pos)) && text.at(pos) != u',')
                ++pos;
            // On a comma the item is empty and pos has not moved; the comma step below moves it
            // on. In "1,,3," the second comma gives the empty item between 1 and 3.
            items << text.mid(start, pos - start);
        }
        while (pos < end && IsBlank(text.at(pos)))
            ++pos;
        if (pos < end && text.at(pos) == u',') {
            // The outer loop stops after a comma at the very end, so the empty item behind it has
            // to be added here.
            if (pos + 1 == end)
                items << QString();
            ++pos;
            while (pos < end && IsBlank(text.at(pos)))
                ++pos;
        }
    }
    return items;
}

QStringList ReadPresetRow(const QStringList& list, int r)
{
    QString row = ListValue(list, QStringLiteral("Data%1").arg(r));
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (row.size() >= 2 && row.startsWith(u'"') && row.endsWith(u'"'))
        row = row.mid(1, row.size() - 2);
    return SplitCommaText(row);
}

std::optional<tFieldType> FieldTypeOf(const QString& text)
{
    static const std::pair<const char*, tFieldType> types[] = {
        {"STRING", tFieldType::String}, {"INTEGER", tFieldType::Integer}, {"FLOAT", tFieldType::Float},
        {"AUTOINC", tFieldType::AutoInc}, {"BLOB", tFieldType::Blob},
    };
    return WordValue(text, types);
}

// The order of the tests decides: a ':' wins over a leading '_', and the named '_' kinds come
// before the general one, which would otherwise take them as sensors. The type counts only for
// plain names, so an "AUTOINC" column named "_X" is still a sensor. Unlike type words, names are
// matched in their exact letter case.
tColumnKind ColumnKindOf(const QString& name, std::optional<tFieldType> type)
{
    if (name.contains(u':'))
        return tColumnKind::Formula;
    if (name.startsWith(QLatin1String("_Linearization")))
        return tColumnKind::Linearization;
    if (name == QLatin1String("_Camera_Photo"))
        return tColumnKind::CameraPhoto;
    for (const char* prefix : {"_Camera_Point_", "_Camera_Line_", "_Camera_Angle_", "_Camera_Circle_"})
        if (name.startsWith(QLatin1String(prefix)))
            return tColumnKind::CameraObject;
    if (name.startsWith(u'_'))
        return tColumnKind::Sensor;
    return type == tFieldType::AutoInc ? tColumnKind::Number : tColumnKind::Input;
}

bool IsReadOnlyColumnName(const QString& name)
{
    return name.startsWith(u'_') || name.contains(u':');
}

tTemplateColumn ReadTemplateColumn(const QStringList& list, int n)
{
    tTemplateColumn column;
    const QString prefix = QStringLiteral("Field%1_").arg(n);
    column.Name = ListValue(list, prefix + QLatin1String("Name"));
    column.TypeText = ListValue(list, prefix + QLatin1String("Type"));
    column.Type = FieldTypeOf(column.TypeText);
    column.Kind = ColumnKindOf(column.Name, column.Type);
    column.ReadOnly = IsReadOnlyColumnName(column.Name);
    return column;
}

const QStringList& BuiltInFunctionTexts()
{
    // The position of a text is its tBuiltInFunction value, since BuiltInFunctionOf casts the
    // index: "Y=B" at index 3 is Constant. A text inserted or moved here needs the same change in
    // the enumeration, and the editor's choice is cut from the front of this list.
    static const QStringList texts{
        QStringLiteral(u"Y=A\u00B7X+B"),
        QStringLiteral(u"Y=A\u00B7X"),
        QStringLiteral(u"Y=A\u00B7X^2+B\u00B7X"),
        QStringLiteral(u"Y=B"),
        QStringLiteral(u"Y=A\u00B7X^0.5"),
        QStringLiteral(u"Y=A\u00B7X^2"),
        QStringLiteral(u"Y=A\u00B7X^2+B\u00B7X+Yo"),
        QStringLiteral(u"Y=A\u00B7cos^2(W-Wo)"),
        QStringLiteral(u"Y=A\u00B7cos(2\u043F/T\u00B7t+B)"),
    };
    return texts;
}

QStringList EditorBuiltInFunctionTexts()
{
    return BuiltInFunctionTexts().mid(0, 6);
}

tBuiltInFunction BuiltInFunctionOf(const QString& name)
{
    const qsizetype index = BuiltInFunctionTexts().indexOf(name);
    return index < 0 ? tBuiltInFunction::None : static_cast<tBuiltInFunction>(index);
}
