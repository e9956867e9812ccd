#pragma once
#include "sensors/calibrated/RateDetector.h"
#include "windows/CalibratedSensorFM.h"

class QLabel;
class QSplitter;

// What a rate window's form and detection are made of: its two charts and its rule.
struct tRateWindowTable {
    const char* Name;             // the form's object name
    const char* SignalCaption;    // Plot0's left axis, its ticks and design range
    int SignalTicks;
    double SignalMin, SignalMax;
    const char* RateCaption;      // Plot1's left axis, its ticks and the range a run starts with
    int RateTicks;
    double RateMin, RateMax;
    double RateTimeMin, RateTimeMax; // Plot1's time axis at a run's start
    tRateRule Rule;
};

// The design of the breathing-rate and pulse-rate windows: the signal over time in Plot0 and, in
// Plot1 below the splitter slV, one rate point per period the detector finds in it. Both charts
// read out their points between runs; status panel 0 shows the signal, panel 1 the rate.
class TfmRateSensor : public TfmCalibratedSensor {
    Q_OBJECT
public:
    TfmRateSensor(IMainServices* mainServices, const tRateWindowTable& Table, QWidget* parent = nullptr);

    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;

    // A click on a chart at time X: the moving marker (left) or the reference (right) on the
    // nearest point, between runs only.
    void Plot0Click(Qt::MouseButton Button, double X);
    void Plot1Click(Qt::MouseButton Button, double X);
    // An allowed zoom of the lower chart is remembered; a double click takes back one step of
    // each of its axes.
    virtual void Plot1AxisZoom(chart::Axis& Axis, bool& CanZoom);
    virtual void Plot1DblClick();

    QSplitter* slV = nullptr;
    chart::Plot* Plot1 = nullptr;
    chart::Series* Line1 = nullptr;
    chart::LineMarker* LineMarker1 = nullptr;
    chart::LineMarker* StaticMarker1 = nullptr;
    QLabel* lbData1 = nullptr;
    QLabel* stbPanel0 = nullptr; // the status bar's two panels
    QLabel* stbPanel1 = nullptr;

    const tRateDetector& Detector() const { return FDetector; }

protected:
    // The signal's first raw value of a run, before anything is plotted. Base: nothing.
    virtual void FirstRawValue(double) {}
    // The Y range of Plot0 when the sensor answers its range (Max: "MAX_VALUE=?").
    virtual void RangeAnswer(const QByteArray& Answer, bool Max) = 0;

    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void FormResize() override;

private:
    void BuildRateChart();
    void Detect();
    void SetPanel(QLabel* Panel, const QString& Text);

    const tRateWindowTable& FTable;
    tRateDetector FDetector;
};
