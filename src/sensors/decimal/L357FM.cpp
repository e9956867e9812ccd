#include "sensors/decimal/L357FM.h"
#include "platform/chart/Plot.h"
#include "windows/SensorWindowRegistry.h"

namespace {
const tSensorWindowRegistration registration("TfmL357", [](IMainServices* main) {
    return std::make_unique<TfmL357>(main);
});
} // namespace

TfmL357::TfmL357(IMainServices* mainServices, QWidget* parent) : TfmQ713(mainServices, parent)
{
    // Latin m: the form's own caption until the sensor names its quantity and units.
    Plot0->leftAxis().setCaption(QStringLiteral("m, г"));
    Plot0->leftAxis().setMinMax(0, 200);
}

bool TfmL357::GetValue(int, double& Value)
{
    return NewestValue(Value);
}
