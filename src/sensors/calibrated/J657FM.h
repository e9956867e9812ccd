#pragma once
#include "sensors/calibrated/RateSensorFM.h"

// The pulse sensor: its signal and the beats per minute.
class TfmJ657 : public TfmRateSensor {
    Q_OBJECT
public:
    explicit TfmJ657(IMainServices* mainServices, QWidget* parent = nullptr);

protected:
    void RangeAnswer(const QByteArray& Answer, bool Max) override;
};
