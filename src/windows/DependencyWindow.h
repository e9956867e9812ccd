#pragma once
#include <QColor>
#include <QString>
#include <optional>

class QWidget;
class IProcessWindow;
namespace chart {
class LineMarker;
class Plot;
class Series;
}

// The template dependency window as the main window builds and feeds it: one chart whose main
// line is "Line0", vertical range labels (one per ordinate, Tag = source number), and the percent
// view in which every line holds its quantity as a percentage of its own label's range.
class IDependencyTemplate {
public:
    virtual ~IDependencyTemplate() = default;

    virtual QWidget* Form() = 0;
    // The chart; its main line is the series "Line0".
    virtual chart::Plot& Plot() = 0;
    // The range of the label whose Tag is `Tag`: true when both ends parsed; Min and Max change
    // only where their text parsed; false with both unchanged when there is no such label.
    virtual bool GetSeriesRange(int Tag, double& Min, double& Max) = 0;
    // The quantity's name of a line (its label's name in the percent view, else the vertical axis
    // caption); empty for a null line.
    virtual QString GetSeriesCaption(chart::Series* Line) = 0;
    // A point's ordinate in real units; 0 for a null line or an index out of range.
    virtual double GetSeriesValue(chart::Series* Line, int Index) = 0;
    // The status line for the last point.
    virtual void UpdateStatusBar() = 0;
    // Removes every range label.
    virtual void ClearRangeLabels() = 0;
    // A vertical range label for the ordinate `SourceNumber` (its Tag) with its text and colour.
    virtual void AddRangeLabel(int SourceNumber, const QString& Text, const QColor& Colour) = 0;
    // Switches the vertical axis's tick labels off (the percent view) or on.
    virtual void SetPercentMode(bool On) = 0;
};

// What a dependency-plot window is: the induction plot, the two-thermometer window (which fills
// the processing table's columns itself) or the template view.
enum class tDependencyKind { BX, TT, Template };

// A dependency-plot window (the main window keeps at most one, with Tag -2): it is told of every
// run's start and stop and, for the induction plot, takes X and Y values from sensor windows.
class IDependencyWindow {
public:
    virtual ~IDependencyWindow() = default;

    virtual QWidget* Form() = 0;
    virtual void SetTag(int Tag) = 0;
    // Before the devices start; may throw, which ends the start there.
    virtual void OnStart() = 0;
    // After the sensor windows' OnStop.
    virtual void OnStop() = 0;
    // The next point's abscissa or ordinate; false when this window takes no such values.
    virtual bool SetX(double X) = 0;
    virtual bool SetY(double Y) = 0;
    // The template view of this window, or null when it is of another kind.
    virtual IDependencyTemplate* Template() = 0;
    virtual tDependencyKind Kind() const = 0;
    // Rewrites the processing table from this window's curves (the two-thermometer window); the
    // other kinds leave it alone.
    virtual void RecalcProcessTable(IProcessWindow* Process) = 0;

    // The two-thermometer window's feed, which its thermometer windows fill during a run: the
    // curve of thermometer Index (0: "Line0", t1; any other: "Line1", t2), the moving marker that
    // follows the newest point, and the legends read at that marker. The other kinds have none.
    virtual chart::Series* ThermometerCurve(int Index)
    {
        (void)Index;
        return nullptr;
    }
    virtual chart::LineMarker* ThermometerMarker() { return nullptr; }
    virtual void UpdateLegends() {}
};

// A reading as a percentage of its range, (Value - Min) x 100 / (Max - Min). A range of equal ends
// has no percentage: nothing comes back and the skipped point is logged.
std::optional<double> PercentOfRange(double Value, double Min, double Max);
