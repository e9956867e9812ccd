/*
 * Drives widgets from a test without a running event loop: finds actions and runs them, then
 * delivers posted events by hand. The two pump functions alternate between testing a condition and
 * processing events; PumpEventsUntil only returns false on timeout, while
 * PumpEventsWhileProgressing also records a test failure.
 */
#include "support/UiHelpers.h"
#include <QComboBox>

#include "platform/Action.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

bool ExecuteAction(const QObject* root, const QString& name)
{
    auto* action = Child<QAction>(root, name);
    if (!action)
        return false;
    if (auto* act = qobject_cast<tAction*>(action))
        return act->Execute(act);
    // A disabled or hidden action cannot be picked from a menu, so it counts as not executed.
    if (!action->isEnabled() || !action->isVisible())
        return false;
    action->trigger();
    return true;
}

QStringList ComboItems(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; combo && i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

void FlushPostedEvents()
{
    // Handlers may post again; a few rounds settle what one round started.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    FlushDeferredDeletes();
}

// processEvents() leaves deferred deletes pending when no event loop runs; naming the event type
// delivers them.
void FlushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The clock is read only after done() has failed, so a goal already met succeeds even with
        // a timeout of 0.
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool PumpEventsWhileProgressing(const std::function<bool()>& done, const std::function<qint64()>& progress,
                                int stallMs, int limitMs)
{
    QElapsedTimer all;
    all.start();
    QElapsedTimer still;
    still.start();
    qint64 last = progress();
    while (!done()) {
        const qint64 now = progress();
        if (now != last) {
            last = now;
            // Any change, even downwards, restarts this timer but not the overall one. With
            // stallMs 500, a change every 400 ms never counts as a stall, and only done() or
            // limitMs ends the loop.
            still.restart();
        } else if (still.elapsed() > stallMs) {
            ADD_FAILURE() << "no progress for " << stallMs << " ms (progress stood at " << now << ")";
            return false;
        }
        if (all.elapsed() > limitMs) {
            ADD_FAILURE() << "the goal was still not reached after " << limitMs << " ms although progress went on to "
                          << now;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
