/*
 * Saves and restores axis ranges on a stack per axis; the caller must Push before it changes a
 * range, because Push reads the limits the axis has at that moment.
 */
#include "windows/ZoomHistory.h"
#include "platform/chart/Axis.h"

void tZoomHistory::Push(chart::Axis* Axis)
{
    if (Axis)
        FRanges[Axis].emplace_back(Axis->min(), Axis->max());
}

bool tZoomHistory::Pop(chart::Axis* Axis)
{
    const auto it = FRanges.find(Axis);
    if (it == FRanges.end() || it->second.empty())
        return false;
    const auto [min, max] = it->second.back();
    it->second.pop_back();
    Axis->setMinMax(min, max);
    return true;
}

void tZoomHistory::PopAll(chart::Axis* Axis)
{
    // Each successful Pop removes an entry, so the loop ends, with the oldest range applied last.
    while (Pop(Axis)) {
    }
}

int tZoomHistory::Depth(chart::Axis* Axis) const
{
    const auto it = FRanges.find(Axis);
    return it == FRanges.end() ? 0 : int(it->second.size());
}
