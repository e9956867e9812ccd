#include "windows/DeviceText.h"
#include "services/Numbers.h"
#include <QStringDecoder>

QString DeviceText(const QByteArray& answer)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(Trim(answer));
}
