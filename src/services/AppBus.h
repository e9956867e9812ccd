#pragma once
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

// Application messages: what workers and windows post to the main window instead of calling it.
//
// Post from any thread; the message arrives on the GUI thread, as a queued event, at the one
// receiver (a tAppBusReceiver, normally the main window's), in posting order. With no receiver the
// message is dropped and logged. Messages still queued when the receiver is destroyed are dropped
// with it. The receiver's handler runs inside Guard(): an exception is shown and delivery goes on.
//
//   AppBus::Post(WM_MEASURE_PACKET, deviceId);                          // from a worker
//   AppBus::Post({WM_TABLE_COLUMN_CHANGED, 0, 0, {}, this});            // a window as payload
//
// Payloads are values (QVariant) or a QPointer to a QObject; a QPointer whose object died before
// delivery arrives null. Post a QPointer payload only from the thread that owns its object.

inline constexpr int WM_APP = 0x8000;
inline constexpr int WM_MEASURE_SEND_ERROR = WM_APP + 100;
inline constexpr int WM_MEASURE_RECV_ERROR = WM_APP + 101;
inline constexpr int WM_MEASURE_PACKET = WM_APP + 102;
inline constexpr int WM_LINE_MARKER_MOVED = WM_APP + 103;
inline constexpr int WM_STATIC_MARKER_MOVED = WM_APP + 104;
inline constexpr int WM_MARKERS_SYNC = WM_APP + 105;
inline constexpr int WM_TABLE_COLUMN_CHANGED = WM_APP + 106;
inline constexpr int WM_BY_POINTS_CHANGED = WM_APP + 107;
inline constexpr int WM_SET_SERIAL_NUMBER = WM_APP + 108;
inline constexpr int WM_SENSOR_TUNING = WM_APP + 109;
inline constexpr int WM_SENSOR_WINDOW_CLOSED = WM_APP + 500;
inline constexpr int WM_SET_BUSY = WM_APP + 501;
inline constexpr int WM_SET_FREQUENCY = WM_APP + 1001;
inline constexpr int WM_SENSOR_DISCONNECTED = WM_APP + 1002;

// The message's name ("WM_MEASURE_PACKET"), or its number in hex for an unknown one; for logs.
QString AppMessageName(int msg);

// One application message.
struct tAppMessage {
    int Msg = 0;
    qintptr WParam = 0;
    qintptr LParam = 0;
    QVariant Value;           // a value payload (for example a marker's position)
    QPointer<QObject> Object; // a window or object payload; null when it died before delivery
};

namespace AppBus {
// Thread-safe. False when there was no receiver (the message was dropped and logged).
bool Post(const tAppMessage& message);
bool Post(int msg, qintptr wParam = 0, qintptr lParam = 0);
} // namespace AppBus

// The receiver of application messages. Lives on the GUI thread. The newest receiver gets the
// messages; when it is destroyed, the one before it (if still alive) takes over.
class tAppBusReceiver : public QObject {
    Q_OBJECT
public:
    using tHandler = std::function<void(const tAppMessage&)>;

    explicit tAppBusReceiver(tHandler handler, QObject* parent = nullptr);
    ~tAppBusReceiver() override;

    // The QEvent type application messages travel as.
    static QEvent::Type EventType();

protected:
    bool event(QEvent* e) override;

private:
    tHandler FHandler;
};
