#include "windows/DeviceText.h"
#include "services/Numbers.h"
#include <QStringDecoder>
#include <QStringEncoder>

QString DeviceText(const QByteArray& answer) { return ShownDeviceText(Trim(answer)); }

bool IsHubAcknowledgement(const QByteArray& answer) { return Trim(answer) == "CONNECT: Ok."; }
