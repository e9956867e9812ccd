#pragma once
#include "windows/CalibratedSensorFM.h"

class QComboBox;
class QToolButton;

// The magnetic-field window (D953, D959, D956): the calibrated window with two decimals and the
// button "> 0 <" that zeroes the sensor between runs. The sensor's MEASURE setting is asked at
// start-up and every answer to it re-reads the value range; the window offers no unit choice, so
// its unit combo stays hidden. D956 needs six seconds after zeroing before it measures again.
class TfmMagnetSensor : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmMagnetSensor(IMainServices* mainServices, QWidget* parent = nullptr);

    // The decimal-stream calibrated Init (no caption by model code), then "MEASURE=?" unless the
    // window shows raw ADC codes.
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    void sbZeroClick();

    // How long D956 settles after zeroing (ms).
    static constexpr int kD956ZeroPauseMs = 6000;

    QComboBox* cbMeasure = nullptr; // the unit choice, hidden
    QToolButton* sbZero = nullptr;
};
