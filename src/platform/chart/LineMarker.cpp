#include "platform/chart/LineMarker.h"
#include "platform/Exception.h"
#include "platform/chart/Plot.h"
#include <qcustomplot.h>

namespace chart {

LineMarker::LineMarker(Plot& plot, QString name, Orientation orientation, MarkerRole role)
    : FPlot(plot),
      FName(std::move(name)),
      FOrientation(orientation),
      FRole(role),
      FAxisId(orientation == Orientation::Vertical ? AxisId::Bottom : AxisId::Left),
      FItem(new QCPItemStraightLine(plot.customPlot()))
{
    FItem->setSelectable(false);
    FItem->setClipToAxisRect(true);
    FItem->setLayer(FPlot.markerLayer(FAfterSeries));
    place();
}

LineMarker::~LineMarker()
{
    // The plot may already be tearing its items down; only remove what it still holds.
    if (FPlot.customPlot() && FPlot.customPlot()->hasItem(FItem))
        FPlot.customPlot()->removeItem(FItem);
}

void LineMarker::setOrientation(Orientation orientation)
{
    if (orientation == FOrientation)
        return;
    FOrientation = orientation;
    FAxisId = orientation == Orientation::Vertical ? AxisId::Bottom : AxisId::Left;
    place();
}

void LineMarker::setPosition(double value)
{
    FPosition = value;
    place();
}

void LineMarker::setVisible(bool on)
{
    FVisible = on;
    place();
}

void LineMarker::setAttached(bool on)
{
    FAttached = on;
    place();
}

QPen LineMarker::pen() const
{
    return FItem->pen();
}

void LineMarker::setPen(const QPen& pen)
{
    FItem->setPen(pen);
    FPlot.replot();
}

void LineMarker::setDrawnAfterSeries(bool on)
{
    FAfterSeries = on;
    FItem->setLayer(FPlot.markerLayer(on));
    FPlot.replot();
}

void LineMarker::setAxis(AxisId id)
{
    const bool horizontalAxis = id == AxisId::Bottom || id == AxisId::Top;
    if (horizontalAxis != (FOrientation == Orientation::Vertical))
        throw Exception(QStringLiteral("Line marker %1: axis does not match its orientation").arg(FName));
    FAxisId = id;
    place();
}

Axis& LineMarker::axis() const
{
    return FPlot.axis(FAxisId);
}

// A vertical marker stands at a value of its X axis and spans the field from bottom to top (and
// the other way round for a horizontal one), whatever the range of the cross axis.
void LineMarker::place()
{
    QCPAxis* own = axis().qcpAxis();
    QCPAxisRect* rect = own->axisRect();
    const bool vertical = FOrientation == Orientation::Vertical;
    QCPAxis* cross = vertical ? rect->axis(QCPAxis::atLeft) : rect->axis(QCPAxis::atBottom);
    for (QCPItemPosition* p : {FItem->point1, FItem->point2}) {
        p->setAxisRect(rect);
        p->setAxes(vertical ? own : cross, vertical ? cross : own);
        if (vertical) {
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        } else {
            p->setTypeX(QCPItemPosition::ptAxisRectRatio);
            p->setTypeY(QCPItemPosition::ptPlotCoords);
        }
    }
    if (vertical) {
        FItem->point1->setCoords(FPosition, 0);
        FItem->point2->setCoords(FPosition, 1);
    } else {
        FItem->point1->setCoords(0, FPosition);
        FItem->point2->setCoords(1, FPosition);
    }
    // A non-finite position cannot be drawn; the value is kept.
    FItem->setVisible(FAttached && FVisible && std::isfinite(FPosition));
    FPlot.replot();
}

} // namespace chart
