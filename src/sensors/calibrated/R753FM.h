#pragma once
#include "sensors/calibrated/R756FM.h"

// The two-input light-gate timer R753: the four-input window with inputs 2 and 3 taken away.
// Whatever the sensor reports as connected, inputs 0 and 1 are shown.
class TfmR753 : public TfmR756 {
    Q_OBJECT
public:
    explicit TfmR753(IMainServices* mainServices, QWidget* parent = nullptr);
};
