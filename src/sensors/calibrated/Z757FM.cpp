/*
 * Keeps a pH window whose temperature button doubles as the store of its value: the sensor's
 * answer and the user's entry are both written behind the caption's '=', and a click reads its
 * proposal back from there. A click sends the new temperature straight to the sensor. The button
 * is disabled from OnStart to OnStop, so it cannot change the compensation during a run.
 */
#include "sensors/calibrated/Z757FM.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "services/FormatFloat.h"
#include "windows/AskValidated.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"

#include <QToolBar>
#include <QToolButton>

namespace {
const QString kTempCaption = QStringLiteral("T раствора,°C=");
} // namespace

TfmZ757::TfmZ757(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmZ757"));
    SetValueAxis(QStringLiteral("pH"), 0, 14, 15);
    Plot0->leftAxis().setLabelFormat(QStringLiteral("###0.0#"));
    RegisterExact("EXT_TEMP=?", &TfmZ757::OnGetExtTemp);

    sbTemp = AddTextButton(*AddButtonBand(QStringLiteral("tbTemp")), "sbTemp", kTempCaption, false);
    connect(sbTemp, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbTempClick(); }));
}

void TfmZ757::Init()
{
    TfmCalibratedSensor::Init();
    // The caption takes the same 20 that is sent, so the button has a number before the query is
    // answered; the answer then replaces it through OnGetExtTemp.
    SendCommand("EXT_TEMP=20", 0);
    sbTemp->setText(kTempCaption + QStringLiteral("20"));
    SendCommand("EXT_TEMP=?", 39);
}

void TfmZ757::OnGetExtTemp(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    sbTemp->setText(kTempCaption + DeviceText(Answer));
    Handled = true;
}

void TfmZ757::OnGetUnits(const QByteArray&, const QByteArray&, bool& Handled)
{
    FUnits.clear();
    // The search covers nested children too. With more than one chart below the window, the axis
    // caption is left as it stands.
    if (findChildren<chart::Plot*>().size() == 1)
        Plot0->leftAxis().setCaption(FCaption);
    Handled = true;
}

void TfmZ757::sbTempClick()
{
    const QString caption = sbTemp->text();
    // The caption holds one '=', so "T раствора,°C=20" proposes "20". A changed caption text must
    // keep that '=' as its last character.
    const QString proposal = caption.mid(caption.indexOf(u'=') + 1).left(255);
    const std::optional<double> value =
        AskValidated(QStringLiteral("Введите температуру раствора, °C:"), proposal, [](const QString& text) {
            return ParseRealInRange(text, 0, 100,
                                    QStringLiteral("Температура раствора должна лежать в пределах от 0 до 100 °C."));
        });
    if (!value)
        return;
    // The sensor reads its number with '.', whatever the user's separator.
    const QString text = FormatFloat(QStringLiteral("0.0"), *value, u'.');
    // One decimal goes out and the button repeats the same text: a typed 25 is sent and shown as
    // 25.0.
    SendCommand("EXT_TEMP=" + text.toLatin1(), 0);
    sbTemp->setText(kTempCaption + text);
}

void TfmZ757::OnStart()
{
    TfmCalibratedSensor::OnStart();
    sbTemp->setEnabled(false);
}

void TfmZ757::OnStop()
{
    sbTemp->setEnabled(true);
    TfmCalibratedSensor::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmZ757", [](IMainServices* main) {
    return std::make_unique<TfmZ757>(main);
});
} // namespace
