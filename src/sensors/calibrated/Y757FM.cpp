/*
 * Sets up the calibrated window with a power axis in мВт and registers a factory that builds it
 * under "TfmY757".
 */
#include "sensors/calibrated/Y757FM.h"
#include "windows/SensorWindowRegistry.h"

TfmY757::TfmY757(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmY757"));
    SetValueAxis(QStringLiteral("P, мВт"), 0, 100, 11);
}

namespace {
const tSensorWindowRegistration registration("TfmY757", [](IMainServices* main) {
    return std::make_unique<TfmY757>(main);
});
} // namespace
