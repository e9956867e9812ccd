// The window classes of this family that are the framework's calibrated window itself. Their
// creators are registered here, in a library the program links whole, so they are always kept.
#include "windows/CalibratedSensorFM.h"
#include "windows/SensorWindowRegistry.h"

namespace {

std::unique_ptr<TfmMeasureMDI> CreateCalibratedSensor(IMainServices* main)
{
    return std::make_unique<TfmCalibratedSensor>(main);
}

const tSensorWindowRegistration calibratedSensor("TfmCalibratedSensor", CreateCalibratedSensor);

} // namespace
