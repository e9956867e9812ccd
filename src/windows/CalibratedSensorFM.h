#pragma once
#include "windows/Calibration.h"
#include "windows/DatCMeasureMDIFM.h"
#include "windows/MarkerSet.h"
#include "windows/ModeSwitch.h"

#include <QPointF>
#include <optional>

class IDependencyWindow;
class QLabel;
class QToolButton;
namespace chart {
class LineMarker;
class Plot;
class Series;
} // namespace chart

// The window of a sensor that measures one quantity and keeps a calibration table: one curve over
// time with the marker read-outs, the interpolation modes and table editing of its base, the
// averaging of samples, and the packet mode in which the computer converts raw ADC codes with its
// copy of the sensor's table. It opens for every model code the factory does not name, and the
// calibrated windows of single quantities build on it.
//
// A value of channel 0 goes through PacketStep (cbInterpol on "АЦП (с калибровкой)") or
// AverageStep; after a block with points LineMarker0 stands on the newest point, the reading may
// go to the processing table, and both axes follow it.
class TfmCalibratedSensor : public TfmDatCMeasureMDI, public tMarkerParts {
    Q_OBJECT
public:
    explicit TfmCalibratedSensor(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmCalibratedSensor() override;

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void SyncStaticMarker(const tMarkerMoved& Source) override;
    void SyncLineMarker(const tMarkerMoved& Source) override;
    void SyncMarkerButton() override;
    bool GetValue(int Channel, double& Value) override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void SetXRange(double Min, double Max) override;
    void SetYRange(double Min, double Max) override;

    // A raw ADC code converted with the copied table (Raw itself while the table has fewer than
    // two points).
    double Calibrate(double Raw) const;

    chart::Plot* Plot0 = nullptr;
    chart::Series* Line0 = nullptr;

    // The marker read-outs of Line0.
    tMarkerSet& Markers() const { return *FMarkers; }

protected:
    // One raw value in packet mode: calibrated and gathered; a packet that closes puts its points
    // on Line0 and, with Status, shows the newest value in the status bar. True when it closed.
    bool PacketStep(double Raw, bool Status = true);
    // One value of the averaging: a completed group of edAVG values puts its mean on Line0 by the
    // measuring mode, hands it to a dependency plot and shows it in the status bar. True when a
    // group completed. A count in edAVG that is no integer raises EConvertError.
    bool AverageStep(double Value);
    // The averaging alone: the mean of the group Value completes, at the time of the group's
    // middle; nothing while the group is open. The count of the next group is read from edAVG.
    std::optional<QPointF> AverageGroup(double Value);
    // After a block: LineMarker0 on the newest point, the automatic transfer, the axes follow.
    void AfterBlock();
    // The main window's two-thermometer window when this window is one of its thermometers (its
    // caption names Q757), else null.
    IDependencyWindow* ThermometerWindow() const;
    // Copies the points of Line0 that the thermometer's curve there lacks (Tag 0: t1, else t2),
    // its moving marker and legends following each, and keeps that curve in view on its axes.
    void FeedThermometerWindow();

    // The sampling period in seconds.
    double Period() const { return FFreq * 0.001 * 0.001; }
    QString StatusText(double Y) const;

    void FormResize() override;

    // A switch of the sensor's in a band of its own on the control bar: a drop-down list of Items
    // with Selected chosen (-1: none).
    QComboBox* AddSwitchCombo(const char* Name, const QStringList& Items, int Selected = 0);
    // The form's value axis: its caption, range (FMinY..FMaxY too) and ticks.
    void SetValueAxis(const QString& Caption, double Min, double Max, int Ticks = 10);

    tPacketState FPacket;
    // The sensor's mode switches, one row each: a row's answers reach it by the exact request or,
    // with Prefix, by the request's key.
    tModeSwitch FSwitches;

private:
    void BuildChart();

    tMarkerSet* FMarkers = nullptr;
};
