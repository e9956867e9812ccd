/*
 * Extends the thermometer window to 1000 °C and shows two sensor settings: the scope in a switch
 * combo and the room temperature in the caption of sbTemp. Init queries both. The answer to
 * EXT_TEMP=? writes the caption and sbTempClick reads its starting text back from it, so this
 * class keeps the temperature nowhere else. Both controls are locked during a run.
 */
#include "sensors/calibrated/Q057FM.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/StringTable.h"
#include "windows/AskValidated.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

namespace {
// Captions of sbTemp must begin with this prefix, because sbTempClick cuts the number out by the
// prefix's length.
const QString kTempCaption = QStringLiteral("To=");
} // namespace

TfmQ057::TfmQ057(IMainServices* mainServices, QWidget* parent) : TfmQ053(mainServices, parent)
{
    setObjectName(QStringLiteral("fmQ057"));
    SetValueAxis(QStringLiteral("t, °C"), 0, 1000);
    cbScope = AddSwitchCombo(
        "cbScope", {QStringLiteral("до 100 °C"), QStringLiteral("до 400 °C"), QStringLiteral("до 1000 °C")}, -1);
    // A new scope changes the sensor's range and the room temperature it works with.
    FSwitches.Add(tModeSwitch::KeyRow(cbScope, "SCOPE", {}, {"MIN_VALUE=?", "MAX_VALUE=?", "EXT_TEMP=?"}));
    RegisterExact("EXT_TEMP=?", &TfmQ057::OnGetExtTemp);

    sbTemp = AddTextButton(*AddButtonBand(QStringLiteral("tbTemp")), "sbTemp", kTempCaption, false);
    connect(sbTemp, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbTempClick(); }));
}

void TfmQ057::Init()
{
    // TfmQ053 has no Init of its own, so its base is named directly; one added there later would
    // be skipped by this call.
    TfmCalibratedSensor::Init();
    FSwitches.Query(cbScope);
    SendCommand("EXT_TEMP=?", 39);
}

void TfmQ057::OnGetExtTemp(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    sbTemp->setText(kTempCaption + DeviceText(Answer));
    Handled = true;
}

void TfmQ057::sbTempClick()
{
    // Before the first answer the caption is the bare prefix, and the text taken from it is empty.
    const std::optional<double> value = AskValidated(
        QStringLiteral("Введите комнатную температуру, °C:"), sbTemp->text().mid(kTempCaption.size()),
        [](const QString& text) {
            return ParseRealInRange(text, 10, 40,
                                    QStringLiteral("Комнатная температура должна лежать в пределах от 10 до 40 °C."));
        });
    if (!value)
        return;
    // The sensor reads its number with '.', whatever the user's separator.
    const QString text = FormatFloat(QStringLiteral("0.0"), *value, u'.');
    // A typed 23,5 goes out as "EXT_TEMP=23.5"; the text holds only digits and a point, so Latin-1
    // loses nothing.
    SendCommand("EXT_TEMP=" + text.toLatin1(), 0);
    // The caption is updated here because no new query follows the setting; otherwise it would
    // keep the old temperature, and the next click would offer that.
    sbTemp->setText(kTempCaption + text);
}

void TfmQ057::OnStart()
{
    TfmQ053::OnStart();
    FSwitches.SetEnabled(false);
    sbTemp->setEnabled(false);
}

void TfmQ057::OnStop()
{
    FSwitches.SetEnabled(true);
    sbTemp->setEnabled(true);
    TfmQ053::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmQ057", [](IMainServices* main) {
    return std::make_unique<TfmQ057>(main);
});
} // namespace
