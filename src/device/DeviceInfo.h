#pragma once
#include <QByteArray>

// The six comma-separated fields of an INFO or ID answer, byte-exact as the device sent them.
struct tInfoFields {
    QByteArray Name;
    QByteArray Version;
    QByteArray Date;
    unsigned char PortCount = 0;
    QByteArray SerialNumber;
    QByteArray Speed;   // 0: packet-mode frames; otherwise the baud rate of the raw stream
};

// A device's own INFO answer.
struct tDeviceInfo : tInfoFields {};

// One sensor port from LIST and ID: Name is the model code, "NULL" for an empty port and
// "ERROR" for a failed one.
struct tInfo : tInfoFields {};

// Splits an answer: trimmed of every byte <= 0x20 at both ends (NUL padding included), then cut
// at commas; a missing field is empty. A port count that is not a number gives 0, and so does
// one outside 0..255 (logged: it does not fit the byte the count is kept in).
void ParseInfoAnswer(const QByteArray& answer, tInfoFields& info);

// Whether an answer reads as a device's identification rather than whatever else a device may
// send (the frames of a stream it was left running): trimmed as above, it holds no control
// byte, has at least the name, version, date and port count fields, a name, and a port count of
// one to three decimal digits.
bool IsIdentification(const QByteArray& answer);
