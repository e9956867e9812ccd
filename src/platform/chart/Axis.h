#pragma once
#include "platform/chart/ChartTypes.h"
#include <QPen>
#include <QSharedPointer>
#include <QString>

class QCPAxis;
class QCPAxisTicker;

namespace chart {

class Plot;

// One of the four axes of a Plot. The stored minimum and maximum are the truth: they are returned
// exactly as set, even when equal or inverted; the axis then shows the smallest sensible ascending
// span around them, because the drawing library refuses empty ranges and swaps inverted ones.
class Axis {
public:
    Axis(Plot& plot, QCPAxis* axis, AxisId id);
    ~Axis();
    Axis(const Axis&) = delete;
    Axis& operator=(const Axis&) = delete;

    AxisId id() const { return FId; }
    bool isHorizontal() const { return FId == AxisId::Bottom || FId == AxisId::Top; }
    Plot& plot() const { return FPlot; }

    // Stored limits. An auto end reports the value it last followed (recomputed from the data on
    // demand and before each replot).
    double min() const;
    double max() const;
    // An explicit set of an end turns that end's auto switch off. Non-finite values are ignored.
    void setMin(double value);
    void setMax(double value);
    void setMinMax(double minValue, double maxValue);
    void moveMinMax(double delta);

    // That end follows the shown series attached to this axis (their finite values, no margin).
    // With no such data the end keeps its last value.
    bool autoMin() const { return FAutoMin; }
    bool autoMax() const { return FAutoMax; }
    void setAutoMin(bool on);
    void setAutoMax(bool on);

    // The range actually drawn: always finite, ascending and of non-zero width.
    double shownMin() const;
    double shownMax() const;

    // The caption as set; a field too short for it shows it cut with an ellipsis.
    QString caption() const;
    void setCaption(const QString& text);
    bool visible() const;
    void setVisible(bool on);

    // Approximate number of major ticks (nice steps that meet the count).
    int tickCount() const;
    void setTickCount(int count);
    // Dotted grid lines at the major ticks.
    bool gridVisible() const;
    void setGridVisible(bool on);
    void setGridPen(const QPen& pen);

    // Tick labels: off (percent-mode dependency plots), a picture pattern through the installed
    // PatternFormatter, or a formatter of this axis alone (wins over the pattern).
    bool labelsVisible() const;
    void setLabelsVisible(bool on);
    QString labelFormat() const { return FPattern; }
    void setLabelFormat(const QString& pattern);
    void setLabelFormatter(TickFormatter formatter);
    QString tickLabel(double value) const;

    // The value under a pixel of the plot widget (x for horizontal axes, y for vertical ones), by
    // the drawn field. An unsized plot gives the shown minimum.
    double valueAtPixel(int pixel) const;
    double valueAtPixel(double pixel) const;
    // The widget pixel of a value (inverse of valueAtPixel).
    double pixelOfValue(double value) const;

    QCPAxis* qcpAxis() const { return FAxis; }

    // Internal: called by Plot before each replot and when data changes.
    void refreshAuto();
    void applyShownRange();
    // Internal: called by Plot once the field is laid out, to cut the caption to its length.
    void fitCaption();
    // Internal: a low chart's bottom caption stands beside the tick labels or below them, whichever
    // leaves its field more. Whether it stands beside them now, and the size `field` would have
    // with the caption in its other place (`field` itself for an axis whose caption has one place).
    bool captionBesideTicks() const;
    QSize fieldWithCaptionMoved(QSize field) const;

private:
    friend class Plot;
    bool autoEnd(bool isMin, double& value) const;
    void changed();

    Plot& FPlot;
    QCPAxis* FAxis;
    AxisId FId;
    double FMin = 0;
    double FMax = 1;
    bool FAutoMin = false;
    bool FAutoMax = false;
    QString FCaption;
    int FCaptionRoom = -1; // the room the shown caption was cut for
    QString FPattern;
    TickFormatter FFormatter;
    QSharedPointer<QCPAxisTicker> FTicker;
};

} // namespace chart
