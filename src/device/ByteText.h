#pragma once
#include <QByteArray>
#include <QString>

struct tIoResult;

// Device bytes as the log shows them: "0x", two upper-case hexadecimal digits and a blank each.
QString HexBytes(const QByteArray& bytes);
// Device bytes as characters, one per byte, decoded from Windows-1251 (control bytes, NUL
// included, stay as they are).
QString ByteChars(const QByteArray& bytes);

// A failed transfer as the log names it: what + " Error: " + "Timeout", "Wait Error" (the wait was
// broken off) or the system's reason ("Write Error: Timeout", "Read Error: ...").
QString IoErrorText(const char* what, const tIoResult& result, const QString& reason);
