#pragma once
#include "windows/ThreeAxisMDIFM.h"

// The three-axis gyroscope (N756): the angular rates about X, Y and Z (channels 0-2) and their
// magnitude as four curves against time, the signal level (channel 15) in a gauge at the right
// edge, optionally smoothed by the fifth-order low-pass. The sensor is switched between angular
// rates and raw ADC codes, its zero levels are set in TfmSetZero (Ctrl+Alt+Z) and TfmChooseCoords
// picks the curves shown. It has no ranges and no relative readings: every point is the sensor's
// value, filtered or not. Between runs the markers stand on Line0's points and read all shown
// curves, also when they follow another window's markers; the integral of the shown curves
// between the two markers is built but not offered (acToolsIntegral stays hidden).
class TfmN756 : public TfmThreeAxisMDI {
    Q_OBJECT
public:
    explicit TfmN756(IMainServices* mainServices, QWidget* parent = nullptr);

    void InitExperiment(const tMySensor& Sensor) override;
    void SyncStaticMarker(const tMarkerMoved& Source) override;
    void SyncLineMarker(const tMarkerMoved& Source) override;

    QToolButton* tbToolsIntegral = nullptr;
    tAction* acToolsIntegral = nullptr;

    // The message of the integral: "Sum(wx)=" and the trapezoid sum between the two markers'
    // points in "0.00", CR LF, for each shown curve in order.
    QString IntegralText() const;

    virtual void acToolsIntegralExecute(QObject* Sender);
};
