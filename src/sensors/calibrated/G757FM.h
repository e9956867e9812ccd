#pragma once
#include "windows/CalibratedSensorFM.h"

class QComboBox;

// The force sensor G757: the calibrated window whose sensor gives newtons or grams (cbMeasure,
// the sensor's MEASURE setting); the left axis names the quantity of the chosen unit.
class TfmG757 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmG757(IMainServices* mainServices, QWidget* parent = nullptr);

    // The decimal-stream calibrated Init (no caption by model code), then "MEASURE=?" unless
    // cbInterpol shows raw ADC codes.
    void Init() override;
    // The experiment's "Newtons" (1 by default: newtons, any other value grams) is chosen and sent
    // as the user's choice would be, then the decimal-stream base's step (not the calibrated
    // one's: the interpolation stays as it is).
    void InitExperiment(const tMySensor& Sensor) override;
    void OnStart() override;
    void OnStop() override;

    // The user's choice in cbMeasure: the setting and the axis caption.
    void cbMeasureChange();

    QComboBox* cbMeasure = nullptr;

private:
    void ShowUnit(int Item);
};
