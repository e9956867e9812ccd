#pragma once
#include "device/ServiceText.h"

#include <QByteArray>
#include <QString>

// A sensor's answer as shown text: trimmed of every byte <= 0x20 at both ends (NUL padding
// included), ended at a NUL within and decoded from Windows-1251, the sensors' character set.
QString DeviceText(const QByteArray& answer);
// A hub's acknowledgement of a setting: "CONNECT: Ok.", padded with blanks and NULs.
bool IsHubAcknowledgement(const QByteArray& answer);
// Text typed for a sensor goes out through DeviceBytes (device/ServiceText.h).
