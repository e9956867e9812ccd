/*
 * Holds the column list of a grid and derives its texts from it: titles, cells, footer statistics
 * and export lines. CalcFooters walks the table and stores its results in the footers, from where
 * FooterText and ExportLines read them, so it has to run before an export that should show current
 * figures. SetMultiTitle and CalcFooters report through Changed(); adding, clearing or rebuilding
 * columns does not, and leaves that call to the caller.
 */
#include "platform/GridColumns.h"
#include "platform/DisplayFormat.h"
#include "platform/MemTable.h"

#include <cmath>

void tGridColumns::Clear()
{
    FColumns.clear();
}

// The returned reference points into the vector, so the next Add or Clear may invalidate it;
// finish setting up one column before adding another.
tGridColumn& tGridColumns::Add(const QString& fieldName, const QString& title)
{
    tGridColumn column;
    column.FieldName = fieldName;
    column.Title = title.isEmpty() ? fieldName : title;
    FColumns.push_back(std::move(column));
    return FColumns.back();
}

void tGridColumns::BuildFromTable(const tMemTable& table)
{
    // Drops the old columns together with their widths, patterns and footers.
    FColumns.clear();
    for (int i = 0; i < table.FieldCount(); ++i) {
        const tField& field = table.Fields(i);
        tGridColumn& column = Add(field.FieldName(), field.DisplayName());
        column.Visible = field.Visible;
    }
}

int tGridColumns::IndexOfField(const QString& fieldName) const
{
    // When several columns show the same field, the first one is found.
    for (int i = 0; i < Count(); ++i)
        if (FColumns[size_t(i)].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

tGridColumn* tGridColumns::ColumnByFieldName(const QString& fieldName)
{
    const int i = IndexOfField(fieldName);
    return i < 0 ? nullptr : &FColumns[size_t(i)];
}

void tGridColumns::SetFooterRowCount(int count)
{
    FFooterRowCount = std::max(count, 0);
}

void tGridColumns::SetMultiTitle(bool on)
{
    FMultiTitle = on;
    Changed(tChange::Layout);
}

QString tGridColumns::ShownTitle(int column) const
{
    if (column < 0 || column >= Count())
        return {};
    const QString& title = FColumns[size_t(column)].Title;
    // The replacement works on a copy, so the stored title keeps its '|' and the mode can be
    // switched back.
    return FMultiTitle ? QString(title).replace(u'|', u'\n') : title;
}

QString tGridColumns::FooterText(int row, int column) const
{
    if (row < 0 || row >= FFooterRowCount || column < 0 || column >= Count())
        return {};
    const auto& footers = FColumns[size_t(column)].Footers;
    // A column may have fewer footers than the grid has footer rows; the missing ones read as
    // empty.
    return size_t(row) < footers.size() ? footers[size_t(row)].Text : QString();
}

namespace {

struct tColumnStats {
    double Mean = 0;
    double Avg1 = 0;
    double ErrSqr = 0;
};

// Two walks from the first record to the last, as the statistics are defined: the sum, then the
// squares about the mean.
tColumnStats ColumnStats(tMemTable& table, const tField& field)
{
    tColumnStats stats;
    double sum = 0;
    int n = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        if (field.IsNull())
            continue;
        sum += field.AsFloat();
        ++n;
    }
    // Records exist but hold only nulls: the statistics stay 0 and are printed as 0, whereas a
    // table without records gets blank footers.
    if (n == 0)
        return stats;
    stats.Mean = sum / n;
    if (n > 1)
        stats.Avg1 = sum / (n - 1);
    double squares = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        if (field.IsNull())
            continue;
        const double d = field.AsFloat() - stats.Mean;
        squares += d * d;
    }
    stats.ErrSqr = std::sqrt(squares) / n;
    return stats;
}

} // namespace

void tGridColumns::CalcFooters(tMemTable& table, const QStringList& computedTypes)
{
    if (!table.Active())
        return;
    {
        // The inner block ends the guard before Changed() runs, so the handler finds the cursor
        // back in its place.
        tTableWalkGuard walk(table);
        for (int f = 0; f < table.FieldCount(); ++f) {
            const tField& field = table.Fields(f);
            tGridColumn* column = ColumnByFieldName(field.FieldName());
            // Skipping here spares two walks through the table for a column with nothing to fill.
            if (!column || column->Footers.empty())
                continue;
            const bool hasRecords = !table.IsEmpty();
            const tColumnStats stats = hasRecords ? ColumnStats(table, field) : tColumnStats{};
            for (tGridFooter& footer : column->Footers) {
                if (!computedTypes.contains(footer.Type))
                    continue;
                if (!hasRecords) {
                    footer.Text.clear();
                    footer.Value.reset();
                    continue;
                }
                // A listed type other than these three gets 0.
                const double value = footer.Type == QLatin1String("AVG")     ? stats.Mean
                                     : footer.Type == QLatin1String("AVG_1") ? stats.Avg1
                                     : footer.Type == QLatin1String("ERR_SQR") ? stats.ErrSqr
                                                                               : 0.0;
                footer.Text = FormatDisplayFloat(footer.DisplayFormat, value);
                // Keeps the full value, while Text may be rounded by the pattern.
                footer.Value = value;
            }
        }
    }
    Changed(tChange::Footers);
}

QString tGridColumns::CellText(const tMemTable& table, int row, int column) const
{
    if (column < 0 || column >= Count())
        return {};
    const tGridColumn& c = FColumns[size_t(column)];
    const tField* field = table.FindField(c.FieldName);
    if (!field)
        return {};
    // The column's own pattern wins over the field's.
    const QString pattern = c.DisplayFormat.isEmpty() ? field->DisplayFormat : c.DisplayFormat;
    return field->FormatValue(table.RowValue(row, field->Index()), pattern);
}

QString tGridColumns::CellText(const tMemTable& table, int column) const
{
    return CellText(table, table.CurrentRow(), column);
}

QStringList tGridColumns::ExportLines(tMemTable& table) const
{
    QStringList lines;
    QStringList cells;
    const auto visibleCells = [&](const std::function<QString(int)>& text) {
        cells.clear();
        for (int i = 0; i < Count(); ++i)
            if (FColumns[size_t(i)].Visible)
                cells << text(i);
        return cells.join(QLatin1Char('\t'));
    };
    // Uses the stored title and not ShownTitle, whose line breaks would split the heading over
    // several lines.
    lines << visibleCells([&](int i) { return FColumns[size_t(i)].Title; });
    // An inactive table still exports its titles and footer rows.
    if (table.Active()) {
        tTableWalkGuard walk(table);
        for (table.First(); !table.Eof(); table.Next())
            lines << visibleCells([&](int i) { return CellText(table, i); });
    }
    for (int row = 0; row < FFooterRowCount; ++row)
        lines << visibleCells([&](int i) { return FooterText(row, i); });
    return lines;
}

void tGridColumns::Changed(tChange change)
{
    if (OnChanged) {
        // Calls a copy, so a handler that replaces or clears OnChanged does not destroy itself
        // while running.
        const auto handler = OnChanged;
        handler(change);
    }
}
