#pragma once
#include "windows/MarkerReadout.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QStatusBar;
class QToolButton;
class TfmMeasureMDI;
struct tMarkerMoved;
namespace chart {
class Axis;
class LineMarker;
class Plot;
class Series;
enum class AxisId;
} // namespace chart

// The marker set's items under the names the sensor windows' forms give them. A window that
// shows them as its own components derives from this too and takes them with AdoptMarkerParts.
struct tMarkerParts {
    chart::LineMarker* LineMarker0 = nullptr;
    chart::LineMarker* StaticMarker0 = nullptr;
    chart::LineMarker* hLineMarker0 = nullptr;
    chart::LineMarker* hStaticMarker0 = nullptr;
    QLabel* lbData = nullptr;
    QToolButton* bb0 = nullptr;
    QToolButton* sbMarker = nullptr;

    void AdoptMarkerParts(const tMarkerParts& from) { *this = from; }
};

// The marker button of a sensor window's chart ("bb0"): hidden, of the size the forms give it.
QToolButton* MakeMarkerButton(QWidget& Form, const QString& Name = QStringLiteral("bb0"));
// Puts Button 5 pixels left of Plot's right edge and 5 pixels below the control bar Bar (its top
// when hidden) and in front.
void PlaceMarkerButton(QToolButton& Button, QWidget& Form, const QWidget* Bar, const QWidget& Plot);

// The marker read-outs of a one-curve sensor window: two vertical markers on the curve's points
// (the moving LineMarker0 and the reference StaticMarker0), two horizontal level markers, the
// read-out label lbData in the control bar, the marker button bb0 in the chart's top right corner
// and the level switch sbMarker. A window builds its chart and curve, attaches one tMarkerSet,
// and hands it the chart's events and its own marker hooks:
//
//   FMarkers = new tMarkerSet(*this, *Plot0, *Line0, stbData);
//   void SyncLineMarker(const tMarkerMoved& m) override { FMarkers->SyncLineMarker(m); }
//   void FormResize() override { TfmDatMeasureMDI::FormResize(); FMarkers->FormResize(); }
//
// Markers act only between runs: RunStarted hides them with the button, RunStopped shows the
// button again. Every item starts hidden; sbMarker stays hidden unless the window shows it.
class tMarkerSet : public QObject, public tMarkerParts {
    Q_OBJECT
public:
    tMarkerSet(TfmMeasureMDI& window, chart::Plot& plot, chart::Series& line, QStatusBar* status = nullptr);

    chart::Plot& Plot0;
    chart::Series& Line0;

    // The order in which a double click undoes one zoom step per axis.
    std::vector<chart::AxisId> ZoomUndoOrder;
    // The window's zoom history (push before a zoom, pop on a double click).
    std::function<void(chart::Axis*)> PushAxisRange, PopAxisRange;

    // Whether the marker button also asks the other windows to write theirs; a window whose
    // readings stand alone writes only its own.
    bool PostOnButton = true;

    // The read-out's exact text (lines end in CR LF; the label shows them as lines).
    const QString& LabelText() const { return FLabelText; }
    // Captions of the curve's axes and the window's number formats.
    tReadout Readout() const;
    // A vertical marker as the read-out takes it.
    static tMarkerValue ValueOf(const chart::LineMarker& marker);

    // A mouse button released on the chart at (x, y) in axis values: the level markers while
    // sbMarker is down, else a vertical marker on the nearest point (left: moving, right:
    // reference; right in the margin left of the X axis: reference back to 0). Nothing while the
    // button bb0 is hidden (a run) or the curve is empty.
    void HandlePlotClick(Qt::MouseButton button, double x, double y);
    void lbDataDblClick();
    void Plot0AxisZoom(chart::Axis& axis, double newMin, double newMax, bool& canZoom);
    void Plot0DblClick();
    // Writes the readings at the markers (the processing table, or the window's marked points)
    // and, with PostOnButton, asks the main window to do the same in the synchronised windows.
    void bb0Click();
    void FormResize();
    // Another window's markers: the own marker moves to the own point nearest to the other's
    // position; nothing is posted back.
    void SyncStaticMarker(const tMarkerMoved& Source);
    void SyncLineMarker(const tMarkerMoved& Source);
    void SyncMarkerButton();

    // The moving marker onto point k of the curve with its read-out (point text and status); the
    // reference marker onto point k with the distance between the two. Post tells the other
    // windows (a click), a synchronisation does not. k must be a point of the curve.
    void MoveLineMarkerTo(int k, bool Post);
    // The moving marker onto point k, shown, with nothing written or posted: for windows whose
    // read-out is their own.
    void PutLineMarker(int k);
    void MoveStaticMarkerTo(int k, bool Post);

    // The read-out label's text (kept exact for the clipboard) and the status bar's.
    void SetLabel(const QString& text);
    void SetStatus(const QString& text);

    // Run hooks: a run hides the vertical markers (Tag 0) and the button, and disables the level
    // switch and the chart's zoom and pan; after it the button, zoom, pan and switch come back
    // and the reference marker stands at 0.
    void RunStarted();
    void RunStopped();

    // The export rows of the curve (SelectExportRows with the window's marked points).
    std::vector<int> ExportRows(bool Dedup = false);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void WriteReadings();
    void PlotMouseUp(Qt::MouseButton button, const QPoint& pos);

    TfmMeasureMDI& FWindow;
    QStatusBar* FStatus;
    QString FLabelText;
    // What the button's placement reads, kept as plain widgets: the resizes and moves it follows
    // also come while the window is being destroyed, when it is no longer a TfmMeasureMDI.
    QWidget* FForm;
    QPointer<QWidget> FBar;
    QPointer<QWidget> FPlot;
};
