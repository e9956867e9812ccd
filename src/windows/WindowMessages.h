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

// WM_LINE_MARKER_MOVED for a moving marker (chart::MarkerRole::Moving), else
// WM_STATIC_MARKER_MOVED: wParam = the source window's Tag, the value payload the marker.
struct tMarkerMoved;
void PostMarkerMoved(const tMarkerMoved& marker);
// WM_TABLE_COLUMN_CHANGED: Object = the window whose cell chooser changed.
void PostTableColumnChanged(TfmMDI* window);
// WM_BY_POINTS_CHANGED: wParam = the window's Tag, lParam = its "by points" check box state as
// 0 unchecked, 1 checked, 2 grey. Both ends convert through these two.
qintptr ByPointsParam(Qt::CheckState state);
Qt::CheckState ByPointsState(qintptr param);
void PostByPointsChanged(int tag, Qt::CheckState state);

// The payload of a WM_SENSOR_WINDOW_CLOSED message (a default value when it carries none).
struct tAppMessage;
tSensorWindowClosed SensorWindowClosedOf(const tAppMessage& message);

Q_DECLARE_METATYPE(tSensorWindowClosed)
