#include "device/DeviceInfo.h"

#include "services/LogFile.h"
#include "services/Numbers.h"

#include <algorithm>

namespace {

constexpr char FRAME_HEAD = '\xFE';
constexpr char FRAME_TAIL = '\xFF';
constexpr char FRAME_FILL = '\xF7';

bool IsFrameMark(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0xF0 && b <= 0xF3) || c == FRAME_FILL || c == FRAME_TAIL;
}

// The marks a packet-mode stream leaves in any stretch of it that holds a frame boundary: a head
// followed by its counter and a channel marker, fill running on, a tail followed by the next head.
// They are also Windows-1251 letters ("ю", "р".."у", "ч", "я"): a name may hold "юрт", "чч" or
// "яю", so a mark alone does not tell a stream (FramesShown).
bool HoldsStreamMarks(const QByteArray& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        const char next = text[i + 1];
        if (c == FRAME_FILL && (next == FRAME_FILL || next == FRAME_TAIL))
            return true;
        if (c == FRAME_TAIL && next == FRAME_HEAD)
            return true;
        if (c == FRAME_HEAD && i + 2 < text.size() && IsFrameMark(text[i + 2]))
            return true;
    }
    return false;
}

bool IsControl(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

bool HoldsControl(const QByteArray& text)
{
    return std::any_of(text.cbegin(), text.cend(), IsControl);
}

// Whether the marks in an answer come with a stream's frames rather than with letters that sit
// where the marks do. Besides its marks, a stretch of stream holds bytes no text has (the counter
// and the data of most frames), or fill that runs into a tail ("чя", which no word spells) or on
// to the end of the read, where a device's answer has its padding.
bool ShowsFrames(const QByteArray& answer, const QByteArray& text)
{
    if (!HoldsStreamMarks(text))
        return false;
    const QByteArray fillToTail = QByteArray(1, FRAME_FILL) + FRAME_TAIL;
    const QByteArray fillRun(2, FRAME_FILL);
    return HoldsControl(text) || text.contains(fillToTail) || (answer.endsWith(fillRun) && text.endsWith(fillRun));
}

} // namespace

QByteArray InfoAnswerText(const QByteArray& answer)
{
    // Trimmed first: a NUL the idle line put ahead of the text does not end it.
    const QByteArray text = Trim(answer);
    const qsizetype nul = text.indexOf('\0');
    return nul < 0 ? text : Trim(text.left(nul));
}

void ParseInfoAnswer(const QByteArray& answer, tInfoFields& info, bool readCount)
{
    QByteArray rest = InfoAnswerText(answer);
    info.Name = ExtractToken(rest, ',', true);
    info.Version = ExtractToken(rest, ',', true);
    info.Date = ExtractToken(rest, ',', true);
    const QByteArray count = ExtractToken(rest, ',', true);
    info.SerialNumber = ExtractToken(rest, ',', true);
    info.Speed = ExtractToken(rest, ',', true);
    if (!readCount) {
        info.PortCount = 1;
        return;
    }
    const int portCount = StrToIntDef(count, 0);
    if (portCount < 0 || portCount > 255) {
        LogWrite(QStringLiteral("INFO: port count %1 out of range, taken as 0").arg(portCount));
        info.PortCount = 0;
        return;
    }
    info.PortCount = static_cast<unsigned char>(portCount);
}

bool IsIdentification(const QByteArray& answer)
{
    const QByteArray text = InfoAnswerText(answer);
    return !text.isEmpty() && !text.startsWith(',') && !ShowsFrames(answer, text);
}

bool IsUsualIdentification(const QByteArray& answer, bool hub)
{
    if (!IsIdentification(answer))
        return false;
    QByteArray rest = InfoAnswerText(answer);
    // Letters where a stream's marks would be: the device's silence after them tells.
    if (HoldsControl(rest) || HoldsStreamMarks(rest) || rest.count(',') < 3)
        return false;
    if (!hub)
        return true;
    for (int field = 0; field < 3; ++field)
        ExtractToken(rest, ',', true);
    const QByteArray count = Trim(ExtractToken(rest, ',', true));
    return !count.isEmpty() && count.size() <= 3
           && std::all_of(count.cbegin(), count.cend(), [](char c) { return c >= '0' && c <= '9'; });
}
