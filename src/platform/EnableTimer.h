#pragma once
#include <QTimer>

// Switches a timer on the way the form library's Enabled does: a running timer keeps its
// countdown. QTimer::start() restarts it instead, so a timer switched on by every event of a
// fast stream would never fire while the stream lasts.
inline void EnableTimer(QTimer& timer)
{
    if (!timer.isActive())
        timer.start();
}
