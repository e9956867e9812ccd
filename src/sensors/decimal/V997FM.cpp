/*
 * Reuses the two-channel window of its base class with other lists: the constructor passes its own
 * quantities up, and the calibrate action passes its own electrodes to ChooseAndEdit.
 */
#include "sensors/decimal/V997FM.h"
#include "windows/SensorWindowRegistry.h"

namespace {
const tSensorWindowRegistration registration("TfmV997", [](IMainServices* main) {
    return std::make_unique<TfmV997>(main);
});
} // namespace

QStringList TfmV997::Quantities()
{
    return {QStringLiteral("Напряжение"), QStringLiteral("Концентрация нитрат-ионов"),
            QStringLiteral("Концентрация хлорид-ионов")};
}

QStringList TfmV997::Electrodes()
{
    return {QStringLiteral("Нитрат-ионы"), QStringLiteral("Хлорид-ионы")};
}

TfmV997::TfmV997(IMainServices* mainServices, QWidget* parent) : TfmV957(Quantities(), mainServices, parent)
{
    setObjectName(QStringLiteral("fmV997"));
}

void TfmV997::acToolsCalibrateExecute(QObject*)
{
    // Electrodes() here is this class's list, which hides the base's. The position matters: the
    // first item is sent as electrode 1, the second as 2.
    ChooseAndEdit(Electrodes(), 2);
}
