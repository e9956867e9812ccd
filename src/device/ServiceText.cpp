/*
 * Turns device bytes into text for display or a log, and text back into device bytes. The display
 * variants trim or mask the bytes, then share one decoder. Without a windows-1251 converter in Qt,
 * both directions fall back to Latin-1.
 */
#include "device/ServiceText.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString DecodeDeviceText(const QByteArray& bytes)
{
    QStringDecoder cp1251("windows-1251");
    if (!cp1251.isValid())
        return QString::fromLatin1(bytes);
    return cp1251.decode(bytes);
}

QString ShownDeviceText(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return DecodeDeviceText(end < 0 ? bytes : bytes.left(end));
}

QString VisibleDeviceText(const QByteArray& bytes)
{
    QByteArray shown = bytes;
    for (char& c : shown) {
        // Where char is signed, bytes from 0x80 up would be negative without the cast, and
        // Cyrillic letters would turn into dots.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '.';
    }
    return DecodeDeviceText(shown);
}

QByteArray DeviceBytes(const QString& text)
{
    QStringEncoder cp1251("windows-1251");
    if (!cp1251.isValid())
        return text.toLatin1();
    return cp1251.encode(text);
}

QString SpacedHex(const QByteArray& bytes)
{
    QString hex;
    hex.reserve(bytes.size() * 3);
    for (char c : bytes)
        hex += QLatin1Char(' ') + QString::number(static_cast<unsigned char>(c), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return hex;
}
