/*
 * Builds the two-curve chart and turns the parameter dialog's choices into chart settings and
 * device commands. BuildScopeChart returns a tScopeChart of pointers into the plot, which the
 * drawing and dialog functions then take; no state is kept here between calls. ApplyScopeChannels
 * settles which curves are shown and returns whether both are. SendScopeSweep needs such a flag to
 * work out period and packet size, and SendScopeTrigger needs the resulting sweep to count the
 * samples before the trigger. ScopeRunStarted and ScopeRunStopped switch markers, zoom and pan
 * around a run.
 */
#include "windows/ScopeScreen.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "windows/MarkerSet.h"
#include "windows/MeasureMDIFM.h"
#include "windows/ScopeParamsForm.h"
#include "windows/ScopeReadout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

chart::LineMarker& AddZeroLine(chart::Plot& plot, const char* name, const QColor& colour, double zero)
{
    chart::LineMarker& line = plot.addMarker(QLatin1String(name), chart::Orientation::Horizontal,
                                             chart::MarkerRole::LevelStatic);
    line.setPen(QPen(colour));
    line.setDrawnAfterSeries(false);
    line.setPosition(zero);
    line.setVisible(true);
    return line;
}

chart::Series& AddCurve(chart::Plot& plot, const char* name, const QColor& colour)
{
    chart::Series& line = plot.addSeries(QLatin1String(name));
    line.setPen(QPen(colour, 2));
    line.setPointsVisible(false);
    return line;
}

// The mask has bit 0 for Line0 and bit 1 for Line1, so both give "3", Line1 alone "2" and neither
// "0". It reads the shown state of the curves, which must be set first.
QByteArray ChannelMask(const tScopeChart& Chart)
{
    return QByteArray::number(2 * int(Chart.Line1->shown()) + int(Chart.Line0->shown()));
}

} // namespace

tScopeChart BuildScopeChart(QWidget& Form, QVBoxLayout& Client, double Min, double Max, double Zero)
{
    tScopeChart c;
    c.Plot0 = new chart::Plot(&Form);
    c.Plot0->setObjectName(QStringLiteral("Plot0"));
    Client.addWidget(c.Plot0, 1);
    chart::Axis& left = c.Plot0->leftAxis();
    left.setMinMax(Min, Max);
    chart::Axis& bottom = c.Plot0->bottomAxis();
    // Only a starting range: SendScopeSweep replaces it with the length of the chosen sweep.
    bottom.setMinMax(0, 20);
    for (chart::Axis* a : {&left, &bottom, &c.Plot0->rightAxis(), &c.Plot0->topAxis()})
        a->setLabelFormat(QStringLiteral("###0.##"));
    for (chart::Axis* a : {&left, &bottom}) {
        // Eleven ticks, counting both ends, bound ten divisions.
        a->setTickCount(11);
        a->setGridVisible(true);
        // In Qt a pen of width 0 is cosmetic: one pixel wide at any scale.
        a->setGridPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    }
    // Zero lines first: they lie under the curves.
    const QColor navy(0, 0, 128);
    c.ZeroLine0 = &AddZeroLine(*c.Plot0, "ZeroLine0", Qt::red, Zero);
    c.ZeroLine1 = &AddZeroLine(*c.Plot0, "ZeroLine1", navy, Zero);
    c.Line0 = &AddCurve(*c.Plot0, "Line0", Qt::red);
    c.Line1 = &AddCurve(*c.Plot0, "Line1", navy);
    return c;
}

void DrawScopeSweep(const tSweepFramer::tSweep& Sweep, const tScopeChart& Chart, double PeriodMs,
                    const std::function<double(int, double)>& Plot)
{
    chart::Series* const lines[] = {Chart.Line0, Chart.Line1};
    for (int c = 0; c < 2; ++c) {
        const std::vector<double>& codes = Sweep.Codes[size_t(c)];
        // Skipping before clear() is what keeps the old curve of a channel without codes.
        if (codes.empty())
            continue;
        std::vector<double> xs(codes.size()), ys(codes.size());
        for (size_t i = 0; i < codes.size(); ++i) {
            // With PeriodMs 0.01, sample 100 lies at 1 ms. Each x is multiplied out from the
            // index, so rounding errors do not add up along the sweep.
            xs[i] = double(i) * PeriodMs;
            ys[i] = Plot(c, codes[i]);
        }
        lines[c]->clear();
        lines[c]->addXY(xs, ys);
    }
}

void AskScopeTrigger(TfmMeasureMDI& Window)
{
    for (const char* query : {"MIN_VALUE0=?", "MAX_VALUE0=?", "MIN_VALUE1=?", "MAX_VALUE1=?", "HISTORY_SIZE=?"})
        Window.SendCommand(query, 39);
    Window.SendCommand("START_CHANNEL=?", 1);
    Window.SendCommand("START_LEVEL=?", 39);
    Window.SendCommand("DIRECTION=?", 1);
}

void SendScopeStartUp(TfmMeasureMDI& Window)
{
    // 101 samples are ten divisions of 10 plus the closing one, the same count that
    // tScopeSweep::PacketSize gives for 10 points per division.
    for (const char* setting : {"CHANNELS=3", "PACKET_SIZE=101", "START_CHANNEL=N", "HISTORY_SIZE=0"})
        Window.SendCommand(setting, 0);
}

bool ApplyScopeChannels(TfmMeasureMDI& Window, const tScopeParamsForm& Form, const tScopeChart& Chart,
                        const std::function<double(int)>& ZeroPosition)
{
    Chart.ZeroLine0->setPosition(ZeroPosition(Form.cbZeroPosition0->currentIndex()));
    Chart.ZeroLine1->setPosition(ZeroPosition(Form.cbZeroPosition1->currentIndex()));
    Chart.Line0->setLineVisible(Form.chDrawSignal0->isChecked());
    Chart.Line1->setLineVisible(Form.chDrawSignal1->isChecked());
    // The shown state must be set before the zero lines and the mask below, which both read it. It
    // is separate from setLineVisible above: a channel with its trace switched off is still
    // acquired.
    Chart.Line0->setShown(Form.chChannel0->isChecked());
    Chart.Line1->setShown(Form.chChannel1->isChecked());
    // A zero line without its channel would mark nothing.
    Chart.ZeroLine0->setVisible(Form.chDrawZeroLine0->isChecked() && Chart.Line0->shown());
    Chart.ZeroLine1->setVisible(Form.chDrawZeroLine1->isChecked() && Chart.Line1->shown());
    Window.SendCommand("CHANNELS=" + ChannelMask(Chart), 0);
    return Chart.Line0->shown() && Chart.Line1->shown();
}

tScopeSweep SendScopeSweep(TfmMeasureMDI& Window, const tScopeParamsForm& Form, bool BothChannels,
                           const tScopeChart& Chart)
{
    // Worked out before the first command, so a text that raises leaves the device and the axis
    // untouched.
    const tScopeSweep sweep =
        ScopeSweep(Form.cbFreq->currentIndex(), Form.cbFreq->currentText(), BothChannels, Form.cbMode->currentIndex());
    Window.SendCommand("FREQ=" + QByteArray::number(sweep.Period), 0);
    Window.SendCommand("PACKET_SIZE=" + QByteArray::number(sweep.PacketSize()), 0);
    // N samples span N - 1 periods, so the last one falls on the right edge. At 10 µs and 10
    // points per division, 101 samples give 100 * 10 * 0.001 = 1 ms. The factor turns µs into ms.
    Chart.Line0->xAxis().setMinMax(0, (sweep.PacketSize() - 1) * sweep.Period * 0.001);
    return sweep;
}

std::optional<int> SendScopeTrigger(TfmMeasureMDI& Window, const tScopeParamsForm& Form, const tScopeSweep& Sweep)
{
    // Item 0 of the mode list is free running; the other modes wait for a trigger.
    if (Form.cbMode->currentIndex() == 0) {
        Window.SendCommand("START_CHANNEL=N", 0);
        Window.SendCommand("HISTORY_SIZE=0", 0);
        return std::nullopt;
    }
    // The item index is the number of divisions before the trigger: item 3 at 20 points per
    // division gives 60 samples.
    const int history = Sweep.History(Form.cbStartupPos->currentIndex());
    Window.SendCommand("HISTORY_SIZE=" + QByteArray::number(history), 0);
    Window.SendCommand("START_CHANNEL=" + QByteArray::number(Form.cbChStartup->currentIndex()), 0);
    Window.SendCommand(Form.cbSignalType->currentIndex() == 0 ? "DIRECTION=U" : "DIRECTION=D", 0);
    return history;
}

void ScopeRunStarted(tMarkerParts& Markers, chart::Plot& Plot)
{
    // Position and tag are reset along with the visibility, so no marker keeps a sample of the
    // previous run.
    for (chart::LineMarker* m : {Markers.LineMarker0, Markers.hLineMarker0, Markers.StaticMarker0, Markers.hStaticMarker0}) {
        m->setVisible(false);
        m->setPosition(0);
        m->setTag(0);
    }
    Plot.setZoom(chart::ZoomPan::None);
    Plot.setPan(chart::ZoomPan::None);
    Markers.sbMarker->setEnabled(false);
}

void ScopeRunStopped(tMarkerParts& Markers, chart::Plot& Plot, int Trigger, double TriggerMs)
{
    Plot.setZoom(chart::ZoomPan::Both);
    Plot.setPan(chart::ZoomPan::Both);
    // Position and tag must name the same point, as nothing here derives one from the other:
    // sample 60 at 10 µs belongs with 0.6 ms. The other three markers stay hidden.
    Markers.StaticMarker0->setPosition(TriggerMs);
    Markers.StaticMarker0->setTag(Trigger);
    Markers.StaticMarker0->setVisible(true);
    Markers.sbMarker->setEnabled(true);
}

void ShowScopeClick(tMarkerSet& Markers, QStatusBar& Status, const tScopeClick& Click)
{
    Markers.SetLabel(Click.Label);
    // A click without a status text leaves the status bar as it was; only the label changes.
    if (Click.Status) {
        Status.clearMessage();
        Markers.SetStatus(*Click.Status);
    }
}
