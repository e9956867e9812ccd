#pragma once
#include "sensors/calibrated/RelativeZero.h"
#include "sensors/calibrated/S357FM.h"

class QToolButton;

// The spirometer window: flow against time, read against the run's first sample while " > 0 < "
// is down (the default, and the experiment's "Zero"), and the tool that integrates the flow
// between the two markers into Line1 with the area in its legend. The button stays usable in a
// run: raising it drops the zero from the next batch on.
class TfmS857 : public TfmS357 {
    Q_OBJECT
public:
    explicit TfmS857(IMainServices* mainServices, QWidget* parent = nullptr);

    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void InitExperiment(const tMySensor& Sensor) override;

    double ZeroOffset() const { return FZero.Offset(); }

    QToolButton* sbZero = nullptr;
    QToolBar* tbIntegral = nullptr;
    tAction* acToolsIntegral = nullptr;

protected:
    // Enabled only between runs with both vertical markers shown.
    virtual void acToolsIntegralUpdate(tAction* Action);
    // The trapezoid sum from the left marker up to the segment before the right one; Line1 shows
    // the running sum at each segment's middle.
    virtual void acToolsIntegralExecute(QObject* Sender);

private:
    tRelativeZero FZero;
};
