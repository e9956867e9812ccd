#pragma once
#include "windows/DatCMeasureMDIFM.h"
#include "windows/StreamDecoders.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class QComboBox;
class QLineEdit;
class QToolButton;
namespace chart {
class LineMarker;
class Plot;
class Series;
} // namespace chart

// The weather station J057: six quantities on one port (temperature, humidity, pressure, wind
// speed, wind direction, precipitation), stream channels 0 to 5, each against time in its own
// chart, two columns of three. The sensor keeps range, caption and units per sub-channel
// ("SUB_CHANNEL=n"); every such answer is filed under the sub-channel last selected (FSubChannel),
// which only the window's own selections and the sensor's "SUB_CHANNEL=?" answer change, never
// the channel selector cbChannel (that one only says which sub-channel a calibration addresses).
//
// A run can keep a log file (lbeFile, chosen with sbFile): a header of "t, c" and the six charts'
// captions, then one row per time step all six channels have reached. The file on disk holds the
// whole log after every block: it is written whole at the run's first write (and again after a
// failed write) and grows by the new rows otherwise. A write that fails is logged and shown once
// per run; no reading is lost and the log's lines stay for the next block.
class TfmJ057 : public TfmDatCMeasureMDI {
    Q_OBJECT
public:
    static constexpr int ChannelCount = 6;

    // One channel's chart and what the sensor reported for its sub-channel.
    struct SensorInfo {
        chart::Plot* Plot = nullptr;
        chart::Series* Line = nullptr;
        chart::LineMarker* LineMarker = nullptr;
        chart::LineMarker* StaticMarker = nullptr;
        double MaxY = 1.0;
        double MinY = 0.0;
        QString Caption = QStringLiteral("Значение");
        QString Units;
        tAveraging Averaging; // the channel's current group of edAVG values
    };

    explicit TfmJ057(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmJ057() override;

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    // The log's lines of the time steps every channel has reached; nothing while a channel has no
    // point.
    void ExportData(QStringList& Lines) override;
    // Also the range and Y axis of the selected sub-channel's chart.
    void SetYRange(double Min, double Max) override;

    const SensorInfo& Sensor(int Channel) const { return FSensors[size_t(Channel)]; }
    int SubChannel() const { return FSubChannel; }
    // The log of the running run, null without one.
    const QStringList* Log() const { return FLog.get(); }

    QComboBox* cbChannel = nullptr;
    QWidget* pnFile = nullptr;
    QLineEdit* lbeFile = nullptr;
    QToolButton* sbFile = nullptr;

protected:
    // "SUB_CHANNEL=?" and every "SUB_CHANNEL=n" the window sends: a sub-channel 0 to 5 becomes
    // FSubChannel; any other answer stays unhandled.
    virtual void OnSubChannel(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetSubChannel(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    // The selected sub-channel's range (no axis changes; an open calibration dialog shows it too),
    // caption, and units (with them its chart's caption and range).
    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetCaption(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetUnits(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;

    // The interpolation for the sensor, then every sub-channel's range, caption and units again.
    void cbInterpolChange() override;
    // The sub-channel cbChannel shows is selected, then its table is edited.
    void acCalibrateTableExecute(QObject* Sender) override;
    virtual void sbFileClick();
    // The six charts in two columns of three, filling the client area.
    void FormResize() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    void BuildChart(int Channel, QWidget* Parent);
    // The selected sub-channel's record.
    SensorInfo& Selected() { return FSensors[size_t(FSubChannel)]; }
    void StoreRange(const QByteArray& Answer, bool Max);
    // For each sub-channel: its selection, range, caption and units.
    void ReadSubChannels();
    // The log and export lines: the header, and the row of time step Row.
    QString LogHeader() const;
    QString LogRow(int Row) const;
    // The time steps every channel has reached.
    int CompleteRows() const;
    // The log's new rows into FLog and FLog onto the disk.
    void WriteLog();
    void SaveLog();

    std::array<SensorInfo, ChannelCount> FSensors;
    int FSubChannel = 0;
    std::unique_ptr<QStringList> FLog;
    QWidget* FCharts = nullptr;   // the client area holding the charts
    qsizetype FLogOnDisk = 0;     // lines of FLog the file holds; 0: write it whole next time
    bool FLogErrorShown = false;  // this run's write error was shown
};
