#pragma once
#include "sensors/calibrated/RelativeZero.h"
#include "sensors/calibrated/S357FM.h"

class QToolButton;

// The relative-pressure window: the pressure window without the exponent tool, with the button
// " > 0 < " that, pressed before a run, reads the run against its first sample. The button is
// locked during runs and the zero is taken again at each start.
class TfmS853 : public TfmS357 {
    Q_OBJECT
public:
    explicit TfmS853(IMainServices* mainServices, QWidget* parent = nullptr);

    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;

    // The value subtracted from the raw samples now.
    double ZeroOffset() const { return FZero.Offset(); }

    QToolButton* sbZero = nullptr;

private:
    tRelativeZero FZero;
};
