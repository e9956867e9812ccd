/*
 * Draws one light-gate input as a step line on a single chart and exports its edges as text.
 * Everything on the chart belongs to one tGateChart; the constructor builds it first, because
 * Plot0, Line0, the markers, the button and the label are only second pointers to its parts. In a
 * run, OnStart prepares that object, AddValues hands it each block of channel 0, and OnStop gives
 * the user zooming and panning back. The tags of its markers then decide what ExportData writes.
 */
#include "sensors/calibrated/R757FM.h"
#include "platform/Guard.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "windows/GateChart.h"
#include "windows/SensorWindowRegistry.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const tSensorWindowRegistration registration("TfmR757", [](IMainServices* main) {
    return std::make_unique<TfmR757>(main);
});
} // namespace

TfmR757::TfmR757(IMainServices* mainServices, QWidget* parent) : TfmBinMeasureMDI(mainServices, parent)
{
    setObjectName(QStringLiteral("fmR757"));
    // Periods are in microseconds here, so the limits below run from 100 µs to 0.1 s and the
    // default is the fastest.
    SetDefaultPeriod(100);
    FMinFreq = 100;
    FMaxFreq = 100000;
    FMaxX = 5.0;

    FGate = new tGateChart(*this, 0, FFormatX, tStepSeries::tStart::DoubledFirst);
    FGate->ResetInMargin = true;
    Plot0 = FGate->Plot;
    Line0 = FGate->Line;
    LineMarker0 = FGate->LineMarker;
    StaticMarker0 = FGate->StaticMarker;
    bb0 = FGate->bb;
    lbX0 = FGate->lbX;
    Plot0->leftAxis().setCaption(QStringLiteral("Состояние"));
    Plot0->bottomAxis().setMinMax(FMinX, FMaxX);
    Plot0->setZoom(chart::ZoomPan::Horizontal);
    Plot0->setPan(chart::ZoomPan::Horizontal);
    Plot0->installEventFilter(this);
    ClientLayout()->addWidget(Plot0, 1);

    lbX0->setText(QStringLiteral("0"));
    AddBand(lbX0);
    sbSignal = MakeViewSwitch(cbMDI);
    AddBand(sbSignal);
    connect(sbSignal, &QToolButton::clicked, this, GuardedSlot([this](bool) { sbSignalClick(); }));

    RegisterPrefix("VIEW", &TfmR757::OnView);
}

tBitStreamDecoder::tOptions TfmR757::DecoderOptions() const
{
    // Read from FFreq at each call, so the options carry the period in force when they are asked
    // for.
    return {tBitStreamDecoder::tMode::OneInput, 6, FFreq};
}

void TfmR757::Init()
{
    TfmBinMeasureMDI::Init();
    LineMarker0->setVisible(false);
    SendCommand("VIEW=?", 1);
}

void TfmR757::OnView(const QByteArray& Request, const QByteArray& Answer, bool& Handled)
{
    // An answer that is not accepted leaves Handled as it came, so this handler does not claim it.
    if (ApplyViewAnswer(*sbSignal, Request, Answer, false))
        Handled = true;
}

void TfmR757::sbSignalClick()
{
    SendCommand(ViewSetting(*sbSignal), 0);
}

void TfmR757::OnStart()
{
    TfmBinMeasureMDI::OnStart();
    SetActionsEnabled(false);
    FGate->RunStarted(FMinX, FMaxX);
    sbSignal->setEnabled(false);
}

void TfmR757::OnStop()
{
    SetActionsEnabled(true);
    FGate->RunStopped(chart::ZoomPan::Horizontal, chart::ZoomPan::Horizontal, true);
    FormResize();
    sbSignal->setEnabled(true);
    TfmBinMeasureMDI::OnStop();
}

void TfmR757::AddValues(std::vector<double>& Values, int Channel, int)
{
    if (Channel != 0)
        return;
    // FFreq holds a period in microseconds; the two factors turn it into seconds, so 100 becomes
    // 0.0001 s between samples.
    FGate->AddBlock(Values, FFreq * 0.001 * 0.001);
}

void TfmR757::SetXRange(double Min, double Max)
{
    // The base goes first: the axis is set from FMinX and FMaxX, not from the arguments.
    TfmBinMeasureMDI::SetXRange(Min, Max);
    Line0->xAxis().setMinMax(FMinX, FMaxX);
}

void TfmR757::AppendPoint(QStringList& Lines, int Index) const
{
    Lines << FormatFloat(FFormatX, Line0->x(Index)) + QLatin1Char('\t') + FormatFloat(FFormatY, Line0->y(Index));
}

void TfmR757::ExportData(QStringList& Lines)
{
    Lines << QStringLiteral("t, с\t") + Line0->yAxis().caption();
    const int count = Line0->count();
    if (!FMarkedPoints.empty()) {
        // Marks are kept in the order they were set; sorting puts the exported rows in time order.
        std::sort(FMarkedPoints.begin(), FMarkedPoints.end());
        // A point saved in an earlier run may be gone: only points the line still has are written.
        for (int i : FMarkedPoints)
            if (i >= 0 && i < count)
                AppendPoint(Lines, i);
        return;
    }
    if (count == 0)
        return;
    // A hidden marker stands for its end of the line, so without markers the whole line is
    // exported. The user may also set them in reverse: tags 40 and 12 give the range 12 to 40.
    int a = StaticMarker0->visible() ? StaticMarker0->tag() : 0;
    int z = LineMarker0->visible() ? LineMarker0->tag() : count - 1;
    a = std::clamp(a, 0, count - 1);
    z = std::clamp(z, 0, count - 1);
    const int low = std::min(a, z);
    const int high = std::max(a, z);
    // The range's ends and every edge between them, each with its new level.
    AppendPoint(Lines, low);
    // Levels 0 0 1 1 0 0 at indices 0 to 5 give rows 0, 2, 4 and 5.
    for (int i = low + 1; i <= high; ++i)
        if (Line0->y(i) != Line0->y(i - 1))
            AppendPoint(Lines, i);
    AppendPoint(Lines, high);
}

void TfmR757::FormResize()
{
    TfmBinMeasureMDI::FormResize();
    // isHidden tells whether the bar itself was hidden, not whether the window is on screen yet. A
    // bar at y 0 and 30 high puts the button at 35, a hidden one at 5.
    FGate->PlaceButton(cbMDI->y() + (cbMDI->isHidden() ? 0 : cbMDI->height()) + 5);
}

bool TfmR757::eventFilter(QObject* watched, QEvent* event)
{
    // The button follows the chart's corner also when only the chart moved or changed its size.
    if (watched == Plot0 && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        FormResize();
    return TfmBinMeasureMDI::eventFilter(watched, event);
}
