/*
 * Carries messages from any thread to a handler through Qt's event queue. Post wraps a copy of the
 * message in an event for the newest receiver, and that receiver's event() unwraps it and calls
 * the handler. Receivers enrol in their constructor and leave in their destructor; the list they
 * share is touched only under gMutex.
 */
#include "services/AppBus.h"

#include "platform/Guard.h"
#include "services/LogFile.h"

#include <QCoreApplication>
#include <mutex>

namespace {
class tAppEvent : public QEvent {
public:
    explicit tAppEvent(tAppMessage message) : QEvent(tAppBusReceiver::EventType()), Message(std::move(message)) {}
    tAppMessage Message;
};

// Receivers newest last. Posting and unregistering take the same lock, so an event is never
// posted to a receiver that is being destroyed.
std::mutex gMutex;
// A function-local static is built on first use, so the list exists however early a receiver is
// made. Callers must hold gMutex.
QList<tAppBusReceiver*>& Receivers()
{
    static QList<tAppBusReceiver*> receivers;
    return receivers;
}
} // namespace

QString AppMessageName(int msg)
{
    switch (msg) {
    case WM_MEASURE_SEND_ERROR: return QStringLiteral("WM_MEASURE_SEND_ERROR");
    case WM_MEASURE_RECV_ERROR: return QStringLiteral("WM_MEASURE_RECV_ERROR");
    case WM_MEASURE_PACKET: return QStringLiteral("WM_MEASURE_PACKET");
    case WM_LINE_MARKER_MOVED: return QStringLiteral("WM_LINE_MARKER_MOVED");
    case WM_STATIC_MARKER_MOVED: return QStringLiteral("WM_STATIC_MARKER_MOVED");
    case WM_MARKERS_SYNC: return QStringLiteral("WM_MARKERS_SYNC");
    case WM_TABLE_COLUMN_CHANGED: return QStringLiteral("WM_TABLE_COLUMN_CHANGED");
    case WM_BY_POINTS_CHANGED: return QStringLiteral("WM_BY_POINTS_CHANGED");
    case WM_SET_SERIAL_NUMBER: return QStringLiteral("WM_SET_SERIAL_NUMBER");
    case WM_SENSOR_TUNING: return QStringLiteral("WM_SENSOR_TUNING");
    case WM_SENSOR_WINDOW_CLOSED: return QStringLiteral("WM_SENSOR_WINDOW_CLOSED");
    case WM_SET_BUSY: return QStringLiteral("WM_SET_BUSY");
    case WM_SET_FREQUENCY: return QStringLiteral("WM_SET_FREQUENCY");
    case WM_SENSOR_DISCONNECTED: return QStringLiteral("WM_SENSOR_DISCONNECTED");
    // A number without a case comes out as upper-case hex, for example 0x8001.
    default: return QStringLiteral("0x") + QString::number(msg, 16).toUpper();
    }
}

bool AppBus::Post(const tAppMessage& message)
{
    {
        std::lock_guard lock(gMutex);
        if (!Receivers().isEmpty()) {
            // postEvent only queues, so no handler runs while the lock is held. Qt takes ownership
            // of the event and deletes it.
            QCoreApplication::postEvent(Receivers().constLast(), new tAppEvent(message));
            return true;
        }
    }
    // The lock is already released here, so writing the log does not hold up other posters.
    LogWrite(QStringLiteral("AppBus: %1 (wParam %2, lParam %3) dropped: no receiver")
                 .arg(AppMessageName(message.Msg))
                 .arg(message.WParam)
                 .arg(message.LParam));
    return false;
}

bool AppBus::Post(int msg, qintptr wParam, qintptr lParam) { return Post(tAppMessage{msg, wParam, lParam, {}, {}}); }

tAppBusReceiver::tAppBusReceiver(tHandler handler, QObject* parent) : QObject(parent), FHandler(std::move(handler))
{
    std::lock_guard lock(gMutex);
    Receivers().append(this);
}

tAppBusReceiver::~tAppBusReceiver()
{
    // Leaving the list comes first, while the object is still whole; the QObject destructor then
    // discards the events still queued for it.
    std::lock_guard lock(gMutex);
    Receivers().removeOne(this);
}

QEvent::Type tAppBusReceiver::EventType()
{
    // Registered once, on first use, so the sender and event() compare the same number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool tAppBusReceiver::event(QEvent* e)
{
    // This test is what makes the cast below valid; other events go to QObject.
    if (e->type() != EventType())
        return QObject::event(e);
    const tAppMessage& message = static_cast<tAppEvent*>(e)->Message;
    if (FHandler)
        Guard([&] { FHandler(message); });
    return true;
}
