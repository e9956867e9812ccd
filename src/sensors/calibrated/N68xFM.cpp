/*
 * Presets the calibrated window with a time axis of 0 to 60, a value axis of 0 to 100 and its own
 * sampling limits, and adds a set-up button. A click on it only posts a message on the application
 * bus; the tuning is left to the receiver. The button is disabled while a run lasts.
 */
#include "sensors/calibrated/N68xFM.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "services/AppBus.h"
#include "windows/SensorWindowRegistry.h"

#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

TfmN68X::TfmN68X(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmN68X"));
    SetDefaultPeriod(100000);
    FMinFreq = 100000;
    FMaxFreq = 500000;
    FMinX = 0;
    FMaxX = 60.0;
    SetValueAxis(QStringLiteral("D"), 0, 100.0, 11);
    chart::Axis& bottom = Plot0->bottomAxis();
    // 13 ticks divide 0 to 60 into 12 steps of 5.
    bottom.setTickCount(13);
    bottom.setMinMax(FMinX, FMaxX);
    edAVG->setText(QStringLiteral("10"));

    bbSetup = AddTextButton(*AddButtonBand(QStringLiteral("tbSetup")), "bbSetup", QStringLiteral("&Настройка"), false);
    connect(bbSetup, &QToolButton::clicked, this, GuardedSlot([this](bool) { bbSetupClick(); }));
}

void TfmN68X::Init()
{
    // This must precede the base Init, which may load a saved averaging value; set afterwards, the
    // default would overwrite what the user had saved.
    edAVG->setText(FDottedDate ? QStringLiteral("1") : QStringLiteral("10"));
    TfmCalibratedSensor::Init();
}

void TfmN68X::bbSetupClick()
{
    tAppMessage message;
    message.Msg = WM_SENSOR_TUNING;
    message.LParam = kTuningSeconds;
    message.Object = this;
    AppBus::Post(message);
}

void TfmN68X::OnStart()
{
    TfmCalibratedSensor::OnStart();
    bbSetup->setEnabled(false);
}

void TfmN68X::OnStop()
{
    bbSetup->setEnabled(true);
    // The button is usable again even if the base's stop throws.
    TfmCalibratedSensor::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmN68X", [](IMainServices* main) {
    return std::make_unique<TfmN68X>(main);
});
} // namespace
