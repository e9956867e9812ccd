/*
 * Turns the N688 window into a 0 to 100 per cent one by replacing its object name, value axis and
 * light-source items once the base constructor has built them.
 */
#include "sensors/calibrated/N682FM.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

TfmN682::TfmN682(IMainServices* mainServices, QWidget* parent) : TfmN688(mainServices, parent)
{
    setObjectName(QStringLiteral("fmN682"));
    SetValueAxis(QStringLiteral("т, %"), 0, 100.0, 11);
    // The order of the items matters, because the base sends and reads the item's index: red is 0,
    // green 1, blue 2.
    cbLedType->clear();
    cbLedType->addItems({QStringLiteral("Красный"), QStringLiteral("Зеленый"), QStringLiteral("Синий")});
    cbLedType->setCurrentIndex(0);
}

namespace {
const tSensorWindowRegistration registration("TfmN682", [](IMainServices* main) {
    return std::make_unique<TfmN682>(main);
});
} // namespace
