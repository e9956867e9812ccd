#pragma once
#include "windows/TwoChannelMDIFM.h"

// The pressure sensor S977 with two sub-channels: absolute pressure on channel 0 ("Абсолютное
// давление", mm of mercury) and the pulsations the sensor works out itself on channel 1
// ("Пульсации"), each over time on its own plot, the pressure above. cbChannel chooses the
// sub-channel the interpolation, table and range tools address, and the Y-axis limits dialog
// (reached by Alt+Y only: its tool bar is hidden) sets the value axis of that sub-channel's plot.
// The Y-axis tools stay off once a run has ended. Pulsations are written in the general format.
// The marker button does nothing and nothing is told to the other windows.
class TfmS977 : public TfmTwoChannelMDI {
    Q_OBJECT
public:
    explicit TfmS977(IMainServices* mainServices, QWidget* parent = nullptr);

    // The value axis of the selected sub-channel's plot; no range is stored.
    void SetYRange(double Min, double Max) override;

    static const tTwoChannelDesign& FormDesign();

protected:
    // The label of a left click shows the point's own time; the status line the time from the
    // fixed marker.
    void ShowReadout(int G, Qt::MouseButton Button) override;
};
