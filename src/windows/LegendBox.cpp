/*
 * Lays out a chart's legend, then paints it. The layout pass only measures and places, so it can
 * be repeated for another corner before anything is drawn. When the legend must keep clear of the
 * data, the drawing pass also tells the plot which area the box covers, or hands it an empty
 * rectangle when it covers none.
 */
#include "windows/LegendBox.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

QRect tLegendLayout::SampleRect(int i) const
{
    // With a row height of 15 the cell is 7 + 15 + 1 = 23 wide and 13 high, and row 1 starts 16
    // pixels below the box's top.
    const int h = RowHeight;
    return QRect(Box.left() + 1, Box.top() + 1 + i * h, h / 2 + h + 1, h - 2);
}

tLegendLayout LayoutLegendBox(const chart::Plot& plot, const QFontMetrics& metrics, const QRect& field,
                              const tLegendOptions& options)
{
    tLegendLayout layout;
    int widest = 0;
    for (const auto& series : plot.seriesList()) {
        if (!series->shown() || series->count() == 0)
            continue;
        if (options.Rows == eLegendRows::WithLegend && series->legend().isEmpty())
            continue;
        // The layout borrows the series from the plot, so it must not outlive them.
        layout.Rows.push_back(series.get());
        widest = std::max(widest, metrics.horizontalAdvance(series->legend()));
    }
    // Without rows the box stays null and Fits false, so callers test Rows before using either.
    if (layout.Rows.empty())
        return layout;
    const int h = metrics.height() + 2;
    layout.RowHeight = h;
    // At a row height of 15 this is the widest text + 30: the text starts 26 pixels in, which
    // leaves 4 after the longest one.
    const int width = widest + h / 2 + h + 8;
    const int height = h * int(layout.Rows.size());
    // Edges as the form library counts them: the bottom (right) is the first row (column) past
    // the box.
    const int fieldBottom = field.top() + field.height();
    const int fieldRight = field.left() + field.width();
    const bool atRight = options.Corner == tLegendCorner::TopRight || options.Corner == tLegendCorner::BottomRight;
    const bool atBottom = options.Corner == tLegendCorner::BottomLeft || options.Corner == tLegendCorner::BottomRight;
    const int left = atRight ? fieldRight - 6 - width : field.left() + 6;
    const int top = atBottom ? fieldBottom - 6 - height : field.top() + 6;
    layout.Box = QRect(left, top, width, height);
    // Top and bottom corners allow the same height, the field's less 8: in a field 100 high, six
    // rows of 15 (90) fit and seven (105) do not. The left-edge test can fail only at a right
    // corner.
    layout.Fits = (atBottom ? top >= field.top() + 2 : top + height <= fieldBottom - 2) && left >= field.left() - 2;
    return layout;
}

bool DrawLegendBox(chart::Plot& plot, QPainter& painter, const QRect& field, const tLegendOptions& options)
{
    painter.save();
    painter.setFont(plot.font());
    // Measured after the font is set, so the box is sized for the font its texts are drawn in.
    const QFontMetrics metrics(painter.font());
    tLegendLayout layout = LayoutLegendBox(plot, metrics, field, options);
    bool shown = !layout.Rows.empty() && (!options.FitTest || layout.Fits);
    // A low chart (its window tiled with others) has little field beside its curves: there the
    // legend keeps out of their way. At its designed size it stands where it was built to.
    const bool keepClear = options.KeepClearOfData && plot.compact();
    // At the designed size an area reported while the chart was low must be withdrawn. Without
    // KeepClearOfData the covered area is never touched.
    if (options.KeepClearOfData && !keepClear)
        plot.setCoveredArea(QRect());
    if (shown && keepClear) {
        shown = false;
        tLegendOptions at = options;
        // The requested corner comes first and is met again later in the list, which costs one
        // repeated test but changes nothing. The accepted layout stays in `layout` for the drawing
        // below.
        for (tLegendCorner corner : {options.Corner, tLegendCorner::TopLeft, tLegendCorner::TopRight,
                                     tLegendCorner::BottomLeft, tLegendCorner::BottomRight}) {
            at.Corner = corner;
            layout = LayoutLegendBox(plot, metrics, field, at);
            if ((!options.FitTest || layout.Fits) && !plot.drawsDataIn(layout.Box)) {
                shown = true;
                break;
            }
        }
        plot.setCoveredArea(shown ? layout.Box : QRect());
    } else if (keepClear) {
        plot.setCoveredArea(QRect());
    }
    if (!shown) {
        painter.restore();
        return false;
    }
    painter.fillRect(layout.Box, QColor(192, 192, 192));
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is shrunk
    // by one to keep the frame on the filled box.
    painter.drawRect(layout.Box.adjusted(0, 0, -1, -1));
    painter.setBackgroundMode(Qt::TransparentMode);
    for (int i = 0; i < int(layout.Rows.size()); ++i) {
        const QRect sample = layout.SampleRect(i);
        layout.Rows[size_t(i)]->drawLegendSample(painter, sample);
        // Set again for each row, so the text is black whatever pen the sample was drawn with.
        painter.setPen(Qt::black);
        const QRect text(sample.left() + sample.width() + 2, sample.top(), layout.Box.right() - sample.right(),
                         layout.RowHeight);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, layout.Rows[size_t(i)]->legend());
    }
    painter.restore();
    return true;
}

bool DrawLegendClearOfData(chart::Plot& plot, QPainter& painter, const QRect& field, eLegendRows rows)
{
    tLegendOptions options;
    options.Rows = rows;
    options.KeepClearOfData = true;
    return DrawLegendBox(plot, painter, field, options);
}
