#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include <qcustomplot.h>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace chart {
namespace {

// The axis is divided into tickCount - 1 equal steps from end to end ("0..100, 11 ticks" is a tick
// every 10), with labels through the axis' own formatter or pattern.
class tPatternTicker : public QCPAxisTicker {
public:
    explicit tPatternTicker(const Axis& axis) : FAxis(axis) { setTickCount(5); }

protected:
    double getTickStep(const QCPRange& range) override { return range.size() / std::max(tickCount() - 1, 1); }

    int getSubTickCount(double) override { return 0; }

    QVector<double> createTickVector(double tickStep, const QCPRange& range) override
    {
        const int n = std::max(tickCount(), 2);
        const int every = TickSpan(n - 1, range);
        QVector<double> ticks;
        ticks.reserve(n);
        for (int i = 0; i < n; i += every) {
            const double t = range.lower + i * tickStep;
            // Rounding must not turn the zero tick into "-0" or 1e-17.
            ticks.append(std::abs(t) < tickStep * 1e-9 ? 0.0 : t);
        }
        if ((n - 1) % every == 0)
            ticks.back() = range.upper;
        return ticks;
    }

    // How many of the steps one labelled tick spans: 1 while the labels fit, else the fewest
    // steps, preferably a divisor of the step count so both ends keep their labels, whose labels
    // no longer overlap (a window tiled small still reads, instead of a smear of digits).
    int TickSpan(int steps, const QCPRange& range) const
    {
        const QCPAxis* axis = FAxis.qcpAxis();
        if (!axis || !axis->axisRect() || steps <= 1)
            return 1;
        // Ticks are made before the layout places the axis rect, so its own size may still be the
        // one before a resize: take the chart's current size less the rect's margins.
        const bool vertical = axis->orientation() == Qt::Vertical;
        const QRect view = axis->parentPlot()->viewport();
        const QMargins margins = axis->axisRect()->margins();
        const double length = vertical ? view.height() - margins.top() - margins.bottom()
                                       : view.width() - margins.left() - margins.right();
        if (length <= 0)
            return 1;
        const QFontMetricsF metrics(axis->tickLabelFont());
        double need = metrics.height();
        if (!vertical) {
            double widest = 0;
            for (double v : {range.lower, range.center(), range.upper})
                widest = std::max(widest, metrics.horizontalAdvance(FAxis.tickLabel(v)));
            need = widest + metrics.averageCharWidth() * 2;
        }
        const double spacing = length / steps;
        if (spacing >= need)
            return 1;
        const int least = int(std::ceil(need / spacing));
        for (int k = least; k <= steps && k < least * 2; ++k)
            if (steps % k == 0)
                return k;
        return std::min(least, steps);
    }

    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override
    {
        if (FAxis.labelFormat().isEmpty() && !FHasFormatter)
            return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
        return FAxis.tickLabel(tick);
    }

public:
    bool FHasFormatter = false;

private:
    const Axis& FAxis;
};

// Largest magnitude the drawing library accepts for a range end.
constexpr double kMaxShown = 1e240;

// The ascending, non-empty range shown for stored limits that may be equal or inverted.
void ShownRange(double low, double high, double& shownLow, double& shownHigh)
{
    low = std::clamp(low, -kMaxShown, kMaxShown);
    high = std::clamp(high, -kMaxShown, kMaxShown);
    if (low > high)
        std::swap(low, high);
    const double centre = low / 2 + high / 2;
    const double tiny = std::max(std::abs(centre) * 1e-12, 1e-200);
    if (high - low > tiny) {
        shownLow = low;
        shownHigh = high;
        return;
    }
    // A single value: a span of a tenth of its size around it (one unit around zero), so the
    // ticks stay readable.
    const double half = centre == 0 ? 0.5 : std::abs(centre) * 0.05;
    shownLow = centre - half;
    shownHigh = centre + half;
}

} // namespace

Axis::Axis(Plot& plot, QCPAxis* axis, AxisId id) : FPlot(plot), FAxis(axis), FId(id)
{
    FTicker = QSharedPointer<QCPAxisTicker>(new tPatternTicker(*this));
    FAxis->setTicker(FTicker);
    FAxis->grid()->setVisible(false);
    FAxis->grid()->setPen(QPen(QColor(128, 128, 128), 0, Qt::DotLine));
    applyShownRange();
}

Axis::~Axis() = default;

bool Axis::autoEnd(bool isMin, double& value) const
{
    bool found = false;
    for (const auto& series : FPlot.seriesList()) {
        if (!series->shown())
            continue;
        if ((isHorizontal() ? series->xAxisId() : series->yAxisId()) != FId)
            continue;
        double low, high;
        if (!series->dataRange(isHorizontal(), low, high))
            continue;
        const double v = isMin ? low : high;
        if (!found || (isMin ? v < value : v > value))
            value = v;
        found = true;
    }
    return found;
}

double Axis::min() const
{
    double value;
    if (FAutoMin && autoEnd(true, value))
        return value;
    return FMin;
}

double Axis::max() const
{
    double value;
    if (FAutoMax && autoEnd(false, value))
        return value;
    return FMax;
}

void Axis::setMin(double value)
{
    if (!std::isfinite(value))
        return;
    FMin = value;
    FAutoMin = false;
    changed();
}

void Axis::setMax(double value)
{
    if (!std::isfinite(value))
        return;
    FMax = value;
    FAutoMax = false;
    changed();
}

void Axis::setMinMax(double minValue, double maxValue)
{
    if (!std::isfinite(minValue) || !std::isfinite(maxValue))
        return;
    FMin = minValue;
    FMax = maxValue;
    FAutoMin = false;
    FAutoMax = false;
    changed();
}

void Axis::moveMinMax(double delta)
{
    const double low = min() + delta;
    const double high = max() + delta;
    setMinMax(low, high);
}

void Axis::setAutoMin(bool on)
{
    FAutoMin = on;
    changed();
}

void Axis::setAutoMax(bool on)
{
    FAutoMax = on;
    changed();
}

void Axis::refreshAuto()
{
    double value;
    if (FAutoMin && autoEnd(true, value))
        FMin = value;
    if (FAutoMax && autoEnd(false, value))
        FMax = value;
    applyShownRange();
}

void Axis::applyShownRange()
{
    double low, high;
    ShownRange(min(), max(), low, high);
    if (FAxis->range().lower != low || FAxis->range().upper != high)
        FAxis->setRange(low, high);
}

void Axis::changed()
{
    applyShownRange();
    FPlot.replot();
}

double Axis::shownMin() const
{
    double low, high;
    ShownRange(min(), max(), low, high);
    return low;
}

double Axis::shownMax() const
{
    double low, high;
    ShownRange(min(), max(), low, high);
    return high;
}

QString Axis::caption() const
{
    return FCaption;
}

void Axis::setCaption(const QString& text)
{
    FCaption = text;
    FCaptionRoom = -1;
    FAxis->setLabel(text);
    FPlot.updateGeometry();
    FPlot.replot();
}

namespace {
// Where a compact chart keeps the room right of its field that it had before, and the name of the
// text that stands for its bottom caption there.
const char* const kLooseRightMargin = "veltranaLooseRightMargin";
const QString kBesideTicks = QStringLiteral("veltranaCaptionBesideTicks");

QCPItemText* CaptionBesideTicks(QCustomPlot& plot, bool make)
{
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot.item(i)); text && text->objectName() == kBesideTicks)
            return text;
    if (!make)
        return nullptr;
    auto* text = new QCPItemText(&plot);
    text->setObjectName(kBesideTicks);
    text->setClipToAxisRect(false);
    text->setSelectable(false);
    text->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    text->position->setType(QCPItemPosition::ptAbsolute);
    return text;
}

// The room right of the field a caption beside the tick labels takes: its last tick label's half,
// the caption and a little.
int RightForCaption(const QCPAxis& axis, const QString& caption)
{
    const QFontMetrics label(axis.labelFont());
    const QFontMetrics ticks(axis.tickLabelFont());
    // The last tick label stands centred on the field's right end.
    const int lastTick = ticks.horizontalAdvance(QStringLiteral("0000")) / 2 + 4;
    return lastTick + label.horizontalAdvance(caption) + 2;
}

// The size `field` takes with the caption moved out of the place it has now into the other: beside
// the tick labels the field gains the caption's line and gives the width the caption takes.
QSize FieldWithCaptionMoved(const QCPAxis& axis, const QString& caption, bool besideNow, int looseRight, QSize field)
{
    const int line = QFontMetrics(axis.labelFont()).height() + axis.labelPadding();
    const int extra = std::max(0, RightForCaption(axis, caption) - looseRight);
    return besideNow ? QSize(field.width() + extra, field.height() - line) : QSize(field.width() - extra, field.height() + line);
}

// The room right of a compact chart's field before its caption stood beside the tick labels.
int LooseRight(const QCPAxisRect& rect)
{
    const QVariant loose = rect.property(kLooseRightMargin);
    return loose.isValid() ? loose.toInt() : rect.minimumMargins().right();
}

// Whether the caption beside the tick labels gives the field's lesser side more than below them:
// a low chart gains the caption's line, a narrow one would lose the width the caption takes. The
// form it has now is kept unless the other gives a few pixels more, so that the two never take
// turns.
bool BesidePays(const QCPAxis& axis, const QString& caption, bool besideNow, int looseRight)
{
    const QRect field = axis.axisRect()->rect();
    if (field.isEmpty())
        return besideNow;
    const QSize other = FieldWithCaptionMoved(axis, caption, besideNow, looseRight, field.size());
    const QSize beside = besideNow ? field.size() : other;
    const QSize below = besideNow ? other : field.size();
    const int gain = std::min(beside.width(), beside.height()) - std::min(below.width(), below.height());
    constexpr int kSteady = 3;
    return besideNow ? gain > -kSteady : gain > kSteady;
}

// A low chart's bottom caption stands right of the field on the line of the tick labels, so the
// field keeps the line the caption would take below them (the room right of the field grows to
// take it), where that leaves the field's lesser side larger. False (and the caption back in its
// place) where the axis keeps its caption below.
bool PlaceCaptionBesideTicks(QCPAxis& axis, bool compact, const QString& caption, int& captionRoom)
{
    QCPAxisRect* rect = axis.axisRect();
    QCustomPlot& plot = *axis.parentPlot();
    QMargins least = rect ? rect->minimumMargins() : QMargins();
    const QVariant loose = rect ? rect->property(kLooseRightMargin) : QVariant();
    const QCPItemText* shown = axis.axisType() == QCPAxis::atBottom ? CaptionBesideTicks(plot, false) : nullptr;
    const bool besideNow = shown && shown->visible();
    const bool beside = rect && compact && axis.axisType() == QCPAxis::atBottom && axis.visible() &&
                        !caption.isEmpty() &&
                        BesidePays(axis, caption, besideNow, LooseRight(*rect));
    if (!beside) {
        QCPItemText* text = axis.axisType() == QCPAxis::atBottom ? CaptionBesideTicks(plot, false) : nullptr;
        if (text && text->visible()) {
            text->setVisible(false);
            if (loose.isValid()) {
                least.setRight(loose.toInt());
                rect->setMinimumMargins(least);
                rect->setProperty(kLooseRightMargin, QVariant());
            }
            captionRoom = -1;
            plot.replot(QCustomPlot::rpQueuedReplot);
        }
        return false;
    }
    const int right = RightForCaption(axis, caption);
    if (!loose.isValid())
        rect->setProperty(kLooseRightMargin, least.right());
    bool relayout = false;
    if (least.right() != std::max(right, rect->property(kLooseRightMargin).toInt())) {
        least.setRight(std::max(right, rect->property(kLooseRightMargin).toInt()));
        rect->setMinimumMargins(least);
        relayout = true;
    }
    if (!axis.label().isEmpty()) {
        axis.setLabel(QString());
        relayout = true;
    }
    QCPItemText* text = CaptionBesideTicks(plot, true);
    text->setText(caption);
    text->setFont(axis.labelFont());
    text->setColor(axis.labelColor());
    const QRect field = rect->rect();
    const int top = field.bottom() + 1 + axis.offset() + std::max(0, axis.tickLengthOut()) + axis.tickLabelPadding();
    text->position->setCoords(plot.viewport().right() - 1, top);
    text->setVisible(true);
    // The margins follow the caption's new place only at the next layout.
    if (relayout)
        plot.replot(QCustomPlot::rpQueuedReplot);
    return true;
}
} // namespace

bool Axis::captionBesideTicks() const
{
    const QCPItemText* text = FAxis->axisType() == QCPAxis::atBottom ? CaptionBesideTicks(*FAxis->parentPlot(), false) : nullptr;
    return text && text->visible();
}

QSize Axis::fieldWithCaptionMoved(QSize field) const
{
    const QCPAxisRect* rect = FAxis->axisRect();
    if (!rect || !FPlot.compact() || FAxis->axisType() != QCPAxis::atBottom || !FAxis->visible() || FCaption.isEmpty())
        return field;
    return FieldWithCaptionMoved(*FAxis, FCaption, captionBesideTicks(), LooseRight(*rect), field);
}

void Axis::fitCaption()
{
    if (PlaceCaptionBesideTicks(*FAxis, FPlot.compact(), FCaption, FCaptionRoom))
        return;
    // Tiled windows can leave a chart shorter than its minimum size; the caption, centred on the
    // field, would then lose both ends at the widget's edges, so it keeps its beginning and shows
    // an ellipsis instead.
    const QCPAxisRect* rect = FAxis->axisRect();
    int room = 0;
    if (rect) {
        const QRect all = FAxis->parentPlot()->viewport();
        const QPoint centre = rect->rect().center();
        room = isHorizontal() ? 2 * std::min(centre.x() - all.left(), all.right() - centre.x())
                              : 2 * std::min(centre.y() - all.top(), all.bottom() - centre.y());
        room -= 4;
    }
    // Every replot lays the chart out; the caption is measured again only when its room changed.
    if (room == FCaptionRoom)
        return;
    FCaptionRoom = room;
    QString shown = FCaption;
    if (room > 0 && !FCaption.isEmpty()) {
        shown = QFontMetrics(FAxis->labelFont()).elidedText(FCaption, Qt::ElideRight, room);
        if (shown.isEmpty())
            shown = QStringLiteral("…");
    }
    if (shown != FAxis->label())
        FAxis->setLabel(shown);
}

bool Axis::visible() const
{
    return FAxis->visible();
}

void Axis::setVisible(bool on)
{
    FAxis->setVisible(on);
    FPlot.updateGeometry();
    FPlot.replot();
}

int Axis::tickCount() const
{
    return FTicker->tickCount();
}

void Axis::setTickCount(int count)
{
    FTicker->setTickCount(std::max(count, 1));
    FPlot.replot();
}

bool Axis::gridVisible() const
{
    return FAxis->grid()->visible();
}

void Axis::setGridVisible(bool on)
{
    FAxis->grid()->setVisible(on);
    FPlot.replot();
}

void Axis::setGridPen(const QPen& pen)
{
    FAxis->grid()->setPen(pen);
    FPlot.replot();
}

bool Axis::labelsVisible() const
{
    return FAxis->tickLabels();
}

void Axis::setLabelsVisible(bool on)
{
    FAxis->setTickLabels(on);
    FPlot.replot();
}

void Axis::setLabelFormat(const QString& pattern)
{
    FPattern = pattern;
    FPlot.replot();
}

void Axis::setLabelFormatter(TickFormatter formatter)
{
    FFormatter = std::move(formatter);
    static_cast<tPatternTicker*>(FTicker.data())->FHasFormatter = static_cast<bool>(FFormatter);
    FPlot.replot();
}

QString Axis::tickLabel(double value) const
{
    // Labels are drawn inside a replot, where an exception must not escape.
    try {
        if (FFormatter)
            return FFormatter(value);
        if (!FPattern.isEmpty())
            return FormatWithPattern(FPattern, value);
    } catch (...) {
    }
    return QString::number(value, 'g', 10);
}

double Axis::valueAtPixel(int pixel) const
{
    return valueAtPixel(static_cast<double>(pixel));
}

double Axis::valueAtPixel(double pixel) const
{
    const QCPRange range = FAxis->range();
    const QRect field = FAxis->axisRect()->rect();
    const int extent = isHorizontal() ? field.width() : field.height();
    if (extent <= 0)
        return range.lower;
    const double ratio = isHorizontal() ? (pixel - field.left()) / extent : (field.bottom() - pixel) / extent;
    return range.lower + ratio * range.size();
}

double Axis::pixelOfValue(double value) const
{
    const QCPRange range = FAxis->range();
    const QRect field = FAxis->axisRect()->rect();
    const double ratio = (value - range.lower) / range.size();
    return isHorizontal() ? field.left() + ratio * field.width() : field.bottom() - ratio * field.height();
}

} // namespace chart
