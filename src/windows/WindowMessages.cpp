#include "windows/WindowMessages.h"
#include "services/AppBus.h"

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
    m.WParam = window ? window->Tag() : 0;
    m.Object = window;
    AppBus::Post(m);
}

tSensorWindowClosed SensorWindowClosedOf(const tAppMessage& message)
{
    if (message.Value.canConvert<tSensorWindowClosed>())
        return message.Value.value<tSensorWindowClosed>();
    tSensorWindowClosed result;
    result.Tag = int(message.WParam);
    return result;
}
