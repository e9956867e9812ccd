#include "platform/chart/Plot.h"
#include "platform/chart/PlotOrder.h"
#include "platform/Exception.h"
#include <QFontMetrics>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QRubberBand>
#include <qcustomplot.h>
#include <algorithm>
#include <tuple>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace chart {

// Sits on the top layer so that the window's end-of-drawing hook paints over everything, once per
// replot.
class tDrawEndLayerable : public QCPLayerable {
public:
    tDrawEndLayerable(Plot& owner, QCustomPlot* plot) : QCPLayerable(plot, QStringLiteral("drawEnd")), FOwner(owner) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
    void draw(QCPPainter* painter) override { FOwner.callDrawEnd(*painter); }

private:
    Plot& FOwner;
};

// The drawing library's widget with one more way to draw: the series' layer alone, over the
// pictures of the other layers kept from the last whole replot.
class tChartSurface : public QCustomPlot {
public:
    explicit tChartSurface(QWidget* parent) : QCustomPlot(parent)
    {
        // Paint with the rest of the window in one pass, not at once for every chart.
        setPlottingHint(QCP::phImmediateRefresh, false);
        setPlottingHint(QCP::phFastPolylines, true);
        // The series get a picture of their own; everything above them shares one (the library
        // would give its overlay a third, for a selection rectangle this chart never shows).
        layer(QStringLiteral("main"))->setMode(QCPLayer::lmBuffered);
        layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    }

    // Called before the kept pictures are painted, to bring a held-back replot up to date.
    std::function<void()> BeforePaint;

    // False when the kept pictures are not current (size, layers) and a whole replot is due.
    bool redrawSeries()
    {
        QCPLayer* series = layer(QStringLiteral("main"));
        if (mReplotting || hasInvalidatedPaintBuffers() || !series || series->mode() != QCPLayer::lmBuffered)
            return false;
        series->replot();
        emit afterReplot();
        return true;
    }

protected:
    // A picture taken of a chart that held its replot back (hidden, minimised) shows its data
    // as it is now.
    void paintEvent(QPaintEvent* event) override
    {
        if (BeforePaint)
            BeforePaint();
        QCustomPlot::paintEvent(event);
    }
};

namespace {
// The serial number of every live chart, counted up as charts are made (GUI thread only).
std::unordered_map<const Plot*, quint64>& CreationSerials()
{
    static std::unordered_map<const Plot*, quint64> serials;
    return serials;
}
quint64 NextCreationSerial()
{
    static quint64 next = 0;
    return ++next;
}

// A press and release further apart than this is a drag, not a click.
constexpr int kClickTolerance = 4;

bool Exceeds(const QPoint& a, const QPoint& b)
{
    return std::abs(a.x() - b.x()) > kClickTolerance || std::abs(a.y() - b.y()) > kClickTolerance;
}

bool Horizontal(ZoomPan d)
{
    return d == ZoomPan::Horizontal || d == ZoomPan::Both;
}

bool Vertical(ZoomPan d)
{
    return d == ZoomPan::Vertical || d == ZoomPan::Both;
}

constexpr Qt::KeyboardModifiers kShiftKeys = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
} // namespace

Plot::Plot(QWidget* parent) : QWidget(parent), FPlot(new tChartSurface(this))
{
    CreationSerials()[this] = NextCreationSerial();
    FPlot->setObjectName(QStringLiteral("customPlot"));
    FPlot->setInteractions(QCP::Interactions());
    FPlot->setAutoAddPlottableToLegend(false);
    // The end tick labels of the left and bottom axes stick out half a text line past the field;
    // keep room for them when the top and right axes are hidden.
    FPlot->axisRect()->setMinimumMargins(QMargins(0, 10, 14, 0));
    FPlot->addLayer(QStringLiteral("markersBelow"), FPlot->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    FPlot->addLayer(QStringLiteral("markersAbove"), FPlot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    FPlot->addLayer(QStringLiteral("drawEnd"), FPlot->layer(QStringLiteral("overlay")), QCustomPlot::limAbove);
    FPlot->setCurrentLayer(QStringLiteral("main"));
    FMarkersBelow = FPlot->layer(QStringLiteral("markersBelow"));
    FMarkersAbove = FPlot->layer(QStringLiteral("markersAbove"));

    FAxes[0] = std::make_unique<Axis>(*this, FPlot->yAxis, AxisId::Left);
    FAxes[1] = std::make_unique<Axis>(*this, FPlot->xAxis, AxisId::Bottom);
    FAxes[2] = std::make_unique<Axis>(*this, FPlot->yAxis2, AxisId::Right);
    FAxes[3] = std::make_unique<Axis>(*this, FPlot->xAxis2, AxisId::Top);

    FPlot->BeforePaint = [this] {
        if (!FDrawWhenShown)
            return;
        FDrawWhenShown = false;
        FWholeReplot = false;
        FPlot->replot();
    };
    FDrawEnd = new tDrawEndLayerable(*this, FPlot);
    FBand = new QRubberBand(QRubberBand::Rectangle, FPlot);
    FBand->hide();

    connect(FPlot, &QCustomPlot::beforeReplot, this, &Plot::onBeforeReplot);
    connect(FPlot, &QCustomPlot::afterLayout, this, &Plot::onAfterLayout);
    connect(FPlot, &QCustomPlot::mousePress, this, &Plot::onMousePress);
    connect(FPlot, &QCustomPlot::mouseMove, this, &Plot::onMouseMove);
    connect(FPlot, &QCustomPlot::mouseRelease, this, &Plot::onMouseRelease);
    connect(FPlot, &QCustomPlot::mouseDoubleClick, this, &Plot::onMouseDoubleClick);
    FPlot->setGeometry(rect());
}

Plot::~Plot()
{
    CreationSerials().erase(this);
    // Markers and series remove their items from the drawing widget, which must still exist.
    FMarkers.clear();
    FSeries.clear();
}

Series& Plot::addSeries(const QString& name, SeriesKind kind)
{
    if (!name.isEmpty() && series(name))
        throw Exception(QStringLiteral("Chart already has a series named %1").arg(name));
    FSeries.push_back(std::make_unique<Series>(*this, name, kind));
    return *FSeries.back();
}

Series* Plot::series(const QString& name) const
{
    for (const auto& s : FSeries)
        if (s->name() == name)
            return s.get();
    return nullptr;
}

void Plot::removeSeries(Series& series)
{
    std::erase_if(FSeries, [&](const std::unique_ptr<Series>& s) { return s.get() == &series; });
    replot();
}

LineMarker& Plot::addMarker(const QString& name, Orientation orientation, MarkerRole role)
{
    if (!name.isEmpty() && marker(name))
        throw Exception(QStringLiteral("Chart already has a marker named %1").arg(name));
    FMarkers.push_back(std::make_unique<LineMarker>(*this, name, orientation, role));
    return *FMarkers.back();
}

LineMarker* Plot::marker(const QString& name) const
{
    for (const auto& m : FMarkers)
        if (m->name() == name)
            return m.get();
    return nullptr;
}

void Plot::removeMarker(LineMarker& marker)
{
    std::erase_if(FMarkers, [&](const std::unique_ptr<LineMarker>& m) { return m.get() == &marker; });
    replot();
}

QCPLayer* Plot::markerLayer(bool afterSeries) const
{
    return afterSeries ? FMarkersAbove : FMarkersBelow;
}

QRect Plot::fieldRect() const
{
    return FPlot->axisRect()->rect().translated(FPlot->pos());
}

QCustomPlot* Plot::customPlot() const
{
    return FPlot;
}

void Plot::replot()
{
    FWholeReplot = true;
    queueReplot();
}

void Plot::replotData()
{
    queueReplot();
}

void Plot::queueReplot()
{
    if (FReplotQueued)
        return;
    FReplotQueued = true;
    QMetaObject::invokeMethod(this, &Plot::flushReplot, Qt::QueuedConnection);
}

void Plot::replotNow()
{
    FReplotQueued = false;
    FWholeReplot = false;
    FDrawWhenShown = false;
    FPlot->replot(QCustomPlot::rpImmediateRefresh);
}

void Plot::flushReplot()
{
    if (!FReplotQueued)
        return;
    FReplotQueued = false;
    if (drawsLater()) {
        FDrawWhenShown = true;
        return;
    }
    const bool whole = FWholeReplot;
    FWholeReplot = false;
    if (whole || !redrawSeries())
        FPlot->replot();
}

// A chart nobody can see waits for its window: hidden in a window that is shown (another page, a
// minimised sub-window) or in a minimised window. A window never shown (a picture made off the
// screen) draws as asked.
bool Plot::drawsLater()
{
    QWidget* top = window();
    if (!top->isVisible())
        return false;
    if (!isVisible())
        return true;
    if (!top->isMinimized())
        return false;
    if (FWatchedWindow != top) {
        if (FWatchedWindow)
            FWatchedWindow->removeEventFilter(this);
        FWatchedWindow = top;
        top->installEventFilter(this);
    }
    return true;
}

// New points only: the series' layer is drawn again alone unless the axes that follow the data
// moved, a series gained its first point or lost its last (a legend row), or the kept pictures
// are out of date.
bool Plot::redrawSeries()
{
    if (FOnDrawEnd && !FDrawEndLegendOnly)
        return false;
    if (FPlot->viewport() != QRect(QPoint(0, 0), size()))
        return false;
    std::vector<bool> withPoints;
    withPoints.reserve(FSeries.size());
    for (const auto& s : FSeries)
        withPoints.push_back(s->shown() && s->count() > 0);
    const bool sameRows = withPoints == FSeriesWithPoints;
    FSeriesWithPoints = std::move(withPoints);
    if (!sameRows)
        return false;
    QCPRange before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = FAxes[i]->qcpAxis()->range();
    for (auto& a : FAxes)
        a->refreshAuto();
    for (int i = 0; i < 4; ++i)
        if (FAxes[i]->qcpAxis()->range() != before[i])
            return false;
    if (!FCoveredArea.isEmpty() && drawsDataIn(FCoveredArea, &FCountsDrawn))
        return false;
    FCountsDrawn.clear();
    for (const auto& s : FSeries)
        FCountsDrawn.push_back(s->count());
    return FPlot->redrawSeries();
}

namespace {
// Whether the line from a to b passes through r (clipped against r's edges in turn).
bool SegmentCrosses(QPointF a, QPointF b, const QRectF& r)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}
} // namespace

bool Plot::drawsDataIn(const QRect& area) const
{
    return drawsDataIn(area, nullptr);
}

// From the point before `from`'s count of each series on (every point without it).
bool Plot::drawsDataIn(const QRect& area, const std::vector<int>* from) const
{
    const QRectF box(area.intersected(fieldRect()));
    if (box.isEmpty())
        return false;
    // A point's mark reaches a few pixels around it.
    const int reach = Series::pointSize() / 2;
    for (size_t s = 0; s < FSeries.size(); ++s) {
        const Series& series = *FSeries[s];
        if (!series.shown() || series.count() == 0)
            continue;
        const Axis& xAxis = series.xAxis();
        const Axis& yAxis = series.yAxis();
        int first = from && s < from->size() ? std::clamp((*from)[s] - 1, 0, series.count() - 1) : 0;
        int last = series.count() - 1;
        if (!series.usesCurve()) {
            // Ascending times: only the points over the area, and one on either side for the lines.
            double low = xAxis.valueAtPixel(box.left() - reach);
            double high = xAxis.valueAtPixel(box.right() + reach);
            if (low > high)
                std::swap(low, high);
            int lo = first, hi = last;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (series.x(mid) < low)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            first = std::max(first, lo - 1);
            lo = first;
            hi = last;
            while (lo < hi) {
                const int mid = lo + (hi - lo + 1) / 2;
                if (series.x(mid) > high)
                    hi = mid - 1;
                else
                    lo = mid;
            }
            last = std::min(last, lo + 1);
        }
        const QRectF marks = series.pointsVisible() ? box.adjusted(-reach, -reach, reach, reach) : box;
        // A line is as wide as its pen, and a pixel more where it runs at a slant.
        const double pen = series.pen().widthF() / 2 + 1;
        const QRectF lines = box.adjusted(-pen, -pen, pen, pen);
        const auto pixel = [&](int i) { return QPointF(xAxis.pixelOfValue(series.x(i)), yAxis.pixelOfValue(series.y(i))); };
        QPointF previous = pixel(first);
        if (marks.contains(previous))
            return true;
        for (int i = first + 1; i <= last; ++i) {
            const QPointF point = pixel(i);
            if (marks.contains(point) || (series.lineVisible() && SegmentCrosses(previous, point, lines)))
                return true;
            previous = point;
        }
    }
    return false;
}

void Plot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (FDrawWhenShown) {
        FDrawWhenShown = false;
        replot();
    }
}

bool Plot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FWatchedWindow && event->type() == QEvent::WindowStateChange && !FWatchedWindow->isMinimized()) {
        FWatchedWindow->removeEventFilter(this);
        FWatchedWindow = nullptr;
        if (FDrawWhenShown) {
            FDrawWhenShown = false;
            replot();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QImage Plot::grabImage()
{
    if (size().isEmpty())
        return {};
    replotNow();
    return FPlot->grab().toImage();
}

int Plot::fieldMargin() const
{
    // The margins follow from the axes alone, not from the height, so laying the chart out as a
    // replot would (without drawing) gives them exactly, also before the first paint.
    QCPLayout* layout = FPlot->plotLayout();
    layout->update(QCPLayoutElement::upPreparation);
    layout->update(QCPLayoutElement::upMargins);
    layout->update(QCPLayoutElement::upLayout);
    const QMargins margins = FPlot->axisRect()->margins();
    return margins.top() + margins.bottom();
}

Plot::tReadability& Plot::tReadability::operator+=(const tReadability& other)
{
    LeastSide = std::min(LeastSide, other.LeastSide);
    CaptionsWhole = CaptionsWhole && other.CaptionsWhole;
    return *this;
}

bool Plot::tReadability::alike(const tReadability& other) const
{
    if ((LeastSide >= ReadableField) != (other.LeastSide >= ReadableField))
        return false;
    const int larger = std::max(LeastSide, other.LeastSide);
    const int apart = std::abs(LeastSide - other.LeastSide);
    return apart <= std::max(double(AlikePixels), larger * AlikeShare);
}

bool Plot::tReadability::betterThan(const tReadability& other) const
{
    if (!alike(other))
        return LeastSide > other.LeastSide;
    return std::make_tuple(CaptionsWhole, LeastSide) > std::make_tuple(other.CaptionsWhole, other.LeastSide);
}

size_t Plot::mostReadable(std::span<const tReadability> arrangements, bool low)
{
    if (arrangements.empty() || (!low && !arrangements.front().cramped()))
        return 0;
    // The largest least side, and of those alike to it the one that reads best.
    size_t largest = 0;
    for (size_t i = 1; i < arrangements.size(); ++i)
        if (arrangements[i].LeastSide > arrangements[largest].LeastSide)
            largest = i;
    size_t best = largest;
    for (size_t i = 0; i < arrangements.size(); ++i)
        if (arrangements[i].alike(arrangements[largest]) && arrangements[i].betterThan(arrangements[best]))
            best = i;
    return best;
}

Plot::tReadability Plot::readabilityAt(QSize size) const
{
    fieldMargin(); // lays the axes out as they are now
    const QMargins around = FPlot->axisRect()->margins();
    QSize field = size.shrunkBy(around);
    // A low chart's bottom caption takes the place that leaves the field more at that size, which
    // may not be the one it has now.
    const Axis& bottom = axis(AxisId::Bottom);
    bool beside = bottom.captionBesideTicks();
    const QSize moved = bottom.fieldWithCaptionMoved(field);
    if (std::min(moved.width(), moved.height()) > std::min(field.width(), field.height())) {
        field = moved;
        beside = !beside;
    }
    tReadability r;
    r.LeastSide = std::min(field.width(), field.height());
    for (const auto& a : FAxes) {
        if (!a->visible() || a->caption().isEmpty())
            continue;
        // Beside the tick labels the caption stands whole.
        if (beside && a->id() == AxisId::Bottom)
            continue;
        // The caption is centred on the field and cut at the nearer end of the chart (Axis::fitCaption).
        const int room = a->isHorizontal() ? field.width() + 2 * std::min(around.left(), around.right()) - 4
                                           : field.height() + 2 * std::min(around.top(), around.bottom()) - 4;
        if (QFontMetrics(a->qcpAxis()->labelFont()).horizontalAdvance(a->caption()) > room)
            r.CaptionsWhole = false;
    }
    return r;
}

void Plot::setCompact(bool on)
{
    if (on == FCompact)
        return;
    FCompact = on;
    if (on) {
        FLooseSpacing = {FPlot->xAxis->padding(), FPlot->xAxis->labelPadding(), FPlot->xAxis->tickLabelPadding(),
                         FPlot->axisRect()->minimumMargins().top()};
    }
    const tSpacing tight = {std::min(1, FLooseSpacing.Padding), std::min(1, FLooseSpacing.Label),
                            std::min(2, FLooseSpacing.TickLabel),
                            // The left axis' top label needs about half a text line above the field.
                            std::min(FLooseSpacing.Top, QFontMetrics(FPlot->yAxis->tickLabelFont()).height() / 2 + 1)};
    const tSpacing& spacing = on ? tight : FLooseSpacing;
    for (QCPAxis* axis : {FPlot->xAxis, FPlot->xAxis2}) {
        axis->setPadding(spacing.Padding);
        axis->setLabelPadding(spacing.Label);
        axis->setTickLabelPadding(spacing.TickLabel);
    }
    QMargins least = FPlot->axisRect()->minimumMargins();
    least.setTop(spacing.Top);
    FPlot->axisRect()->setMinimumMargins(least);
    // The captions take their place for the new form now, not at the next drawing: the window
    // lays its charts out by the margins they leave (fieldMargin) before that.
    for (auto& a : FAxes)
        a->fitCaption();
    updateGeometry();
    replot();
}

QSize Plot::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    int caption = 0;
    for (const Axis* axis : {FAxes[0].get(), FAxes[2].get()})
        if (axis->visible() && !axis->caption().isEmpty())
            caption = std::max(caption, QFontMetrics(axis->qcpAxis()->labelFont()).horizontalAdvance(axis->caption()));
    // A compact chart keeps no height for its caption (the caption is shortened instead), only a
    // plot area that can be read; in a splitter the splitter decides.
    if (FCompact) {
        if (!qobject_cast<const QSplitter*>(parentWidget()))
            hint.setHeight(std::max(hint.height(), readableHeight()));
        return hint;
    }
    if (caption == 0)
        return hint;
    // The room above and below the field: the minimum top margin and what the bottom axis needs
    // for its tick labels and caption (a laid-out plot knows it exactly).
    const QCPAxisRect* rect = FPlot->axisRect();
    int around = rect->margins().top() + rect->margins().bottom();
    if (rect->margins().bottom() == 0) {
        const QFontMetrics ticks(FPlot->xAxis->tickLabelFont());
        const QFontMetrics label(FPlot->xAxis->labelFont());
        around = rect->minimumMargins().top() + ticks.height() + label.height() + 20;
    }
    // A few pixels so the caption's ends do not touch the field's corners.
    hint.setHeight(std::max(hint.height(), caption + around + 8));
    return hint;
}

void Plot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FPlot->setGeometry(rect());
}

void Plot::onBeforeReplot()
{
    // A plot that was resized while hidden has not passed its size on yet; drawing and the
    // pixel conversions need it now.
    const QRect area(QPoint(0, 0), size());
    if (FPlot->viewport() != area) {
        FPlot->setGeometry(area);
        FPlot->setViewport(area);
    }
    for (auto& a : FAxes)
        a->refreshAuto();
    FSeriesWithPoints.clear();
    FCountsDrawn.clear();
    for (const auto& s : FSeries) {
        FSeriesWithPoints.push_back(s->shown() && s->count() > 0);
        FCountsDrawn.push_back(s->count());
    }
}

void Plot::onAfterLayout()
{
    for (auto& a : FAxes)
        a->fitCaption();
}

void Plot::callDrawEnd(QPainter& painter)
{
    if (!FOnDrawEnd)
        return;
    painter.save();
    InvokeGuarded([&] { FOnDrawEnd(painter, fieldRect()); });
    painter.restore();
}

void Plot::onMousePress(QMouseEvent* event)
{
    FPressPos = event->pos();
    FMoved = false;
    FDrag = tDrag::None;
    if (event->button() != Qt::LeftButton)
        return;
    const Qt::KeyboardModifiers keys = event->modifiers() & kShiftKeys;
    if (FZoom != ZoomPan::None && FZoomKeys != Qt::NoModifier && (keys & FZoomKeys) == FZoomKeys) {
        FDrag = tDrag::Zoom;
        return;
    }
    if (FPan != ZoomPan::None && keys == FPanKeys) {
        FDrag = tDrag::Pan;
        for (int i = 0; i < 4; ++i) {
            FPanStart[i][0] = FAxes[i]->min();
            FPanStart[i][1] = FAxes[i]->max();
            FPanSpan[i] = FAxes[i]->shownMax() - FAxes[i]->shownMin();
        }
    }
}

void Plot::onMouseMove(QMouseEvent* event)
{
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
        return;
    if (!FMoved && Exceeds(event->pos(), FPressPos))
        FMoved = true;
    if (!FMoved)
        return;
    if (FDrag == tDrag::Zoom) {
        FBand->setGeometry(QRect(FPressPos, event->pos()).normalized());
        FBand->show();
    } else if (FDrag == tDrag::Pan) {
        panTo(event->pos());
    }
}

// Moves every axis of the pan directions so that the value under the press point follows the
// pointer.
void Plot::panTo(const QPoint& pos)
{
    const QRect field = FPlot->axisRect()->rect();
    for (int i = 0; i < 4; ++i) {
        Axis& a = *FAxes[i];
        const bool horizontal = a.isHorizontal();
        if (horizontal ? !Horizontal(FPan) : !Vertical(FPan))
            continue;
        const int extent = horizontal ? field.width() : field.height();
        if (extent <= 0)
            continue;
        const int pixels = horizontal ? FPressPos.x() - pos.x() : pos.y() - FPressPos.y();
        const double delta = pixels * FPanSpan[i] / extent;
        a.setMinMax(FPanStart[i][0] + delta, FPanStart[i][1] + delta);
    }
}

void Plot::onMouseRelease(QMouseEvent* event)
{
    const tDrag drag = FDrag;
    const bool moved = FMoved || Exceeds(event->pos(), FPressPos);
    FDrag = tDrag::None;
    FMoved = false;
    FBand->hide();
    if (drag == tDrag::Zoom && moved)
        finishZoom(event->pos());
    else if (drag == tDrag::Pan && moved)
        panTo(event->pos());
    if (moved)
        return;
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers keys = event->modifiers();
    const QPoint pos = event->pos() + FPlot->pos();
    InvokeGuarded([&] {
        if (FOnMouseUp)
            FOnMouseUp(button, keys, pos);
    });
}

// Offers each axis of the zoom directions its rubber-band range; the window may veto per axis.
void Plot::finishZoom(const QPoint& releasePos)
{
    const bool wide = std::abs(releasePos.x() - FPressPos.x()) > kClickTolerance;
    const bool tall = std::abs(releasePos.y() - FPressPos.y()) > kClickTolerance;
    const int left = std::min(releasePos.x(), FPressPos.x());
    const int right = std::max(releasePos.x(), FPressPos.x());
    const int top = std::min(releasePos.y(), FPressPos.y());
    const int bottom = std::max(releasePos.y(), FPressPos.y());
    for (auto& a : FAxes) {
        const bool horizontal = a->isHorizontal();
        if (horizontal ? !(Horizontal(FZoom) && wide) : !(Vertical(FZoom) && tall))
            continue;
        const double newMin = a->valueAtPixel(horizontal ? left : bottom);
        const double newMax = a->valueAtPixel(horizontal ? right : top);
        bool canZoom = true;
        bool answered = !FOnAxisZoom;
        if (FOnAxisZoom)
            InvokeGuarded([&] {
                FOnAxisZoom(*a, newMin, newMax, canZoom);
                answered = true;
            });
        // A hook that failed has not agreed to the zoom.
        if (answered && canZoom)
            a->setMinMax(newMin, newMax);
    }
}

void Plot::onMouseDoubleClick(QMouseEvent* event)
{
    FPressPos = event->pos();
    FMoved = false;
    FDrag = tDrag::None;
    InvokeGuarded([&] {
        if (FOnDoubleClick)
            FOnDoubleClick();
    });
}

QList<Plot*> PlotsInCreationOrder(const QWidget& form)
{
    QList<Plot*> plots = form.findChildren<Plot*>();
    const auto& serials = CreationSerials();
    std::stable_sort(plots.begin(), plots.end(),
                     [&serials](const Plot* a, const Plot* b) { return serials.at(a) < serials.at(b); });
    return plots;
}

} // namespace chart
