#pragma once
#include "windows/TwoChannelMDIFM.h"

#include <optional>

// The volume and temperature sensors D687, D637, D683 and D677: volume on channel 0 (sub-channel
// "Объем", ml) and temperature on channel 1 ("Температура", °C). The time page V(t); T(t) shows
// first, the X-Y page plots V(T). Before a run the main window asks the window whether the sensor
// is ready, and the window asks the sensor. With "> 0 <" down (all but D687 have it) the first
// volume of a run is the zero of the run's volumes. Markers follow the other windows' markers and
// marker buttons, and a click's marker is told to them.
class TfmD687 : public TfmTwoChannelMDI {
    Q_OBJECT
public:
    explicit TfmD687(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    // The experiment's temperature limits ("X_MIN", 0; "X_MAX", 15) become the temperature range
    // and go onto its axes; "FormatY1" formats the temperatures; then the decimal base's step with
    // the time page shown, then the page ("Page").
    void InitExperiment(const tMySensor& Sensor) override;
    // "READY=?": ready only when the sensor answers "Y…"; no answer is not ready.
    bool IsReady() override;
    // Another window's marker: this window's markers onto the volume point nearest its position
    // (the first of equally near points), with the read-out of that click. An empty run moves none.
    void SyncStaticMarker(const tMarkerMoved& Source) override;
    void SyncLineMarker(const tMarkerMoved& Source) override;
    // Another window's marker button: this window's reading, while its button is there.
    void SyncMarkerButton() override;

    static const tTwoChannelDesign& FormDesign();

    double ZeroValue() const { return FZeroValue; }

    QToolButton* sbZero = nullptr;

protected:
    void PairValues(double& M0, double& M1) override;

private:
    std::optional<int> NearestPoint(double Position) const;

    double FZeroValue = 0;
};
