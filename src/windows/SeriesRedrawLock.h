#pragma once
#include <QPointer>
#include <utility>
#include <vector>

class QWidget;
namespace chart {
class Plot;
class Series;
}

// Suspends the redraw of every series of every chart of a window for its lifetime, so that a
// block of data handed to the window's series costs one replot. The unlock also runs when the
// block is left by an exception: a series left locked would never redraw again.
class tSeriesRedrawLock {
public:
    explicit tSeriesRedrawLock(QWidget& window);
    ~tSeriesRedrawLock();
    tSeriesRedrawLock(const tSeriesRedrawLock&) = delete;
    tSeriesRedrawLock& operator=(const tSeriesRedrawLock&) = delete;

private:
    std::vector<std::pair<QPointer<chart::Plot>, chart::Series*>> FLocked;
};
