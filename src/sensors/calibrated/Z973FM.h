#pragma once
#include "windows/CalibratedSensorFM.h"

class QToolButton;

// The CO2 sensor Z973, 0 to 10000 ppm: its calibration to a concentration the user types. The
// sensor tunes itself for 30 seconds afterwards, during which the window shows its progress and
// the program takes no input. The window offers no table editing of its own.
class TfmZ973 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmZ973(IMainServices* mainServices, QWidget* parent = nullptr);

    // The calibrated Init, then "Concentration(ppm)=?".
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    // Asks for an integer concentration in 0..10000 ppm, sends it and "Calibr=1", then waits out
    // the sensor's tuning with a progress window. Closing the window ends the wait.
    void sbCalibrateClick();

    int Concentration() const { return FConcentration; }

    static constexpr int kTuningSteps = 100;
    static constexpr int kTuningStepMs = 300;

    QToolButton* sbCalibrate = nullptr;

private:
    // "Concentration(ppm)=?": the answer as an integer (0 when it is none); left to the device
    // parameter dialog's own handler as well while that dialog is open.
    void OnGetConcentration(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    void WaitForTuning();

    int FConcentration = 0;
};
