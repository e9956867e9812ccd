#pragma once
#include <functional>
#include <optional>

class tField;
class tMemTable;

// The fill of a table column with a constant increment, which the processing window and its
// variants run on their tables.

// Asks for the step in the input box "Ввод данных" ("Введите шаг инкремента :", starting empty)
// until the text reads as a real number ('.' or ','); a text that does not shows "Введите
// вещественное число." and the box again with that text. Cancel gives nothing.
std::optional<double> AskIncrementStep();

// Edits and posts every record of `table`, first to last, setting `field` to valueOf(record
// number, counted from 1). Each post runs the table's events as usual. The table's controls are
// off meanwhile and its cursor is back where it was on every path; a record left in edit by an
// exception is cancelled.
void FillColumn(tMemTable& table, tField& field, const std::function<double(int recNo)>& valueOf);
