#pragma once
#include "windows/CalibratedSensorFM.h"

class QComboBox;

// The ammeter V653: the calibrated window with two measuring ranges (cbRange, the sensor's RANGE
// setting) and the DC/AC choice of the voltage sensors (cbVoltage, VOLTAGE).
class TfmV653 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmV653(IMainServices* mainServices, QWidget* parent = nullptr);

    // The calibrated Init, then "RANGE=?" and "VOLTAGE=?".
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    QComboBox* cbRange = nullptr;
    QComboBox* cbVoltage = nullptr;
};
