#pragma once
#include "windows/MeasureMDIFM.h"

class QLineEdit;
class QStatusBar;

// The base of the sensor windows whose sensors send decimal numbers (the decimal stream): each
// block is decoded into sixteen channels handed to AddValues in channel order (empty ones too);
// the channel survives from block to block and restarts at 0 with every run. Adds the Y range with
// its limits dialog and switches, the averaging count edAVG (read as an integer when a run starts:
// a non-integer or a count outside 1 to kMaxAverageCount raises EConvertError out of CheckStart and OnStart), and the status bar stbData for the last
// reading. Per-window settings keys: MinY, DeltaY, IsAverage, Average.
class TfmDatMeasureMDI : public TfmMeasureMDI {
    Q_OBJECT
public:
    explicit TfmDatMeasureMDI(IMainServices* mainServices, QWidget* parent = nullptr);

    void ParseData(std::vector<unsigned char>& Data) override;
    void Init() override;
    void OnStart() override;
    void OnStop() override;
    // The averaging count (AverageCount).
    void CheckStart() override;
    void InitExperiment(const tMySensor& Sensor) override;
    void SaveExperiment(tIniFile& Ini, const QString& Section) override;
    // Stores the Y range; windows with a chart also set its Y axis.
    virtual void SetYRange(double Min, double Max);
    // Keeps Y visible on the series' Y axis, stepping by a quarter of the configured range
    // FMaxY - FMinY; a value a quarter or more above the top re-centres the axis on it (upwards
    // only). No series, no axis or a non-finite Y: nothing.
    virtual void AutoScaleY(chart::Series* Series, double Y);
    // The same stepping by the range Min..Max of the series' own quantity (a window whose charts
    // show quantities of other ranges).
    void AutoScaleYWithin(chart::Series* Series, double Y, double Min, double Max);

    QLineEdit* edAVG = nullptr;
    QCheckBox* chAVG = nullptr;
    QToolBar* tbYAxis = nullptr;
    QStatusBar* stbData = nullptr;
    tActionList* alYAxis = nullptr;
    tAction* acFixMinY = nullptr;
    tAction* acChangeYLimits = nullptr;
    tAction* acFixMaxY = nullptr;

protected:
    void WriteSettings(tWindowSettings& Settings) override;
    // The averaging count in edAVG; a text that is no integer, or a count outside 1 to
    // kMaxAverageCount, raises EConvertError. A count from the window's settings or an experiment
    // is brought into that range.
    int AverageCount() const;
    // A group larger than this would take a run hours to fill even at the fastest sampling, and
    // until it is full the chart and the export show nothing.
    static constexpr int kMaxAverageCount = 10000;
    virtual void acFixMinYExecute(QObject* Sender);
    virtual void acChangeYLimitsExecute(QObject* Sender);
    virtual void acFixMaxYExecute(QObject* Sender);

    bool FFixMinY = false;
    bool FFixMaxY = false;
    double FMaxY = 100.0;
    double FMinY = 0.0;
    double FAvgSum = 0.0;
    int FAvgCount = 0;
    int FChannel = 0; // the channel the decoder fills, carried from block to block
};
