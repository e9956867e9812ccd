#pragma once
#include "windows/CalibratedSensorFM.h"

class QComboBox;

// The voltage and current sensors V677, V673, V676, V678, V637, V633, V697 and V693: the
// calibrated window with the DC/AC choice (cbVoltage, the sensor's VOLTAGE setting); the left
// axis is named by model code where the code says what the sensor measures.
class TfmV6XX : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmV6XX(IMainServices* mainServices, QWidget* parent = nullptr);

    // The calibrated Init, the caption by model code, then "VOLTAGE=?".
    void Init() override;
    void OnStart() override;
    void OnStop() override;

    // The user's choice in cbVoltage; raises "Invalid voltage index" when nothing is chosen.
    void cbVoltageChange();

    // The DC/AC switch of Combo ("D" item 0, "A" item 1): a one-character answer naming neither
    // raises "Invalid voltage response" and the range is not read again.
    static tModeSwitchRow VoltageRow(QComboBox* Combo);

    QComboBox* cbVoltage = nullptr;
};
