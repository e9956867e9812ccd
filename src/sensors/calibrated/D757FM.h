#pragma once
#include "windows/CalibratedSensorFM.h"

class QComboBox;

// The angle sensor D757: the calibrated window whose sensor measures in degrees or radians
// (cbMeasure, the sensor's MEASURE setting, asked at start-up unless the window shows raw codes).
class TfmD757 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmD757(IMainServices* mainServices, QWidget* parent = nullptr);

    // The decimal-stream calibrated Init (no caption by model code), then "MEASURE=?" unless
    // cbInterpol shows raw ADC codes.
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    QComboBox* cbMeasure = nullptr;
};
