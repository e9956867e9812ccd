#pragma once
#include "windows/ScopeSweep.h"
#include "windows/SweepFramer.h"

#include <QString>
#include <functional>
#include <optional>

class QStatusBar;
class QVBoxLayout;
class QWidget;
class TfmMeasureMDI;
class tMarkerSet;
class tScopeParamsForm;
struct tMarkerParts;
struct tScopeClick;
namespace chart {
class LineMarker;
class Plot;
class Series;
}

// The screen of the two-channel oscilloscope windows: a chart of ten divisions each way with a
// dotted grid, two zero lines drawn under the curves of channel 1 (red) and channel 2 (navy).
struct tScopeChart {
    chart::Plot* Plot0 = nullptr;
    chart::Series* Line0 = nullptr;
    chart::Series* Line1 = nullptr;
    chart::LineMarker* ZeroLine0 = nullptr;
    chart::LineMarker* ZeroLine1 = nullptr;
};

// Builds it into Client (stretching): Y from Min to Max, zero lines at Zero, X from 0 to 20, tick
// labels "###0.##".
tScopeChart BuildScopeChart(QWidget& Form, QVBoxLayout& Client, double Min, double Max, double Zero);

// Draws the codes of each channel of Sweep on its curve, sample i at i * PeriodMs, the value
// Plot(channel, code); a channel without codes keeps its curve.
void DrawScopeSweep(const tSweepFramer::tSweep& Sweep, const tScopeChart& Chart, double PeriodMs,
                    const std::function<double(int, double)>& Plot);

// Init's questions about the trigger (value limits of both channels, history, trigger channel,
// level and edge), and the free-running start-up set-up sent before the dialog's own.
void AskScopeTrigger(TfmMeasureMDI& Window);
void SendScopeStartUp(TfmMeasureMDI& Window);

// The display and channel rows of the dialog onto the screen (zero lines at ZeroPosition(item),
// traces, which channels are acquired; a zero line only with its channel), then "CHANNELS=" with
// the mask. True when both channels are acquired.
bool ApplyScopeChannels(TfmMeasureMDI& Window, const tScopeParamsForm& Form, const tScopeChart& Chart,
                        const std::function<double(int)>& ZeroPosition);
// The sweep of the dialog: "FREQ=" and "PACKET_SIZE=" sent, the X axis set to the sweep's length
// in ms. A sweep that cannot be read raises EConvertError before anything is sent.
tScopeSweep SendScopeSweep(TfmMeasureMDI& Window, const tScopeParamsForm& Form, bool BothChannels,
                           const tScopeChart& Chart);
// The trigger of the dialog: free running sends "START_CHANNEL=N" and "HISTORY_SIZE=0" and gives
// none; otherwise the history, the trigger channel and the edge are sent and the history (samples
// before the trigger) is given: the caller sends the level.
std::optional<int> SendScopeTrigger(TfmMeasureMDI& Window, const tScopeParamsForm& Form, const tScopeSweep& Sweep);

// Runs: a start hides the four markers at 0 (Tag 0) and turns zoom, pan and the level switch off;
// a stop turns them on and puts the fixed marker on the trigger point (sample Trigger, at
// TriggerMs).
void ScopeRunStarted(tMarkerParts& Markers, chart::Plot& Plot);
void ScopeRunStopped(tMarkerParts& Markers, chart::Plot& Plot, int Trigger, double TriggerMs);

// A marker click's read-out in the label and, when it has one, the status bar.
void ShowScopeClick(tMarkerSet& Markers, QStatusBar& Status, const tScopeClick& Click);
