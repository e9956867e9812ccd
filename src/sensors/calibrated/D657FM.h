#pragma once
#include "windows/CalibratedSensorFM.h"

// The volume sensor D657 attached directly (behind its own acquisition hub another window reads
// it): volume 0 to 400 ml. Before a run the main window asks the window whether the sensor is
// ready, and the window asks the sensor ("READY=?").
class TfmD657 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmD657(IMainServices* mainServices, QWidget* parent = nullptr);

    // Ready only when the sensor answers "Y…"; any other answer, or none, is not ready at once.
    bool IsReady() override;
};
