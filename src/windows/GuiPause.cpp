/*
 * Holds the caller in a nested event loop until the timer fires or the guarded object hides,
 * closes or is destroyed.
 */
#include "windows/GuiPause.h"
#include "platform/BusyGuard.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace {

std::function<void(int)>& PauseHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// Ends the pause when the guarded window hides or closes.
class tPauseWatch : public QObject {
public:
    tPauseWatch(QObject* guard, QEventLoop& loop) : FLoop(loop)
    {
        connect(guard, &QObject::destroyed, &loop, &QEventLoop::quit);
        guard->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            FLoop.quit();
        // The event is only observed; true would keep it from the window.
        return false;
    }

private:
    QEventLoop& FLoop;
};

} // namespace

void SetGuiPauseHook(std::function<void(int)> Hook) { PauseHook() = std::move(Hook); }

void GuiPause(int Ms, QPointer<QObject> Guard)
{
    // The hook comes before the checks, so it also receives pauses of 0 ms or without a guard.
    if (PauseHook()) {
        PauseHook()(Ms);
        return;
    }
    if (Ms <= 0 || !Guard)
        return;
    BusyGuard busy;
    QEventLoop loop;
    // Declared after the loop, so it is destroyed first and its reference stays valid.
    tPauseWatch watch(Guard.data(), loop);
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
