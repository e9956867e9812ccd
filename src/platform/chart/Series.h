#pragma once
#include "platform/chart/ChartTypes.h"
#include <QBrush>
#include <QPen>
#include <QRect>
#include <QPointF>
#include <QString>
#include <functional>
#include <span>

class QCPAbstractPlottable;
class QCPBars;
class QCPGraph;
class QCPCurve;
class QPainter;

namespace chart {

class Plot;
class Axis;

// A data series of a Plot (the chart pack's line series). The drawing library's container is the
// only copy of the points, so x(i)/y(i) read it directly and an index stays the i-th added point.
// A `Time` series keeps ascending keys and is drawn with adaptive sampling; a point added or
// replaced out of key order (or with a non-finite X) turns it into an ordered curve once, keeping
// every index; clear() returns it to the fast form. Non-finite values are stored but not drawn.
class Series {
public:
    Series(Plot& plot, QString name, SeriesKind kind);
    ~Series();
    Series(const Series&) = delete;
    Series& operator=(const Series&) = delete;

    const QString& name() const { return FName; }
    Plot& plot() const { return FPlot; }
    SeriesKind kind() const { return FKind; }
    // True once the points are held by an ordered curve (always for `Ordered`).
    bool usesCurve() const { return FCurve != nullptr; }

    // Data. Each change asks for one queued replot unless redrawing is locked.
    void addXY(double x, double y);
    // A block of points at once: one container growth, one replot request.
    void addXY(std::span<const double> xs, std::span<const double> ys);
    void replaceXY(int index, double x, double y);
    void removeLast();
    void clear();
    int count() const;
    // Raise Exception for an index outside 0..count()-1.
    double x(int index) const;
    double y(int index) const;

    int tag() const { return FTag; }
    void setTag(int tag) { FTag = tag; }

    // The active flag: a hidden series keeps its data but is not drawn and is ignored by auto ends.
    bool shown() const;
    void setShown(bool on);

    AxisId xAxisId() const { return FXAxis; }
    AxisId yAxisId() const { return FYAxis; }
    // Bottom or Top for X, Left or Right for Y; another id raises Exception.
    void setXAxis(AxisId id);
    void setYAxis(AxisId id);
    Axis& xAxis() const;
    Axis& yAxis() const;

    QPen pen() const { return FPen; }
    void setPen(const QPen& pen);
    bool lineVisible() const { return FLineVisible; }
    void setLineVisible(bool on);

    // Point marks: a 7×7 ellipse (filled with the point brush) or a diagonal cross.
    bool pointsVisible() const { return FPointsVisible; }
    void setPointsVisible(bool on);
    PointShape pointShape() const { return FPointShape; }
    void setPointShape(PointShape shape);
    QPen pointPen() const;
    void setPointPen(const QPen& pen);
    QBrush pointBrush() const { return FPointBrush; }
    void setPointBrush(const QBrush& brush);

    // Custom point drawing: while set and point marks are on, the series draws no marks of its
    // own but calls the handler for every point with finite values, after its line, with the
    // painter's pen and brush those of the marks. `pixel` is the point's place in the plot's
    // widget; the handler's exceptions go to the installed CallbackErrorHandler. Meant for the
    // few points of a table, not for long time series.
    using PointDrawHandler = std::function<void(QPainter&, const Series&, QPointF pixel, double x, double y)>;
    void setOnDrawPoint(PointDrawHandler handler);
    bool customPoints() const { return static_cast<bool>(FOnDrawPoint); }
    // The size of a point mark in pixels, across and down.
    static constexpr int pointSize() { return 7; }

    QString legend() const { return FLegend; }
    void setLegend(const QString& text) { FLegend = text; }
    // Bars: the width of each bar in key units (default 1).
    double barWidth() const { return FBarWidth; }
    void setBarWidth(double keyUnits);

    // Draws the line and point-mark sample of this series into a legend box cell; a bar series
    // fills the cell in its colour.
    void drawLegendSample(QPainter& painter, const QRect& rect) const;

    // Takes every setting of another series except its name, tag and data.
    void copyStyleFrom(const Series& other);

    // Nested redraw lock: while locked, data changes request no replot; the last unlock requests
    // one queued replot. Extra unlocks are ignored.
    void setLockInvalidate(bool lock);
    bool lockInvalidate() const { return FLocks > 0; }

    // The finite range of the X (or Y) values, false when there is none.
    bool dataRange(bool xValues, double& low, double& high) const;

    QCPAbstractPlottable* plottable() const;
    // Internal: the drawing library's plottable calls it after drawing itself.
    void drawCustomPoints(QPainter& painter) const;

private:
    void createPlottable(bool curve);
    // The key and value of point i, unchecked.
    double keyAt(int index) const;
    double valueAt(int index) const;
    void applyStyle();
    void switchToCurve();
    void changed();
    void extendBounds(double x, double y);
    void recomputeBounds() const;
    bool keepsOrder(int index, double x) const;
    void checkIndex(int index) const;
    void appendOne(double x, double y);
    void forgetPoint(double x, double y);

    Plot& FPlot;
    QString FName;
    SeriesKind FKind;
    QCPGraph* FGraph = nullptr;
    QCPCurve* FCurve = nullptr;
    QCPBars* FBars = nullptr;
    double FBarWidth = 1.0;
    int FTag = 0;
    bool FShown = true;
    AxisId FXAxis = AxisId::Bottom;
    AxisId FYAxis = AxisId::Left;
    QPen FPen;
    bool FLineVisible = true;
    bool FPointsVisible = false;
    PointShape FPointShape = PointShape::Ellipse;
    QPen FPointPen;
    bool FPointPenSet = false;
    QBrush FPointBrush;
    QString FLegend;
    PointDrawHandler FOnDrawPoint;
    int FLocks = 0;
    // Cached data ranges for the auto ends: extended on append, rebuilt lazily after edits.
    mutable bool FBoundsDirty = false;
    mutable bool FHasX = false, FHasY = false;
    mutable double FMinX = 0, FMaxX = 0, FMinY = 0, FMaxY = 0;
};

} // namespace chart
