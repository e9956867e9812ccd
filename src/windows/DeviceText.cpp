#include "windows/DeviceText.h"
#include "services/Numbers.h"
#include <QStringDecoder>
#include <QStringEncoder>

QString DeviceText(const QByteArray& answer) { return ShownDeviceText(Trim(answer)); }

bool IsHubAcknowledgement(const QByteArray& answer) { return Trim(answer) == "CONNECT: Ok."; }

bool EndsItemList(const QByteArray& answer) { return answer.startsWith("CONNECT: Error") || Trim(answer).isEmpty(); }

int SettingNumber(const QByteArray& request)
{
    const qsizetype eq = request.indexOf('=');
    return eq < 0 ? -1 : StrToIntDef(Trim(request.mid(eq + 1, 255)), -1);
}
