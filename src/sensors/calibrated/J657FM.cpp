#include "sensors/calibrated/J657FM.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "services/Numbers.h"
#include "windows/DeviceText.h"
#include "windows/SensorWindowRegistry.h"

#include <QComboBox>

namespace {
const tRateWindowTable kTable{"fmJ657", "Значение", 11, 0, 1, "Частота пульса, уд./мин", 13, 0, 120, 5, 205,
                              tRateRule::Pulse()};
// cbInterpol's item of the raw converter codes.
constexpr int kRawCodesItem = 2;
} // namespace

TfmJ657::TfmJ657(IMainServices* mainServices, QWidget* parent)
    : TfmRateSensor(mainServices, kTable, parent)
{
    // A few beats across the signal chart.
    FMaxX = 5;
    Plot0->bottomAxis().setMinMax(FMinX, FMaxX);
}

void TfmJ657::RangeAnswer(const QByteArray& Answer, bool Max)
{
    // Only the raw codes take the sensor's range; the converted signal is shown on 0..1.
    const double value = cbInterpol->currentIndex() == kRawCodesItem ? StrToFloatEx(DeviceText(Answer)) : (Max ? 1 : 0);
    (Max ? FMaxY : FMinY) = value;
}

namespace {
const tSensorWindowRegistration registration("TfmJ657", [](IMainServices* main) {
    return std::make_unique<TfmJ657>(main);
});
} // namespace
