#pragma once
#include <QString>
#include <QStringList>
#include <vector>

class tField;
class tGridColumns;
class tMemTable;

// The pieces of the variable texts the processing window hands the formula evaluator: entries of
// a name, '=', a number written with '.' and ';', back to back, so that pieces join by plain
// concatenation. Every piece is built under '.' as the decimal separator and puts the previous
// separator back on every path. None of them changes a table; the ones that walk a table put its
// cursor back.
//
// Numbers whose display pattern groups thousands are written with the pattern less its grouping:
// a grouped "1,234.50" is no number to the evaluator, and an entry it cannot read would end the
// variable table for every later name.

// A row of the source or intermediate list.
struct tVariableRow {
    QString Key;
    QString Value;
};

// The variable name of a list row: its key up to the first ','.
QString VariableRowName(const QString& key);

// One entry per row, top to bottom: prefix, name, '=', the value as typed, ';'.
QString ListVariables(const std::vector<tVariableRow>& rows, const QString& prefix);

// "Stat_Field<i>_Footer<j>=<value>;" for every footer of the columns of `stat`'s fields whose value
// is a number (whatever the footer's type), formatted with the footer's pattern.
QString StatFooterVariables(const tMemTable& stat, const tGridColumns& columns);
// "Table_Field<i>_Footer<j>=<value>;" for every footer of the columns of `table`'s fields that is
// not "TEXT"; a blank footer gives an empty value (read as 0).
QString TableFooterVariables(const tMemTable& table, const tGridColumns& columns);

// A numeric field's value as a variable carries it: with a display pattern the value formatted
// by it (0 for an empty field), else the field's own text (empty for an empty field).
QString GetFieldValueText(const tField& field);

// Which numeric fields of one record become variables (the record variants of the handlers).
//   A  calculated columns at post: no formula or linearisation columns, none at or above
//      `fieldLimit` (when not negative), no empty fields
//   B  calculated columns while editing: no formula columns, empty fields included
//   C  check values: as B
//   D  chart points over the processing table: no formula columns, no empty fields
//   E  chart points over the statistics table: every field, named "Stat_Field<i>", no empty fields
//   F  the whole-table pass after a source change: no formula or linearisation columns, empty
//      fields included
enum class tRecordVariant { A, B, C, D, E, F };
QString RecordVariables(const tMemTable& table, tRecordVariant variant, int fieldLimit = -1);

// Row variables "<name>_<recno>=<value>;" of numeric fields, empty ones included, formula columns
// left out: a formula column's name begins with no variable name (":U*:I"), and the evaluator
// ends its variable table at an entry whose name reads empty, so every later variable (the table
// footers that follow in the statistics handler) would be lost; no formula could name such a
// variable anyway.
// Of the current record.
QString RowVariables(const tMemTable& table);
// Of every record, first to last; the cursor is back where it was afterwards.
QString AllRowVariables(tMemTable& table);

// "Chart<N>_<line>;" for every line of every chart's coefficient list, chart by chart.
QString CoefficientVariables(const std::vector<QStringList>& coefficientLists);

// The check-value gate of one computed column: open unless the check panel is shown and the
// highest-numbered check linked to that column is not answered right.
struct tCheckLink {
    bool Linked = false;
    int Column = 0;
    bool AnsweredRight = false;
};
bool CheckGateOpen(const std::vector<tCheckLink>& checks, bool panelShown, int column);
