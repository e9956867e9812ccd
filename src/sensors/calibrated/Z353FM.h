#pragma once
#include "windows/CalibratedSensorFM.h"

class QComboBox;

// The conductivity meter Z353: the calibrated window with its two measuring ranges (cbRange, the
// sensor's RANGE setting). A one-character answer that is no digit reads as range 0.
class TfmZ353 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmZ353(IMainServices* mainServices, QWidget* parent = nullptr);

    // The calibrated Init, then "RANGE=?".
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    QComboBox* cbRange = nullptr;
};
