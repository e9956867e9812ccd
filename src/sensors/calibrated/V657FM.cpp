/*
 * Sets up a voltage window with one switch between two kinds of reading. The constructor describes
 * the switch's commands as a row of FSwitches; queries, choices and locking during a run then go
 * through that row.
 */
#include "sensors/calibrated/V657FM.h"
#include "platform/chart/Axis.h"
#include "windows/MySensor.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QToolBar>

TfmV657::TfmV657(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmV657"));
    SetValueAxis(QStringLiteral("Напряжение U, В"), -25, 25, 11);
    // Both controls are hidden and not deleted, so inherited code that refers to them still finds
    // them.
    tlbCalibrate->hide();
    cbInterpol->hide();
    cbMode = AddSwitchCombo("cbMode", {QStringLiteral("Мгновенные значения"), QStringLiteral("Действующее значение")});

    // The mode's commands are not key settings: "6" asks, "0" and "1" set, and only a setting the
    // hub acknowledged brings the re-queries.
    tModeSwitchRow mode;
    mode.Combo = cbMode;
    mode.Query = "6";
    mode.QueryLength = 1;
    // One byte for each item of the box, in item order, as in Settings: item 1 is 0xEC when read
    // and "1" when set. Reordering the items means reordering both.
    mode.Letters = "\xAC\xEC";
    mode.Settings = {"0", "1"};
    mode.SettingLength = 0;
    mode.SettingAcknowledged = true;
    mode.Requeries = {"MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?"};
    mode.RequeryLength = 39;
    mode.RequeryAfterAnswer = true;
    FSwitches.Add(std::move(mode));
}

void TfmV657::Init()
{
    TfmDatMeasureMDI::Init();
    SendCommand("ADC_REF", 39);
    SendCommand("ADC_DROP", 39);
    FSwitches.Query(cbMode);
}

void TfmV657::InitExperiment(const tMySensor& Sensor)
{
    // cbModeChange sends what the box shows, so the index has to be set before the call.
    cbMode->setCurrentIndex(Sensor.ParamInt(QStringLiteral("Mode"), 0));
    cbModeChange();
    TfmDatMeasureMDI::InitExperiment(Sensor);
}

void TfmV657::cbModeChange()
{
    FSwitches.Choose(cbMode);
}

void TfmV657::OnStart()
{
    TfmCalibratedSensor::OnStart();
    FSwitches.SetEnabled(false);
}

void TfmV657::OnStop()
{
    TfmCalibratedSensor::OnStop();
    FSwitches.SetEnabled(true);
}

void TfmV657::AutoScaleX(chart::Series* Series, double X)
{
    const chart::Axis* axis = GetXAxis(Series);
    // On an axis of 0..20 a point at 20 changes nothing, while one at 20.5 goes to the base's
    // scaling. A series without an X axis is ignored.
    if (axis && X > axis->max())
        TfmCalibratedSensor::AutoScaleX(Series, X);
}

namespace {
const tSensorWindowRegistration registration("TfmV657", [](IMainServices* main) {
    return std::make_unique<TfmV657>(main);
});
} // namespace
