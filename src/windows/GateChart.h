#pragma once
#include "platform/chart/ChartTypes.h"
#include "windows/StepSeries.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <span>

class QLabel;
class QToolButton;
class TfmMeasureMDI;
namespace chart {
class LineMarker;
class Plot;
class Series;
} // namespace chart

// One input of a light-gate window: a chart of the input's 0/1 level against time, drawn as a
// step line, with a moving and a fixed marker, the marker button in the chart's top right corner
// and the read-out label for the control bar. The four-input timer keeps four of them, the
// single gate one; the names carry the input's number (Plot2, Line2, LineMarker2, bb2, lbX2).
//
// Between runs (the marker button shown) a left click puts the moving marker on the point
// nearest in time and a right click the fixed one; the label then shows the distance between
// them. A double click on the chart undoes one zoom step on each of its axes.
class tGateChart : public QObject {
    Q_OBJECT
public:
    // `formatX` is the window's time pattern, read at every read-out. The label is made on the
    // window's control bar; the window places it among its bands.
    tGateChart(TfmMeasureMDI& window, int input, const QString& formatX, tStepSeries::tStart start);

    const int Input;
    chart::Plot* Plot;
    chart::Series* Line;
    chart::LineMarker* LineMarker;
    chart::LineMarker* StaticMarker;
    QToolButton* bb;
    QLabel* lbX;

    // Written in front of the label's distance: " 2 :" names the input in the timer.
    QString LabelPrefix;
    // A right click left of the time axis takes the fixed marker back to 0 (the single gate).
    bool ResetInMargin = false;
    // The label copies its text on a single click rather than a double one.
    bool CopyOnClick = false;

    // Plots one block of samples taken `step` seconds apart and keeps the newest time in view.
    tStepSeries::tBlock AddBlock(std::span<const double> values, double step);

    // A mouse button released over the chart at the time t (an axis value).
    void HandleClick(Qt::MouseButton button, double t);
    // The marker button: the reading at the moving marker, relative to the fixed one, into the
    // processing table (or the window's marked points).
    void bbClick();
    // Copies the label's text to the clipboard (a double click on it, or a click with CopyOnClick).
    void lbXDblClick();

    // Puts the marker button 5 pixels inside the chart's right edge, `top` pixels from the
    // window's top.
    void PlaceButton(int top);

    // A run clears the line, shows the time axis from minX to maxX and hides the markers, the
    // label and the button; zoom and pan stay off until it ends.
    void RunStarted(double minX, double maxX);
    // After a run: the fixed marker back at 0 (still hidden), zoom and pan as given, the button
    // shown when asked.
    void RunStopped(chart::ZoomPan zoom, chart::ZoomPan pan, bool showButton);

private:
    void SetLabel(const QString& text);
    QString TimeText(double value) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TfmMeasureMDI& FWindow;
    const QString& FFormatX;
    tStepSeries FSteps;
};

// The signal-view switch of the light gates (down: view N, up: view P): sbSignal, down with the
// caption "N" as the form has it.
QToolButton* MakeViewSwitch(QWidget* parent);
// The switch's answers.
// A one-byte answer to "VIEW=?" sets it: 'N' down, 'P' up, each with its letter as caption;
// another byte is left unhandled. Any other answer to "VIEW=N" / "VIEW=P" that the sensor
// confirmed (or, with AcceptEmpty, an empty one) puts the requested letter on the caption.
// True when the answer was taken.
bool ApplyViewAnswer(QToolButton& sbSignal, const QByteArray& Request, const QByteArray& Answer, bool AcceptEmpty);
// The setting the switch asks for after a click: "VIEW=N" when it is down, else "VIEW=P".
QByteArray ViewSetting(const QToolButton& sbSignal);
