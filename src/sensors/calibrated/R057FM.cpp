#include "sensors/calibrated/R057FM.h"
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "windows/CountCharts.h"
#include "windows/SensorWindowRegistry.h"

#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const tSensorWindowRegistration registration("TfmR057", [](IMainServices* main) {
    return std::make_unique<TfmR057>(main);
});

// The count's constant is an 80-bit extended value; only a 64-bit mantissa reproduces it and the
// truncations it makes.
static_assert(std::numeric_limits<long double>::digits == 64, "the dose count needs the 80-bit extended type");

// Stored as the bytes 80 FD FF FF FF FF FF 9F 04 40 (lowest first): mantissa 0x9FFFFFFFFFFFFD80,
// exponent 2^5. It is 1 / 0.025 as the double nearest 0.025 gives it: just under 40.
const long double kPulsesPerSecond = std::ldexp(static_cast<long double>(0x9FFFFFFFFFFFFD80ULL), 5 - 63);

} // namespace

int32_t AddHighLevel(int32_t Count, double Length)
{
    const long double sum = static_cast<long double>(Count) + static_cast<long double>(Length) * kPulsesPerSecond;
    return static_cast<int32_t>(std::trunc(sum));
}

TfmR057::TfmR057(IMainServices* mainServices, QWidget* parent) : TfmBinMeasureMDI(mainServices, parent)
{
    setObjectName(QStringLiteral("fmR057"));
    FMinX = 0;
    FMaxX = 240.0;

    FCharts = new tCountCharts(*this, FFormatX, FFormatY);
    static_cast<tCountChartParts&>(*this) = *FCharts;
    Plot0->bottomAxis().setMinMax(0, Interval);
    Plot0->bottomAxis().setTickCount(9);
    Plot1->leftAxis().setCaption(QStringLiteral("D, мкР/ч"));
    Plot1->bottomAxis().setMinMax(0, 240);
    // The read-out sleeps while the window's commands are off, that is during a run. The hidden
    // period command cannot tell: an invisible action always reads as disabled.
    FCharts->ReadoutEnabled = [this] { return FActionsEnabled; };

    ClientLayout()->addWidget(slV, 1);
    AddBand(lbData);
    FormLayout()->addWidget(stbData);

    // The period is the sensor's own: the command stays out of sight and out of reach.
    acToolsFreq->SetVisible(false);
    acToolsFreq->SetShortCuts({});
}

tBitStreamDecoder::tOptions TfmR057::DecoderOptions() const
{
    return {tBitStreamDecoder::tMode::OneInput, 6, FFreq};
}

void TfmR057::OnStart()
{
    SetActionsEnabled(false);
    FActionsEnabled = false;
    TfmBinMeasureMDI::OnStart();
    FCharts->RunStarted(Interval, FMaxX);
    FPulseCount = 0;
}

void TfmR057::OnStop()
{
    SetActionsEnabled(true);
    FActionsEnabled = true;
    TfmBinMeasureMDI::OnStop();
    FCharts->RunStopped();
}

void TfmR057::AddValues(std::vector<double>& Values, int Channel, int)
{
    if (Channel != 0 || Values.empty())
        return;
    const double step = FFreq * 0.001 * 0.001;
    for (double v : Values) {
        tStepSeries::tEdge edge;
        if (FCharts->AddSample(v, step, edge)) {
            FPulseCount = edge.Rising ? FPulseCount + 1 : AddHighLevel(FPulseCount, edge.Length);
        }
        if (FCharts->CloseInterval(Interval, Interval / 2, FPulseCount))
            FPulseCount = 0;
    }
    FCharts->FollowLastCount();
}

void TfmR057::ExportData(QStringList& Lines)
{
    Lines << QStringLiteral("t, с\t") + Line1->yAxis().caption();
    for (int i = 0; i < Line1->count(); ++i)
        Lines << FormatFloat(FFormatX, Line1->x(i)) + QLatin1Char('\t') + FormatFloat(FFormatY, Line1->y(i));
}

void TfmR057::SetXRange(double Min, double Max)
{
    TfmBinMeasureMDI::SetXRange(Min, Max);
    Line1->xAxis().setMinMax(FMinX, FMaxX);
}
