#pragma once
#include "sensors/decimal/J853FM.h"
#include "windows/StreamDecoders.h"

#include <memory>

class QToolButton;
class tLevelSwitch;

// The two-channel oscilloscope J833, which can also report a slowly varying level per channel.
// With sbLevel ("Интегрирование") up the window is exactly the oscilloscope J853; pressed, the
// sensor is told "LEVEL=1" and the window plots each channel's level, averaged by edAVG (one
// average per channel), against time in seconds: "t, c" 0..20 and "д Б" 20..110 with tick labels,
// zero lines hidden, the framework's axis tools shown and the oscilloscope's settings hidden.
// Runs keep the limits the mode set, although the oscilloscope's start resets them.
class TfmJ833 : public TfmJ853 {
    Q_OBJECT
public:
    explicit TfmJ833(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmJ833() override;

    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    // Only while integrating: the range stored and shown; the oscilloscope's screen is fixed.
    void SetYRange(double Min, double Max) override;

    bool Integrating() const;

    QToolButton* sbLevel = nullptr;

protected:
    virtual void sbLevelClick();

private:
    void AddLevels(const std::vector<double>& Values, int Channel);

    std::unique_ptr<tLevelSwitch> FLevel;
    tAveraging FAveraging[2]; // per channel: one mean never mixes both channels' samples
};
