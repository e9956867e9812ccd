#pragma once
#include "windows/DatChartMDIFM.h"

#include <QString>
#include <vector>

namespace chart {
class Series;
}

// One curve of a multi-curve read-out and the text its value is shown after ("ax, м/c^2 = ").
struct tReadoutCurve {
    chart::Series* Line = nullptr;
    QString Prefix;
};

// Clicks between runs on a chart of several curves that share Line0's time axis. The markers
// stand on points of Line0 (the nearest one by X); the read-out lists the value of every shown
// curve that has a point at the marker's index, then the marker's X and its distance from the
// fixed marker. Left button: the moving marker, with the values in the status bar as well; right
// button: the fixed marker, with the distance between the two; right button in the margin left of
// the plot: the fixed marker back to 0. Every move is told to the other windows. Nothing happens
// during a run (no marker button) or while Line0 holds no point.
class tMultiCurveReadout : public tChartMouseForm {
public:
    // What the status bar shows after a left click: the value lines alone, or the whole read-out.
    enum class tStatus { Values, Whole };

    explicit tMultiCurveReadout(std::vector<tReadoutCurve> Curves, tStatus Status = tStatus::Values);

    void MouseUp(TfmDatChartMDI& Window, Qt::MouseButton Button, double X, double Y) override;

    const std::vector<tReadoutCurve>& Curves() const { return FCurves; }
    // prefix + value + CR LF for each shown curve that has a point at Index; a curve shorter than
    // that gives no line.
    QString ValuesAt(const TfmDatChartMDI& Window, int Index) const;
    // prefix + newest value + TAB for each shown curve that holds points.
    QString NewestValues(const TfmDatChartMDI& Window) const;

    // Another window's markers, for windows whose markers follow them with this read-out: the own
    // marker goes to the point of Line0 nearest to the other's position, the moving one with the
    // read-out and the status a left click gives, the fixed one with the distance between the
    // two. Nothing is posted back, and nothing happens while Line0 holds no point.
    void SyncLineMarker(TfmDatChartMDI& Window, const tMarkerMoved& Source) const;
    void SyncStaticMarker(TfmDatChartMDI& Window, const tMarkerMoved& Source) const;

private:
    // The moving marker onto point K of Line0 with its read-out; Post tells the other windows.
    void PutMovingMarker(TfmDatChartMDI& Window, int K, bool Post) const;
    QString PositionText(const TfmDatChartMDI& Window, double X) const;

    std::vector<tReadoutCurve> FCurves;
    tStatus FStatus;
};
