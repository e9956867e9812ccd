#include "sensors/decimal/D357FM.h"
#include "platform/chart/Plot.h"
#include "windows/SensorWindowRegistry.h"
#include "windows/SeriesRedrawLock.h"

namespace {
const tSensorWindowRegistration registration("TfmD357", [](IMainServices* main) {
    return std::make_unique<TfmD357>(main);
});
} // namespace

TfmD357::TfmD357(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    // The base's period limits and Y range stand until the sensor answers.
    FAutoTransfer = true;
    FTransferBeforeScale = true;
    FTakesValueRange = true;
    FMarkerButton = true;

    BuildChart(QStringLiteral("RH, %"));
    Line0->setPointShape(chart::PointShape::DiagCross);
    Line0->setPointsVisible(true);
    LineMarker0->setPosition(5);
    SetMouseForm(std::make_unique<tTwoMarkerReadout>());
}

void TfmD357::AddValues(std::vector<double>& Values, int Channel, int Flag)
{
    // One redraw for the whole block, also when the transfer fails half-way.
    const tSeriesRedrawLock lock(*this);
    TfmDatChartMDI::AddValues(Values, Channel, Flag);
}

void TfmD357::ExportData(QStringList& Lines)
{
    ExportAllPoints(Lines, QStringLiteral("t, с\t") + YCaption());
}
