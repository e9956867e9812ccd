/*
 * Puts a degrees or radians choice on the calibrated window as one row of FSwitches, which both
 * sends the sensor's setting and asks for it. The row is locked while a run lasts.
 */
#include "sensors/calibrated/D757FM.h"
#include "sensors/calibrated/RelativeZero.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

TfmD757::TfmD757(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmD757"));
    cbMeasure = AddSwitchCombo("cbMeasure", {QStringLiteral("Градусы"), QStringLiteral("Радианы")});
    FSwitches.Add(tModeSwitch::KeyRow(cbMeasure, "MEASURE", "DR"));
}

void TfmD757::Init()
{
    TfmDatCMeasureMDI::Init();
    if (cbInterpol->currentIndex() != kRawCodesItem)
        FSwitches.Query(cbMeasure);
}

void TfmD757::OnStart()
{
    TfmCalibratedSensor::OnStart();
    // Locked after the base's start, so an exception there leaves the choice usable; OnStop undoes
    // the two steps in reverse order.
    FSwitches.SetEnabled(false);
}

void TfmD757::OnStop()
{
    FSwitches.SetEnabled(true);
    TfmCalibratedSensor::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmD757", [](IMainServices* main) {
    return std::make_unique<TfmD757>(main);
});
} // namespace
