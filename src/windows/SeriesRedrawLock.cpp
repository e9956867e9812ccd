#include "windows/SeriesRedrawLock.h"
#include "platform/chart/Plot.h"

#include <algorithm>

tSeriesRedrawLock::tSeriesRedrawLock(QWidget& window)
{
    for (chart::Plot* plot : window.findChildren<chart::Plot*>())
        for (const std::unique_ptr<chart::Series>& series : plot->seriesList()) {
            series->setLockInvalidate(true);
            FLocked.emplace_back(plot, series.get());
        }
}

tSeriesRedrawLock::~tSeriesRedrawLock()
{
    // A window may drop a chart or a series while the lock is held; only what still exists is
    // unlocked.
    for (auto& [plot, series] : FLocked) {
        if (!plot)
            continue;
        const auto& list = plot->seriesList();
        const bool alive = std::any_of(list.begin(), list.end(),
                                       [s = series](const std::unique_ptr<chart::Series>& p) { return p.get() == s; });
        if (alive)
            series->setLockInvalidate(false);
    }
}
