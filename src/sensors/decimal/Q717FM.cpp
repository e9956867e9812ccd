#include "sensors/decimal/Q717FM.h"
#include "platform/Guard.h"
#include "platform/chart/Plot.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>
#include <QTimer>

namespace {
const tSensorWindowRegistration registration("TfmQ717", [](IMainServices* main) {
    return std::make_unique<TfmQ717>(main);
});
} // namespace

TfmQ717::TfmQ717(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    SetDefaults(35000, 35000, 1000000, 0, 100.0);

    cbMode = new QComboBox(cbMDI);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    cbMode->addItems({QStringLiteral("  9 Бит"), QStringLiteral("10 Бит"), QStringLiteral("11 Бит"), QStringLiteral("12 Бит")});
    cbMode->setCurrentIndex(3);
    AddBand(cbMode);

    BuildChart(QStringLiteral("t, °C"));
    SetMouseForm(std::make_unique<tLeftButtonReadout>());
    // Only the moving marker is hidden at a start; its Tag is left alone (it is never set here).
    FRunMarkers = {LineMarker0};
    FKeepMarkerTags = true;
    // Items 0 to 3 select 9 to 12 bits; the sensor is never asked which one it uses.
    tModeSwitchRow mode;
    mode.Combo = cbMode;
    for (int i = 0; i < cbMode->count(); ++i)
        mode.Settings.push_back("MODE=" + QByteArray::number(i));
    AddModeSwitch(std::move(mode));

    tmTest = new QTimer(this);
    tmTest->setObjectName(QStringLiteral("tmTest"));
    tmTest->setInterval(500);
    connect(tmTest, &QTimer::timeout, this, GuardedSlot([this] { tmTestTimer(); }));
}

void TfmQ717::Init()
{
    TfmDatChartMDI::Init();
    // The combo starts at 12 bits; the sensor is told so.
    SendCommand("MODE=3", 0);
}

void TfmQ717::tmTestTimer()
{
    SendCommand("MODE=3", 0);
}

void TfmQ717::ExportData(QStringList& Lines)
{
    ExportAllPoints(Lines, QStringLiteral("t, с\t, °C"));
}
