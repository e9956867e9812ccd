/*
 * Lets the user see and change a heating sensor's mode and temperatures from a band of controls in
 * its window. Init sends the queries, and each answer reaches the handler registered under the
 * same query text, which fills a button or sets the mode combo. Edits go the other way, through
 * AskTemperature or cbHeatModeChange, which update the window and send the new setting. The button
 * texts are the shared state: answers write them, and AskTemperature reads the old number back out
 * of them.
 */
#include "sensors/calibrated/Q857FM.h"
#include "device/ServiceText.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "services/Format.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "windows/AskValidated.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

namespace {
// Each prefix is shown on its button and later cut off by length in AskTemperature, so every text
// put on a button has to begin with that button's own prefix.
const QString kTempPrefix = QStringLiteral("T = ");
const QString kHighPrefix = QStringLiteral("Tmax = ");
const QString kLowPrefix = QStringLiteral("Tmin = ");
} // namespace

TfmQ857::TfmQ857(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmQ857"));
    Plot0->leftAxis().setCaption(QStringLiteral("t, °C"));
    // These keys must match the query strings Init sends, character for character.
    RegisterExact("HEAT_MODE=?", &TfmQ857::OnGetHeatMode);
    RegisterExact("TEMP_LIM=?", &TfmQ857::OnGetTempLim);
    RegisterExact("TEMP_HIGH=?", &TfmQ857::OnGetTempHigh);
    RegisterExact("TEMP_LOW=?", &TfmQ857::OnGetTempLow);

    QToolBar* band = AddButtonBand(QStringLiteral("tbHeater"));
    sbTemp = AddTextButton(*band, "sbTemp", kTempPrefix, false);
    sbHigh = AddTextButton(*band, "sbHigh", kHighPrefix, false);
    sbLow = AddTextButton(*band, "sbLow", kLowPrefix, false);
    cbHeatMode = AddSwitchCombo("cbHeatMode", {QStringLiteral("Грубо"), QStringLiteral("Точно")}, -1);
    connect(sbTemp, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbTempClick(); }));
    connect(sbHigh, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbHighClick(); }));
    connect(sbLow, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbLowClick(); }));
    // Qt emits activated for the user's choice alone, not for setCurrentIndex, which is why
    // OnGetHeatMode calls cbHeatModeChange itself.
    connect(cbHeatMode, &QComboBox::activated, this, GuardedSlot([this](int) { cbHeatModeChange(); }));
}

void TfmQ857::Init()
{
    TfmCalibratedSensor::Init();
    for (const char* query : {"HEAT_MODE=?", "TEMP_LIM=?", "TEMP_LOW=?", "TEMP_HIGH=?"})
        SendCommand(query, 39);
}

void TfmQ857::OnGetHeatMode(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    const QByteArray mode = Trim(Answer);
    if (mode != "0" && mode != "1")
        return;
    cbHeatMode->setCurrentIndex(mode == "1" ? 1 : 0);
    // setCurrentIndex does not fire the activated signal, so without this call the buttons would
    // not follow the mode the sensor reported.
    cbHeatModeChange();
    Handled = true;
}

void TfmQ857::OnGetTempLim(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    sbTemp->setText(kTempPrefix + DeviceText(Answer));
    Handled = true;
}

void TfmQ857::OnGetTempLow(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    sbLow->setText(kLowPrefix + DeviceText(Answer));
    Handled = true;
}

void TfmQ857::OnGetTempHigh(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    sbHigh->setText(kHighPrefix + DeviceText(Answer));
    Handled = true;
}

// A button of a tool bar shows and hides through its action there.
void TfmQ857::SetButtonVisible(QToolButton* Button, bool Visible)
{
    // The button must sit directly on a QToolBar, as those made in the constructor do, because the
    // action is looked up through the parent.
    auto* band = qobject_cast<QToolBar*>(Button->parentWidget());
    for (QAction* action : band->actions())
        if (band->widgetForAction(action) == Button)
            action->setVisible(Visible);
}

void TfmQ857::cbHeatModeChange()
{
    const int item = cbHeatMode->currentIndex();
    if (item < 0)
        return;
    // The item index is the value on the wire: item 0 sends "HEAT_MODE=0" and shows the two
    // limits, item 1 sends "HEAT_MODE=1" and shows the single held temperature. Reordering the
    // combo's items would break both this and OnGetHeatMode.
    SendCommand("HEAT_MODE=" + QByteArray::number(item), 0);
    SetButtonVisible(sbLow, item == 0);
    SetButtonVisible(sbHigh, item == 0);
    SetButtonVisible(sbTemp, item == 1);
}

void TfmQ857::AskTemperature(QToolButton* Button, const QString& Prefix, const QString& Prompt, const QByteArray& Command)
{
    // Both bounds are written with the value axis's format, so the refusal names the range as the
    // window displays it.
    const QString outside = FormatStr(LoadStr(1013), {FormatFloat(FFormatY, FMinY), FormatFloat(FFormatY, FMaxY)});
    // The edit starts from the number now on the button: "Tmin = 25" without its 7-character
    // prefix gives "25".
    const std::optional<QString> text =
        AskValidated(Prompt, Button->text().mid(Prefix.size()), [this, &outside](const QString& typed) {
            // Called for its check alone; the parsed number is dropped and the typed text is what
            // goes on.
            ParseRealInRange(typed, FMinY, FMaxY, outside);
            return typed;
        });
    // Without a value neither the button nor the sensor changes, so the two stay in step.
    if (!text)
        return;
    // The sensor gets the number as the user typed it, separator and all.
    Button->setText(Prefix + *text);
    SendCommand(Command + DeviceBytes(*text), 0);
}

void TfmQ857::sbTempClick()
{
    AskTemperature(sbTemp, kTempPrefix, QStringLiteral("Введите значение поддерживаемой температуры :"), "TEMP_LIM=");
}

void TfmQ857::sbLowClick()
{
    AskTemperature(sbLow, kLowPrefix, QStringLiteral("Введите минимальное значение температуры :"), "TEMP_LOW=");
}

void TfmQ857::sbHighClick()
{
    AskTemperature(sbHigh, kHighPrefix, QStringLiteral("Введите максимальное значение температуры :"), "TEMP_HIGH=");
}

void TfmQ857::OnStart()
{
    TfmCalibratedSensor::OnStart();
    // The settings are locked for the length of a run; OnStop unlocks the same controls, so a
    // control added to one list belongs in the other too.
    for (QWidget* control : std::initializer_list<QWidget*>{sbTemp, sbLow, sbHigh, cbHeatMode})
        control->setEnabled(false);
}

void TfmQ857::OnStop()
{
    for (QWidget* control : std::initializer_list<QWidget*>{sbTemp, sbLow, sbHigh, cbHeatMode})
        control->setEnabled(true);
    TfmCalibratedSensor::OnStop();
}

namespace {
// Constructed during static initialisation, so the window is registered under its class name
// without any call from this class.
const tSensorWindowRegistration registration("TfmQ857", [](IMainServices* main) {
    return std::make_unique<TfmQ857>(main);
});
} // namespace
