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

// The text of an answer: trimmed of every byte <= 0x20 at both ends (an idle line may put a NUL
// ahead of it), then up to its first NUL (firmware that pads its answer buffer may leave stale
// bytes behind it), trimmed again.
QByteArray InfoAnswerText(const QByteArray& answer);

// Splits an answer's text (InfoAnswerText) at commas; a missing field is empty. With readCount,
// a port count that is not a number gives 0, and so does one outside 0..255 (logged: it does
// not fit the byte the count is kept in); without it (a directly attached sensor, which has one
// port whatever it says) the count is 1.
void ParseInfoAnswer(const QByteArray& answer, tInfoFields& info, bool readCount = true);

// Whether an answer can be a device's identification: its text names the device and shows no
// frames of the measurement stream that a device left streaming sends instead of an answer. The
// stream's marks (a frame head 0xFE followed by its counter and a channel marker; runs of fill
// 0xF7; a tail 0xFF followed by the next head) are Windows-1251 letters too ("юрт", "чч", "яю"),
// so they count as frames only beside bytes no text holds, fill running into a tail, or fill
// running on to the end of an answer that has no padding.
bool IsIdentification(const QByteArray& answer);

// Whether an identification has the usual form: text without control bytes or letters where a
// stream's marks would be, with at least the fields up to the port count, and for a hub a port
// count of one to three digits. An identification that has not may still be one, but may also be
// stream bytes that happen to look like text; the device must then fall silent after it (tDevice).
bool IsUsualIdentification(const QByteArray& answer, bool hub);
