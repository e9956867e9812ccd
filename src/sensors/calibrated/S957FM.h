#pragma once
#include "sensors/calibrated/S357FM.h"
#include "windows/StreamDecoders.h"

// The cuff blood-pressure window: the pressure window sampling every millisecond with the
// sensor's filter off, converting the raw codes here with the copied table, drawing the cuff
// pressure relative to the run's first reading on a fixed -30..180 and, as Line1, the pressure's
// pulsations (the pressure minus its mean over the last second) ten times enlarged. The
// exponent fit, the period dialog and the averaging edit are not the user's here.
class TfmS957 : public TfmS357 {
    Q_OBJECT
public:
    explicit TfmS957(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;

    // The pulsation point of a click at time X: written in front of the read-out and into the
    // status bar. Only with the left button, between runs, on a curve with points.
    void PulsationReadout(Qt::MouseButton Button, double X);

protected:
    // The device's range goes to the open calibration dialog only; the chart keeps -30..180.
    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    // The inherited marker read-out, then the pulsation read-out.
    virtual void Plot0MouseUp(Qt::MouseButton Button, const QPoint& Pos);

private:
    void HideTools();
    // The pulsation step after point k' = Line0's count was added with groups of N.
    void AddPulsation(int N);

    tAveraging FGroup;
    double FZero = 0.0; // the converted first value of the run
};
