#pragma once
#include <QString>
#include <initializer_list>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QTabWidget;
class QToolButton;
class QWidget;
class tActionList;
class tValueListEditor;
namespace chart {
class Plot;
class Series;
class LineMarker;
} // namespace chart

// The columns a chart's point series is drawn from, by field index; unbound when either is
// missing (the chart then evaluates its two texts as expressions for every row).
struct tSeriesBinding {
    int xField = -1;
    int yField = -1;
    bool Bound() const { return xField >= 0 && yField >= 0; }
};

// One chart page of the processing window: the page, its tool bar with the shared chart commands,
// the function chooser, the plot with its point and fit series and markers, and the hidden
// holders. Page i's parts are named with i as suffix ("Plot1", "FuncType1", "tsChart1"; page 0's
// page is "tsChart"). Every page is made by Create with the look of the window's first page, so
// a further page carries the same captions, formats, colours and buttons. The widgets belong to
// the page widget (and so to the window); the record only points at them.
class tChartPage {
public:
    // Makes chart page `index` and inserts it into `pages` at `position`. The tool buttons run the
    // shared commands of `actions` (acChartCalcCoeff, acChartCalcSum, acChartExportPicture,
    // acChartAddStat, acChartX, acChartY).
    static std::unique_ptr<tChartPage> Create(int index, QTabWidget& pages, int position, tActionList& actions);

    int Index = 0;
    QWidget* Page = nullptr;
    QWidget* tlbChart = nullptr;
    QComboBox* FuncType = nullptr;
    QLabel* lbDelta = nullptr;
    chart::Plot* Plot = nullptr;
    chart::Series* Points = nullptr;
    chart::Series* Line = nullptr;
    tValueListEditor* CoeffHolder = nullptr;
    tValueListEditor* FuncHolder = nullptr;
    chart::LineMarker* vMarker = nullptr;
    chart::LineMarker* hMarker = nullptr;
    chart::LineMarker* bMarker = nullptr;
    chart::LineMarker* eMarker = nullptr;
    chart::LineMarker* XAxis = nullptr;
    chart::LineMarker* YAxis = nullptr;

    // Chart<i>_Sort: points are sorted by X (Parts that draw the chart read it).
    int Sort = 1;
    // The fields the points are drawn from.
    tSeriesBinding Binding;
    // Chart<i>_Points_X and Chart<i>_Points_Y of an unbound series: expressions per row.
    QString PointsXText, PointsYText;
    // Takes over what the set-up of the first page left in its look: axis label formats, the
    // series' styles and the markers' pens, positions and visibility (attached to this plot).
    void CopyLookFrom(const tChartPage& first);

    // The tool button (or separator) of the tool bar with that name, or null.
    QWidget* Button(const QString& name) const;
    // The check button that switches the mouse to placing the fit interval.
    QToolButton* IntervalButton() const;
};

// Holds back the redraw of a chart's series while they are refilled; the release, on every path,
// asks for one replot.
class tSeriesLock {
public:
    explicit tSeriesLock(std::initializer_list<chart::Series*> series);
    ~tSeriesLock();
    tSeriesLock(const tSeriesLock&) = delete;
    tSeriesLock& operator=(const tSeriesLock&) = delete;

private:
    std::vector<chart::Series*> FSeries;
};
