/*
 * Sets up the calibrated window for conductivity from 0 to 5 мСм/см and registers its factory
 * during static initialization.
 */
#include "sensors/calibrated/Z357FM.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "windows/SensorWindowRegistry.h"

TfmZ357::TfmZ357(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmZ357"));
    SetValueAxis(QStringLiteral("G, мСм/см"), 0, 5, 11);
    // One fixed and one optional decimal: 2.5 stays 2.5.
    Plot0->leftAxis().setLabelFormat(QStringLiteral("###0.0#"));
}

namespace {
const tSensorWindowRegistration registration("TfmZ357", [](IMainServices* main) {
    return std::make_unique<TfmZ357>(main);
});
} // namespace
