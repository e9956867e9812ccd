#include "device/DeviceInfo.h"

#include "services/LogFile.h"
#include "services/Numbers.h"

#include <algorithm>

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

bool IsIdentification(const QByteArray& answer)
{
    QByteArray rest = Trim(answer);
    if (std::any_of(rest.cbegin(), rest.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return false;
    if (rest.count(',') < 3)
        return false;
    const QByteArray name = ExtractToken(rest, ',', true);
    ExtractToken(rest, ',', true);
    ExtractToken(rest, ',', true);
    const QByteArray count = ExtractToken(rest, ',', true).trimmed();
    return !name.isEmpty() && !count.isEmpty() && count.size() <= 3
           && std::all_of(count.cbegin(), count.cend(), [](char c) { return c >= '0' && c <= '9'; });
}
