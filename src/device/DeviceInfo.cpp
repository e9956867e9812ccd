#include "device/DeviceInfo.h"

#include "services/LogFile.h"
#include "services/Numbers.h"

void ParseInfoAnswer(const QByteArray& answer, tInfoFields& info)
{
    QByteArray rest = Trim(answer);
    info.Name = ExtractToken(rest, ',', true);
    info.Version = ExtractToken(rest, ',', true);
    info.Date = ExtractToken(rest, ',', true);
    const QByteArray count = ExtractToken(rest, ',', true);
    info.SerialNumber = ExtractToken(rest, ',', true);
    info.Speed = ExtractToken(rest, ',', true);
    const int portCount = StrToIntDef(count, 0);
    if (portCount < 0 || portCount > 255) {
        LogWrite(QStringLiteral("INFO: port count %1 out of range, taken as 0").arg(portCount));
        info.PortCount = 0;
        return;
    }
    info.PortCount = static_cast<unsigned char>(portCount);
}
