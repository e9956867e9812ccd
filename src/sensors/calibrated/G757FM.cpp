/*
 * Lets the user or an experiment choose newtons or grams, sends the choice through FSwitches and
 * keeps the left axis caption in step with it. The constructor ties the caption to the switch row,
 * so a choice made through the row also reaches ShowUnit.
 */
#include "sensors/calibrated/G757FM.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "sensors/calibrated/RelativeZero.h"
#include "windows/MySensor.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

TfmG757::TfmG757(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmG757"));
    SetValueAxis(QStringLiteral("F, Н"), 0, 3600);
    cbMeasure = AddSwitchCombo("cbMeasure", {QStringLiteral("Ньютоны"), QStringLiteral("Граммы")});
    tModeSwitchRow measure = tModeSwitch::KeyRow(cbMeasure, "MEASURE", "NG");
    measure.OnSelect = [this](int item) { ShowUnit(item); };
    FSwitches.Add(std::move(measure));
}

void TfmG757::ShowUnit(int Item)
{
    // An item other than 0 or 1, such as -1 for no selection, leaves the caption as it was.
    if (Item == 0)
        Plot0->leftAxis().setCaption(QStringLiteral("F, Н"));
    else if (Item == 1)
        Plot0->leftAxis().setCaption(QStringLiteral("m, г"));
}

void TfmG757::Init()
{
    TfmDatCMeasureMDI::Init();
    if (cbInterpol->currentIndex() != kRawCodesItem)
        FSwitches.Query(cbMeasure);
}

void TfmG757::InitExperiment(const tMySensor& Sensor)
{
    // An index set from code emits no activated signal, so the next call sends the choice
    // explicitly. A missing "Newtons" gives 1 and item 0; a value of 0 gives item 1, grams.
    cbMeasure->setCurrentIndex(Sensor.ParamInt(QStringLiteral("Newtons"), 1) == 1 ? 0 : 1);
    cbMeasureChange();
    TfmDatMeasureMDI::InitExperiment(Sensor);
}

void TfmG757::cbMeasureChange()
{
    FSwitches.Choose(cbMeasure);
}

void TfmG757::OnStart()
{
    TfmCalibratedSensor::OnStart();
    FSwitches.SetEnabled(false);
}

void TfmG757::OnStop()
{
    FSwitches.SetEnabled(true);
    TfmCalibratedSensor::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmG757", [](IMainServices* main) {
    return std::make_unique<TfmG757>(main);
});
} // namespace
