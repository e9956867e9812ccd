/*
 * Decodes the raw byte answers of sensors and hubs, sorts them into kinds and reads back the
 * number in a sent setting.
 */
#include "windows/DeviceText.h"
#include "device/Device.h"
#include "services/Numbers.h"
#include <QStringDecoder>
#include <QStringEncoder>

QString DeviceText(const QByteArray& answer) { return ShownDeviceText(Trim(answer)); }

bool IsHubAcknowledgement(const QByteArray& answer) { return Trim(answer) == "CONNECT: Ok."; }

bool IsLinkFailure(const QByteArray& answer) { return Trim(answer) == Trim(DirectErrorText("CONNECT", -1)); }

bool EndsItemList(const QByteArray& answer) { return answer.startsWith("CONNECT: Error") || Trim(answer).isEmpty(); }

int SettingNumber(const QByteArray& request)
{
    const qsizetype eq = request.indexOf('=');
    // Only the first '=' splits: "A=B=3" leaves "B=3", no integer, hence -1.
    return eq < 0 ? -1 : StrToIntDef(Trim(request.mid(eq + 1, 255)), -1);
}
