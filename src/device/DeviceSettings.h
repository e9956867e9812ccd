#pragma once
#include <QString>

class tSettings;

// The device keys of the program's settings file with their defaults, read in one place. A
// missing key, an empty value or a text that is not a number gives the default.
struct tDeviceSettings {
    int UseFTDI = 1;
    int UseCDC = 0;
    int UseHID = 0;
    int Timeout = 5000;        // ms to settle after a port was opened and RTS raised
    QString HidVid = QStringLiteral("vid_0483");
    QString HidPid = QStringLiteral("pid_5750");
    int IgnoreCD = 0;          // non-zero: a serial device is always a directly attached sensor
    int Latency = 16;          // FTDI latency timer, ms
    int InSize = 4096;         // FTDI USB transfer sizes
    int OutSize = 4096;
    int MaxPackets = 100;      // HID reports drained after a stop; below 1 gives 100
    int HidSendReportID = 2;
    int HidRecvReportID = 1;
};

// The keys of settings (defaults for all when settings is null).
tDeviceSettings ReadDeviceSettings(const tSettings* settings);
