#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// One change of a device as the system reports it.
struct tUsbEvent {
    QString Action;    // "add", "remove", "bind", "change" …
    QString Subsystem; // "usb"
    QString DevType;   // "usb_device", "usb_interface"
};

// Where device changes come from. The real source is the udev monitor below; tests feed events
// through Emit().
class tUsbEventSource : public QObject {
public:
    using QObject::QObject;
    std::function<void(const tUsbEvent&)> Handler;
    void Emit(const tUsbEvent& event)
    {
        if (Handler)
            Handler(event);
    }
};

// The udev monitor on netlink, filtered on usb/usb_device, read on the GUI thread through a
// socket notifier. When it cannot be set up (no udev, no netlink in a container) it stays silent
// and Error() says why.
class tUdevUsbMonitor : public tUsbEventSource {
public:
    explicit tUdevUsbMonitor(QObject* parent = nullptr);
    ~tUdevUsbMonitor() override;
    const QString& Error() const { return FError; }

private:
    void ReadEvents();
    struct tImpl;
    std::unique_ptr<tImpl> FImpl;
    QString FError;
};
