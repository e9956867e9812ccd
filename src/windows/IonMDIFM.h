#pragma once
#include "windows/CalibrationSession.h"
#include "windows/DatMeasureMDIFM.h"
#include "windows/IonChannel.h"

class QLabel;
class QToolButton;
class TfmCalibrate;
namespace chart {
class LineMarker;
class Plot;
class Series;
} // namespace chart

// The base of the ion-selective electrode windows: channel 0 of the electrode kit (tIonChannel)
// with its answers ("SENSOR0", "TABLE0", "MIN_VALUE0", "MAX_VALUE0", "CAPTION0", "UNITS0"), the
// marker label and button, the table edit ("&Калибровка", its dialog's answers "MIN_VALUE=?",
// "MAX_VALUE=?", "LENGTH", "RAW" and "GET", the timers tmCalibrate, tmGet and tmSet), runs and
// export. A window of two channels adds channel 1 with AddChannel; the window places the charts
// and says how a table edit begins (acToolsCalibrateExecute, then EditTable).
//
// The range answers "MIN_VALUE=?" / "MAX_VALUE=?" are taken only while an edit is open: the
// framework's own queries at connection change nothing here.
class TfmIonMDI : public TfmDatMeasureMDI {
    Q_OBJECT
public:
    ~TfmIonMDI() override;

    // The framework's Init, then each channel's quantity, table, range, caption and units.
    void Init() override;
    void OnStart() override;
    void OnStop() override;
    bool GetValue(int Channel, double& Value) override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void SetXRange(double Min, double Max) override;

    // The table dialog while an edit is open, else null.
    TfmCalibrate* CalibrationDialog() const { return FChannels->FCalibrate; }
    tIonChannels& Channels() const { return *FChannels; }
    tCalibrationSession& Session() const { return *FSession; }

    chart::Plot* Plot0 = nullptr;
    chart::Series* Line0 = nullptr;
    chart::LineMarker* LineMarker0 = nullptr;
    chart::LineMarker* StaticMarker0 = nullptr;
    QLabel* lbData = nullptr;
    QToolButton* bb0 = nullptr;
    tAction* acToolsCalibrate = nullptr;
    QTimer* tmCalibrate = nullptr;
    QTimer* tmGet = nullptr;
    QTimer* tmSet = nullptr;

protected:
    // Channel0: channel 0's form; its limits, caption and units are the framework's FMinY,
    // FMaxY, FCaption and FUnits. Dialect: how the sensor opens a table.
    TfmIonMDI(const tIonChannel::tForm& Channel0, tCalibrationDialect Dialect, IMainServices* mainServices,
              QWidget* parent);

    tIonChannel& AddChannel(const tIonChannel::tForm& Form, tIonChannel::tFields Fields);
    tIonChannel& Channel(int Digit) const { return Channels()[Digit]; }
    // The edit of Channel's table Table ('B' or 'U'), opened by the window's dialect.
    void EditTable(int Channel, char Table);

    virtual void OnGetLength(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetRaw(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetPoint(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;

    // "&Калибровка": the window's way into a table edit.
    virtual void acToolsCalibrateExecute(QObject* Sender) = 0;
    // The calibration button and the read-out label join the control bar after the channels'.
    void AfterConstruction() override;
    void FormResize() override;
    // An edit still open when the window goes is closed on the sensor.
    void Cleanup() override;

private:
    tCalibrationSession* FSession = nullptr;
    tIonChannels* FChannels = nullptr;
};
