#pragma once
#include "platform/chart/ChartTypes.h"
#include <QPen>
#include <QString>

class QCPItemStraightLine;

namespace chart {

class Plot;
class Axis;

// A vertical or horizontal line across the plot field at a position of its axis (vertical markers
// use the bottom axis, horizontal ones the left axis unless told otherwise). The role says what the
// marker is for; `tag` holds the point index it stands on.
class LineMarker {
public:
    LineMarker(Plot& plot, QString name, Orientation orientation, MarkerRole role);
    ~LineMarker();
    LineMarker(const LineMarker&) = delete;
    LineMarker& operator=(const LineMarker&) = delete;

    const QString& name() const { return FName; }
    Plot& plot() const { return FPlot; }
    Orientation orientation() const { return FOrientation; }
    void setOrientation(Orientation orientation);
    MarkerRole role() const { return FRole; }
    void setRole(MarkerRole role) { FRole = role; }

    double position() const { return FPosition; }
    void setPosition(double value);
    bool visible() const { return FVisible; }
    void setVisible(bool on);
    // A detached marker stays in the plot's list but is neither drawn nor to be moved by the
    // window; attaching it again shows it as its visible flag says.
    bool attached() const { return FAttached; }
    void setAttached(bool on);
    QPen pen() const;
    void setPen(const QPen& pen);
    int tag() const { return FTag; }
    void setTag(int tag) { FTag = tag; }

    // Drawn over the series (default) or under them.
    bool drawnAfterSeries() const { return FAfterSeries; }
    void setDrawnAfterSeries(bool on);

    // The axis the position belongs to: Bottom/Top for vertical markers, Left/Right for horizontal.
    AxisId axisId() const { return FAxisId; }
    void setAxis(AxisId id);
    Axis& axis() const;

    QCPItemStraightLine* item() const { return FItem; }

private:
    void place();

    Plot& FPlot;
    QString FName;
    Orientation FOrientation;
    MarkerRole FRole;
    AxisId FAxisId;
    double FPosition = 0;
    bool FVisible = true;
    bool FAttached = true;
    bool FAfterSeries = true;
    int FTag = 0;
    QCPItemStraightLine* FItem;
};

} // namespace chart
