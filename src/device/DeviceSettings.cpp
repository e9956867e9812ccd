/*
 * Starts from the defaults in tDeviceSettings and overwrites them field by field from the
 * settings. Each number passes its field's present value as the fallback, so a key that gives
 * nothing leaves the field as it was. With null settings the defaults go back untouched.
 */
#include "device/DeviceSettings.h"

#include "services/Settings.h"

tDeviceSettings ReadDeviceSettings(const tSettings* settings)
{
    tDeviceSettings s;
    if (!settings)
        return s;
    s.UseFTDI = settings->GetInt(QStringLiteral("UseFTDI"), s.UseFTDI);
    s.UseCDC = settings->GetInt(QStringLiteral("UseCDC"), s.UseCDC);
    s.UseHID = settings->GetInt(QStringLiteral("UseHID"), s.UseHID);
    s.Timeout = settings->GetInt(QStringLiteral("Timeout"), s.Timeout);
    // This call takes no fallback, so the empty check does that work: an empty text keeps
    // "vid_0483".
    const QString vid = settings->GetSettingByName(QStringLiteral("HID_VID"));
    if (!vid.isEmpty())
        s.HidVid = vid;
    const QString pid = settings->GetSettingByName(QStringLiteral("HID_PID"));
    if (!pid.isEmpty())
        s.HidPid = pid;
    s.IgnoreCD = settings->GetInt(QStringLiteral("IgnoreCD"), s.IgnoreCD);
    s.Latency = settings->GetInt(QStringLiteral("Latency"), s.Latency);
    s.InSize = settings->GetInt(QStringLiteral("InSize"), s.InSize);
    s.OutSize = settings->GetInt(QStringLiteral("OutSize"), s.OutSize);
    s.MaxPackets = settings->GetInt(QStringLiteral("MaxPackets"), s.MaxPackets);
    // A stored 0 or -5 is a valid number to GetInt and gets past its fallback; here it becomes
    // 100.
    if (s.MaxPackets < 1)
        s.MaxPackets = 100;
    s.HidSendReportID = settings->GetInt(QStringLiteral("HID_SendReportID"), s.HidSendReportID);
    s.HidRecvReportID = settings->GetInt(QStringLiteral("HID_RecvReportID"), s.HidRecvReportID);
    return s;
}
