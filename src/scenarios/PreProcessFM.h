#pragma once
#include "windows/DependencyWindow.h"
#include "windows/LegendBox.h"
#include "windows/ZoomHistory.h"

#include <QList>
#include <QRect>
#include <QStringList>
#include <QStyle>
#include <QWidget>

class IMainServices;
class QColor;
class QPainter;
class QStatusBar;
class QToolBar;
class QToolButton;
namespace chart {
class Axis;
class LineMarker;
class Plot;
class Series;
enum class MarkerRole;
} // namespace chart

// The base of the dependency-plot windows: a top-level window beside the sensor windows that
// stays on top and only hides when closed (the main window keeps it, with Tag -2, and frees it).
// It holds the zoom history of its plot's axes and the handlers every dependency window shares:
// Alt-drag zoom steps that a double click undoes axis by axis, the legend box drawn after the
// plot, and the picture and text exports.
//
// Construction builds the frame (ToolBar1 on top, Plot0 filling the window, StatusBar1 below);
// a derived window then sets the plot's axes and series up and adds its tool buttons.
class TfmPreProcess : public QWidget, public IDependencyWindow {
    Q_OBJECT
public:
    explicit TfmPreProcess(IMainServices* mainServices, QWidget* owner = nullptr);
    ~TfmPreProcess() override;

    QWidget* Form() override { return this; }
    int Tag() const { return FTag; }
    void SetTag(int Tag) override { FTag = Tag; }
    // The base forgets every zoom step of every axis; its OnStop does nothing.
    void OnStart() override;
    void OnStop() override {}
    bool SetX(double) override { return false; }
    bool SetY(double) override { return false; }
    IDependencyTemplate* Template() override { return nullptr; }
    void RecalcProcessTable(IProcessWindow*) override {}

    // Zoom history of one axis: remember its range, or go back to the last one remembered.
    void PushAxisLimits(chart::Axis* Axis);
    void PopAxisLimits(chart::Axis* Axis);

    IMainServices* MainServices() const { return FMain; }

    chart::Plot* Plot0 = nullptr;
    // The window's charts in the order they were made (the report copies them in this order).
    QList<chart::Plot*> Plots() const;
    QToolBar* ToolBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // The shared handlers of Plot0 (public so that tests drive them as the chart does).
    // A zoom that happens pushes the axis' range first; a double click undoes one step of the
    // left, bottom, right and top axes, in this order; the legend box follows every repaint.
    void Plot0AxisZoom(chart::Axis& Axis, double NewMin, double NewMax, bool& CanZoom);
    void Plot0DblClick();
    void Plot0FieldDraw(QPainter& Painter, const QRect& Field);
    // A picture of the window's client area saved as a bitmap where the user chooses.
    void tbExportPictureClick();
    // The window's table export (ExportLines) saved as text where the user chooses.
    void tbExportTableClick();
    // The lines of this window's table export; the base has none.
    virtual QStringList ExportLines() const { return {}; }

    // The two export buttons (added by AddExportButtons).
    QToolButton* tbExportTable = nullptr;
    QToolButton* tbExportPicture = nullptr;

protected:
    // Where this window draws its legend box.
    void SetLegendCorner(tLegendCorner Corner) { FLegend.Corner = Corner; }
    // One of the plot's axes as the dependency windows show them: caption, range, tick count,
    // grey dotted grid (left and bottom axes only) and the label format "###0.##".
    static void SetUpAxis(chart::Axis& Axis, const QString& Caption, double Min, double Max, int Ticks, bool Grid);
    QToolButton* AddToolButton(const char* Name, const QString& Hint, QStyle::StandardPixmap Icon);
    // tbExportTable and tbExportPicture at the end of the tool bar.
    void AddExportButtons();
    // The moving or the reference marker of a window that picks a moment on its main curve:
    // vertical, pen width 2, drawn after the series, hidden; its Tag is the point it stands on.
    chart::LineMarker* AddMomentMarker(const char* Name, chart::MarkerRole Role, const QColor& Colour);
    // What a run's start does to a window that picks moments: both markers back at Tag 0,
    // position 0 and hidden; the left and then the bottom axis back at their ranges before the
    // first zoom (the right and top axes keep their history); the window at its normal size.
    void ResetForRun(chart::LineMarker& Moving, chart::LineMarker& Reference);
    // Picks the point of Curve nearest to the pointer's time (the earlier one on a tie): the left
    // button shows the moving marker there, the right one the reference marker, with the moving
    // marker shown where it stands. False, with nothing changed, for another button or a curve
    // without points.
    bool PickMoment(Qt::MouseButton Button, const QPoint& Pos, const chart::Series& Curve, chart::LineMarker& Moving,
                    chart::LineMarker& Reference);
    // Mouse and zoom on or off in both directions.
    void SetPlotInteraction(bool On);
    // Saves the lines of a table export where the user chooses; Cancel writes nothing.
    void SaveExportLines(const QStringList& Lines);
    // Brings the window back to its normal size when it is minimised or maximised.
    void ShowNormalSize();
    // The client area's size, the window centred on its owner.
    void PlaceOnOwner(int Width, int Height);

    // A mouse button released on the plot (not the end of a drag), pointer in plot coordinates.
    virtual void Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos);

    void closeEvent(QCloseEvent* event) override;

    tZoomHistory FZoomHistory;

private:
    IMainServices* FMain;
    int FTag = 0;
    tLegendOptions FLegend{tLegendCorner::TopLeft, false};
};
