/*
 * Turns the exception in flight into text, logs it and shows it in a box on the GUI thread.
 * InstallExceptionDisplay registers ShowCurrentException as the handler, which needs an active
 * exception when it is called. EAbort ends there with neither a log line nor a box.
 */
#include "services/Guarded.h"

#include "platform/Exception.h"
#include "services/LogFile.h"
#include "services/UiPrompts.h"

#include <QCoreApplication>
#include <QThread>

namespace {
// Needs no lock, since ShowErrorBox runs only on the GUI thread, called there directly or queued
// to it.
bool gShowing = false;

void ShowErrorBox(const QString& text)
{
    if (gShowing) {
        LogWrite(QStringLiteral("Error not shown, an error box is already open: ") + text);
        return;
    }
    gShowing = true;
    struct tReset {
        ~tReset() { gShowing = false; }
    } reset;
    try {
        Prompts().Error(text);
    } catch (...) {
        LogWrite(QStringLiteral("Error box failed: ") + text);
    }
}
} // namespace

QString ExceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Non-VCL Exception");
    }
}

void ShowCurrentException()
{
    const std::exception_ptr error = std::current_exception();
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return;
    } catch (...) {
    }
    const QString text = ExceptionText(error);
    LogWrite(text);
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object there is no GUI thread to show a box on, so the log line is all
    // that remains.
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        ShowErrorBox(text);
    else
        QMetaObject::invokeMethod(app, [text] { ShowErrorBox(text); }, Qt::QueuedConnection);
}

void InstallExceptionDisplay() { SetExceptionHandler(&ShowCurrentException); }
