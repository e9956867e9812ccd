#pragma once
#include "windows/BinMeasureMDIFM.h"
#include "windows/CountCharts.h"

#include <cstdint>


// The dose-rate meter R057: its detector's two-state output as a step line over a sliding
// 40-second window (Plot0) and, below it, one dose-rate point "D, мкР/ч" per 40 seconds (Plot1),
// the pulses counted in that interval plotted at its middle. A rising edge counts one pulse; a
// falling edge adds the whole number of 25 ms steps its high level lasted, so a long pulse counts
// for several.
class TfmR057 : public TfmBinMeasureMDI, public tCountChartParts {
    Q_OBJECT
public:
    explicit TfmR057(IMainServices* mainServices, QWidget* parent = nullptr);

    // The interval of one dose-rate point, in seconds.
    static constexpr double Interval = 40.0;

    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void SetXRange(double Min, double Max) override;

    // The pulses counted so far in the current interval.
    int32_t PulseCount() const { return FPulseCount; }
    tCountCharts& Charts() const { return *FCharts; }


protected:
    tBitStreamDecoder::tOptions DecoderOptions() const override;

private:
    tCountCharts* FCharts = nullptr;
    int32_t FPulseCount = 0;
    bool FActionsEnabled = true;
};

// The pulses a high level of `Length` seconds that has just ended adds to `Count`: the whole
// number of 25 ms steps it lasted, measured as the sensor's firmware does, against the extended
// constant just under 40 and truncated in extended precision.
int32_t AddHighLevel(int32_t Count, double Length);
