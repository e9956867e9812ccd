#pragma once
#include "windows/MDIFM.h"
#include <QMetaType>

// The application messages a window posts about itself (AppBus; the main window handles them).

// WM_SENSOR_WINDOW_CLOSED: wParam = the window's Tag, the value payload a tSensorWindowClosed.
void PostSensorWindowClosed(const tSensorWindowClosed& message);
// WM_SET_FREQUENCY: wParam = the sensor index, lParam = the sampling period in µs.
void PostSetFrequency(int tag, int period);
// WM_SET_SERIAL_NUMBER: Object = the window (null when it is gone before delivery), wParam = its
// Tag; the main window reads the new number back with GetSerialNumber.
class TfmMDI;
void PostSetSerialNumber(TfmMDI* window);

// The payload of a WM_SENSOR_WINDOW_CLOSED message (a default value when it carries none).
struct tAppMessage;
tSensorWindowClosed SensorWindowClosedOf(const tAppMessage& message);

Q_DECLARE_METATYPE(tSensorWindowClosed)
