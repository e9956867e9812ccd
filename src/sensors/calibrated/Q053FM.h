#pragma once
#include "windows/CalibratedSensorFM.h"

// The thermometer Q053: the calibrated window on its own form, 0 to 100 °C.
class TfmQ053 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmQ053(IMainServices* mainServices, QWidget* parent = nullptr);
};
