#include "BandLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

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

int tBandLayout::Arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(0, spacing());
    struct tPlaced
    {
        QLayoutItem* Item;
        int Width;
    };
    QList<tPlaced> row;
    int y = area.top();
    int x = area.left();
    int rowHeight = 0;
    bool any = false;

    const auto closeRow = [&] {
        if (apply) {
            int left = area.left();
            for (const tPlaced& placed : row) {
                const int h = std::min(rowHeight, placed.Item->sizeHint().height());
                placed.Item->setGeometry(QRect(left, y + (rowHeight - h) / 2, placed.Width, h));
                left += placed.Width + gap;
            }
        }
        row.clear();
        y += rowHeight + gap;
        x = area.left();
        rowHeight = 0;
    };

    for (QLayoutItem* item : FItems) {
        if (item->isEmpty())
            continue;
        any = true;
        const QSize hint = item->sizeHint();
        const int width = std::max(item->minimumSize().width(), std::min(hint.width(), std::max(area.width(), 1)));
        if (!row.isEmpty() && x + width > area.left() + area.width())
            closeRow();
        row.append({item, width});
        x += width + gap;
        rowHeight = std::max(rowHeight, hint.height());
    }
    if (!row.isEmpty())
        closeRow();
    const QMargins m = contentsMargins();
    const int used = any ? y - gap - area.top() : 0;
    return used + m.top() + m.bottom();
}
