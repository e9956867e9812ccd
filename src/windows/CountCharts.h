#pragma once
#include "windows/StepSeries.h"

#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QSplitter;
class QStatusBar;
class TfmMeasureMDI;
namespace chart {
class LineMarker;
class Plot;
class Series;
} // namespace chart

// The parts of the counting charts a window names as its own: tCountCharts makes them and the
// window takes a copy of the pointers (Qt's parents own the widgets).
struct tCountChartParts {
    chart::Plot* Plot0 = nullptr;
    chart::Series* Line0 = nullptr;
    QSplitter* slV = nullptr;
    chart::Plot* Plot1 = nullptr;
    chart::Series* Line1 = nullptr;
    chart::LineMarker* LineMarker1 = nullptr;
    chart::LineMarker* StaticMarker1 = nullptr;
    QLabel* lbData = nullptr;
    QStatusBar* stbData = nullptr;
};

// The two charts of the windows that count a detector's pulses (the dose-rate meter and the
// pulse counter): above, the detector's two-state signal as a step line (Plot0, Line0); below the
// splitter slV, one count per interval (Plot1, Line1, red points) with the moving and the fixed
// marker; the read-out label lbData for the control bar and the status bar stbData. The signal
// keeps its height as the window changes size and the counts take the rest; in a small window
// the signal gives up room only down to two fifths. The window places the parts in its form and
// decides what an edge counts.
//
// The read-out on Plot1 works only while ReadoutEnabled() holds (the window's period command is
// enabled) and Line1 has a point: a left click puts the moving marker on the nearest count and
// shows its reading, a right click the fixed one and the distance between them. A double click
// undoes one zoom step on each of Plot1's axes.
class tCountCharts : public QObject, public tCountChartParts {
    Q_OBJECT
public:
    // `formatX` and `formatY` are the window's patterns, read at every read-out.
    tCountCharts(TfmMeasureMDI& window, const QString& formatX, const QString& formatY);

    std::function<bool()> ReadoutEnabled;

    // One sample of the signal at step `step` seconds; true with `edge` set when it changed the
    // level.
    bool AddSample(double value, double step, tStepSeries::tEdge& edge);
    // Closes the interval n (n = Line1's point count) once the signal has passed its end,
    // `length` × (n + 1): adds the count at `length` × n + `offset` and slides Plot0 to the next
    // interval. True when it added the point (the window then starts counting afresh).
    bool CloseInterval(double length, double offset, int count);
    // Keeps the newest count in view (after a block).
    void FollowLastCount();

    // A mouse button released over Plot1 at the time t (an axis value).
    void Plot1MouseUp(Qt::MouseButton button, double t);

    // A run empties both lines, shows the signal 0..1 over 0..`signalMax` and the counts 0..100
    // over 0..`countMax`, hides the markers and keeps Plot1 still until RunStopped.
    void RunStarted(double signalMax, double countMax);
    void RunStopped();

    // The read-out's exact text (lines end in CR LF; the label shows them as lines).
    const QString& LabelText() const { return FLabelText; }

private:
    void SetLabel(const QString& text);

    TfmMeasureMDI& FWindow;
    const QString& FFormatX;
    const QString& FFormatY;
    tStepSeries FSteps;
    QString FLabelText;
};
