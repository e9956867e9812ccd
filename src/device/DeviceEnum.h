#pragma once
#include "device/D2xx.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class tDevice;
class tSettings;

// The open devices, in discovery order; the list owns them.
using tDeviceList = std::vector<std::unique_ptr<tDevice>>;

// Probes candidates of one transport the way every transport does: one detector per candidate,
// started `StaggerMs` apart, waited for in creation order, found devices appended. When the list
// is still empty afterwards (devices found by an earlier transport count) the 10001 text is
// raised. Nothing escapes: every failure is logged with the transport's prefix ("COM: " …).
// `candidates` is called inside the guard, so a failure to list is logged the same way.
void EnumerateDevices(const QString& logPrefix, const std::function<QStringList()>& candidates,
                      unsigned char accessType, const tSettings* settings, tDeviceList& devices);

// FTDI devices through the FTDI library: every node of the library's device list is a candidate,
// named by its location id as a signed decimal number; failures are logged after "FTW32: ".
void EnumFtdiDevices(tDeviceList& devices, const tSettings* settings);

// The library's device list. Throws Exception with the reason: the library not loaded, the list
// or its nodes unavailable, or a device count no USB bus can hold.
std::vector<FT_DEVICE_LIST_INFO_NODE> FtdiDeviceNodes();

// Serial ports: the system's ports, then the paths of VELTRANA_EXTRA_PORTS; no port at all raises
// the 10000 text (logged after "COM: ").
void EnumComDevices(tDeviceList& devices, const tSettings* settings);

// HID devices of the system's HID library whose "vid_%04x&pid_%04x" text (lower-case hexadecimal)
// followed by the path contains both the HID_VID and the HID_PID setting (case-sensitive); the id
// is the path. Failures are logged after "HID: ".
void EnumHidDevices(tDeviceList& devices, const tSettings* settings);

// The serial candidates; tests replace the provider so that they probe only their own ports.
using tPortListProvider = std::function<QStringList()>;
QStringList SystemSerialPorts();
tPortListProvider SetSerialPortProvider(tPortListProvider provider);

// The paths of a colon-separated list, empty entries skipped, each path once.
QStringList ParseExtraPorts(const QString& value);

// Pause between two detector starts; tests shorten it.
int StaggerMs();
void SetStaggerMs(int ms);
