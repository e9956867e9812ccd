#include "sensors/calibrated/Q657FM.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "windows/SensorWindowRegistry.h"

#include <QLineEdit>

namespace {
const tRateWindowTable kTable{"fmQ657", "dT, °C", 11, 24, 26, "Частота дыхания", 11, 0, 30, 25, 225,
                              tRateRule::Breathing()};
// The breath's temperature swings a few degrees about the first reading of a run.
constexpr double kFirstSpan = 4;
} // namespace

TfmQ657::TfmQ657(IMainServices* mainServices, QWidget* parent)
    : TfmRateSensor(mainServices, kTable, parent)
{
    edAVG->setText(QStringLiteral("2"));
    edAVG->hide();
}

void TfmQ657::FirstRawValue(double Value)
{
    Plot0->leftAxis().setMinMax(Value - kFirstSpan, Value + kFirstSpan);
}

void TfmQ657::RangeAnswer(const QByteArray&, bool Max)
{
    // The breath's range, whatever the sensor's.
    if (Max)
        FMaxY = 24;
    else
        FMinY = 16;
}

namespace {
const tSensorWindowRegistration registration("TfmQ657", [](IMainServices* main) {
    return std::make_unique<TfmQ657>(main);
});
} // namespace
