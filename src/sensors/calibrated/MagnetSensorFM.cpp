/*
 * Adapts the calibrated window to a value axis of -10 to 10 B and adds a zeroing button and a
 * hidden combo. The combo exists only so that the MEASURE setting can pass through the switch
 * table FSwitches. Init queries it after the base set-up, and from OnStart to OnStop both the
 * switches and the zeroing button are locked.
 */
#include "sensors/calibrated/MagnetSensorFM.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "sensors/calibrated/RelativeZero.h"
#include "windows/GuiPause.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

TfmMagnetSensor::TfmMagnetSensor(IMainServices* mainServices, QWidget* parent)
    : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmMagnetSensor"));
    FFormatY = QStringLiteral("0.00");
    SetValueAxis(QStringLiteral("B"), -10, 10, 11);

    // The unit choice of the form: the magnetometers offer none, so it stays hidden and empty.
    cbMeasure = AddSwitchCombo("cbMeasure", {}, -1);
    cbMeasure->hide();

    sbZero = AddTextButton(*AddButtonBand(QStringLiteral("tbZero")), "sbZero", QStringLiteral("> 0 <"), false);
    connect(sbZero, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbZeroClick(); }));

    // Whatever the sensor answers to MEASURE, nothing shows it; the value range is read again.
    FSwitches.Add(tModeSwitch::KeyRow(cbMeasure, "MEASURE"));
}

void TfmMagnetSensor::Init()
{
    // The call names TfmDatCMeasureMDI, so steps that TfmCalibratedSensor's own Init would add are
    // left out for this window.
    TfmDatCMeasureMDI::Init();
    if (cbInterpol->currentIndex() != kRawCodesItem)
        FSwitches.Query(cbMeasure);
}

void TfmMagnetSensor::OnStart()
{
    // The base starts first, so an exception from it leaves the controls enabled; OnStop unlocks
    // them before the base stops, for the same reason.
    TfmCalibratedSensor::OnStart();
    FSwitches.SetEnabled(false);
    sbZero->setEnabled(false);
}

void TfmMagnetSensor::OnStop()
{
    FSwitches.SetEnabled(true);
    sbZero->setEnabled(true);
    TfmCalibratedSensor::OnStop();
}

void TfmMagnetSensor::sbZeroClick()
{
    SendCommand("ZERO", 0);
    // Other models return right after the command. The QPointer turns null if the window is
    // destroyed during the pause, and no member is touched afterwards.
    if (FModelCode == QLatin1String("D956"))
        GuiPause(kD956ZeroPauseMs, QPointer<QObject>(this));
}

namespace {
const tSensorWindowRegistration registration("TfmMagnetSensor", [](IMainServices* main) {
    return std::make_unique<TfmMagnetSensor>(main);
});
} // namespace
