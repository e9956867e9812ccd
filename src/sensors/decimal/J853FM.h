#pragma once
#include "windows/DatMeasureMDIFM.h"
#include "windows/MarkerSet.h"
#include "windows/ScopeScreen.h"
#include "windows/SweepFramer.h"

#include <QPoint>

class QLabel;
class QToolButton;
class TfmJ853_Params;
class tAction;
struct tScopeReadout;
namespace chart {
class LineMarker;
class Plot;
class Series;
}

// The two-channel oscilloscope J853 (and J873): the sensor samples two channels of converter codes
// and sends frames of FPacketSize samples per channel, free running or started by a trigger; the
// window shows the latest frame on a screen of ten divisions, each channel about its own zero line
// (a code c at c/4095 - 0.5 + the zero line's position), and reads times and values with the
// markers. Sweep, trigger and display are set in TfmJ853_Params, which lives with the window and
// holds its settings.
//
// Frames: codes wait per channel until a whole frame is there (tSweepFramer); codes of a channel
// that is not acquired are not kept. In the single shot the first frame of a run stays.
//
// Read-outs work on the newest frame, also during a run; times count from the trigger point until
// the fixed marker is placed. Nothing of it is told to the other windows, and their markers do not
// reach this one.
class TfmJ853 : public TfmDatMeasureMDI, public tMarkerParts, public tScopeChart {
    Q_OBJECT
public:
    explicit TfmJ853(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmJ853() override;

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void InitExperiment(const tMySensor& Sensor) override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void SetXRange(double Min, double Max) override;
    // The screen's Y axis is fixed: nothing.
    void SetYRange(double Min, double Max) override;

    TfmJ853_Params* Params() const { return FParams; }

    tAction* acToolsDumbProperties = nullptr;

protected:
    void Cleanup() override;

    void OnGetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnSetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    // The answers to the channels' value limits: the screen keeps its span, FMinY -0.5.
    virtual void OnGetMinValue0(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMaxValue0(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMinValue1(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMaxValue1(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

    virtual void acToolsDumbPropertiesExecute(QObject* Sender);
    virtual void Plot0MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint Pos);

    // Sends the set-up the dialog holds: channels, sweep, packet, trigger. A sweep that cannot be
    // read raises EConvertError and sends nothing after the channels.
    void ApplySettings();
    // X from 0 to the frame's length in ms.
    void SetTimeAxis();

    unsigned FPacketSize = 1024; // samples per channel and frame
    int FTriggerOffset = 0;      // samples of a frame before the trigger point

private:
    void BuildChart();
    tScopeReadout Readout() const;
    void OnGetValueLimit(bool& Handled);
    void LogAxis(int Step);

    TfmJ853_Params* FParams = nullptr;
    tMarkerSet* FMarkers = nullptr;
    tSweepFramer FFramer;
};
