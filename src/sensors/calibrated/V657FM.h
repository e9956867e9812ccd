#pragma once
#include "windows/CalibratedSensorFM.h"

class QComboBox;

// The AC voltage sensors V657 and V857: the calibrated window showing instantaneous values or the
// RMS value (cbMode). The sensor takes the bare commands "0" and "1" for the two and tells its
// mode in one byte to "6" (0xAC instantaneous, 0xEC RMS). The window has no calibration bar and no
// interpolation choice, and its time axis only ever moves forward.
class TfmV657 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmV657(IMainServices* mainServices, QWidget* parent = nullptr);

    // The decimal-stream Init (none of the calibrated queries), then "ADC_REF", "ADC_DROP" and "6".
    void Init() override;
    // The experiment's "Mode" (0 by default) is chosen and sent, then the decimal-stream base's
    // step.
    void InitExperiment(const tMySensor& Sensor) override;
    void OnStart() override;
    void OnStop() override;
    // The axis follows only points beyond its maximum; points left of it leave it as it is.
    void AutoScaleX(chart::Series* Series, double X) override;

    // The user's choice in cbMode: "0" or "1".
    void cbModeChange();

    QComboBox* cbMode = nullptr;
};
