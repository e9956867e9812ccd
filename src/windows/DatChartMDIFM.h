#pragma once
#include "windows/DatMeasureMDIFM.h"
#include "windows/MarkerSet.h"
#include "windows/ModeSwitch.h"
#include <QPoint>
#include <memory>
#include <vector>

class QLabel;
namespace chart {
class LineMarker;
class Plot;
}
class TfmDatChartMDI;

// What a left or right click on the chart does between runs: each window picks one form.
class tChartMouseForm {
public:
    virtual ~tChartMouseForm() = default;
    // x and y are the click's values on the axes of the window's Line0.
    virtual void MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double Y) = 0;

protected:
    // The two-marker click on the point of Line0 nearest to X: the right button moves the fixed
    // marker there (telling the other windows when PostStatic) and gives nothing back; the left
    // button puts the moving marker on it and gives the point, the read-out left to the caller.
    // Other buttons and an empty line give nothing.
    static std::optional<int> PlaceMarkers(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, bool PostStatic);
};

// The left button puts LineMarker0 on the nearest point of Line0 and shows its two values in
// lbData and the status bar; other buttons do nothing, and so does a click on an empty line. The
// marker's Tag is not set and nothing is posted.
class tLeftButtonReadout : public tChartMouseForm {
public:
    void MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double Y) override;
};

// Between runs only (the marker button shown): the left button puts LineMarker0 on the nearest
// point with its point text, the right button StaticMarker0 with the distance between the two;
// both tell the other windows. No level markers and no reset in the margin.
class tTwoMarkerReadout : public tChartMouseForm {
public:
    void MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double Y) override;
};

// The one-channel oscilloscopes' form, between runs only. With sbMarker down the clicks set the
// level markers, as the marker set does; otherwise the left button puts the moving marker on the
// nearest point with its distance from the fixed marker and its value, the right button the fixed
// marker. Nothing is posted to the other windows, and a click for a vertical marker on a chart
// without a sweep changes nothing.
class tScopeMouseForm : public tChartMouseForm {
public:
    void MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double Y) override;
};

// The shared form of the decimal-stream windows with one chart: Plot0 (time on X, the quantity on
// Y, Alt-drag zoom with its history), Line0, the marker set on them (tMarkerSet: markers, lbData,
// bb0, zoom push and undo), and the steps every such window takes.
//
// Runs: OnStart disables the actions and the window's own set-up controls, hides the markers
// named in FRunMarkers (their Tags to 0 unless FKeepMarkerTags), clears Line0, puts both axes back
// to the stored ranges and stops zoom and pan; OnStop undoes that. With FContinuePaging and the
// main window's continue command checked, Line0 is kept and the X axis shows the page of its last
// point (StartRunXAxis). With FMarkerButton the marker
// set's run hooks hide and show bb0 and both vertical markers instead.
//
// Clicks on the chart: the window's mouse form, or the marker set's full form when it has none.
// With FFollowMarkers the window's markers follow other windows' markers and marker buttons.
//
// AddValues: channel 0 only; values averaged in groups of edAVG's count (FAvgSum, FAvgCount of
// the base); each group is placed by PlacePoint (the time rule, or the main window's measuring
// mode with FAbscissa = Mode) and shown in the status bar also when no point is placed; after
// the block both axes follow the newest point and AfterBlock runs (the automatic transfer hook).
class TfmDatChartMDI : public TfmDatMeasureMDI, public tMarkerParts {
    Q_OBJECT
public:
    explicit TfmDatChartMDI(IMainServices* mainServices, QWidget* parent = nullptr);
    ~TfmDatChartMDI() override;

    void Init() override;
    void OnStart() override;
    void OnStop() override;
    void AddValues(std::vector<double>& Values, int Channel, int Flag) override;
    void SetXRange(double Min, double Max) override;
    void SetYRange(double Min, double Max) override;

    void SyncStaticMarker(const tMarkerMoved& Source) override;
    void SyncLineMarker(const tMarkerMoved& Source) override;
    void SyncMarkerButton() override;

    chart::Plot* Plot0 = nullptr;
    chart::Series* Line0 = nullptr;
    tMarkerSet* Markers = nullptr;

    // "caption = value" of the status bar, by Line0's Y-axis caption and FFormatY.
    QString StatusText(double Y) const;
    // X by FFormatX.
    QString XText(double X) const;
    QString XCaption() const;
    QString YCaption() const;

protected:
    enum class tAbscissa { Time, Mode };

    // The sampling period with its limits (µs) and the Y range the window starts with.
    void SetDefaults(int Freq, int MinFreq, int MaxFreq, double MinY, double MaxY);
    // The chart's captions and Line0's style (red, width 2, no point marks), then the marker set:
    // markers hidden; lbData (Tahoma, 16 px, bold, centred) hidden in the control bar.
    void BuildChart(const QString& YCaption, const QString& XCaption = QStringLiteral("t, с"));

    // The value a completed group plots and shows: the mean itself unless the window converts it.
    virtual double GroupValue(double Mean) { return Mean; }
    // The status bar after a completed group (placed or not). Base: StatusText(Y).
    virtual void ShowGroupStatus(double Y);
    // Places the mean Y of a completed group; false when the rule places no point.
    virtual bool PlacePoint(double Y);
    // After a block that left points on Line0 (axes already scrolled). Base: with FAutoTransfer,
    // LineMarker0's Tag to the newest point, then TransferNewestPoint.
    virtual void AfterBlock();
    // With a processing window and the experiment's "UseAutoAdd" = "TRUE": the marker readings
    // of the newest point into the processing table, its cursor and controls put back also when
    // the write fails.
    void TransferNewestPoint();
    // The y of Line0's last point; false (Value untouched) while Line0 has none.
    bool NewestValue(double& Value) const;
    // x = (n·N + N·0.5)·p: the middle of the group on a time axis starting at the run's start.
    double GroupTime(int Count, double Period) const;

    // Header, then "x<TAB>y" per point of Line0.
    void ExportAllPoints(QStringList& Lines, const QString& Header) const;
    // The axis captions, then the marked points (sorted) or the points between the fixed and the
    // moving marker, in the form of ExportAllPoints.
    void ExportMarkerRange(QStringList& Lines);
    // A set-up combo declared as a row: its query is sent by Init, its answers and choices are
    // handled, runs switch it off.
    void AddModeSwitch(tModeSwitchRow Row) { FModeSwitches.Add(std::move(Row)); }
    // Sends the mode switches' queries; Init does it unless FOwnModeQuery, for windows whose
    // Init has other questions to ask first.
    void QueryModeSwitches() { FModeSwitches.Query(); }
    bool FOwnModeQuery = false;

    // "MIN_VALUE=?" / "MAX_VALUE=?" in windows that set FTakesValueRange: the trimmed answer, '.'
    // or ',', into the Y range; a non-number raises EConvertError and keeps the range. Other
    // windows leave these answers unhandled.
    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;

    void SetMouseForm(std::unique_ptr<tChartMouseForm> Form);
    virtual void Plot0MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint Pos);

    tAbscissa FAbscissa = tAbscissa::Time;
    bool FAutoTransfer = false;
    bool FTransferBeforeScale = false; // the transfer runs before the axes follow the newest point
    bool FTakesValueRange = false;
    std::vector<chart::LineMarker*> FRunMarkers; // hidden by OnStart
    bool FKeepMarkerTags = false;
    bool FContinuePaging = false; // a run with the continue command keeps Line0 and pages X
    bool FMarkerButton = false;   // bb0 between runs, with the marker set's run hooks
    bool FFollowMarkers = false;  // the Sync operations move this window's markers
    QList<QWidget*> FOwnControls; // off during a run

private:
    void ScaleToNewestPoint();
    void AppendRow(QStringList& Lines, int Index) const;
    tModeSwitch FModeSwitches;
    std::unique_ptr<tChartMouseForm> FMouseForm;
};
