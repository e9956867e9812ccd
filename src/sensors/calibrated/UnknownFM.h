#pragma once
#include "windows/CalibratedSensorFM.h"

class QMenu;
class QProgressBar;

// The window of every sensor whose model code the factory does not name: the calibrated window of
// one quantity as it is, with its chart panned by a Ctrl-drag and zoomed by an Alt-drag between
// runs. Everything else (queries, points, markers, tables, export) is the calibrated window's.
class TfmUnknown : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmUnknown(IMainServices* mainServices, QWidget* parent = nullptr);

    // The chart's context menu. It has no items, so a right click never opens it and reaches the
    // marker routine.
    QMenu* PopupMenu1 = nullptr;
    // Kept hidden: the window has no long task to show.
    QProgressBar* ProgressBar1 = nullptr;
};
