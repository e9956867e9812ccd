#pragma once
#include <QByteArray>
#include <QString>

// Device text travels as Windows-1251 bytes; these turn it into what the service windows show
// and back into what they send.

// The bytes decoded from Windows-1251.
QString DecodeDeviceText(const QByteArray& bytes);
// The bytes decoded from Windows-1251 with every control byte (NUL, CR, LF ...) shown as '.', so
// a reply keeps its full length on one line of a log window.
QString VisibleDeviceText(const QByteArray& bytes);
// Device text as a user is shown it: up to its first NUL (an answer's padding), decoded. The
// log keeps every byte.
QString ShownDeviceText(const QByteArray& bytes);
// Text typed by the user as the Windows-1251 bytes a device understands ('?' for what has none).
QByteArray DeviceBytes(const QString& text);
// Every byte as a blank and two upper-case hexadecimal digits: " 49 00 C8".
QString SpacedHex(const QByteArray& bytes);
