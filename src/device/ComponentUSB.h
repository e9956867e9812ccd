#pragma once
#include <QObject>
#include <functional>

class tUsbEventSource;

// Turns the system's USB device changes into two events: some USB device arrived, some left.
// It does not say which one; the handlers find out themselves. Each handler runs inside the
// exception guard, so a failing handler is shown and the next event still arrives.
class TComponentUSB : public QObject {
public:
    // Without a source the system's udev monitor is used; a monitor that cannot be set up leaves
    // the component silent and logs why.
    explicit TComponentUSB(QObject* owner, tUsbEventSource* source = nullptr);

    std::function<void(QObject* sender)> OnUSBArrival;
    std::function<void(QObject* sender)> OnUSBRemove;

private:
    void Dispatch(const QString& action, const QString& subsystem, const QString& devType);
};
