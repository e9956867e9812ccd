#include "sensors/decimal/DatSensorFM.h"
#include "platform/chart/Plot.h"
#include "services/LogFile.h"
#include "windows/SensorWindowRegistry.h"

#include <QPen>

namespace {
const tSensorWindowRegistration registration("TfmDatSensor", [](IMainServices* main) {
    return std::make_unique<TfmDatSensor>(main);
});
} // namespace

TfmDatSensor::TfmDatSensor(IMainServices* mainServices, QWidget* parent) : TfmDatChartMDI(mainServices, parent)
{
    // The framework's period, X and Y ranges stand until the sensor answers.
    FAbscissa = tAbscissa::Mode;
    FAutoTransfer = true;
    FTransferBeforeScale = true;
    FTakesValueRange = true;
    FMarkerButton = true;
    FFollowMarkers = true;
    FContinuePaging = true;

    BuildChart(QStringLiteral("Значение"));
    Line0->setPointShape(chart::PointShape::DiagCross);
    Line0->setPointsVisible(true);
    for (chart::Axis* axis : {&Plot0->leftAxis(), &Plot0->bottomAxis()}) {
        axis->setTickCount(11);
        axis->setGridVisible(true);
        axis->setGridPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    }

    // The framework has bound both texts to the same virtual handlers already, which take the
    // answer; these entries stay behind them.
    RegisterExact("MIN_VALUE=?", &TfmDatSensor::OnGetMinValue);
    RegisterExact("MAX_VALUE=?", &TfmDatSensor::OnGetMaxValue);
}

void TfmDatSensor::Init()
{
    LogWrite(QStringLiteral("TfmDatSensor::Init Start"));
    TfmDatChartMDI::Init();
    LogWrite(QStringLiteral("TfmDatSensor::Init Stop"));
}

bool TfmDatSensor::GetValue(int Channel, double& Value)
{
    return Channel == 0 && NewestValue(Value);
}

void TfmDatSensor::ExportData(QStringList& Lines)
{
    ExportMarkerRange(Lines);
}
