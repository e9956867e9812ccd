#pragma once
#include "windows/ThreeAxisMDIFM.h"

class QMenu;

// The three-axis accelerometer (N757, N759): the accelerations along X, Y and Z (channels 0-2)
// and their magnitude as four curves against time, the signal level (channel 15) in a gauge at
// the right edge. Each axis can be shown relative to its first sample of the run and smoothed by
// the fifth-order low-pass; the sensor is switched between accelerations and raw ADC codes and
// among four ranges, its zero levels are set in TfmSetZero (Ctrl+Alt+Z), and TfmChooseCoords picks
// the curves shown. Between runs the markers stand on Line0's points and read all shown curves.
//
// The window is also the base of the accelerometer-gyroscope window, which calls its constructor,
// Init, OnStart, OnStop, AddValues, Plot0MouseUp and DrawLegend as inherited steps.
class TfmN757 : public TfmThreeAxisMDI {
    Q_OBJECT
public:
    explicit TfmN757(IMainServices* mainServices, QWidget* parent = nullptr);

    QComboBox* cbRange = nullptr;
    QMenu* pmZero = nullptr;
    QAction* miXCoord = nullptr;
    QAction* miYCoord = nullptr;
    QAction* miZCoord = nullptr;
    QAction* miSum = nullptr;

protected:
    // Relative readings: an axis whose menu item is checked plots its value less the run's first
    // sample, the sum its magnitude less the first one. The references are taken either way, so
    // checking an item during a run shifts only the points that follow.
    double AxisValue(int Axis, double Value, int Count) override;
    double SumValue(double Magnitude) override;

    double FReference[3] = {};  // first sample of the run per axis: the zero of relative readings
    double FSumReference = 0;   // magnitude of the run's first complete triple
};
