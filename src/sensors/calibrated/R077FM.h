#pragma once
#include "windows/BinMeasureMDIFM.h"
#include "windows/CountCharts.h"

#include <QPointer>
#include <cstdint>

class QLineEdit;
class QToolButton;
class QWidget;
class TfmR077Process;

// The pulse counter R077: it counts the rising edges of its detector's signal in consecutive
// periods of P whole seconds (lbePeriod, 10 by default), plots one count per period ("Отсчетов
// за период") below the signal, and ends the whole run by itself once N periods (lbeCount, 400)
// are counted. Its table shows the counts with their mean and error; "Обработать" shows their
// distribution, summed in groups of k periods (lbeInterval, 1), in its processing window.
class TfmR077 : public TfmBinMeasureMDI, public tCountChartParts {
    Q_OBJECT
public:
    explicit TfmR077(IMainServices* mainServices, QWidget* parent = nullptr);

    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    // The axes follow the period alone: neither the X-limits dialog nor the window's settings
    // change them.
    void SetXRange(double Min, double Max) override;

    // The settings as numbers: the period P in seconds, the periods N and the multiplier k.
    int Period() const;
    int Count() const;
    int Interval() const;
    int32_t PulseCount() const { return FPulseCount; }
    tCountCharts& Charts() const { return *FCharts; }
    TfmR077Process* DistributionForm() const;

    tAction* acToolsProcess = nullptr;
    QToolButton* tbToolsProcess = nullptr;
    QWidget* pnPeriod = nullptr;
    QLineEdit* lbePeriod = nullptr;
    QToolButton* sbEditPeriod = nullptr;
    QWidget* pnCount = nullptr;
    QLineEdit* lbeCount = nullptr;
    QToolButton* sbCount = nullptr;
    QWidget* pnInterval = nullptr;
    QLineEdit* lbeInterval = nullptr;
    QToolButton* sbInterval = nullptr;

protected:
    tBitStreamDecoder::tOptions DecoderOptions() const override;
    // The table of the counts with the mean and the error of the counts in its footers.
    void acToolsTableExecute(QObject* Sender) override;
    // The distribution of the counts in the processing window.
    virtual void acToolsProcessExecute(QObject* Sender);
    virtual void sbEditPeriodClick();
    virtual void sbCountClick();
    virtual void sbIntervalClick();
    void Cleanup() override;

private:
    // Ends the run after the tick that counted the last period, through the main window's stop.
    void RequestStop();
    void SetPeriod(int Seconds);
    void EnableSettings(bool Enabled);

    tCountCharts* FCharts = nullptr;
    QPointer<TfmR077Process> FDistributionForm;
    int32_t FPulseCount = 0;
    // The stop is asked for and not yet done: the window takes no more data in this run.
    bool FStopRequested = false;
};
