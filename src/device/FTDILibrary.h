#pragma once
#include "device/D2xx.h"

#include <QString>
#include <memory>

class tLibrary;

// The FTDI D2XX library, loaded at run time so that the program starts and works over serial
// ports and HID where the driver is not installed. The file is "libftd2xx.so" (found the usual
// way of the dynamic loader), or the one the environment variable VELTRANA_FTD2XX names.
//
// Construction never fails to the caller: a library that is missing, of another architecture or
// without one of the entry points leaves IsLoaded() false, and the reason goes to the log (or,
// without a log, to a warning box on the GUI thread, else to stderr).
class tFTDILibrary {
public:
    // report false: the caller reports LoadError() itself (the process-wide instance does so
    // outside its lock, as a box may open).
    explicit tFTDILibrary(bool report = true);
    ~tFTDILibrary();
    tFTDILibrary(const tFTDILibrary&) = delete;
    tFTDILibrary& operator=(const tFTDILibrary&) = delete;

    bool IsLoaded() const { return FLibrary != nullptr; }
    // Why the library is not loaded; empty when it is.
    QString LoadError() const { return FLoadError; }
    // Logs the failure, or shows it when there is no log (see above).
    void ReportLoadError() const;
    // The file that was asked for.
    static QString FileName();

    PFT_CreateDeviceInfoList FT_CreateDeviceInfoList = nullptr;
    PFT_GetDeviceInfoList FT_GetDeviceInfoList = nullptr;
    PFT_W32_ReadFile FT_W32_ReadFile = nullptr;
    PFT_W32_WriteFile FT_W32_WriteFile = nullptr;
    PFT_W32_CreateFile FT_W32_CreateFile = nullptr;
    PFT_W32_GetCommState FT_W32_GetCommState = nullptr;
    PFT_W32_SetCommState FT_W32_SetCommState = nullptr;
    PFT_W32_PurgeComm FT_W32_PurgeComm = nullptr;
    PFT_W32_SetCommTimeouts FT_W32_SetCommTimeouts = nullptr;
    PFT_W32_GetCommTimeouts FT_W32_GetCommTimeouts = nullptr;
    PFT_W32_CloseHandle FT_W32_CloseHandle = nullptr;
    PFT_W32_EscapeCommFunction FT_W32_EscapeCommFunction = nullptr;
    PFT_W32_SetCommBreak FT_W32_SetCommBreak = nullptr;
    PFT_W32_ClearCommBreak FT_W32_ClearCommBreak = nullptr;
    PFT_SetLatencyTimer FT_SetLatencyTimer = nullptr;
    PFT_SetUSBParameters FT_SetUSBParameters = nullptr;
    PFT_W32_GetCommModemStatus FT_W32_GetCommModemStatus = nullptr;
    PFT_W32_GetLastError FT_W32_GetLastError = nullptr;

private:
    void Load();

    std::unique_ptr<tLibrary> FLibrary;
    QString FLoadError;
};

// The process-wide instance, made on the first call. Any thread may call it: the instance is made
// under a lock that FreeFTDILibrary takes too.
tFTDILibrary* GetFTDILibrary();
// The same instance shared: an open FTDI port holds it, so the library stays mapped while the
// port needs it even after FreeFTDILibrary.
std::shared_ptr<tFTDILibrary> ShareFTDILibrary();
// Drops the process-wide instance; the next GetFTDILibrary loads the library again.
void FreeFTDILibrary();

// The text the device layer gives when the library is not there.
QString FtdiNotLoadedText();
