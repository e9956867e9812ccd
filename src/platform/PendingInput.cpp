/*
 * Removes posted keyboard, pointer, touch, tablet and context menu events from the calling
 * thread's queue.
 */
#include "platform/PendingInput.h"

#include <QCoreApplication>
#include <QEvent>

void DiscardPendingInput()
{
    static const QEvent::Type inputTypes[] = {
        QEvent::KeyPress,          QEvent::KeyRelease,   QEvent::ShortcutOverride,    QEvent::Shortcut,
        QEvent::MouseButtonPress,  QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseMove,
        QEvent::Wheel,             QEvent::TouchBegin,   QEvent::TouchUpdate,         QEvent::TouchEnd,
        QEvent::TabletPress,       QEvent::TabletRelease, QEvent::TabletMove,         QEvent::ContextMenu,
    };
    // A null receiver means every object's events of that type; other types, such as paint events
    // and timers, stay queued.
    for (QEvent::Type type : inputTypes)
        QCoreApplication::removePostedEvents(nullptr, type);
}
