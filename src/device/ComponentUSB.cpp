/*
 * Filters raw USB events down to whole devices coming and going, and passes each to the matching
 * handler.
 */
#include "device/ComponentUSB.h"

#include "platform/Guard.h"
#include "platform/UsbMonitor.h"
#include "services/LogFile.h"

TComponentUSB::TComponentUSB(QObject* owner, tUsbEventSource* source) : QObject(owner)
{
    if (!source) {
        auto* monitor = new tUdevUsbMonitor(this);
        if (!monitor->Error().isEmpty())
            LogWrite(QStringLiteral("USB notification is off: ") + monitor->Error());
        // A monitor that reported an error is still used as the source, so the line below never
        // meets a null pointer.
        source = monitor;
    }
    source->Handler = [this](const tUsbEvent& e) { Dispatch(e.Action, e.Subsystem, e.DevType); };
}

void TComponentUSB::Dispatch(const QString& action, const QString& subsystem, const QString& devType)
{
    // One plugged device also raises events for its interfaces; dropping those avoids repeated
    // calls.
    if (subsystem != QLatin1String("usb") || devType != QLatin1String("usb_device"))
        return;
    const bool arrival = action == QLatin1String("add");
    if (!arrival && action != QLatin1String("remove"))
        return;
    // The handler is looked up per event, so it may be set or replaced after construction; an
    // unset one is skipped.
    const auto& handler = arrival ? OnUSBArrival : OnUSBRemove;
    if (handler)
        Guard([&] { handler(this); });
}
