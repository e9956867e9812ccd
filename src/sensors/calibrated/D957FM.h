#pragma once
#include "sensors/calibrated/MagnetSensorFM.h"

// The magnetometer D957: the magnetic-field window with a choice of sensing element (cbSensor,
// the sensor's SENSOR setting: the ±40 mT or the ±5 mT element). It zeroes like the others,
// without D956's settling pause.
class TfmD957 : public TfmMagnetSensor {
    Q_OBJECT
public:
    explicit TfmD957(IMainServices* mainServices, QWidget* parent = nullptr);

    // The magnetic-field Init, then "SENSOR=?".
    void Init() override;

    QComboBox* cbSensor = nullptr;
};
