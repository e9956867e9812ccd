#pragma once
#include <QByteArray>
#include <QString>

// Device bytes as the log shows them: "0x", two upper-case hexadecimal digits and a blank each.
QString HexBytes(const QByteArray& bytes);
// Device bytes as characters, one per byte, unchanged (NUL bytes included).
QString ByteChars(const QByteArray& bytes);
