/*
 * Loads the FTDI driver library at run time, fills a table of function pointers from it and keeps
 * one shared instance for the process. The constructor turns a load failure into a stored reason,
 * which is reported separately through the log, a box or stderr. Sharing, creating and dropping
 * the instance go through one lock, while reporting happens after the lock is released.
 */
#include "device/FTDILibrary.h"

#include "device/Library.h"
#include "platform/Exception.h"
#include "services/LogFile.h"
#include "services/UiPrompts.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <mutex>

namespace {

std::mutex gLock;
std::shared_ptr<tFTDILibrary> gInstance;

const QString kUnusable = QStringLiteral("Использование интерфейса FTDI невозможно!");

template <typename T>
void Resolve(const tLibrary& library, T& pointer, const char* name)
{
    // The cast is unchecked: the name must belong to the function type of the pointer it fills.
    pointer = reinterpret_cast<T>(library.GetProc(QString::fromLatin1(name)));
}

} // namespace

// Without a log the user is told at once; a box is only ever shown on the GUI thread.
void tFTDILibrary::ReportLoadError() const
{
    if (IsLoaded())
        return;
    const QString& reason = FLoadError;
    if (Log) {
        LogWrite(reason);
        LogWrite(kUnusable);
        return;
    }
    const QString text = kUnusable + QStringLiteral("\r\nПричина: ") + reason;
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        Prompts().Warning(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QString tFTDILibrary::FileName()
{
    const QString name = qEnvironmentVariable("VELTRANA_FTD2XX");
    return name.isEmpty() ? QStringLiteral("libftd2xx.so") : name;
}

tFTDILibrary::tFTDILibrary(bool report)
{
    try {
        Load();
    } catch (const Exception& e) {
        // The object lives on with no library. Pointers resolved before the failure keep their
        // values, so IsLoaded() is the test to make before a call, not a single pointer.
        FLibrary.reset();
        FLoadError = e.Message();
    }
    if (report)
        ReportLoadError();
}

tFTDILibrary::~tFTDILibrary() = default;

void tFTDILibrary::Load()
{
    auto library = std::make_unique<tLibrary>(FileName());
    Resolve(*library, FT_CreateDeviceInfoList, "FT_CreateDeviceInfoList");
    Resolve(*library, FT_GetDeviceInfoList, "FT_GetDeviceInfoList");
    Resolve(*library, FT_W32_ReadFile, "FT_W32_ReadFile");
    Resolve(*library, FT_W32_WriteFile, "FT_W32_WriteFile");
    Resolve(*library, FT_W32_CreateFile, "FT_W32_CreateFile");
    Resolve(*library, FT_W32_GetCommState, "FT_W32_GetCommState");
    Resolve(*library, FT_W32_SetCommState, "FT_W32_SetCommState");
    Resolve(*library, FT_W32_PurgeComm, "FT_W32_PurgeComm");
    Resolve(*library, FT_W32_SetCommTimeouts, "FT_W32_SetCommTimeouts");
    Resolve(*library, FT_W32_GetCommTimeouts, "FT_W32_GetCommTimeouts");
    Resolve(*library, FT_W32_CloseHandle, "FT_W32_CloseHandle");
    Resolve(*library, FT_W32_EscapeCommFunction, "FT_W32_EscapeCommFunction");
    Resolve(*library, FT_W32_SetCommBreak, "FT_W32_SetCommBreak");
    Resolve(*library, FT_W32_ClearCommBreak, "FT_W32_ClearCommBreak");
    Resolve(*library, FT_SetLatencyTimer, "FT_SetLatencyTimer");
    Resolve(*library, FT_SetUSBParameters, "FT_SetUSBParameters");
    Resolve(*library, FT_W32_GetCommModemStatus, "FT_W32_GetCommModemStatus");
    Resolve(*library, FT_W32_GetLastError, "FT_W32_GetLastError");
    // Ownership moves in last, so an exception at any step above leaves FLibrary null and the
    // local unique_ptr unloads the file.
    FLibrary = std::move(library);
}

std::shared_ptr<tFTDILibrary> ShareFTDILibrary()
{
    std::shared_ptr<tFTDILibrary> made;
    {
        std::lock_guard lock(gLock);
        if (gInstance)
            return gInstance;
        // An instance that failed to load is kept too: later calls return it without a new attempt
        // or report until FreeFTDILibrary drops it.
        made = gInstance = std::make_shared<tFTDILibrary>(false);
    }
    made->ReportLoadError();
    return made;
}

tFTDILibrary* GetFTDILibrary()
{
    // The temporary shared_ptr ends here, so the raw pointer holds nothing alive. Code that must
    // outlast FreeFTDILibrary keeps the result of ShareFTDILibrary instead.
    return ShareFTDILibrary().get();
}

void FreeFTDILibrary()
{
    std::shared_ptr<tFTDILibrary> old;
    {
        std::lock_guard lock(gLock);
        // The swap only empties gInstance; old is released after the lock, so an unload never runs
        // while other threads wait on gLock.
        old.swap(gInstance);
    }
}

QString FtdiNotLoadedText()
{
    return QStringLiteral("??? Библиотека доступа через интерфейс FTDI не загружена!");
}
