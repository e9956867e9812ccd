/*
 * Adds two setting boxes to a calibrated current window and hands both to FSwitches, which queries
 * them after the base's Init and keeps them disabled during a run.
 */
#include "sensors/calibrated/V653FM.h"
#include "sensors/calibrated/V6xxFM.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

TfmV653::TfmV653(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmV653"));
    SetValueAxis(QStringLiteral("I, мА"), -3000, 3000, 13);
    cbRange = AddSwitchCombo("cbRange", {QStringLiteral("±300 мА"), QStringLiteral("±3000 мА")});
    cbVoltage = AddSwitchCombo("cbVoltage", {QStringLiteral("Постоянное напряжение"), QStringLiteral("Переменное напряжение")});
    // Init queries the switches by their combo box, so each row has to be added here, after its
    // box has been created.
    FSwitches.Add(tModeSwitch::KeyRow(cbRange, "RANGE"));
    FSwitches.Add(TfmV6XX::VoltageRow(cbVoltage));
}

void TfmV653::Init()
{
    TfmCalibratedSensor::Init();
    FSwitches.Query(cbRange);
    FSwitches.Query(cbVoltage);
}

void TfmV653::OnStart()
{
    TfmCalibratedSensor::OnStart();
    FSwitches.SetEnabled(false);
}

void TfmV653::OnStop()
{
    // The reverse of OnStart: the boxes are released before the base finishes the stop.
    FSwitches.SetEnabled(true);
    TfmCalibratedSensor::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmV653", [](IMainServices* main) {
    return std::make_unique<TfmV653>(main);
});
} // namespace
