#pragma once
#include "platform/chart/ChartTypes.h"
#include "windows/DatCMeasureMDIFM.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QSplitter;
class QStackedWidget;
class QToolButton;
namespace chart {
class Axis;
class LineMarker;
class Plot;
class Series;
} // namespace chart

// One axis of a plot as the form designs it: caption, design range, tick count (0: the chart's
// own) and tick-label pattern (empty: the chart's own).
struct tTwoChannelAxis {
    tTwoChannelAxis() = default;
    tTwoChannelAxis(QString caption, double min, double max, int ticks = 0, QString labels = {})
        : Caption(std::move(caption)), Min(min), Max(max), Ticks(ticks), Labels(std::move(labels))
    {
    }
    QString Caption;
    double Min = 0;
    double Max = 1;
    int Ticks = 0;
    QString Labels;
};

// One plot of a two-channel window: its name, the name of its series and the suffix of its
// markers' names (StaticMarker<suffix>, LineMarker<suffix>), and its two axes.
struct tTwoChannelPlot {
    QString Name;
    QString Series;
    QString MarkerSuffix;
    tTwoChannelAxis Left;
    tTwoChannelAxis Bottom;
};

// What a two-channel calibrated window is: each window fills one of these and hands it to
// TfmTwoChannelMDI, which builds the form and runs the shared behaviour from it.
struct tTwoChannelDesign {
    // The sensor's selection word ("SRC_CHANNEL", "SUBCHANNEL", "SUB_CHANNEL").
    QByteArray SelectWord;

    // How the two channels are shown:
    //  - XYNotebook: the notebook nb with an X-Y page (channel 0 over channel 1, Plots[0]) and a
    //    time page with one plot per channel (Plots[1] over Plots[2], a splitter between), chosen
    //    in cbView; marker buttons bb0 on the X-Y page and bb1 on the time page;
    //  - StackedPlots: the two time plots (Plots[0] over Plots[1]) with a splitter, bb1 on the top
    //    plot;
    //  - OnePlot: one time plot (Plots[0]) with both channels' series (Plots[0].Series and
    //    SecondSeries, the second blue), bb1 at its top right and bb0 left of it.
    enum class tViews { XYNotebook, StackedPlots, OnePlot };
    tViews Views = tViews::XYNotebook;
    std::vector<tTwoChannelPlot> Plots;
    QString SecondSeries;         // OnePlot: the channel-1 series
    QStringList PageCaptions;     // XYNotebook: the pages' captions (cbView's items)
    int FirstPage = 0;            // XYNotebook: the page shown after construction

    // The channel selector cbChannel: its items (none: no selector) and design selection (-1:
    // none).
    QStringList ChannelItems;
    int ChannelItem = 0;
    // The interpolation combo is shown (with the items "Линейная", "Сплайн", "АЦП").
    bool Interpolation = true;

    // Init's inherited step: the decimal-stream base's, or the calibrated base's (which asks
    // "MODE=?" and "TABLE=?" before the window's sequence).
    enum class tInitStep { Decimal, Calibrated };
    tInitStep InitStep = tInitStep::Decimal;

    // Which values a point takes: N of each queue, or all of the shorter queue once it holds N.
    enum class tBlock { N, ShorterQueue };
    tBlock Block = tBlock::N;
    // Where a point stands on the time axis: k·T·N (the block's start), or k·T·N + T·N/2.
    enum class tTime { BlockStart, BlockMiddle };
    tTime Time = tTime::BlockStart;
    // Points are the block sums while chAVG is cleared (else always the means).
    bool SumsWithoutAveraging = false;

    // The FormatFloat pattern of channel-1 values; none: FFormatY.
    std::optional<QString> Channel1Format;

    // A marker placed by a click is told to the other windows (PostMarkerMoved).
    bool AnnounceMarkers = false;
    // What the marker buttons do: nothing, write the X-Y series' reading at its moving marker,
    // or write the reading of the button's own series (bb0 channel 0, bb1 channel 1).
    enum class tButton { None, WriteXY, WriteOwnLine };
    tButton ButtonAction = tButton::None;
    // After writing, WM_MARKERS_SYNC tells the main window.
    bool PostMarkersSync = false;

    // X-Y windows: the experiment parameters that limit channel 1's axes (not its range) before
    // the framework's step, with their defaults.
    struct tLimitKeys {
        QString MinKey;
        double MinDefault = 0;
        QString MaxKey;
        double MaxDefault = 0;
    };
    std::optional<tLimitKeys> Channel1Limits;
};

// The base of the calibrated sensors that measure two quantities on one port: channel 0 and 1
// of every decimal-stream block. The sensor keeps each quantity's settings (interpolation, table,
// range) under a sub-channel chosen with the selection word; the window remembers the last one
// chosen (FSubChannel), files each range answer under it, pairs the two channels' samples into
// points and shows them over time and, with an X-Y page, against each other.
//
// Answers: "<word>=?" (exact) and "<word>" (prefix, so every selection the window sends counts)
// set FSubChannel and the selector; the range answers go to the selected channel's range
// (FMinY/FMaxY or FChannel1Min/FChannel1Max) and then through ApplyChannelRange; "MODE" answers
// set the interpolation combo and read both ranges again, ending on the channel the selector
// shows.
//
// Runs: OnStart clears the series, puts the stored ranges on the axes, hides markers and buttons
// and empties the queues; AddValues pairs the queues in blocks, each point on every series at
// once, then scales the axes and writes the status line; OnStop brings buttons, zoom and pan
// back. Markers work between runs on every plot together.
class TfmTwoChannelMDI : public TfmDatCMeasureMDI {
    Q_OBJECT
public:
    TfmTwoChannelMDI(const tTwoChannelDesign& Form, IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmTwoChannelMDI() override;

    void Init() override;
    // The channel-1 limits of the design (on channel 1's axes only), then the framework's step
    // of the design's Init step with the time page shown, then the page the experiment names
    // ("Page").
    void InitExperiment(const tMySensor& Sensor) override;
    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void ExportData(QStringList& Lines) override;
    void SetXRange(double Min, double Max) override;
    void SetYRange(double Min, double Max) override;

    const tTwoChannelDesign& Design() const { return FDesign; }
    // The sub-channel last selected (0 after construction).
    uint8_t SubChannel() const { return FSubChannel; }
    double Channel1Min() const { return FChannel1Min; }
    double Channel1Max() const { return FChannel1Max; }
    // Values waiting in the channels' queues.
    size_t Waiting(int Channel) const { return (Channel == 0 ? FSamples0 : FSamples1).size(); }
    // The notebook's Tag: 1 while a range answer has put the X-Y page up for the time page.
    int NotebookTag() const { return FNotebookTag; }
    bool TimePageShown() const;
    // The read-out label's exact text (lines end in CR LF).
    const QString& LabelText() const { return FLabelText; }

    // Components (object names as the forms name them). Null where the view has none.
    QStackedWidget* nb = nullptr;
    QComboBox* cbView = nullptr;
    QComboBox* cbChannel = nullptr;
    QSplitter* Splitter1 = nullptr;
    QLabel* lbData = nullptr;
    QToolButton* bb0 = nullptr;
    QToolButton* bb1 = nullptr;
    chart::Plot* PlotXY = nullptr;     // the X-Y plot
    chart::Plot* Plot0 = nullptr;      // channel 0 over time
    chart::Plot* Plot1 = nullptr;      // channel 1 over time (Plot0 in the one-plot view)
    chart::Series* LineXY = nullptr;   // (channel 1, channel 0)
    chart::Series* Line0 = nullptr;    // (t, channel 0)
    chart::Series* Line1 = nullptr;    // (t, channel 1)

    // The markers of one plot and the series they stand on.
    struct tPlotMarkers {
        chart::Plot* Plot = nullptr;
        chart::Series* Series = nullptr;
        chart::LineMarker* Static = nullptr;
        chart::LineMarker* Moving = nullptr;
    };
    const std::vector<tPlotMarkers>& Markers() const { return FMarkers; }
    // The markers of a plot (null for none of the window's).
    const tPlotMarkers* MarkersOf(const chart::Plot* Plot) const;

    // A mouse button released on Plot at the value (X, Y) of its series' axes (the chart's click).
    void PlotClick(chart::Plot& Plot, Qt::MouseButton Button, double X, double Y);

protected:
    void AfterConstruction() override;
    void FormResize() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Selection word handlers: the exact query and the prefix (every selection sent).
    virtual void OnGetSubChannel(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    virtual void OnSubChannel(const QByteArray& Request, const QByteArray& Answer, bool& Handled);
    void OnMode(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;

    // Hooks of the windows:
    // OnMode between setting the interpolation combo and re-reading the ranges.
    virtual void OnModeAnswered() {}
    // A range answer was stored under Channel (0 or 1) as its minimum or maximum, before it
    // reaches the axes.
    virtual void OnRangeStored(int Channel, bool Max) { (void)Channel, (void)Max; }
    // A range answer stored under Channel (0 or 1) reaches the axes. X-Y windows: the page rule
    // (channel 1 through SetXRange while FMinX/FMaxX hold its range, channel 0 through
    // SetYRange); other windows: SetYRange with the channel's range.
    virtual void ApplyChannelRange(int Channel);
    // Init: the window's own queries of each sub-channel, after its "TABLE=?".
    virtual void SubChannelQueries() {}
    // A pair of block values (m0, m1) before it becomes a point.
    virtual void PairValues(double& M0, double& M1) { (void)M0, (void)M1; }
    // The status line after a block, none to leave it.
    virtual std::optional<QString> StatusLine() const;
    // The markers of every plot onto point G of its series, as a click with Button puts them: the
    // left button the moving markers; the right button the static ones, and each hidden moving
    // marker onto the first point.
    void PlaceMarkers(int G, Qt::MouseButton Button);
    // The read-out of point G after a click with Button: the label's and the status line's items.
    virtual void ShowReadout(int G, Qt::MouseButton Button);
    // The read-out items of point G: channel 0's value, channel 1's value and Time.
    QStringList PointItems(int G, double Time) const;
    // The Y-axis actions after a view change and at the end of a run.
    virtual void ApplyYAxisRule();

    // Controls and commands.
    virtual void cbChannelChange();
    virtual void cbViewChange();
    // A marker button: its reading (WriteButtonReading), then WM_MARKERS_SYNC where the design
    // says so.
    virtual void MarkerButtonClick(QToolButton* Sender);
    void WriteButtonReading(QToolButton* Sender);
    void acChangeXLimitsExecute(QObject* Sender) override;
    void PlotAxisZoom(chart::Axis& Axis, bool CanZoom);
    void PlotDblClick(chart::Plot& Plot);

    // Building blocks for the windows' own sequences.
    void SelectSubChannel(int Channel);
    void ReadRange();
    // Channel 1's limits onto the X-Y plot's X axis and the channel-1 time plot's value axis
    // (the X-Y page up for it), then the time page shown and the notebook's Tag 0: experiments
    // put their limits there before the framework's step sets the time axes.
    void ShowChannel1Limits(double Min, double Max);
    // An experiment's channel-1 limits ("X_MIN", "X_MAX"), each the default where it is absent or
    // no number.
    static std::pair<double, double> ExperimentChannel1Limits(const tMySensor& Sensor, double DefaultMin,
                                                              double DefaultMax);
    // An experiment's "FormatY1", when it has one, formats channel 1 from now on.
    void TakeChannel1Format(const tMySensor& Sensor);
    void ShowPage(int Page);
    // The channel the sub-channel names: 0 for 0, 1 for every other number.
    int SelectedChannel() const { return FSubChannel == 0 ? 0 : 1; }
    QString FormatChannel1(double Value) const;
    // The value-axis caption of a series, and the X-axis caption.
    QString YCaption(chart::Series* Series) const;
    QString XCaption(chart::Series* Series) const;
    // The label and the status line of a read-out.
    void SetReadout(const QStringList& LabelItems, const QStringList& StatusItems);
    // The marker button whose visibility says "not measuring" (bb0, or bb1 without an X-Y page).
    QToolButton* GateButton() const;
    // Controls the run switches off besides the selector (a window's own set-up combos).
    QList<QWidget*> FRunControls;

    uint8_t FSubChannel = 0;
    std::deque<double> FSamples0;
    std::deque<double> FSamples1;
    double FChannel1Min = 0;
    double FChannel1Max = 0;
    QString FChannel1Format;
    int FBlockCount = 1; // N, read at the start of a run
    int FNotebookTag = 0;

private:
    void BuildViews();
    void PlaceButtons();
    chart::Plot* MakePlot(QWidget* parent, const tTwoChannelPlot& design);
    chart::Series& MakeSeries(chart::Plot& plot, const QString& name, chart::SeriesKind kind, const QColor& colour);
    void AddMarkers(chart::Plot& plot, chart::Series& series, const QString& suffix);
    QToolButton* MakeButton(QWidget* parent, const char* name);
    void MakePairs();
    void ScaleAndShow();
    void SetSelector(int value);
    void StoreRange(const QByteArray& Answer, bool Max);

    const tTwoChannelDesign FDesign;
    std::vector<tPlotMarkers> FMarkers;
    QString FLabelText;
};
