/*
 * Keeps the points of one chart series in a plottable of QCustomPlot, together with the style,
 * axes and cached value range that go with them. A time series starts as a graph, which needs
 * ascending keys, and moves to a curve when a point breaks that order; bars keep a plottable of
 * their own. Changes to points end in changed(), which asks for a redraw of the data unless a lock
 * is held, while style and axis changes ask for a whole replot. When the library paints, the
 * hooked graph and curve call back into the series for custom points.
 */
#include "platform/chart/Series.h"
#include "platform/Exception.h"
#include "platform/chart/Plot.h"
#include <qcustomplot.h>
#include <cmath>

namespace chart {
namespace {

// The library's point container with index access and removal at the end, which it lacks.
template <class D>
class tContainer : public QCPDataContainer<D> {
public:
    // The library can keep spare slots in front of the first point, so index 0 sits at
    // mPreallocSize in the raw vector. No range check is made here; callers pass an index that
    // exists.
    D& item(int index) { return this->mData[this->mPreallocSize + index]; }
    const D& item(int index) const { return this->mData.at(this->mPreallocSize + index); }
    void removeLast() { this->mData.removeLast(); }
    // Later points move down one place, so indices held from before the removal then denote the
    // next point.
    void removeAt(int index) { this->mData.remove(this->mPreallocSize + index); }
};
using tGraphData = tContainer<QCPGraphData>;
using tCurveData = tContainer<QCPCurveData>;
using tBarsData = tContainer<QCPBarsData>;

tGraphData* GraphData(QCPGraph* graph)
{
    // The downcast holds only because Series gives its plottables a tGraphData, tCurveData or
    // tBarsData through setData. A plottable left with the library's default container must not be
    // passed to these helpers.
    return static_cast<tGraphData*>(graph->data().data());
}

tCurveData* CurveData(QCPCurve* curve)
{
    return static_cast<tCurveData*>(curve->data().data());
}

tBarsData* BarsData(QCPBars* bars)
{
    return static_cast<tBarsData*>(bars->data().data());
}

void Extend(bool& has, double& low, double& high, double v)
{
    // NaN and infinity are left out of the range: one infinite value would make it useless for
    // scaling, and a NaN taken as the first value would stay, since each later comparison with it
    // is false.
    if (!std::isfinite(v))
        return;
    if (!has) {
        low = high = v;
        has = true;
        return;
    }
    if (v < low)
        low = v;
    if (v > high)
        high = v;
}

// Circle marks are stamped from a picture of one when there are more of them than this: a
// thousand circles drawn each as a curved outline cost more than the rest of the chart. (A cross
// is two short lines, as cheap to draw as to stamp.)
constexpr int kStampedMarks = 64;

// A painter on the screen's picture at one device pixel a pixel, where a stamp lands where the
// shape would (a printer or a vector file keeps drawing shapes).
bool PaintsPixels(const QCPPainter* painter)
{
    // Under a scaled or rotated painter the finished picture would be stretched or turned instead
    // of the shape being drawn afresh, so no transform beyond a shift is accepted.
    return !painter->modes().testFlag(QCPPainter::pmVectorized) && !painter->modes().testFlag(QCPPainter::pmNoCaching)
           && painter->device() && painter->device()->devicePixelRatioF() == 1.0
           && painter->transform().type() <= QTransform::TxTranslate;
}

// Pictures of one mark, drawn by the style itself with the painter's pen, brush and
// antialiasing, at each quarter-pixel offset so a stamped mark sits where the shape would to a
// quarter of a pixel; kept until the style or the hints change.
class tMarkStamps {
public:
    static constexpr int kSteps = 4;

    void Draw(QCPPainter& painter, const QCPScatterStyle& style, const QPointF& at)
    {
        const bool smooth = painter.antialiasing();
        // The sixteen pictures share one key: shape, size, pen, brush and smoothing. If one of
        // these differs they are all dropped, and each is drawn again only when a mark needs its
        // offset.
        if (style.shape() != FShape || style.size() != FSize || painter.pen() != FPen || painter.brush() != FBrush
            || smooth != FSmooth) {
            FShape = style.shape();
            FSize = style.size();
            FPen = painter.pen();
            FBrush = painter.brush();
            FSmooth = smooth;
            // Half the picture's side, with room for the outline and a spare pixel for smoothing.
            // Size 7 with a pen 1 wide gives ceil(3.5 + 1) + 1 = 6, so the picture is 13 pixels
            // square.
            FHalf = int(std::ceil(FSize / 2 + std::max(FPen.widthF(), 1.0))) + 1;
            for (QImage& image : FImages)
                image = QImage();
        }
        // Splits the position into a whole pixel and a quarter step. For x = 10.3, qx = 41, px =
        // 10 and fx = 1, which places the mark at 10.25.
        const int qx = qRound(at.x() * kSteps);
        const int qy = qRound(at.y() * kSteps);
        // Plain integer division rounds toward zero, so negative positions are rounded down by
        // hand to keep fx within 0 to 3. For x = -0.3, qx = -1, px = -1 and fx = 3, which is
        // -0.25; a negative fx would index outside FImages.
        const int px = qx >= 0 ? qx / kSteps : -((-qx + kSteps - 1) / kSteps);
        const int py = qy >= 0 ? qy / kSteps : -((-qy + kSteps - 1) / kSteps);
        const int fx = qx - px * kSteps;
        const int fy = qy - py * kSteps;
        QImage& image = FImages[fy * kSteps + fx];
        if (image.isNull()) {
            image = QImage(2 * FHalf + 1, 2 * FHalf + 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QCPPainter stamp(&image);
            stamp.setAntialiasing(smooth);
            stamp.setPen(FPen);
            stamp.setBrush(FBrush);
            style.drawShape(&stamp, FHalf + double(fx) / kSteps, FHalf + double(fy) / kSteps);
        }
        // The painter shifts an antialiased drawing by half a pixel, the stamp's painter did too.
        const double shift = smooth ? 0.5 : 0.0;
        painter.drawImage(QPointF(px - FHalf - shift, py - FHalf - shift), image);
    }

    int Reach() const { return FHalf + 1; }

private:
    QImage FImages[kSteps * kSteps];
    int FHalf = 0;
    QCPScatterStyle::ScatterShape FShape = QCPScatterStyle::ssNone;
    double FSize = 0;
    QPen FPen;
    QBrush FBrush;
    bool FSmooth = false;
};

// The library's graph and curve that hand the drawing over to the series' custom points once
// they are drawn; many marks are stamped from a picture of one.
template <class Base>
class tPointHooked : public Base {
public:
    tPointHooked(const Series& owner, QCPAxis* keyAxis, QCPAxis* valueAxis) : Base(keyAxis, valueAxis), FOwner(owner) {}

protected:
    void draw(QCPPainter* painter) override
    {
        Base::draw(painter);
        // Runs after the library's own drawing, so custom points lie over the series' line.
        FOwner.drawCustomPoints(*painter);
    }

    void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& points, const QCPScatterStyle& style) const override
    {
        if (points.size() <= kStampedMarks || !PaintsPixels(painter) || style.shape() != QCPScatterStyle::ssCircle) {
            Base::drawScatterPlot(painter, points, style);
            return;
        }
        // The hint and the style must be applied before the loop, because the stamps take their
        // pen, brush and smoothing from the painter and compare them with the cached ones.
        this->applyScattersAntialiasingHint(painter);
        style.applyTo(painter, this->mPen);
        const QRectF clip = painter->hasClipping() ? painter->clipBoundingRect() : QRectF();
        // Reach() still describes the previous style here, and is 1 before the first stamp,
        // because FHalf is updated inside Draw. Adding the mark size keeps marks whose centre lies
        // just outside the clip from being dropped.
        const int reach = FStamps.Reach() + int(std::ceil(style.size()));
        const QRectF near = clip.adjusted(-reach, -reach, reach, reach);
        for (const QPointF& p : points) {
            // Without clipping the clip rectangle is null and no point is left out for its
            // position; non-finite points are skipped either way.
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || (!clip.isNull() && !near.contains(p)))
                continue;
            FStamps.Draw(*painter, style, p);
        }
    }

private:
    const Series& FOwner;
    mutable tMarkStamps FStamps;
};

// A time series with more points than the pixels it spans is drawn without antialiasing: its
// points stand side by side, the smoothing shows nothing there and costs most of the drawing.
class tHookedGraph : public tPointHooked<QCPGraph> {
public:
    using tPointHooked<QCPGraph>::tPointHooked;

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override
    {
        if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
            return;
        // This sets the painter's smoothing, so it has to come before the test below, which may
        // switch it off again.
        applyDefaultAntialiasingHint(painter);
        if (lines.size() > 2 && PaintsPixels(painter)) {
            double low = lines.front().x(), high = low;
            for (const QPointF& p : lines) {
                low = std::min(low, p.x());
                high = std::max(high, p.x());
            }
            // Compares the number of line points with the pixel columns they span: 500 points from
            // x = 100 to x = 400 give 500 > 301, so smoothing goes off. Measuring x alone is
            // enough because setXAxis admits only horizontal key axes.
            if (lines.size() > high - low + 1)
                painter->setAntialiasing(false);
        }
        drawPolyline(painter, lines);
    }
};

} // namespace

Series::Series(Plot& plot, QString name, SeriesKind kind) : FPlot(plot), FName(std::move(name)), FKind(kind)
{
    FPen = QPen(Qt::black, 1);
    if (kind == SeriesKind::Bars) {
        FBars = new QCPBars(FPlot.axis(FXAxis).qcpAxis(), FPlot.axis(FYAxis).qcpAxis());
        FBars->setData(QSharedPointer<QCPBarsDataContainer>(new tBarsData));
        // The bar width is measured in units of the key axis, so bars grow and shrink with zoom.
        FBars->setWidthType(QCPBars::wtPlotCoords);
        FBars->setWidth(FBarWidth);
        FBars->setSelectable(QCP::stNone);
        applyStyle();
        return;
    }
    createPlottable(kind == SeriesKind::Ordered);
}

Series::~Series()
{
    // The plot owns the plottable and deletes it in removePlottable. The lookup compares pointers
    // only, so a plottable the plot no longer lists is left alone.
    QCustomPlot* owner = FPlot.customPlot();
    if (owner && owner->hasPlottable(plottable()))
        owner->removePlottable(plottable());
}

// One of FBars, FCurve and FGraph is set at a time. Code that replaces a plottable must null the
// old pointer before createPlottable, which goes through here to style the new one.
QCPAbstractPlottable* Series::plottable() const
{
    if (FBars)
        return FBars;
    return FCurve ? static_cast<QCPAbstractPlottable*>(FCurve) : static_cast<QCPAbstractPlottable*>(FGraph);
}

// Builds an empty graph or curve on the current axes with the current style. The caller moves the
// points over, if there are any to keep.
void Series::createPlottable(bool curve)
{
    QCPAxis* keyAxis = FPlot.axis(FXAxis).qcpAxis();
    QCPAxis* valueAxis = FPlot.axis(FYAxis).qcpAxis();
    if (curve) {
        FCurve = new tPointHooked<QCPCurve>(*this, keyAxis, valueAxis);
        FCurve->setData(QSharedPointer<QCPCurveDataContainer>(new tCurveData));
    } else {
        FGraph = new tHookedGraph(*this, keyAxis, valueAxis);
        FGraph->setData(QSharedPointer<QCPGraphDataContainer>(new tGraphData));
        FGraph->setAdaptiveSampling(true);
    }
    plottable()->setSelectable(QCP::stNone);
    applyStyle();
}

void Series::applyStyle()
{
    QCPAbstractPlottable* p = plottable();
    p->setPen(FPen);
    p->setBrush(Qt::NoBrush);
    p->setVisible(FShown);
    if (FBars) {
        FBars->setBrush(FPen.color());
        FPlot.replot();
        return;
    }
    QCPScatterStyle marks;
    // With a draw handler installed the marks stay at the default style, which draws nothing;
    // otherwise each point would be drawn by the library and again by drawCustomPoints.
    if (FPointsVisible && !FOnDrawPoint) {
        const auto shape = FPointShape == PointShape::Ellipse ? QCPScatterStyle::ssCircle : QCPScatterStyle::ssCross;
        marks = QCPScatterStyle(shape, pointPen(), FPointBrush, 7);
    }
    if (FGraph) {
        FGraph->setLineStyle(FLineVisible ? QCPGraph::lsLine : QCPGraph::lsNone);
        FGraph->setScatterStyle(marks);
    } else {
        FCurve->setLineStyle(FLineVisible ? QCPCurve::lsLine : QCPCurve::lsNone);
        FCurve->setScatterStyle(marks);
    }
    FPlot.replot();
}

// Keeps every index: the curve's parameter is the point's index.
void Series::switchToCurve()
{
    if (FCurve)
        return;
    // The points are copied out before the graph is removed, since removal deletes the graph and
    // can free its container with it.
    const tGraphData* from = GraphData(FGraph);
    QVector<QCPCurveData> points;
    points.reserve(from->size());
    for (int i = 0; i < from->size(); ++i)
        points.append(QCPCurveData(i, from->item(i).key, from->item(i).value));
    FPlot.customPlot()->removePlottable(FGraph);
    FGraph = nullptr;
    createPlottable(true);
    // The parameters 0, 1, 2 and so on are already ascending, so the container is told to skip
    // sorting.
    CurveData(FCurve)->set(points, true);
}

int Series::count() const
{
    if (FBars)
        return FBars->data()->size();
    return FGraph ? FGraph->data()->size() : FCurve->data()->size();
}

// Unchecked access for loops that already stay below count(); x() and y() are the checked forms.
double Series::keyAt(int index) const
{
    if (FBars)
        return BarsData(FBars)->item(index).key;
    return FGraph ? GraphData(FGraph)->item(index).key : CurveData(FCurve)->item(index).key;
}

double Series::valueAt(int index) const
{
    if (FBars)
        return BarsData(FBars)->item(index).value;
    return FGraph ? GraphData(FGraph)->item(index).value : CurveData(FCurve)->item(index).value;
}

void Series::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw Exception(QStringLiteral("Series %1: point index %2 is out of range (%3 points)")
                            .arg(FName)
                            .arg(index)
                            .arg(count()));
}

double Series::x(int index) const
{
    checkIndex(index);
    return keyAt(index);
}

double Series::y(int index) const
{
    checkIndex(index);
    return valueAt(index);
}

// Adds one point and widens the range without asking for a redraw, so that a block of points can
// ask once at its end. Bars are inserted at their key's place, so a new bar's index need not be
// the last one.
void Series::appendOne(double x, double y)
{
    if (FBars) {
        FBars->data()->add(QCPBarsData(x, y));
        extendBounds(x, y);
        return;
    }
    if (FGraph) {
        const int n = FGraph->data()->size();
        // Equal keys may follow each other in a graph, but a smaller or non-finite one would upset
        // its sorted order. With keys 1, 2, 5, adding 3 turns the series into a curve holding 1,
        // 2, 5, 3 in that order.
        if (!std::isfinite(x) || (n > 0 && x < GraphData(FGraph)->item(n - 1).key))
            switchToCurve();
    }
    if (FGraph)
        FGraph->data()->add(QCPGraphData(x, y));
    else
        FCurve->data()->add(QCPCurveData(FCurve->data()->size(), x, y));
    extendBounds(x, y);
}

void Series::addXY(double x, double y)
{
    appendOne(x, y);
    changed();
}

// Appends a block with a single redraw request at the end. Unequal lengths throw before a point is
// added, and an empty block does nothing.
void Series::addXY(std::span<const double> xs, std::span<const double> ys)
{
    if (xs.size() != ys.size())
        throw Exception(QStringLiteral("Series %1: %2 X values for %3 Y values").arg(FName).arg(xs.size()).arg(ys.size()));
    if (xs.empty())
        return;
    const auto n = static_cast<int>(xs.size());
    // The usual case, a block of ascending times after the last point, goes in as one piece.
    bool sorted = FGraph != nullptr && FBars == nullptr;
    // Starting from minus infinity lets the first finite key pass when the series is empty;
    // otherwise the block has to continue from the last stored key.
    double last = -std::numeric_limits<double>::infinity();
    if (sorted && FGraph->data()->size() > 0)
        last = (FGraph->data()->constEnd() - 1)->key;
    for (int i = 0; sorted && i < n; ++i) {
        if (!std::isfinite(xs[i]) || xs[i] < last)
            sorted = false;
        last = xs[i];
    }
    // Bars, curves and unsorted blocks go in point by point. If a graph ends at 10 and the block
    // is 11, 13, 12, the first two join the graph and 12 makes appendOne switch to a curve.
    if (!sorted) {
        for (int i = 0; i < n; ++i)
            appendOne(xs[i], ys[i]);
        changed();
        return;
    }
    QVector<QCPGraphData> block(n);
    for (int i = 0; i < n; ++i) {
        block[i] = QCPGraphData(xs[i], ys[i]);
        extendBounds(xs[i], ys[i]);
    }
    FGraph->data()->add(block, true);
    changed();
}

// Tells whether a graph stays sorted when the point at index takes the key x, by looking at its
// two neighbours only. Between keys 2 and 5, values from 2 to 5 inclusive pass; the first and last
// points are bounded on one side.
bool Series::keepsOrder(int index, double x) const
{
    if (!std::isfinite(x))
        return false;
    if (index > 0 && x < this->x(index - 1))
        return false;
    return index + 1 >= count() || x <= this->x(index + 1);
}

// Graph and curve points keep their index, while a bar can land at another index if its key
// changes. The old values are read first because forgetPoint needs them after they have been
// overwritten.
void Series::replaceXY(int index, double x, double y)
{
    checkIndex(index);
    const double oldX = this->x(index);
    const double oldY = this->y(index);
    if (FBars) {
        // A new key takes the point to its place among the others.
        BarsData(FBars)->removeAt(index);
        FBars->data()->add(QCPBarsData(x, y));
        forgetPoint(oldX, oldY);
        extendBounds(x, y);
        changed();
        return;
    }
    if (FGraph && !keepsOrder(index, x))
        switchToCurve();
    if (FGraph) {
        auto& p = GraphData(FGraph)->item(index);
        p.key = x;
        p.value = y;
    } else {
        auto& p = CurveData(FCurve)->item(index);
        p.key = x;
        p.value = y;
    }
    forgetPoint(oldX, oldY);
    extendBounds(x, y);
    changed();
}

void Series::removeLast()
{
    const int n = count();
    if (n == 0)
        return;
    // Reads the point while it still exists. The range is only marked for a later rescan if this
    // point stood on its edge.
    forgetPoint(x(n - 1), y(n - 1));
    if (FBars)
        BarsData(FBars)->removeLast();
    else if (FGraph)
        GraphData(FGraph)->removeLast();
    else
        CurveData(FCurve)->removeLast();
    changed();
}

void Series::clear()
{
    // An ordered-in-time series that had to become a curve starts fast again.
    if (FBars) {
        FBars->data()->clear();
    } else if (FKind == SeriesKind::Time && FCurve) {
        // The curve is removed and its pointer nulled before the graph is created, because
        // plottable() prefers a curve and would otherwise return the deleted one. Other point
        // removals never turn a curve back into a graph.
        FPlot.customPlot()->removePlottable(FCurve);
        FCurve = nullptr;
        createPlottable(false);
    } else if (FGraph) {
        FGraph->data()->clear();
    } else {
        FCurve->data()->clear();
    }
    // An empty series has a known state, no range at all, so nothing is left to rescan.
    FHasX = FHasY = false;
    FBoundsDirty = false;
    changed();
}

void Series::extendBounds(double x, double y)
{
    // While the range is stale there is no use in widening it: the next dataRange call scans all
    // the points, including this one.
    if (FBoundsDirty)
        return;
    Extend(FHasX, FMinX, FMaxX, x);
    Extend(FHasY, FMinY, FMaxY, y);
}

// A point leaving the data only spoils the cached range when it stood on its edge.
void Series::forgetPoint(double x, double y)
{
    const auto onEdge = [](bool has, double low, double high, double v) {
        return has && std::isfinite(v) && (v <= low || v >= high);
    };
    // With y values 1, 5 and 3, losing the 5 marks the range stale and losing the 3 does not. A
    // duplicate of an edge value also triggers a rescan, which costs time but gives the same
    // range.
    if (onEdge(FHasX, FMinX, FMaxX, x) || onEdge(FHasY, FMinY, FMaxY, y))
        FBoundsDirty = true;
}

void Series::recomputeBounds() const
{
    FHasX = FHasY = false;
    const int n = count();
    for (int i = 0; i < n; ++i) {
        Extend(FHasX, FMinX, FMaxX, keyAt(i));
        Extend(FHasY, FMinY, FMaxY, valueAt(i));
    }
    FBoundsDirty = false;
}

// Gives the lowest and highest finite X or Y value, rescanning first if the cache is stale. It
// returns false and leaves low and high untouched when there is none. The two directions are
// tracked apart: a point (5, NaN) counts for X only.
bool Series::dataRange(bool xValues, double& low, double& high) const
{
    if (FBoundsDirty)
        recomputeBounds();
    if (xValues ? !FHasX : !FHasY)
        return false;
    low = xValues ? FMinX : FMinY;
    high = xValues ? FMaxX : FMaxY;
    return true;
}

void Series::changed()
{
    if (FLocks == 0)
        FPlot.replotData();
}

// Locks nest, and only the release of the outermost one asks for a redraw, whether or not points
// changed meanwhile. A release without a lock is ignored, so the count never goes below zero.
// Style and axis changes are not held back.
void Series::setLockInvalidate(bool lock)
{
    if (lock) {
        ++FLocks;
        return;
    }
    if (FLocks == 0)
        return;
    if (--FLocks == 0)
        FPlot.replotData();
}

bool Series::shown() const
{
    return FShown;
}

void Series::setShown(bool on)
{
    FShown = on;
    plottable()->setVisible(on);
    FPlot.replot();
}

void Series::setXAxis(AxisId id)
{
    // Checked before anything is stored, so a refused axis leaves the series as it was.
    if (id != AxisId::Bottom && id != AxisId::Top)
        throw Exception(QStringLiteral("Series %1: the X axis must be the bottom or the top axis").arg(FName));
    FXAxis = id;
    plottable()->setKeyAxis(FPlot.axis(id).qcpAxis());
    FPlot.replot();
}

void Series::setYAxis(AxisId id)
{
    if (id != AxisId::Left && id != AxisId::Right)
        throw Exception(QStringLiteral("Series %1: the Y axis must be the left or the right axis").arg(FName));
    FYAxis = id;
    plottable()->setValueAxis(FPlot.axis(id).qcpAxis());
    FPlot.replot();
}

Axis& Series::xAxis() const
{
    return FPlot.axis(FXAxis);
}

Axis& Series::yAxis() const
{
    return FPlot.axis(FYAxis);
}

void Series::setPen(const QPen& pen)
{
    FPen = pen;
    // The marks are restyled too, since they follow the line's colour until a point pen is set.
    applyStyle();
}

void Series::setLineVisible(bool on)
{
    FLineVisible = on;
    applyStyle();
}

void Series::setPointsVisible(bool on)
{
    FPointsVisible = on;
    applyStyle();
}

void Series::setPointShape(PointShape shape)
{
    FPointShape = shape;
    applyStyle();
}

QPen Series::pointPen() const
{
    // Until set, the marks take the line's colour with a thin pen.
    return FPointPenSet ? FPointPen : QPen(FPen.color(), 1);
}

void Series::setPointPen(const QPen& pen)
{
    FPointPen = pen;
    FPointPenSet = true;
    applyStyle();
}

void Series::setPointBrush(const QBrush& brush)
{
    FPointBrush = brush;
    applyStyle();
}

void Series::setBarWidth(double keyUnits)
{
    // Stored even when the series has no bars, so copyStyleFrom can hand the width on.
    FBarWidth = keyUnits;
    if (FBars) {
        FBars->setWidth(keyUnits);
        FPlot.replot();
    }
}

void Series::drawLegendSample(QPainter& painter, const QRect& rect) const
{
    painter.save();
    if (FBars) {
        painter.setPen(QPen(FPen.color(), 1));
        painter.setBrush(FPen.color());
        // A one-pixel outline extends past the right and bottom of the rectangle given to
        // drawRect, hence one pixel less each way.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.restore();
        return;
    }
    const int cy = rect.top() + rect.height() / 2;
    if (FLineVisible) {
        painter.setPen(FPen);
        painter.drawLine(rect.left(), cy, rect.right(), cy);
    }
    if (FPointsVisible) {
        // A 7 by 7 box around the middle, matching the mark size in applyStyle. In a sample 20
        // wide and 16 high at the origin it starts at (7, 5). These standard marks are shown even
        // when a draw handler paints the points.
        const QRect mark(rect.left() + rect.width() / 2 - 3, cy - 3, 7, 7);
        painter.setPen(pointPen());
        if (FPointShape == PointShape::Ellipse) {
            painter.setBrush(FPointBrush);
            painter.drawEllipse(mark);
        } else {
            painter.drawLine(mark.topLeft(), mark.bottomRight());
            painter.drawLine(mark.bottomLeft(), mark.topRight());
        }
    }
    painter.restore();
}

void Series::setOnDrawPoint(PointDrawHandler handler)
{
    FOnDrawPoint = std::move(handler);
    applyStyle();
}

void Series::drawCustomPoints(QPainter& painter) const
{
    if (!FOnDrawPoint || !FPointsVisible || FBars)
        return;
    const QCPAbstractPlottable* p = plottable();
    const QCPAxis* keyAxis = p->keyAxis();
    const QCPAxis* valueAxis = p->valueAxis();
    if (!keyAxis || !valueAxis)
        return;
    painter.save();
    // One guarded call covers the whole loop, so an exception from the handler ends the drawing of
    // the remaining points too. Saving and restoring outside it keeps the handler's painter
    // settings from the rest of the chart.
    InvokeGuarded([&] {
        const int n = count();
        for (int i = 0; i < n; ++i) {
            const double x = keyAt(i);
            const double y = valueAt(i);
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            // Set anew for each point, because the handler may have changed the pen or brush for
            // the one before.
            painter.setPen(pointPen());
            painter.setBrush(FPointBrush);
            FOnDrawPoint(painter, *this, QPointF(keyAxis->coordToPixel(x), valueAxis->coordToPixel(y)), x, y);
        }
    });
    painter.restore();
}

// Takes over looks, legend setting, visibility and axis choice, but not the points, name, kind or
// draw handler. The axes are looked up in this series' own plot, so the source may belong to
// another chart.
void Series::copyStyleFrom(const Series& other)
{
    if (&other == this)
        return;
    FPen = other.FPen;
    FLineVisible = other.FLineVisible;
    FPointsVisible = other.FPointsVisible;
    FPointShape = other.FPointShape;
    FPointPen = other.FPointPen;
    FPointPenSet = other.FPointPenSet;
    FPointBrush = other.FPointBrush;
    FLegend = other.FLegend;
    FShown = other.FShown;
    FBarWidth = other.FBarWidth;
    if (FBars)
        FBars->setWidth(FBarWidth);
    FXAxis = other.FXAxis;
    FYAxis = other.FYAxis;
    plottable()->setKeyAxis(FPlot.axis(FXAxis).qcpAxis());
    plottable()->setValueAxis(FPlot.axis(FYAxis).qcpAxis());
    applyStyle();
}

} // namespace chart
