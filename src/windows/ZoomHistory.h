#pragma once
#include <map>
#include <utility>
#include <vector>

namespace chart {
class Axis;
}

// The zoom history of a chart's axes: every axis keeps a stack of the ranges it had before each
// zoom, so a double click can step back one zoom at a time. Axes get their stack on first use.
class tZoomHistory {
public:
    // Remembers the axis' current range (a null axis is ignored).
    void Push(chart::Axis* Axis);
    // Puts the axis back to its last remembered range and forgets it; false (and nothing
    // changed) when the axis has no history.
    bool Pop(chart::Axis* Axis);
    // Undoes every remembered step of the axis, so the range before its first zoom returns.
    void PopAll(chart::Axis* Axis);
    // Forgets every axis' history.
    void Clear() { FRanges.clear(); }
    // How many steps the axis can undo.
    int Depth(chart::Axis* Axis) const;

private:
    std::map<chart::Axis*, std::vector<std::pair<double, double>>> FRanges;
};
