#include "windows/DeviceText.h"
#include "services/Numbers.h"
#include <QStringDecoder>
#include <QStringEncoder>

QString DeviceText(const QByteArray& answer)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(Trim(answer));
}

QByteArray DeviceBytes(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}
