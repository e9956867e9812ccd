#pragma once
#include <QString>

// Formats a real by a picture pattern: '0' a digit always shown, '#' a digit shown when
// significant, the first '.' the decimal separator's place, ',' anywhere before it turns on
// thousands grouping, "E+00"/"E-00" scientific form, text in single or double quotes and other
// characters literal, and up to three ';'-separated sections for positive, negative and zero
// values. Rounding is half away from zero on the value's 15 significant digits. An empty pattern
// gives the general form. The separators are those of FormatSettings.
QString FormatFloat(const QString& pattern, double value);
// The same with the given decimal separator, whatever FormatSettings says (a number a sensor
// reads with '.').
QString FormatFloat(const QString& pattern, double value, QChar decimalSeparator);

// The same pattern without thousands grouping: every ',' that would turn grouping on is dropped,
// quoted text and everything after a section's point stay as they are. Numbers that are read back
// as numbers (formula variables) are written with it, since a grouped "1,234.50" is no number.
QString PatternWithoutGrouping(const QString& pattern);

// The general form: up to 15 significant digits, no trailing zeros, scientific where a plain form
// would be too long.
QString FloatToStr(double value);
// The same with the given decimal separator, whatever FormatSettings says.
QString FloatToStr(double value, QChar decimalSeparator);
