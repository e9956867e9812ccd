#pragma once
#include <QByteArray>
#include <QString>

// Numbers typed by users or sent by sensors may use '.' or ',' whatever the locale says.
QString NormalizeDecimalSeparator(const QString& text);
// Reads a real with the locale's separator (after normalising); throws EConvertError.
double StrToFloatEx(const QString& text);
bool TryStrToFloatEx(const QString& text, double& value);
// Reads a real with the locale's separator only (no normalising); throws EConvertError.
double StrToFloat(const QString& text);
bool TryStrToFloat(const QString& text, double& value);

// Rounds away from zero from a fraction of 0.49 on; clamps to the int range, NaN gives 0.
int RoundValue(double x);

// Takes the text up to the first separator; with cut, removes it and the separator from source.
QString ExtractToken(QString& source, QChar separator, bool cut);
QByteArray ExtractToken(QByteArray& source, char separator, bool cut);

// A decimal integer with an optional sign, blanks around allowed; else the default.
int StrToIntDef(const QString& text, int defaultValue);
int StrToIntDef(const QByteArray& text, int defaultValue);
// The same reading; a text that is no such integer throws EConvertError.
int StrToInt(const QString& text);

// Strips every byte or character <= 0x20 at both ends (NUL padding of device answers included).
QByteArray Trim(const QByteArray& bytes);
QString Trim(const QString& text);
