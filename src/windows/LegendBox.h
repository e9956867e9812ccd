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
// drawn at all rather than drawn clipped.

// Which shown series with points get a row: all of them, or only those with a legend text (the
// windows whose measured curve carries no legend and whose fitted curves do).
enum class eLegendRows { AllShown, WithLegend };

struct tLegendLayout {
    std::vector<const chart::Series*> Rows; // in the plot's series order
    int RowHeight = 0;                      // the text height of "|" + 2
    QRect Box;                              // 6 pixels in from the field's top left corner
    bool Fits = false;                      // the box ends at least 2 pixels above the field's bottom

    // The sample cell of row i; its text starts 2 pixels right of it.
    QRect SampleRect(int i) const;
};

// Where the legend of plot goes in field (the data field, in the painter's coordinates) with the
// given font; no rows when no series qualifies.
tLegendLayout LayoutLegendBox(const chart::Plot& plot, const QFontMetrics& metrics, const QRect& field,
                              eLegendRows rows = eLegendRows::AllShown);

// Draws the legend in the plot's font; false when there is nothing to draw or it does not fit.
bool DrawLegendBox(const chart::Plot& plot, QPainter& painter, const QRect& field,
                   eLegendRows rows = eLegendRows::AllShown);
