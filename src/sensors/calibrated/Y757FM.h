#pragma once
#include "windows/CalibratedSensorFM.h"

// The power sensor Y757: the calibrated window on its own form, 0 to 100 mW.
class TfmY757 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmY757(IMainServices* mainServices, QWidget* parent = nullptr);
};
