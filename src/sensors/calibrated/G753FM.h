#pragma once
#include "windows/CalibratedSensorFM.h"

class QToolButton;

// The force sensors G753 and L757: the calibrated window with the tare button "> 0 <". Taring
// takes the sensor three seconds, during which the window takes no input.
class TfmG753 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmG753(IMainServices* mainServices, QWidget* parent = nullptr);

    void OnStart() override;
    void OnStop() override;

    // "BALANCE", then the pause in which the sensor tares.
    void sbBalanceClick();

    static constexpr int kBalancePauseMs = 3000;

    QToolButton* sbBalance = nullptr;
};
