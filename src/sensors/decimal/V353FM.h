#pragma once
#include "windows/DatMeasureMDIFM.h"
#include "windows/MarkerSet.h"
#include "windows/ScopeScreen.h"
#include "windows/ModeSwitch.h"
#include "windows/SweepFramer.h"

#include <QPoint>
#include <optional>
#include <span>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TfmO753_Params;
class TfmV353_Params;
class tAction;
struct tScopeReadout;
struct tScenarioKey;
namespace chart {
class LineMarker;
class Plot;
class Series;
}

// The sensitivity of a channel of the oscilloscope-voltmeter: the item of the dialog's list (volts
// per division), the value "GAIN<n>=" sends, and the conversions between the converter's codes
// and volts for that input range. The ±1.65 V range is shown at 0.3 V per division, so its codes
// are stretched by 1024/931 about the zero line; the others are drawn code for code.
struct tV353Sensitivity {
    const char* Item;
    int Sent;
    double (*ToVolts)(const double&);
    int (*ToCode)(const double&);
    bool Stretched;
};

// Index of cbGain0/cbGain1 (0 "0.3" .. 4 "20"); null for no selection.
const tV353Sensitivity* V353Sensitivity(int Index);

// The ±1.65 V range: 3.3 V over 4095 steps; volts to code truncated toward zero, then held to
// 0..4095 (NaN gives 0).
double AdcToVolts165(const double& Code);
int VoltsToAdc165(const double& Volts);

// A channel's screen: its sensitivity index and the position of its zero line (display units
// 0..4095, 2048 the middle).
struct tV353Channel {
    int Sensitivity = 2;
    double Zero = 2048;

    // The plotted value of a code, and back.
    double PlotOf(double Code) const;
    double CodeOf(double Plotted) const;
    // The volts of a plotted value (code, then the range's conversion); 0 without a sensitivity.
    double VoltsOf(double Plotted) const;
    double VoltsOfCode(double Code) const;
};

// The zero line's position for item 0 ("5") .. 10 ("-5") of the zero-position list, and the item
// that a position stands nearest to.
int V353ZeroPosition(int Item);
int V353ZeroItem(double Position);

// The trigger level typed in volts: the code the sensor is sent and the level written back as the
// volts of that code, with as many decimals as were typed (one for a whole number). Without a
// sensitivity there is no code and the text stays. A text that is no number raises EConvertError.
struct tV353Level {
    std::optional<int> Code;
    QString Text;
};
tV353Level V353TriggerLevel(const QString& Typed, int Sensitivity);

// The mean of the negative (or positive) peaks of a sweep's codes about the middle code 2048:
// a run of falling samples below 2048 counts its minimum once the signal rises again (or leaves
// the lower half); a minimum not followed by such a sample is not counted. The positive peaks
// alike above 2048. None when no peak was counted.
std::optional<double> V353NegativePeakMean(std::span<const double> Codes);
std::optional<double> V353PositivePeakMean(std::span<const double> Codes);

// The two-channel oscilloscope-voltmeter (V353, V357, O753, O357, O353): two inputs sampled by a
// 12-bit converter with a sensitivity and a coupling per channel, cut by the sensor into packets
// of FPacketSize samples, free running or started by a trigger with a pre-trigger history. The
// window shows the latest sweep of each channel about its zero line, or in the view "Цифровой
// индикатор" the mean voltage of every packet; it reads times and volts with the markers and
// exports volts. The set-up lives in TfmV353_Params (the dialog "Параметры"); the sensor's own
// settings can be read back into the hidden device dialog TfmO753_Params.
//
// O357 and V357 have one channel: Init sets them up for it and greys channel 2's settings.
class TfmV353 : public TfmDatMeasureMDI, public tMarkerParts, public tScopeChart {
    Q_OBJECT
public:
    explicit TfmV353(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmV353() override;

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void InitExperiment(const tMySensor& Sensor) override;
    void SaveExperiment(tIniFile& Ini, const QString& Section) override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void SetXRange(double Min, double Max) override;
    // The screen keeps the code range: nothing.
    void SetYRange(double Min, double Max) override;

    // Sends the set-up that FParams holds: channels, sweep, coupling, sensitivity, trigger. A
    // sweep or a trigger level that cannot be read raises EConvertError and ends it there.
    void ApplyParams();
    // X from 0 to the sweep's length in ms.
    void UpdateTimeAxis();

    // Means of the peaks of a channel's sweep in volts; 0 for an inactive or empty channel or
    // without peaks. Nothing in the window calls them.
    virtual double GetNegativePeak1();
    virtual double GetPositivePeak1();
    virtual double GetNegativePeak0();
    virtual double GetPositivePeak0();
    // Writes a - b into the processing table's field Name (the current record while the field is
    // empty there, else a new one); both horizontal markers must be placed.
    virtual void WriteAmplitude(const QString& Name, double a, double b);

    TfmV353_Params* Params() const { return FParams; }
    TfmO753_Params* ScopeParams() const { return FScopeParams; }
    int PacketSize() const { return FPacketSize; }
    int HistorySize() const { return FHistorySize; }
    // Codes waiting for a sweep on decoder channel 0 or 1.
    size_t Waiting(int Channel) const { return FFramer.Waiting(Channel); }

    QComboBox* cbView = nullptr;
    QLineEdit* lbeCh0 = nullptr;
    QLineEdit* lbeCh1 = nullptr;
    QToolButton* bb1 = nullptr;
    QToolButton* bb2 = nullptr;
    tAction* acToolsDumbProperties = nullptr;
    tAction* acProperties = nullptr;
    QRadioButton* chChannel0 = nullptr;
    QRadioButton* chChannel1 = nullptr;
    QRadioButton* chTime = nullptr;

protected:
    void Cleanup() override;
    void FormResize() override;

    void OnGetFreq(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    virtual void OnGetDirection(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMinValue0(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMaxValue0(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMinValue1(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetMaxValue1(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetGain0(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetGain1(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetChannel0(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetChannel1(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetPacketSize(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetHistorySize(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetStartLevel(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnGetStartChannel(const QByteArray& Request, const QByteArray& Answer, bool& Handled);

    virtual void acToolsDumbPropertiesExecute(QObject* Sender);
    virtual void acPropertiesExecute(QObject* Sender);
    virtual void cbViewChange();
    virtual void Plot0MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint Pos);
    virtual void bb0Click();
    virtual void bb1Click();
    virtual void bb2Click();

    int FPacketSize = 1024; // samples per channel and sweep
    int FHistorySize = 0;   // samples of a sweep before the trigger point

private:
    void BuildChart();
    void BuildIndicator();
    void SetUpSingleChannel();
    // The answer to "CHANNELS=?" and to every "CHANNELS=" setting; whether it counts as handled.
    bool TakeChannels(const QByteArray& Answer);
    void OnGetValueLimit(bool& Handled);
    tV353Channel ChannelScreen(int Channel) const;
    tScopeReadout Readout() const;
    void ShowPacketMeans();
    double PeakMean(int Channel, bool Positive) const;
    void WriteChannelReadings(int Channel);
    std::vector<tScenarioKey> RadioKeys();

    TfmV353_Params* FParams = nullptr;
    TfmO753_Params* FScopeParams = nullptr;
    tMarkerSet* FMarkers = nullptr;
    QWidget* FIndicator = nullptr;
    tSweepFramer FFramer;
    tModeSwitch FChannels;
};
