#pragma once
#include "platform/MemTable.h"
#include "services/Settings.h"
#include "windows/ProcessWindow.h"

#include <QString>
#include <QStringList>
#include <optional>

// Reading the processing template: the name=value lists of an experiment record (Process, Table,
// Statistic, SourceData, TempData). Key names match in any letter case, the first entry of a name
// wins and a key that is missing reads as the empty text (ListValue). A value that cannot be read
// gives the caller's default; nothing here reports anything.

// On when the value, upper-cased, is "TRUE"; anything else, the empty text included, is off.
bool ReadFlag(const QStringList& list, const QString& key);
// A decimal integer (blanks around allowed), else the default.
int ReadInt(const QStringList& list, const QString& key, int defaultValue);
// A real written with '.' or ',' as the decimal separator, else the default.
double ReadReal(const QStringList& list, const QString& key, double defaultValue);
// The "tsTable.Mode" word of the Process list ("Append", "Rewrite", "Edit", "Rewrite_Append",
// "Rewrite_Multi" in any letter case); any other value, a missing key included, keeps `current`.
tTableWriteMode ReadTableMode(const QStringList& list, tTableWriteMode current);

// Splits a comma text: items are separated by commas and by blanks (any character up to the
// space), blanks around items are dropped, an item may be enclosed in double quotes (a doubled
// quote inside stands for one), and a comma at the very end yields one more empty item.
// "1,,3," gives "1", "", "3", ""; "1 2" gives "1", "2".
QStringList SplitCommaText(const QString& text);
// The items of preset row r, the Table key "Data<r>". The row is written enclosed in double
// quotes; one pair still around it (a reader that kept them) is removed before splitting. A
// missing row has no items.
QStringList ReadPresetRow(const QStringList& list, int r);

// The data type of a "Field<n>_Type" value: "STRING", "INTEGER", "FLOAT", "AUTOINC" or "BLOB" in
// any letter case; anything else is no type, and a table with such a column cannot be opened.
std::optional<tFieldType> FieldTypeOf(const QString& text);

// What fills a table column, told by its field name (and the type for the row number).
enum class tColumnKind {
    Number,        // an "AUTOINC" column with a plain name: the running row number
    Input,         // a plain name: typed in by the user
    Sensor,        // "_", "_T_" or "_AMP_" + model code [+ "_" + data line]: a sensor window's value
    Formula,       // a name containing ':' is an expression over the other columns
    CameraPhoto,   // "_Camera_Photo": the frame taken from the camera window
    CameraObject,  // "_Camera_Point_", "_Camera_Line_", "_Camera_Angle_", "_Camera_Circle_" + value
    Linearization, // "_Linearization...": computed by the expression chosen in its title
};
tColumnKind ColumnKindOf(const QString& name, std::optional<tFieldType> type);
// Names the program fills (a leading '_') and formulas (a ':') cannot be edited in the grid.
bool IsReadOnlyColumnName(const QString& name);

// Column n of a Table or Statistic list, as its Field<n>_Name and Field<n>_Type give it.
struct tTemplateColumn {
    QString Name;
    QString TypeText;
    std::optional<tFieldType> Type; // none for an unknown type word
    tColumnKind Kind = tColumnKind::Input;
    bool ReadOnly = false;
};
tTemplateColumn ReadTemplateColumn(const QStringList& list, int n);

// The built-in fit functions, by their texts (the multiplication sign is the middle dot U+00B7,
// pi is the Cyrillic letter pe). A function name selects a built-in only when it matches one of
// the texts exactly.
enum class tBuiltInFunction {
    None = -1,
    Line,           // "Y=A·X+B"
    Proportional,   // "Y=A·X"
    Parabola,       // "Y=A·X^2+B·X"
    Constant,       // "Y=B"
    SquareRoot,     // "Y=A·X^0.5"
    Square,         // "Y=A·X^2"
    ParabolaOffset, // "Y=A·X^2+B·X+Yo"
    CosineSquared,  // "Y=A·cos^2(W-Wo)"
    Harmonic,       // "Y=A·cos(2п/T·t+B)"
};
// All nine texts in the order of the enumeration.
const QStringList& BuiltInFunctionTexts();
// The first six: those the set-up editor offers.
QStringList EditorBuiltInFunctionTexts();
tBuiltInFunction BuiltInFunctionOf(const QString& name);
