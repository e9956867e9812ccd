#pragma once
#include "platform/chart/Axis.h"
#include "platform/chart/ChartTypes.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QWidget>
#include <limits>
#include <memory>
#include <span>
#include <vector>

class QCustomPlot;
class QCPLayer;
class QMouseEvent;
class QRubberBand;

namespace chart {

class tDrawEndLayerable;
class tChartSurface;

// A chart: four axes, named series and line markers, mouse zoom and pan, and the window hooks.
// Alt + left drag draws a rubber band; on release every axis of the allowed directions is offered
// the new range through axisZoom, which may veto it. A plain left drag (or with the pan keys) pans.
// A release that ends a drag of more than 4 pixels is not a mouse-up. The wheel does nothing.
// All redraws are queued: many changes in one event-loop pass give one replot. New points alone
// redraw only the series over the kept picture of the axes, grid and markers; a chart hidden in a
// shown window, or in a minimised one, draws nothing until it is shown again.
class Plot : public QWidget {
    Q_OBJECT
public:
    explicit Plot(QWidget* parent = nullptr);
    ~Plot() override;

    Axis& leftAxis() { return *FAxes[0]; }
    Axis& bottomAxis() { return *FAxes[1]; }
    Axis& rightAxis() { return *FAxes[2]; }
    Axis& topAxis() { return *FAxes[3]; }
    Axis& axis(AxisId id) { return *FAxes[static_cast<int>(id)]; }
    const Axis& axis(AxisId id) const { return *FAxes[static_cast<int>(id)]; }

    // Series, by name (unique within the plot; an existing name raises Exception).
    Series& addSeries(const QString& name, SeriesKind kind = SeriesKind::Time);
    Series* series(const QString& name) const;
    const std::vector<std::unique_ptr<Series>>& seriesList() const { return FSeries; }
    void removeSeries(Series& series);

    LineMarker& addMarker(const QString& name, Orientation orientation, MarkerRole role);
    LineMarker* marker(const QString& name) const;
    const std::vector<std::unique_ptr<LineMarker>>& markers() const { return FMarkers; }
    void removeMarker(LineMarker& marker);

    // Mouse zoom and pan directions (zpdNone … zpdBoth); default Both.
    ZoomPan zoom() const { return FZoom; }
    void setZoom(ZoomPan directions) { FZoom = directions; }
    ZoomPan pan() const { return FPan; }
    void setPan(ZoomPan directions) { FPan = directions; }
    // Keys that turn a left drag into a rubber-band zoom (default Alt) or a pan (default none).
    Qt::KeyboardModifiers zoomShiftKeys() const { return FZoomKeys; }
    void setZoomShiftKeys(Qt::KeyboardModifiers keys) { FZoomKeys = keys; }
    Qt::KeyboardModifiers panShiftKeys() const { return FPanKeys; }
    void setPanShiftKeys(Qt::KeyboardModifiers keys) { FPanKeys = keys; }

    // Window hooks. Exceptions they throw go to the installed CallbackErrorHandler.
    using MouseUpHandler = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)>;
    using AxisZoomHandler = std::function<void(Axis&, double newMin, double newMax, bool& canZoom)>;
    using DrawEndHandler = std::function<void(QPainter&, QRect field)>;
    void setOnMouseUp(MouseUpHandler handler) { FOnMouseUp = std::move(handler); }
    void setOnDoubleClick(std::function<void()> handler) { FOnDoubleClick = std::move(handler); }
    void setOnAxisZoom(AxisZoomHandler handler) { FOnAxisZoom = std::move(handler); }
    // A hook that draws only from the series' styles and legends and from whether they have
    // points (a legend box) says so with `legendOnly`, and is not drawn again for new points.
    void setOnDrawEnd(DrawEndHandler handler, bool legendOnly = false)
    {
        FOnDrawEnd = std::move(handler);
        FDrawEndLegendOnly = legendOnly;
    }

    // The data field inside the axes, in this widget's coordinates.
    QRect fieldRect() const;
    // The height the axes take above and below the field (the widget's height minus the field's),
    // as the chart lays itself out now.
    int fieldMargin() const;
    // The least plot area a chart can be read in: where a window has the room, none of its charts
    // gets less.
    static constexpr int ReadableField = 40;
    // The height that leaves the field ReadableField, as the chart lays itself out now.
    int readableHeight() const { return fieldMargin() + ReadableField; }
    // How well charts can be read: the lesser side of the smallest plot area and whether every
    // caption of a shown axis shows whole. A window that can arrange its charts in more than one
    // way keeps the arrangement it was built with wherever that leaves every chart readable, and
    // takes the most readable one (mostReadable) only where the built one is cramped.
    struct tReadability {
        int LeastSide = std::numeric_limits<int>::max();
        bool CaptionsWhole = true;
        // The charts of one arrangement together.
        tReadability& operator+=(const tReadability& other);
        // A plot area below the readable one. A caption cut short alone is no reason to
        // rearrange charts that can be read.
        bool cramped() const { return LeastSide < ReadableField; }
        // Least sides that read alike: both readable or both not, and apart by no more than
        // AlikePixels or the AlikeShare of the larger, whichever allows more.
        bool alike(const tReadability& other) const;
        // The larger least side, and between alike ones whole captions, then the larger side.
        bool betterThan(const tReadability& other) const;
    };
    // What a person does not miss of a curve's plot area (a couple of pixels, or a twentieth of its
    // lesser side), while a caption cut short loses what the curve is: between least sides that
    // close whole captions decide, between others the plot area. (Plot areas 47 pixels high with
    // cut captions against ones 42 wide with whole captions are not alike: the higher are taken.)
    static constexpr int AlikePixels = 2;
    static constexpr double AlikeShare = 0.05;
    // Which of `arrangements` a window takes, the first being the one it was built with: that one
    // unless it is cramped or the window `low` (laid out in its compact form, its charts given
    // what a low window has); else the one whose least side is largest, whole captions deciding
    // between those whose least sides are alike (the earlier of equals).
    static size_t mostReadable(std::span<const tReadability> arrangements, bool low = false);
    // How readable the chart would be at `size`, its axes laid out as they are now.
    tReadability readabilityAt(QSize size) const;
    // Whether a shown series draws a point or a line inside `area` (widget pixels, as laid out at
    // the last drawing).
    bool drawsDataIn(const QRect& area) const;
    // The area the end-of-drawing hook covers that no data may pass under (a legend that keeps
    // clear of the curves): new points that reach it draw the whole chart again, hook and all.
    // Empty: none.
    void setCoveredArea(const QRect& area) { FCoveredArea = area; }
    QRect coveredArea() const { return FCoveredArea; }
    // Tight spacing around the horizontal axes' labels and above the field, for a chart that
    // has little height: the field keeps more of it.
    void setCompact(bool on);
    bool compact() const { return FCompact; }
    // A picture of the chart as drawn now (pending changes are drawn first).
    QImage grabImage();

    // Queues one replot for the next event-loop pass (repeated calls collapse).
    void replot();
    // The same for a change of the series' points only.
    void replotData();
    // Draws at once (pictures, tests).
    void replotNow();

    QCustomPlot* customPlot() const;

    // Internal: the layer for markers drawn over or under the series.
    QCPLayer* markerLayer(bool afterSeries) const;

    // Tall enough that the caption of a shown left or right axis fits beside the field; the
    // caption is drawn along the field and would otherwise be cut at both ends.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void queueReplot();
    void flushReplot();
    bool drawsLater();
    bool redrawSeries();
    bool drawsDataIn(const QRect& area, const std::vector<int>* from) const;
    void onBeforeReplot();
    void onAfterLayout();
    void onMousePress(QMouseEvent* event);
    void onMouseMove(QMouseEvent* event);
    void onMouseRelease(QMouseEvent* event);
    void onMouseDoubleClick(QMouseEvent* event);
    void finishZoom(const QPoint& releasePos);
    void panTo(const QPoint& pos);
    void callDrawEnd(QPainter& painter);

    friend class tDrawEndLayerable;

    enum class tDrag { None, Pending, Zoom, Pan };

    tChartSurface* FPlot;
    bool FCompact = false;
    // The spacing of the horizontal axes and above the field outside the compact form.
    struct tSpacing {
        int Padding = 0, Label = 0, TickLabel = 0, Top = 0;
    } FLooseSpacing;
    std::unique_ptr<Axis> FAxes[4];
    std::vector<std::unique_ptr<Series>> FSeries;
    std::vector<std::unique_ptr<LineMarker>> FMarkers;
    QCPLayer* FMarkersBelow = nullptr;
    QCPLayer* FMarkersAbove = nullptr;
    tDrawEndLayerable* FDrawEnd = nullptr;
    QRubberBand* FBand = nullptr;

    ZoomPan FZoom = ZoomPan::Both;
    ZoomPan FPan = ZoomPan::Both;
    Qt::KeyboardModifiers FZoomKeys = Qt::AltModifier;
    Qt::KeyboardModifiers FPanKeys = Qt::NoModifier;

    MouseUpHandler FOnMouseUp;
    std::function<void()> FOnDoubleClick;
    AxisZoomHandler FOnAxisZoom;
    DrawEndHandler FOnDrawEnd;
    bool FDrawEndLegendOnly = false;

    bool FReplotQueued = false;
    bool FWholeReplot = true;      // something besides the series' points changed
    bool FDrawWhenShown = false;   // a replot was held back while the chart could not be seen
    QPointer<QWidget> FWatchedWindow; // the minimised window whose return is awaited
    std::vector<bool> FSeriesWithPoints; // per series at the last picture: shown and not empty
    std::vector<int> FCountsDrawn;       // per series: the points drawn so far
    QRect FCoveredArea;

    tDrag FDrag = tDrag::None;
    bool FMoved = false;     // the pointer left the click tolerance
    QPoint FPressPos;
    double FPanStart[4][2] = {};
    double FPanSpan[4] = {};
};

} // namespace chart
