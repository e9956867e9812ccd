/*
 * Sets the volume axis and binds the exact word "READY=?" to OnGetReady, which handles the answer
 * to the question IsReady asks through AskReady.
 */
#include "sensors/calibrated/D657FM.h"
#include "windows/SensorWindowRegistry.h"

TfmD657::TfmD657(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmD657"));
    SetValueAxis(QStringLiteral("V, мл"), 0, 400, 9);
    RegisterExact("READY=?", &TfmD657::OnGetReady);
}

bool TfmD657::IsReady()
{
    return AskReady();
}

namespace {
const tSensorWindowRegistration registration("TfmD657", [](IMainServices* main) {
    return std::make_unique<TfmD657>(main);
});
} // namespace
