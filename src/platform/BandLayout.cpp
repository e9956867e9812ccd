#include "BandLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>
#include <limits>
#include <vector>

tBandLayout::tBandLayout(QWidget* parent) : QLayout(parent) {}

tBandLayout::~tBandLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void tBandLayout::addItem(QLayoutItem* item)
{
    FItems.append(item);
}

void tBandLayout::insertWidget(int index, QWidget* widget)
{
    addChildWidget(widget);
    index = (index < 0 || index > FItems.size()) ? int(FItems.size()) : index;
    FItems.insert(index, new QWidgetItemV2(widget));
    invalidate();
}

int tBandLayout::count() const
{
    return int(FItems.size());
}

QLayoutItem* tBandLayout::itemAt(int index) const
{
    return index >= 0 && index < FItems.size() ? FItems.at(index) : nullptr;
}

QLayoutItem* tBandLayout::takeAt(int index)
{
    return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

Qt::Orientations tBandLayout::expandingDirections() const
{
    return {};
}

bool tBandLayout::hasHeightForWidth() const
{
    return true;
}

int tBandLayout::heightForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize tBandLayout::minimumSize() const
{
    return RowSize(&QLayoutItem::minimumSize);
}

QSize tBandLayout::sizeHint() const
{
    // Wished for: every band on one row.
    return RowSize(&QLayoutItem::sizeHint);
}

QSize tBandLayout::RowSize(QSize (QLayoutItem::*measure)() const) const
{
    // Least: the bands side by side at their least widths, as a bar of one row needs; a window
    // is not made narrower than that, so rows only form where a band would otherwise be squeezed.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize size = (item->*measure)();
        width += size.width();
        height = std::max(height, size.height());
        ++shown;
    }
    width += std::max(0, shown - 1) * std::max(0, spacing());
    return QSize(width, height).grownBy(contentsMargins());
}

void tBandLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int needed = Arrange(rect, true);
    // The bar keeps the height its rows take at this width: a window short of room takes it from
    // what lies below the bar rather than cutting off the last row of bands.
    if (QWidget* bar = parentWidget(); bar && bar->layout() == this && bar->minimumHeight() != needed)
        bar->setMinimumHeight(needed);
}

namespace {

struct tBand {
    QLayoutItem* Item;
    int Width;
    int Height;
};

// The height of rows [from, to) of `bands` broken before each index of `starts`, gaps included.
int RowsHeight(const QList<tBand>& bands, const QList<int>& starts, int gap)
{
    int height = 0;
    for (qsizetype r = 0; r < starts.size(); ++r) {
        const int end = r + 1 < starts.size() ? starts[r + 1] : int(bands.size());
        int row = 0;
        for (int i = starts[r]; i < end; ++i)
            row = std::max(row, bands[i].Height);
        height += row;
    }
    return height + gap * int(std::max<qsizetype>(0, starts.size() - 1));
}

// Each band in order on the row it fits, a new row where it no longer does.
QList<int> FirstFitRows(const QList<tBand>& bands, int width, int gap)
{
    QList<int> starts;
    int x = 0;
    for (int i = 0; i < bands.size(); ++i) {
        if (starts.isEmpty() || x + bands[i].Width > width) {
            starts << i;
            x = 0;
        }
        x += bands[i].Width + gap;
    }
    return starts;
}

// The rows, bands still in order, that take the least height: a tall band that just fits beside
// the first row's may leave it on the next row, beside one as tall.
QList<int> LowestRows(const QList<tBand>& bands, int width, int gap)
{
    const int n = int(bands.size());
    std::vector<int> best(size_t(n) + 1, std::numeric_limits<int>::max());
    std::vector<int> from(size_t(n) + 1, 0);
    best[0] = 0;
    for (int end = 1; end <= n; ++end) {
        int used = -gap;
        int row = 0;
        for (int start = end - 1; start >= 0; --start) {
            used += bands[start].Width + gap;
            if (used > width && start != end - 1)
                break;
            row = std::max(row, bands[start].Height);
            const int height = best[size_t(start)] + row + (start > 0 ? gap : 0);
            if (height < best[size_t(end)]) {
                best[size_t(end)] = height;
                from[size_t(end)] = start;
            }
        }
    }
    QList<int> starts;
    for (int end = n; end > 0; end = from[size_t(end)])
        starts.prepend(from[size_t(end)]);
    return starts;
}

} // namespace

int tBandLayout::Arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(0, spacing());
    QList<tBand> bands;
    for (QLayoutItem* item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const int width = std::max(item->minimumSize().width(), std::min(hint.width(), std::max(area.width(), 1)));
        bands.append({item, width, hint.height()});
    }
    const QMargins m = contentsMargins();
    if (bands.isEmpty())
        return m.top() + m.bottom();
    // The rows as the bands come; fewer pixels of rows where they can be had.
    QList<int> starts = FirstFitRows(bands, area.width(), gap);
    if (starts.size() > 1) {
        const QList<int> lowest = LowestRows(bands, area.width(), gap);
        if (RowsHeight(bands, lowest, gap) < RowsHeight(bands, starts, gap))
            starts = lowest;
    }
    int y = area.top();
    for (qsizetype r = 0; r < starts.size(); ++r) {
        const int end = r + 1 < starts.size() ? starts[r + 1] : int(bands.size());
        int rowHeight = 0;
        for (int i = starts[r]; i < end; ++i)
            rowHeight = std::max(rowHeight, bands[i].Height);
        if (apply) {
            int left = area.left();
            for (int i = starts[r]; i < end; ++i) {
                const int h = std::min(rowHeight, bands[i].Height);
                bands[i].Item->setGeometry(QRect(left, y + (rowHeight - h) / 2, bands[i].Width, h));
                left += bands[i].Width + gap;
            }
        }
        y += rowHeight + gap;
    }
    return y - gap - area.top() + m.top() + m.bottom();
}
