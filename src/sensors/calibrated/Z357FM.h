#pragma once
#include "windows/CalibratedSensorFM.h"

// The conductivity sensor Z357: the calibrated window on its own form, 0 to 5 mS/cm.
class TfmZ357 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmZ357(IMainServices* mainServices, QWidget* parent = nullptr);
};
