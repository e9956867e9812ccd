/*
 * Pumps a local event loop in short slices until a predicate holds, the time runs out or the guard
 * is lost. The timer and the watch on the guard only end the current slice; WaitUntil then decides
 * the result by checking guard, predicate and deadline again, in that order.
 */
#include "platform/WaitUntil.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

namespace {
thread_local bool gWaiting = false;

// How often the predicate is looked at while nothing wakes the loop; device answers arrive on
// other threads without an event, so a short poll is what notices them.
constexpr int PollMs = 5;

// Ends the pumping at once when the guarded window hides or dies.
class tGuardWatch : public QObject {
public:
    tGuardWatch(QObject* guard, QEventLoop* loop) : FLoop(loop)
    {
        if (!guard)
            return;
        connect(guard, &QObject::destroyed, loop, &QEventLoop::quit);
        guard->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A window that ignores its close event is still visible after the loop quits, so the wait
        // goes on.
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            FLoop->quit();
        return false;
    }

private:
    QEventLoop* FLoop;
};

bool GuardLost(const QPointer<QObject>& guard, bool hadGuard, bool wasShown)
{
    if (!hadGuard)
        return false;
    if (!guard)
        return true;
    const auto* widget = qobject_cast<const QWidget*>(guard.data());
    return wasShown && widget && !widget->isVisible();
}
} // namespace

bool IsWaiting() { return gWaiting; }

bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs, QPointer<QObject> guard)
{
    if (predicate())
        return true;
    if (gWaiting) {
        qWarning("WaitUntil: nested wait refused");
        return false;
    }
    // A QPointer reads null both when no guard was given and after its object died; this tells the
    // two apart later.
    const bool hadGuard = !guard.isNull();
    const auto* widget = qobject_cast<const QWidget*>(guard.data());
    const bool wasShown = widget && widget->isVisible();
    if (GuardLost(guard, hadGuard, wasShown))
        return false;

    gWaiting = true;
    // Resets the flag on every way out, including an exception from the predicate.
    struct tReset {
        ~tReset() { gWaiting = false; }
    } reset;

    // A timeout of zero or less still gets a second look at the predicate, then ends without
    // pumping.
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    QEventLoop loop;
    tGuardWatch watch(guard.data(), &loop);
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (;;) {
        if (GuardLost(guard, hadGuard, wasShown))
            return false;
        if (predicate())
            return true;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        // With 2 ms left the slice lasts 2 ms instead of 5.
        tick.start(static_cast<int>(qMin<qint64>(left, PollMs)));
        loop.exec();
        tick.stop();
    }
}
