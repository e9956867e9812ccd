#pragma once
#include <QList>
#include <QString>

class tDataGrid;
class tField;
class tMemTable;

// Names of the processing-table columns that sensor windows write into. A kind's name is its
// prefix and the model code without '-' ("_T_Q717", "_Q717", "_AMP_Q717"); a channel above 0
// adds "_" and its number ("_Q717_2"). Every field whose name begins with a kind's name belongs
// to it, so one kind may have several columns for repeated readings.
enum class tReadingKind { Time, Value, Amplitude };

QString ReadingColumnName(tReadingKind kind, const QString& modelCode, int channel = 0);

// Appends to Fields, in the table's field order, every field whose name begins with Name taken
// without its '-' characters.
void FieldsStartingWith(const tMemTable& table, const QString& name, QList<tField*>& fields);

// Writes one reading through the grid into the record being edited or inserted (nothing while
// the table browses): into the grid's selected field when it is one of Fields, else into the
// first null field of Fields (the last one when none is null). The selection then moves to the
// field after the one written, wrapping round, so repeated writes fill successive columns. An
// empty list writes nothing and leaves the selection alone.
void WriteFieldValue(tDataGrid& grid, const QList<tField*>& fields, double value);
