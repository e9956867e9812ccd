#pragma once
#include "device/ServiceText.h"

#include <QByteArray>
#include <QString>

// A sensor's answer as shown text: trimmed of every byte <= 0x20 at both ends (NUL padding
// included), ended at a NUL within and decoded from Windows-1251, the sensors' character set.
QString DeviceText(const QByteArray& answer);
// A hub's acknowledgement of a setting: "CONNECT: Ok.", padded with blanks and NULs.
bool IsHubAcknowledgement(const QByteArray& answer);
// The link's own text for an exchange that failed on the link ("CONNECT: Error #14": no answer,
// a cut one, or one too late), as the relay hands it over. Unlike a refusal it does not say
// whether the sensor took the command.
bool IsLinkFailure(const QByteArray& answer);
// The end of a list a sensor gives item by item on request: the link's failure text
// ("CONNECT: Error ...") or an answer with nothing in it (a sensor silent until the time-out).
bool EndsItemList(const QByteArray& answer);
// The number a setting the window sent carries ("SUB_CHANNEL=3" -> 3): its text after the first
// "=" (at most 255 bytes), trimmed, as an integer; -1 without "=" or when it is no integer.
int SettingNumber(const QByteArray& request);
// Text typed for a sensor goes out through DeviceBytes (device/ServiceText.h).
