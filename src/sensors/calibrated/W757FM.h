#pragma once
#include "windows/CalibratedSensorFM.h"
#include "windows/StreamDecoders.h"

#include <QString>
#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPainter;
class QTabWidget;
class QToolBar;
class QToolButton;
class tValueListEditor;
namespace chart {
class Series;
}

// The chart's percentage of a quantity's range and back. A linear quantity maps Min..Max onto
// 0..100; a logarithmic one (illuminance) maps 1..Max by ln, its Min unused, and values at or
// below 1e-6 count as the logarithm 1e-6. A range that cannot carry a scale (Max = Min, or a
// logarithmic Max of 1 or less, or ends that are no numbers) plots 0 % and reads back as Min, so no
// point is infinite or undefined.
double ToPercent(double Value, double Min, double Max, bool Logarithmic);
double FromPercent(double Percent, double Min, double Max, bool Logarithmic);

// What the window keeps of one quantity of the sensor (one sub-channel).
struct tMultiSensorInfo {
    QString Name;         // item text of the selector, the check list, the value table, the legend
    bool HasTable = true; // the sub-channel reported a table kind
    QString Units;        // its "UNITS=?" answer
    QString Caption;      // its "CAPTION=?" answer
    QString Format = QStringLiteral("0.###");
    double Min = 0;
    double Max = 100;
    char Table = 'B';        // its "TABLE=?" answer, '?' when none came
    tAveraging Averaging;    // the sum and the values still missing of the current group
    chart::Series* Line = nullptr;
    QLabel* Label = nullptr; // its reading in the status bar
    bool PointTaken = false; // took its point for the pending point request
    bool Logarithmic = false;

    double ToPercent(double Value) const { return ::ToPercent(Value, Min, Max, Logarithmic); }
    double FromPercent(double Percent) const { return ::FromPercent(Percent, Min, Max, Logarithmic); }
    // The caption, with ", " and the units when there are units.
    QString Quantity() const;
    // The name, with ", " and the units when there are units.
    QString NameWithUnits() const;
};

// The window of the combined sensor of five quantities: temperature, pressure, acidity,
// illuminance and humidity, streamed on channels 0 to 4 and set up one sub-channel at a time
// ("SRC_CHANNEL="). All five share one chart as percentages of their own ranges; the check list
// above it chooses the curves shown (one always stays), the status bar and the page "Показания"
// show the current values. Five plotting modes of the window's own: against time, a point per
// press, a point at a typed abscissa, and one quantity against another, continuously or per press.
class TfmW757 : public TfmCalibratedSensor {
    Q_OBJECT
public:
    explicit TfmW757(IMainServices* mainServices, QWidget* parent = nullptr);

    static constexpr int kQuantities = 5;

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void InitExperiment(const tMySensor& Sensor) override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;

    int SubChannel() const { return FSubChannel; }
    const std::vector<tMultiSensorInfo>& Records() const { return FRecords; }
    // The quantity plotted as abscissa in modes 3 and 4, or -1.
    int AbscissaIndex() const { return FAbscissa; }
    double PointAbscissa() const { return FPointX; }
    bool PointRequested() const { return FPointRequest; }
    // A click between runs at X on the time axis: the markers on the nearest point of the first
    // shown curve that has points, with the readings of every quantity there (left button: the
    // moving marker; right button: the fixed marker and the distance between the two).
    void PlotClick(Qt::MouseButton Button, double X);

    QTabWidget* pcMain = nullptr;
    QWidget* tsChart = nullptr;
    QWidget* tsData = nullptr;
    tValueListEditor* vleData = nullptr;
    QListWidget* chList = nullptr;
    QComboBox* cbChannel = nullptr;
    QComboBox* cbMode = nullptr;
    QToolButton* sbSetPoint = nullptr;
    QToolButton* sbDropPoint = nullptr;
    QToolButton* sbData = nullptr; // the values' page, in a low window whose tabs are hidden
    chart::Series* Line1 = nullptr;
    chart::Series* Line2 = nullptr;
    chart::Series* Line3 = nullptr;
    chart::Series* Line4 = nullptr;
    QLabel* lb0 = nullptr;
    QLabel* lb1 = nullptr;
    QLabel* lb2 = nullptr;
    QLabel* lb3 = nullptr;
    QLabel* lb4 = nullptr;

protected:
    // "SRC_CHANNEL=<n>" (prefix): the sensor now speaks for sub-channel n; its range, caption,
    // units and table kind are asked again. A number outside 0..4 raises "Unknown SubChannel".
    virtual void OnSrcChannel(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    // The answer to "SRC_CHANNEL=?": the sub-channel the sensor speaks for.
    virtual void OnGetSrcChannel(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    // The current sub-channel's range, caption and units go into its record.
    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetCaption(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetUnits(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;

    virtual void cbChannelChange();
    // The inherited change, then every sub-channel asked again and the list following the mode.
    void cbInterpolChange() override;
    virtual void chListClickCheck();
    virtual void cbModeDropDown();
    virtual void cbModeChange();
    virtual void sbSetPointClick();
    virtual void sbDropPointClick();
    virtual void tsDataResize();
    virtual void Plot0DrawEnd(QPainter& Painter, const QRect& Field);
    virtual void Plot0MouseUp(Qt::MouseButton Button, QPoint Pos);
    void FormResize() override;
    void FormCompact(bool Compact) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void AddRecord(const QString& Name, double Min, double Max, chart::Series* Line, const QColor& Color);
    tMultiSensorInfo& Current() { return FRecords[size_t(FSubChannel)]; }
    // The sub-channel number of a request or an answer; none when the text is no number, and
    // "Unknown SubChannel" for a number outside 0..4.
    static std::optional<int> SubChannelNumber(const QString& Text);
    void SetRangeEnd(const QByteArray& Request, const QByteArray& Answer, bool Max);
    void SetCalibrationEnabled(bool Enabled);

    // The mean of a completed group, as percent P, placed by the mode.
    void PlaceGroup(tMultiSensorInfo& Record, double P);
    // The abscissa quantity's newest value; none while its curve is empty.
    std::optional<double> AbscissaValue() const;
    // The labels and the value table after sub-channel 4's block.
    void ShowReadings();
    // The status-bar labels that are shown, from x = 4 to the right with 10 pixels between them.
    void PlaceLabels();
    QString ReadingText(const tMultiSensorInfo& Record, int Index) const;
    bool IsListed(int Index) const; // its curve is shown or is the abscissa
    bool IsChecked(int Index) const;
    void SetItemState(int Index, bool Checked, bool Enabled);

    // The set-up of a mode; false when the user cancelled it.
    bool SetupMode(int Mode);
    // True when no curve holds points or the user agrees to lose them.
    bool ConfirmDataLoss();
    bool ChooseAbscissa();
    void ReleaseAbscissa();

    std::vector<tMultiSensorInfo> FRecords;
    int FSubChannel = 0;
    bool FPointRequest = false;
    double FPointX = 0;
    int FAbscissa = -1;
    int FModeTag = 0;          // the mode before the last change, to go back to
    std::optional<int> FInterpolBefore; // while an experiment sets the interpolation: the one it replaces
    bool FListUpdating = false; // the list's check marks are being set from code
    QToolBar* FPagesBand = nullptr;
    QHBoxLayout* FPagesRow = nullptr; // the pages, with the check list beside them in a low window
};
