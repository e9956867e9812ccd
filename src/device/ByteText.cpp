/*
 * Turns device bytes and failed transfers into the text that goes to the log.
 */
#include "device/ByteText.h"

#include "device/ServiceText.h"
#include "platform/CommPort.h"

QString HexBytes(const QByteArray& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    // Each byte yields exactly five characters, so the text grows without reallocating.
    text.reserve(bytes.size() * 5);
    for (const char c : bytes) {
        // Plain char may be signed: without the cast a byte from 0x80 up would shift to a negative
        // index. Byte 0x4B gives digits[4] and digits[11], so "0x4B ".
        const auto b = static_cast<unsigned char>(c);
        text += QLatin1String("0x");
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

QString ByteChars(const QByteArray& bytes)
{
    return DecodeDeviceText(bytes);
}

QString IoErrorText(const char* what, const tIoResult& result, const QString& reason)
{
    const QString head = QLatin1String(what) + QStringLiteral(" Error: ");
    if (result.Status == tIoStatus::Timeout)
        return head + QStringLiteral("Timeout");
    if (result.Status == tIoStatus::Interrupted)
        return head + QStringLiteral("Wait Error");
    // Any status other than the two above ends here, with the caller's reason.
    return head + reason;
}
