#include "sensors/calibrated/D957FM.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

// The run locks cbSensor with the magnetic-field window's switches (its OnStart and OnStop).
TfmD957::TfmD957(IMainServices* mainServices, QWidget* parent) : TfmMagnetSensor(mainServices, parent)
{
    setObjectName(QStringLiteral("fmD957"));
    cbSensor = AddSwitchCombo("cbSensor", {QStringLiteral("±40 мТл"), QStringLiteral("±5 мТл")});
    FSwitches.Add(tModeSwitch::KeyRow(cbSensor, "SENSOR", "ME"));
}

void TfmD957::Init()
{
    TfmMagnetSensor::Init();
    FSwitches.Query(cbSensor);
}

namespace {
const tSensorWindowRegistration registration("TfmD957", [](IMainServices* main) {
    return std::make_unique<TfmD957>(main);
});
} // namespace
