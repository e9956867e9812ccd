#pragma once
#include "windows/BinMeasureMDIFM.h"

class QLabel;
class QToolButton;
class tGateChart;
namespace chart {
class LineMarker;
class Plot;
class Series;
} // namespace chart

// The single light gate R757: its state "Состояние" (0 or 1) against time as a step line, read
// with two markers after a run. Each data byte carries one sample, or three at the sensor's two
// fastest periods (100 and 200 µs); the period is set at the hub port. sbSignal switches the
// signal view (down N, up P) through the sensor's answers.
class TfmR757 : public TfmBinMeasureMDI {
    Q_OBJECT
public:
    explicit TfmR757(IMainServices* mainServices, QWidget* parent = nullptr);

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void SetXRange(double Min, double Max) override;

    tGateChart& Gate() const { return *FGate; }

    chart::Plot* Plot0 = nullptr;
    chart::Series* Line0 = nullptr;
    chart::LineMarker* LineMarker0 = nullptr;
    chart::LineMarker* StaticMarker0 = nullptr;
    QToolButton* bb0 = nullptr;
    QLabel* lbX0 = nullptr;
    QToolButton* sbSignal = nullptr;

protected:
    tBitStreamDecoder::tOptions DecoderOptions() const override;
    // Prefix "VIEW": the sensor's signal view (see ApplyViewAnswer); an empty answer to a setting
    // is not taken as its confirmation.
    virtual void OnView(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void sbSignalClick();
    void FormResize() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AppendPoint(QStringList& Lines, int Index) const;

    tGateChart* FGate = nullptr;
};
