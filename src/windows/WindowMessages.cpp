/*
 * Wraps window notifications as application messages and posts them on AppBus, mostly with the
 * sender's tag in WParam and a larger payload in Value or Object. The conversions at the end let
 * receivers turn a message's contents back into typed values.
 */
#include "windows/WindowMessages.h"
#include "services/AppBus.h"
#include "platform/chart/ChartTypes.h"
#include "windows/MarkerMessage.h"

void PostSensorWindowClosed(const tSensorWindowClosed& message)
{
    tAppMessage m;
    m.Msg = WM_SENSOR_WINDOW_CLOSED;
    m.WParam = message.Tag;
    m.Value = QVariant::fromValue(message);
    AppBus::Post(m);
}

void PostSetFrequency(int tag, int period)
{
    AppBus::Post(WM_SET_FREQUENCY, tag, period);
}

void PostSetSerialNumber(TfmMDI* window)
{
    tAppMessage m;
    m.Msg = WM_SET_SERIAL_NUMBER;
    // A null window is still announced, under tag 0.
    m.WParam = window ? window->Tag() : 0;
    m.Object = window;
    AppBus::Post(m);
}

void PostMarkerMoved(const tMarkerMoved& marker)
{
    tAppMessage m;
    // Any role other than Moving goes out as a static marker's move.
    m.Msg = marker.Role == int(chart::MarkerRole::Moving) ? WM_LINE_MARKER_MOVED : WM_STATIC_MARKER_MOVED;
    m.WParam = marker.SourceTag;
    m.Value = QVariant::fromValue(marker);
    AppBus::Post(m);
}

void PostTableColumnChanged(TfmMDI* window)
{
    tAppMessage m;
    m.Msg = WM_TABLE_COLUMN_CHANGED;
    m.WParam = window ? window->Tag() : 0;
    m.Object = window;
    AppBus::Post(m);
}

// Checked travels as 1 and PartiallyChecked as 2, the reverse of Qt's own enum values, so a plain
// cast at either end would swap them.
qintptr ByPointsParam(Qt::CheckState state)
{
    switch (state) {
    case Qt::Unchecked: return 0;
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    }
    return 0;
}

Qt::CheckState ByPointsState(qintptr param)
{
    switch (param) {
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    // Unknown numbers, such as 7, read as Unchecked.
    default: return Qt::Unchecked;
    }
}

void PostByPointsChanged(int tag, Qt::CheckState state)
{
    AppBus::Post(WM_BY_POINTS_CHANGED, tag, ByPointsParam(state));
}

tSensorWindowClosed SensorWindowClosedOf(const tAppMessage& message)
{
    if (message.Value.canConvert<tSensorWindowClosed>())
        return message.Value.value<tSensorWindowClosed>();
    // Without the record in Value, only the tag is recovered, from WParam.
    tSensorWindowClosed result;
    result.Tag = int(message.WParam);
    return result;
}
