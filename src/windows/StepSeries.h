#pragma once
#include <span>
#include <vector>

namespace chart {
class Series;
}

// A two-state signal drawn as a step line over a chart series: the line grows only at edges. A
// run of equal samples moves the last point one step forward; a change adds the vertical edge at
// the last point's time, (x_last, v), and the next sample, (x_last + s, v). Shared by every window
// that plots a bit stream, so the edge bookkeeping lives in one place.
class tStepSeries {
public:
    // How the first samples of an empty line are placed.
    enum class tStart {
        // The first two samples are added as they are, at 0 and at s, even when they differ.
        TwoSamples,
        // The first sample is added twice at 0; the second one already moves or makes an edge.
        DoubledFirst,
    };

    // A change of level, in the order the samples made them.
    struct tEdge {
        bool Rising = false; // the level went up
        double X = 0;        // time of the edge: the last point's time before it
        // Length of the level the edge ends (the high level for a falling edge): the time of
        // the last point minus the time of the one before it, read before the edge is added.
        double Length = 0;
    };

    struct tBlock {
        std::vector<tEdge> Edges;
        // Set when the block's last sample found points on the line: the time, read after the
        // block, of what was then the last point (moved forward when that sample repeated the
        // level), for the auto-scroll of the time axis.
        bool HasLastTime = false;
        double LastTime = 0;
    };

    tStepSeries(chart::Series& series, tStart start) : FSeries(series), FStart(start) {}

    chart::Series& series() const { return FSeries; }

    // One sample at step `step` (seconds); true with `edge` set when it changed the level.
    bool Add(double value, double step, tEdge& edge);

    // A block of samples under a single redraw lock. An empty block changes nothing.
    tBlock AddBlock(std::span<const double> values, double step);

private:
    chart::Series& FSeries;
    tStart FStart;
};
