/*
 * Adds one switch to the calibrated window and names the left axis from the model code. The
 * switch's description is a static function, so another window can use the same row with its own
 * combo box.
 */
#include "sensors/calibrated/V6xxFM.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

tModeSwitchRow TfmV6XX::VoltageRow(QComboBox* Combo)
{
    tModeSwitchRow row = tModeSwitch::KeyRow(Combo, "VOLTAGE", "DA");
    // KeyRow supplies the ordinary behaviour; the two texts add errors for an answer or a choice
    // that fits no item.
    row.InvalidAnswer = QStringLiteral("Invalid voltage response");
    row.InvalidChoice = QStringLiteral("Invalid voltage index");
    return row;
}

TfmV6XX::TfmV6XX(IMainServices* mainServices, QWidget* parent) : TfmCalibratedSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmV6XX"));
    cbVoltage = AddSwitchCombo("cbVoltage", {QStringLiteral("Постоянный ток"), QStringLiteral("Переменный ток")});
    FSwitches.Add(VoltageRow(cbVoltage));
}

void TfmV6XX::Init()
{
    TfmCalibratedSensor::Init();
    // What the code says the sensor measures, whatever it reported itself.
    static const std::pair<const char*, const char*> captions[] = {
        {"V677", "U, мВ"},
        {"V673", "U, В"},
        {"V637", "I, мА"},
        {"V633", "I, А"},
    };
    // Runs after the base's Init so that this name replaces a reported one. A code absent from the
    // table, such as V676, matches nothing and keeps the caption it has.
    for (const auto& [code, caption] : captions)
        if (FModelCode == QLatin1String(code))
            Plot0->leftAxis().setCaption(QString::fromUtf8(caption));
    FSwitches.Query(cbVoltage);
}

void TfmV6XX::cbVoltageChange()
{
    FSwitches.Choose(cbVoltage);
}

void TfmV6XX::OnStart()
{
    TfmCalibratedSensor::OnStart();
    FSwitches.SetEnabled(false);
}

void TfmV6XX::OnStop()
{
    // The box is released before the base's stop, the reverse of the order in OnStart.
    FSwitches.SetEnabled(true);
    TfmCalibratedSensor::OnStop();
}

namespace {
const tSensorWindowRegistration registration("TfmV6XX", [](IMainServices* main) {
    return std::make_unique<TfmV6XX>(main);
});
} // namespace
