/*
 * Calibrates the CO2 window's sensor against a concentration that is read from the sensor in Init
 * or typed on a click. Both routes end in FConcentration, which is also the next proposal. After a
 * click the value goes out first, then the calibration command, and the handler stays in a stepped
 * wait before it returns. The window can be destroyed during that wait, so the loop checks its
 * pointers after each pause. The calibration button is disabled from OnStart to OnStop.
 */
#include "sensors/calibrated/Z973FM.h"
#include "device/ProgressFM.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "services/Numbers.h"
#include "services/StringTable.h"
#include "windows/AskValidated.h"
#include "windows/DeviceText.h"
#include "windows/GuiPause.h"
#include "windows/SensorWindowRegistry.h"

#include <QPointer>
#include <QScopeGuard>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

TfmZ973::TfmZ973(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmZ973"));
    // The axis's own caption is passed back in, so the call changes the range and leaves the text
    // as it was.
    SetValueAxis(Plot0->leftAxis().caption(), 0, 10000, 11);
    tlbCalibrate->hide();
    RegisterExact("Concentration(ppm)=?",
                  [this](const QByteArray& q, const QByteArray& a, bool& h) { OnGetConcentration(q, a, h); });

    sbCalibrate = new QToolButton(this);
    sbCalibrate->setObjectName(QStringLiteral("sbCalibrate"));
    sbCalibrate->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    sbCalibrate->setToolTip(QStringLiteral("Произвести настройку датчика"));
    AddButtonBand(QStringLiteral("tbCalibrate"))->addWidget(sbCalibrate);
    connect(sbCalibrate, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbCalibrateClick(); }));
}

void TfmZ973::Init()
{
    TfmCalibratedSensor::Init();
    SendCommand("Concentration(ppm)=?", 39);
}

void TfmZ973::OnGetConcentration(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    FConcentration = StrToIntDef(DeviceText(Answer), 0);
    Handled = FCorrector == nullptr;
}

void TfmZ973::sbCalibrateClick()
{
    const std::optional<int> typed =
        AskValidated(QStringLiteral("Введите концентрацию CO2, ppm:"), QString::number(FConcentration), [](const QString& text) {
            // Text that is no integer becomes -1 and so falls to the same range check: "abc", "-5"
            // and "10001" are refused with one message, "0" and "10000" pass.
            const int n = StrToIntDef(text, -1);
            if (n < 0 || n > 10000)
                throw Exception(QStringLiteral("Концентрация должна быть целым числом (0..10000)."));
            return n;
        });
    if (!typed)
        return;
    FConcentration = *typed;
    // The concentration must precede "Calibr=1", which carries no value itself and starts the
    // tuning against the number just sent.
    SendCommand("Concentration(ppm)=" + QByteArray::number(FConcentration), 0);
    SendCommand("Calibr=1", 0);
    WaitForTuning();
}

void TfmZ973::WaitForTuning()
{
    QPointer<TfmZ973> self(this);
    repaint();
    // The progress belongs to the window: if the window goes during the wait, so does it.
    QPointer<TfmProgress> progress = new TfmProgress(this);
    // Removes the progress window on each way out, the early return included. If the parent has
    // already deleted it, the pointer is null and the delete does nothing.
    const auto free = qScopeGuard([progress] { delete progress.data(); });
    progress->SetText(LoadStr(15009));
    progress->Show();
    // 100 steps of 300 ms make the 30 seconds.
    for (int step = 0; step < kTuningSteps; ++step) {
        GuiPause(kTuningStepMs, QPointer<QObject>(self.data()));
        // The order matters: self is tested before IsTornDown is called through it. After a return
        // here no member may be touched, as the window may be gone.
        if (!self || !progress || self->IsTornDown())
            return;
        progress->StepBy(1);
        progress->repaint();
    }
}

void TfmZ973::OnStart()
{
    TfmCalibratedSensor::OnStart();
    sbCalibrate->setEnabled(false);
}

void TfmZ973::OnStop()
{
    sbCalibrate->setEnabled(true);
    TfmCalibratedSensor::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmZ973", [](IMainServices* main) {
    return std::make_unique<TfmZ973>(main);
});
} // namespace
