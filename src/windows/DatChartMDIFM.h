#pragma once
#include "windows/DatMeasureMDIFM.h"
#include "windows/ModeSwitch.h"
#include <QPoint>
#include <memory>
#include <vector>

class QLabel;
struct tMarkerValue;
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
};

// The left button puts LineMarker0 on the nearest point of Line0 and shows its two values in
// lbData and the status bar; other buttons do nothing, and so does a click on an empty line. The
// marker's Tag is not set and nothing is posted.
class tLeftButtonReadout : public tChartMouseForm {
public:
    void MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double Y) override;
};

// The shared form of the decimal-stream windows with one chart: Plot0 (time on X, the quantity on
// Y, Alt-drag zoom with its history), Line0, and the steps every such window takes.
//
// Runs: OnStart disables the actions and the window's own set-up controls, clears Line0, hides the
// markers named in FRunMarkers (their Tags to 0 unless FKeepMarkerTags), puts both axes back to
// the stored ranges and stops zoom and pan; OnStop undoes that (and shows FMarkerButton).
//
// AddValues: channel 0 only; values averaged in groups of edAVG's count (FAvgSum, FAvgCount of
// the base); each group is placed by PlacePoint (the time rule, or the main window's measuring
// mode with FAbscissa = Mode) and shown in the status bar also when no point is placed; after
// the block both axes follow the newest point and AfterBlock runs (the automatic transfer hook).
class TfmDatChartMDI : public TfmDatMeasureMDI {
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

    chart::Plot* Plot0 = nullptr;
    chart::Series* Line0 = nullptr;
    chart::LineMarker* LineMarker0 = nullptr;
    QLabel* lbData = nullptr;

    // "caption = value" of the status bar, by Line0's Y-axis caption and FFormatY.
    QString StatusText(double Y) const;
    // X by FFormatX.
    QString XText(double X) const;
    QString XCaption() const;
    QString YCaption() const;

protected:
    enum class tAbscissa { Time, Mode };

    // The chart's captions and Line0's style (red, width 2, no point marks); LineMarker0 yellow,
    // hidden; lbData bold, hidden, in the control bar.
    void BuildChart(const QString& YCaption, const QString& XCaption = QStringLiteral("t, с"));

    // Places the mean Y of a completed group; false when the rule places no point.
    virtual bool PlacePoint(double Y);
    // After a block that left points on Line0 (axes already scrolled). Base: with FAutoTransfer,
    // LineMarker0's Tag to the newest point, then TransferNewestPoint.
    virtual void AfterBlock();
    // With a processing window and the experiment's "UseAutoAdd" = "TRUE": the marker readings
    // of the newest point into the processing table, its cursor and controls put back also when
    // the write fails.
    void TransferNewestPoint();
    // The fixed marker as the read-outs see it; windows without one: hidden at 0.
    virtual tMarkerValue StaticMarkerValue() const;
    static tMarkerValue MarkerValue(const chart::LineMarker& Marker);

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

    // "MIN_VALUE=?" / "MAX_VALUE=?" in windows that set FTakesValueRange: the trimmed answer, '.'
    // or ',', into the Y range; a non-number raises EConvertError and keeps the range. Other
    // windows leave these answers unhandled.
    void OnGetMinValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;
    void OnGetMaxValue(const QByteArray& Request, const QByteArray& Answer, bool& Handled) override;

    void SetMouseForm(std::unique_ptr<tChartMouseForm> Form);
    virtual void Plot0MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint Pos);
    virtual void Plot0DblClick();
    virtual void Plot0AxisZoom(chart::Axis& Axis, double Min, double Max, bool& CanZoom);

    tAbscissa FAbscissa = tAbscissa::Time;
    bool FAutoTransfer = false;
    bool FTakesValueRange = false;
    std::vector<chart::LineMarker*> FRunMarkers; // hidden by OnStart
    bool FKeepMarkerTags = false;
    QWidget* FMarkerButton = nullptr;           // shown by OnStop, hidden by OnStart
    chart::LineMarker* FStopResetMarker = nullptr; // put at 0 with Tag 0 by OnStop
    QList<QWidget*> FOwnControls;                // off during a run

private:
    int GroupCount() const;
    void AppendRow(QStringList& Lines, int Index) const;
    tModeSwitch FModeSwitches;
    std::unique_ptr<tChartMouseForm> FMouseForm;
};
