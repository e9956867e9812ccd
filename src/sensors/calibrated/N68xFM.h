#pragma once
#include "windows/CalibratedSensorFM.h"

class QToolButton;

// The optical-density sensors N687, N683, N689, N686 (and N065 of the newer firmware, whose date
// is written with points): the calibrated window sampling every 0.1 s over a minute, optical
// density 0 to 100, and the set-up button that asks the main window to run the sensor's own
// tuning. The newer firmware averages in the sensor, so its window starts with no averaging.
class TfmN68X : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmN68X(IMainServices* mainServices, QWidget* parent = nullptr);

    // edAVG "1" for a sensor whose date has a point, else "10"; then the calibrated Init (the
    // window's saved settings may replace both).
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    // Posts WM_SENSOR_TUNING with the window and the time limit, and returns at once.
    void bbSetupClick();

    // How long the main window waits for the tuning, in seconds.
    static constexpr int kTuningSeconds = 300;

    QToolButton* bbSetup = nullptr;
};
