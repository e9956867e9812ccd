/*
 * Turns device changes read from a udev netlink socket into calls of the inherited Emit(). The
 * constructor builds the chain in order: context, monitor, filter, descriptor, notifier; the first
 * step that fails stores its reason and returns. The notifier is made last, so after a failure
 * nothing is connected and ReadEvents() does not run.
 */
#include "platform/UsbMonitor.h"

#include "platform/Guard.h"

#include <QSocketNotifier>
#include <libudev.h>

struct tUdevUsbMonitor::tImpl {
    udev* Udev = nullptr;
    udev_monitor* Monitor = nullptr;
    QSocketNotifier* Notifier = nullptr;
    ~tImpl()
    {
        if (Monitor)
            udev_monitor_unref(Monitor);
        if (Udev)
            udev_unref(Udev);
    }
};

tUdevUsbMonitor::tUdevUsbMonitor(QObject* parent) : tUsbEventSource(parent), FImpl(std::make_unique<tImpl>())
{
    FImpl->Udev = udev_new();
    if (!FImpl->Udev) {
        FError = QStringLiteral("udev is not available");
        return;
    }
    FImpl->Monitor = udev_monitor_new_from_netlink(FImpl->Udev, "udev");
    if (!FImpl->Monitor) {
        FError = QStringLiteral("the udev netlink monitor cannot be created");
        return;
    }
    // The filter is installed before receiving is enabled, so no event of another kind is queued
    // in between.
    if (udev_monitor_filter_add_match_subsystem_devtype(FImpl->Monitor, "usb", "usb_device") < 0
        || udev_monitor_enable_receiving(FImpl->Monitor) < 0) {
        FError = QStringLiteral("the udev monitor cannot receive events");
        return;
    }
    const int fd = udev_monitor_get_fd(FImpl->Monitor);
    if (fd < 0) {
        FError = QStringLiteral("the udev monitor has no descriptor");
        return;
    }
    FImpl->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FImpl->Notifier, &QSocketNotifier::activated, this, GuardedSlot([this](auto&&...) { ReadEvents(); }));
}

tUdevUsbMonitor::~tUdevUsbMonitor() = default;

void tUdevUsbMonitor::ReadEvents()
{
    // Drain everything pending: a hub with several interfaces sends a burst at once.
    while (udev_device* device = udev_monitor_receive_device(FImpl->Monitor)) {
        // udev returns null for a property the device lacks, which becomes an empty string here.
        auto text = [](const char* s) { return s ? QString::fromUtf8(s) : QString(); };
        const tUsbEvent event{text(udev_device_get_action(device)), text(udev_device_get_subsystem(device)),
                              text(udev_device_get_devtype(device))};
        // The event holds its own copies of the strings, so the device can be released before the
        // handler runs.
        udev_device_unref(device);
        Emit(event);
    }
}
