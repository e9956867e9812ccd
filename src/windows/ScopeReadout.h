#pragma once
#include "windows/MarkerReadout.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace chart {
class LineMarker;
class Series;
}

// The read-outs of the two-channel oscilloscopes: the vertical markers on the points of a sweep,
// times measured from the trigger point, and one value per active channel.
//
// The reference curve is channel 1's while it is active, else channel 2's; markers stand on its
// points. A channel's value is its Value function of the plotted y (the window's conversion:
// the sample about its zero line, or volts).
struct tScopeReadout {
    struct tChannel {
        const tSeriesView* Line = nullptr;
        bool Active = false;
        QString Label;                        // "Канал1", "U1, B"
        std::function<double(double)> Value;  // plotted y -> the value shown
    };
    std::array<tChannel, 2> Channels;
    QString TimeCaption = QStringLiteral("t, мс");
    QString FormatX = QStringLiteral("0.0###");
    QString FormatY = QStringLiteral("0.###");
    double TriggerTime = 0; // ms from the sweep's first sample to the trigger point

    // Null when neither channel has a curve.
    const tSeriesView* Reference() const;
    // Channel c's value at point j; none when the channel is inactive or has no such point.
    std::optional<double> ValueAt(int Channel, int j) const;

    // "t, мс = time" (the time less the fixed marker's position), then a line "Label = value"
    // per active channel.
    QString PointText(double Time, double StaticPosition, int j) const;
    // "Label = value" per active channel, separated by tabs: the status bar. Channel 2's item is
    // always led by its tab, also when channel 1 is inactive.
    QString StatusText(int j) const;
    // " t, мс = moving - fixed".
    QString DifferenceText(double LinePosition, double StaticPosition) const;

    // The export: the header, then per row index the time from the trigger point and the value
    // of each channel, an empty cell for an inactive channel or a missing point. Rows end at the
    // reference curve's last point.
    void Export(QStringList& Lines, const QString& Header, const std::vector<int>& Rows) const;
};

// What a click on the chart produced: the read-out label's text, and the status bar's when the
// click changes it.
struct tScopeClick {
    QString Label;
    std::optional<QString> Status;
};

// A click on the chart at x (the bottom axis' value). Left button: the moving marker onto the
// reference point nearest to x (Tag = its index), its time from the trigger point while the fixed
// marker is hidden, else from the fixed marker. Right button: the fixed marker onto that point and
// the moving marker shown, with their distance. Other buttons, or no point on the reference curve:
// nothing. No other window is told.
std::optional<tScopeClick> ScopeMarkerClick(const tScopeReadout& Readout, Qt::MouseButton Button, double X,
                                            chart::LineMarker& LineMarker0, chart::LineMarker& StaticMarker0);

// The same on a chart's two curves (channel 1's and channel 2's): the click, and the export.
std::optional<tScopeClick> ScopeMarkerClick(tScopeReadout Readout, const chart::Series& Line0, const chart::Series& Line1,
                                            Qt::MouseButton Button, double X, chart::LineMarker& LineMarker0,
                                            chart::LineMarker& StaticMarker0);
void ExportScopeCurves(tScopeReadout Readout, const chart::Series& Line0, const chart::Series& Line1, QStringList& Lines,
                       const QString& Header, const std::vector<int>& Rows);
