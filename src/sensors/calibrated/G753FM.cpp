/*
 * Adds a tare button to the calibrated window: a click sends the command and then holds the window
 * for the time the sensor needs. The button is disabled from OnStart to OnStop, so a click cannot
 * tare the sensor in the middle of a run.
 */
#include "sensors/calibrated/G753FM.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "windows/GuiPause.h"
#include "windows/SensorWindowRegistry.h"

#include <QToolBar>
#include <QToolButton>

TfmG753::TfmG753(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmG753"));
    Plot0->leftAxis().setCaption(QStringLiteral("F, Н"));
    sbBalance = AddTextButton(*AddButtonBand(QStringLiteral("tbBalance")), "sbBalance", QStringLiteral("> 0 <"), false);
    connect(sbBalance, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbBalanceClick(); }));
}

void TfmG753::sbBalanceClick()
{
    SendCommand("BALANCE", 0);
    // QPointer becomes null if the window is destroyed during the pause; nothing of the window is
    // used after it.
    GuiPause(kBalancePauseMs, QPointer<QObject>(this));
}

void TfmG753::OnStart()
{
    TfmCalibratedSensor::OnStart();
    sbBalance->setEnabled(false);
}

void TfmG753::OnStop()
{
    sbBalance->setEnabled(true);
    TfmCalibratedSensor::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmG753", [](IMainServices* main) {
    return std::make_unique<TfmG753>(main);
});
} // namespace
