#pragma once
#include <QByteArray>
#include <QString>

// Device bytes as the log shows them: "0x", two upper-case hexadecimal digits and a blank each.
QString HexBytes(const QByteArray& bytes);
// Device bytes as characters, one per byte, decoded from Windows-1251 (control bytes, NUL
// included, stay as they are).
QString ByteChars(const QByteArray& bytes);
