#pragma once
#include "sensors/calibrated/RateSensorFM.h"

// The breathing sensor: the temperature change of the breathed air and the breaths per minute.
class TfmQ657 : public TfmRateSensor {
    Q_OBJECT
public:
    explicit TfmQ657(IMainServices* mainServices, QWidget* parent = nullptr);

protected:
    void FirstRawValue(double Value) override;
    void RangeAnswer(const QByteArray& Answer, bool Max) override;
};
