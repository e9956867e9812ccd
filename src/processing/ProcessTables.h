#pragma once
#include <QString>
#include <QStringList>

class tMemTable;
class tGridColumns;

// Tables of the processing window from a Table or Statistic list of the processing template:
// fields, preset rows, field display settings and grid footers. The processing window builds its
// tables with them and the set-up editor its previews.

// How far a template is applied. The editor's previews take neither the length of text columns
// nor the texts of "TEXT" footers.
struct tTableTemplateOptions {
    bool FieldSizes = true;
    bool FooterTexts = true;
};

// Template counts drive loops: a count above its cap is cut to the cap and the cut is logged.
inline constexpr int kMaxChartCount = 100;
inline constexpr int kMaxTemplateCount = 1000;
int CappedCount(int count, int cap, const QString& key);

// The number of columns (FieldCount) and of preset rows (RecordCount) of a list, capped.
int TemplateFieldCount(const QStringList& list);
int TemplateRecordCount(const QStringList& list);

// Closes the table, drops its fields and defines one field per column of the list, in column
// order, then opens it and applies the template (ApplyTableTemplate). A column whose type is
// none of the five raises an Exception naming the column and the type; the table then stays
// closed.
void DefineFields(tMemTable& table, const QStringList& list, const tTableTemplateOptions& options = {});

// On an empty, open table: appends and posts the preset rows Data0 .. Data<RecordCount - 1>
// (items beyond the last field are ignored, an empty item leaves its field empty), goes to the
// first row, and sets every field's label, default expression, read-only flag, display format
// (numeric fields only) and visibility. Numbers in preset rows are read with '.'; the table's
// controls are off meanwhile. A value that does not convert raises EConvertError and the row
// being filled is dropped.
void ApplyTableTemplate(tMemTable& table, const QStringList& list);

// The footer rows of a grid's columns (columns follow the fields): FooterRowCount rows, and per
// column its Field<n>_Footer<j> entries with their display format and upper-cased type; a "TEXT"
// footer shows its Value. Computed types are left blank for the statistics to fill.
void DefineFooters(tGridColumns& columns, const QStringList& list, const tTableTemplateOptions& options = {});
