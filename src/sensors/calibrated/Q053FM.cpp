/*
 * Gives the calibrated window a 0 to 100 °C axis with the default tick count and registers it as
 * TfmQ053.
 */
#include "sensors/calibrated/Q053FM.h"
#include "windows/SensorWindowRegistry.h"

TfmQ053::TfmQ053(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmQ053"));
    SetValueAxis(QStringLiteral("t, °C"), 0, 100);
}

namespace {
const tSensorWindowRegistration registration("TfmQ053", [](IMainServices* main) {
    return std::make_unique<TfmQ053>(main);
});
} // namespace
