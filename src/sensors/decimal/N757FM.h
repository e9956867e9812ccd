#pragma once
#include "windows/DatChartMDIFM.h"
#include "windows/Iir5LowPass.h"

#include <QRect>

class QCheckBox;
class QComboBox;
class QMenu;
class QPainter;
class QTimer;
class QToolButton;
class TfmSetZero;
class tAction;
class tGauge;
class tMultiCurveReadout;

// The three-axis accelerometer (N757, N759): the accelerations along X, Y and Z (channels 0-2)
// and their magnitude as four curves against time, the signal level (channel 15) in a gauge at
// the right edge. Each axis can be shown relative to its first sample of the run and smoothed by
// the fifth-order low-pass; the sensor is switched between accelerations and raw ADC codes and
// among four ranges, its zero levels are set in TfmSetZero (Ctrl+Alt+Z), and TfmChooseCoords picks
// the curves shown. Between runs the markers stand on Line0's points and read all shown curves.
//
// The window is also the base of the accelerometer-gyroscope window, which calls its constructor,
// Init, OnStart, OnStop, AddValues, Plot0MouseUp and DrawLegend as inherited steps.
class TfmN757 : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmN757(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void SyncMarkerButton() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;

    // One step of the axes' low-pass filter.
    static double Filter(tIirState& State, double Value) { return Iir5LowPass(State, Value); }

    chart::Series* Line1 = nullptr;
    chart::Series* Line2 = nullptr;
    chart::Series* Line3 = nullptr;
    QComboBox* cbMode = nullptr;
    QComboBox* cbRange = nullptr;
    QCheckBox* chIIR = nullptr;
    tGauge* cgSignal = nullptr;
    QToolButton* tbToolsChooseCoords = nullptr;
    QMenu* pmZero = nullptr;
    QAction* miXCoord = nullptr;
    QAction* miYCoord = nullptr;
    QAction* miZCoord = nullptr;
    QAction* miSum = nullptr;
    tAction* acChooseCoords = nullptr;
    tAction* acToolsSetZero = nullptr;
    QTimer* tmZero = nullptr;

    double AdcRef() const { return FAdcRef; }
    double AdcDrop() const { return FAdcDrop; }
    // The open zero-level dialog; null while none is open.
    TfmSetZero* SetZeroDialog() const { return FSetZero; }

    virtual void acChooseCoordsExecute(QObject* Sender);
    virtual void acToolsSetZeroExecute(QObject* Sender);
    virtual void tmZeroTimer();
    virtual void chIIRClick();
    virtual void bb0Click();

protected:
    virtual void OnGetAdcRef(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetAdcDrop(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnCurrent(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnZero(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

    // The legend box over the chart's top left corner, after every repaint.
    virtual void DrawLegend(chart::Plot& Plot, QPainter& Painter, const QRect& Field);

    // The curves in channel order: Line0 (X), Line1 (Y), Line2 (Z), Line3 (sum).
    std::vector<chart::Series*> Lines() const { return {Line0, Line1, Line2, Line3}; }
    tMultiCurveReadout& Readout() const { return *FReadout; }

    double FReference[3] = {};  // first sample of the run per axis: the zero of relative readings
    double FSumReference = 0;   // magnitude of the run's first complete triple
    tIirState FFilter[3];       // the low-pass state per axis
    double FAdcRef = 3.3;       // answers to "ADC_REF" and "ADC_DROP", kept, not used here
    double FAdcDrop = 4096.0;
    TfmSetZero* FSetZero = nullptr;

private:
    void ResetFilters();
    // The sum curve up to the shortest of the three axes.
    void ExtendSum(double Period);
    void AddAxisValues(const std::vector<double>& Values, int Axis, double Period);

    tMultiCurveReadout* FReadout = nullptr; // owned by the kit as the window's mouse form
    bool FReadingsOut = false;              // the reading queries of tmZero are being sent
};
