#pragma once
#include <QRect>
#include <vector>

class QFontMetrics;
class QPainter;
namespace chart {
class Plot;
class Series;
} // namespace chart

// The legend box the multi-curve windows draw over their chart's top left corner after every
// repaint: one row per series that is shown and holds a point, each with the series' own line
// sample and its legend text, on a silver box framed in black. A box taller than the field is not
// drawn at all rather than drawn clipped, unless the window asks for it whatever its size.

// Which shown series with points get a row: all of them, or only those with a legend text (the
// windows whose measured curve carries no legend and whose fitted curves do).
enum class eLegendRows { AllShown, WithLegend };

// Where the box sits: 6 pixels in from one corner of the field. At a top corner the rows run down
// from there, at a bottom corner the last row ends there; at a right corner the box's right edge
// is 6 pixels left of the field's.
enum class tLegendCorner { TopLeft, BottomLeft, TopRight, BottomRight };

struct tLegendOptions {
    tLegendCorner Corner = tLegendCorner::TopLeft;
    // Leave the box out when it does not fit the field: 2 pixels to spare at the far edge
    // (bottom at a top corner, top at a bottom corner), and its left edge no further than 2
    // pixels left of the field's (a box too wide for a right corner).
    bool FitTest = true;
    eLegendRows Rows = eLegendRows::AllShown;
    // A sensor window's legend never covers its curves on a low chart (Plot::compact, the window
    // tiled with others): it stands in the first corner of the field, from the one above on, where
    // it covers no point or line of a shown series, and is left out where it would cover one in
    // every corner.
    bool KeepClearOfData = false;
};

struct tLegendLayout {
    std::vector<const chart::Series*> Rows; // in the plot's series order
    int RowHeight = 0;                      // the text height of "|" + 2
    QRect Box;                              // 6 pixels in from the field's corner
    bool Fits = false;                      // the box keeps within the field as the fit test wants

    // The sample cell of row i; its text starts 2 pixels right of it.
    QRect SampleRect(int i) const;
};

// Where the legend of plot goes in field (the data field, in the painter's coordinates) with the
// given font; no rows when no series qualifies.
tLegendLayout LayoutLegendBox(const chart::Plot& plot, const QFontMetrics& metrics, const QRect& field,
                              const tLegendOptions& options = {});
inline tLegendLayout LayoutLegendBox(const chart::Plot& plot, const QFontMetrics& metrics, const QRect& field,
                                     eLegendRows rows)
{
    tLegendOptions options;
    options.Rows = rows;
    return LayoutLegendBox(plot, metrics, field, options);
}

// Draws the legend in the plot's font; false when there is nothing to draw or, with the fit
// test, it does not fit, or, kept clear of the data, covers a curve wherever it stands.
bool DrawLegendBox(chart::Plot& plot, QPainter& painter, const QRect& field, const tLegendOptions& options = {});
inline bool DrawLegendBox(chart::Plot& plot, QPainter& painter, const QRect& field, eLegendRows rows)
{
    tLegendOptions options;
    options.Rows = rows;
    return DrawLegendBox(plot, painter, field, options);
}
// The same for a sensor window's chart: kept clear of the data where the chart is low.
bool DrawLegendClearOfData(chart::Plot& plot, QPainter& painter, const QRect& field, eLegendRows rows = eLegendRows::AllShown);
