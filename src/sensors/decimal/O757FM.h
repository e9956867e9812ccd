#pragma once
#include "windows/DatChartMDIFM.h"

#include <deque>

class QComboBox;
class QToolButton;
class TfmCorrector;
class TfmO757_Params;
class tAction;

// The voltage sensor O757, a one-channel oscilloscope: the sensor records sweeps of samples after
// a trigger and the window shows the latest complete sweep, volts against milliseconds. The sweep
// (trigger mode, level and edge, time base, range) is set in the window's own TfmO757_Params,
// which lives as long as the window and keeps the settings between uses; the sensor's stored
// constants (zero, range limits, converter corrections) in a TfmCorrector opened by Ctrl+Alt+Y.
//
// A sweep is samples + 1 values (the window always asks for 100 samples): values gather in
// FSweep and each block shows at most one sweep; at most three sweeps wait, the oldest dropped
// whole so the next one shown still starts at a sweep's first value. The X axis is the sweep's
// length (SetSweepRange), never scrolled.
//
// Between runs the chart reads values: with sbMarker down the level markers, else the vertical
// markers on the nearest point; nothing of it is told to the other windows.
class TfmO757 : public TfmDatChartMDI {
    Q_OBJECT
public:
    explicit TfmO757(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;

    // X from 0 to the sweep's length in ms: samples · period.
    void SetSweepRange();
    // The sensor's ranges into cbScope ("MINMAX 0" .. "MINMAX 7"), then the one in use.
    void RequestScopeRanges();

    QComboBox* cbScope = nullptr;     // the sensor's ranges; disabled in this window
    QToolButton* tbSetParams = nullptr;
    chart::LineMarker* ZeroLine = nullptr;
    tAction* acSetCorrector = nullptr;
    tAction* acSetParams = nullptr;

    TfmO757_Params* Params() const { return FParams; }
    TfmCorrector* CorrectorForm() const { return FCorrectorForm; }

protected:
    void Cleanup() override;

    // Answer handlers of this window, in the order of its virtual slots.
    virtual void OnGetAdcRef(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetAdcDrop(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMode(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetThreshold(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetDirection(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetSample(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetHistory(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetScope(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnMinMax(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

    void OnGetParamValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;

    virtual void acSetParamsExecute(QObject* Sender);
    virtual void acSetCorrectorExecute(QObject* Sender);
    virtual void cbScopeChange();
    void acToolsFreqExecute(QObject* Sender) override;
    virtual void bb0Click();

    // Filled by the answers to "ADC_REF" and "ADC_DROP"; kept, not used here.
    double FAdcRef = 3.3;
    double FAdcDrop = 4096.0;
    // Values received and not yet shown, oldest first.
    std::deque<double> FSweep;

private:
    // The samples per sweep that cbSample holds; with no selection the 100 the window sets.
    int SampleCount() const;
    double ReadAdcAnswer(const char* Name, const QByteArray& Request, const QByteArray& Answer) const;
    void SendSweepSettings();

    TfmCorrector* FCorrectorForm = nullptr; // set only while its dialog is open
    TfmO757_Params* FParams = nullptr;      // lives with the window
};
