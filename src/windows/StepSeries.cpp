/*
 * Turns samples into points of a chart line and reports level changes. AddBlock feeds each sample
 * to Add under one redraw lock; Add decides from the line's last two points whether to stretch the
 * line or start a new edge, so the chart series itself is the only state between calls.
 */
#include "windows/StepSeries.h"
#include "platform/chart/Series.h"

namespace {

// Keeps the series' redraw suspended for a block, also when a point access throws.
class tLockScope {
public:
    explicit tLockScope(chart::Series& series) : FSeries(series) { FSeries.setLockInvalidate(true); }
    ~tLockScope() { FSeries.setLockInvalidate(false); }
    tLockScope(const tLockScope&) = delete;
    tLockScope& operator=(const tLockScope&) = delete;

private:
    chart::Series& FSeries;
};

} // namespace

bool tStepSeries::Add(double value, double step, tEdge& edge)
{
    const int c = FSeries.count();
    if (FStart == tStart::TwoSamples && c < 2) {
        FSeries.addXY(c * step, value);
        return false;
    }
    // The doubled point lets the next equal sample move one copy while the other stays at 0 as the
    // line's start.
    if (c == 0) {
        FSeries.addXY(0, value);
        FSeries.addXY(0, value);
        return false;
    }
    const double xLast = FSeries.x(c - 1);
    const double yLast = FSeries.y(c - 1);
    if (value == yLast) {
        FSeries.replaceXY(c - 1, xLast + step, value);
        return false;
    }
    edge.Rising = yLast < value;
    edge.X = xLast;
    // Point c - 2 is where the ending level began: after 0, 0, 1, 1 at step 1 the line ends (1,1),
    // (3,1), so a following 0 gives X = 3, Length = 2.
    edge.Length = c >= 2 ? xLast - FSeries.x(c - 2) : 0;
    FSeries.addXY(xLast, value);
    FSeries.addXY(xLast + step, value);
    return true;
}

tStepSeries::tBlock tStepSeries::AddBlock(std::span<const double> values, double step)
{
    tBlock block;
    if (values.empty())
        return block;
    tLockScope lock(FSeries);
    int lastCount = 0;
    for (double v : values) {
        // Read before Add, so when the last sample makes an edge the index still points at the
        // edge's time, not at the line's new end.
        lastCount = FSeries.count();
        tEdge edge;
        if (Add(v, step, edge))
            block.Edges.push_back(edge);
    }
    if (lastCount > 0) {
        block.HasLastTime = true;
        block.LastTime = FSeries.x(lastCount - 1);
    }
    return block;
}
