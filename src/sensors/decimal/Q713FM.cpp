/*
 * Sets up a temperature chart window by switching on options of its base class, registers it under
 * the name TfmQ713 and leaves the work to that base, export of the marked range included.
 */
#include "sensors/decimal/Q713FM.h"
#include "platform/chart/Plot.h"
#include "windows/MarkerSet.h"
#include "windows/SensorWindowRegistry.h"

namespace {
const tSensorWindowRegistration registration("TfmQ713", [](IMainServices* main) {
    return std::make_unique<TfmQ713>(main);
});
} // namespace

TfmQ713::TfmQ713(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    SetDefaults(35000, 35000, 1000000, 0, 100.0);
    FAbscissa = tAbscissa::Mode;
    FAutoTransfer = true;
    FTakesValueRange = true;
    FMarkerButton = true;
    FFollowMarkers = true;

    // The axes and markers set below belong to the chart, so BuildChart comes first.
    BuildChart(QStringLiteral("t, °C"));
    Plot0->bottomAxis().setTickCount(11);
    Plot0->leftAxis().setGridVisible(true);
    Plot0->bottomAxis().setGridVisible(true);
    // Where the form first puts them; both stay hidden until a click after a run.
    LineMarker0->setPosition(5);
    Markers->hStaticMarker0->setPosition(5);
}

void TfmQ713::ExportData(QStringList& Lines)
{
    ExportMarkerRange(Lines);
}
