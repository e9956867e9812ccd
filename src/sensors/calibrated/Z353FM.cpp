/*
 * Adds a range selector to the calibrated conductivity window. The constructor ties the selector
 * to the RANGE setting, Init asks for the current range, and the switches stay disabled from
 * OnStart to OnStop.
 */
#include "sensors/calibrated/Z353FM.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

TfmZ353::TfmZ353(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmZ353"));
    SetValueAxis(QStringLiteral("G, мСм/см"), 0, 3600);
    cbRange = AddSwitchCombo("cbRange", {QStringLiteral("0..2 мСм/см"), QStringLiteral("0..10 мСм/см")}, -1);
    tModeSwitchRow range = tModeSwitch::KeyRow(cbRange, "RANGE");
    range.NonDigitItem = 0;
    FSwitches.Add(std::move(range));
}

void TfmZ353::Init()
{
    TfmCalibratedSensor::Init();
    // The lookup is by combo box, so the constructor must have added its row first.
    FSwitches.Query(cbRange);
}

void TfmZ353::OnStart()
{
    TfmCalibratedSensor::OnStart();
    FSwitches.SetEnabled(false);
}

void TfmZ353::OnStop()
{
    TfmCalibratedSensor::OnStop();
    FSwitches.SetEnabled(true);
}

namespace {
const tSensorWindowRegistration registration("TfmZ353", [](IMainServices* main) {
    return std::make_unique<TfmZ353>(main);
});
} // namespace
