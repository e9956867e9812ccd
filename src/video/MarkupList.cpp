/*
 * Fills read-only tables of marked-up shapes and builds the four tab pages that hold them. AddRow
 * stores the shape's address in its row, and Write reads it back so that the shape can fill the
 * row's texts; this lets Refresh rewrite the whole table from the shapes alone. FitColumns runs
 * after either change, and Rows copies the texts back out with the selection and focus. The rows
 * do not own their shapes, so a shape must stay alive for as long as its row may be written again.
 */
#include "video/MarkupList.h"

#include "video/GraphicObjects.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <algorithm>

namespace {

// Column 0 of a row carries the shape's address under this role, as a void pointer; AddRow stores
// it and Shape casts it back, so both must use the same pointer type.
constexpr int kShapeRole = Qt::UserRole + 1;

// The report view's grid: a light line right of and below every cell.
class tGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell is painted first, because its background would otherwise cover the lines.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xD0, 0xD0, 0xD0));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

tMarkupList::tMarkupList(const QStringList& columns, QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(static_cast<int>(columns.size()));
    setHeaderLabels(columns);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate; the parent given here is what frees it.
    setItemDelegate(new tGridDelegate(this));
    header()->setSectionsMovable(false);
    // Set before FitColumns, which only widens: a caption that needs 80 pixels gets 80, one that
    // needs 50 stays at 64.
    header()->setDefaultSectionSize(64);
    header()->setStretchLastSection(false);
    FitColumns();
    // The selection stays as visible when another control has the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

void tMarkupList::Write(QTreeWidgetItem* row, const tAxis* axis)
{
    const tGraphicObject* shape = Shape(row);
    if (!shape)
        return;
    tMarkupRow texts;
    // The shape is told its row index, so the row must already be in the list when it is written.
    shape->FillListItem(texts, indexOfTopLevelItem(row), axis);
    row->setText(0, texts.caption);
    // Column 0 holds the caption, so column 1 shows subItems[0], column 2 subItems[1] and so on.
    // Columns beyond the shape's texts are blanked, which also clears what an earlier write left
    // there.
    for (int column = 1; column < columnCount(); ++column)
        row->setText(column, column - 1 < texts.subItems.size() ? texts.subItems[column - 1] : QString());
}

void tMarkupList::AddRow(tGraphicObject* shape, const tAxis* axis)
{
    setUpdatesEnabled(false);
    // Constructing the item with the list as parent appends it, so Write finds a valid index.
    auto* row = new QTreeWidgetItem(this);
    row->setData(0, kShapeRole, QVariant::fromValue(static_cast<void*>(shape)));
    Write(row, axis);
    FitColumns();
    setUpdatesEnabled(true);
}

void tMarkupList::Refresh(const tAxis* axis)
{
    setUpdatesEnabled(false);
    for (int i = 0; i < topLevelItemCount(); ++i)
        Write(topLevelItem(i), axis);
    FitColumns();
    setUpdatesEnabled(true);
}

void tMarkupList::FitColumns()
{
    for (int column = 0; column < columnCount(); ++column) {
        const int wanted = std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
        if (header()->sectionSize(column) < wanted)
            header()->resizeSection(column, wanted);
    }
}

tGraphicObject* tMarkupList::Shape(const QTreeWidgetItem* row)
{
    return row ? static_cast<tGraphicObject*>(row->data(0, kShapeRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* tMarkupList::SelectedRow() const
{
    const QList<QTreeWidgetItem*> rows = selectedItems();
    return rows.isEmpty() ? nullptr : rows.front();
}

void tMarkupList::RemoveRow(QTreeWidgetItem* row)
{
    // Taking the item out hands its ownership to this call, which deletes it. Rows below move up
    // by one index but keep their old texts until Refresh.
    delete takeTopLevelItem(indexOfTopLevelItem(row));
}

std::vector<tMarkupRow> tMarkupList::Rows() const
{
    std::vector<tMarkupRow> rows;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        tMarkupRow row;
        row.caption = item->text(0);
        for (int column = 1; column < columnCount(); ++column)
            row.subItems << item->text(column);
        row.selected = item->isSelected();
        // The current item and the selected item are separate states in Qt, so each is recorded on
        // its own.
        row.focused = item == currentItem();
        rows.push_back(std::move(row));
    }
    return rows;
}

tMarkupPages AddMarkupPages(QTabWidget& pages)
{
    const auto page = [&pages](const char* listName, const QString& caption, const QStringList& columns) {
        auto* list = new tMarkupList(columns, &pages);
        list->setObjectName(QString::fromLatin1(listName));
        pages.addTab(list, caption);
        return list;
    };
    const QString number = QStringLiteral("№"), frame = QStringLiteral("Кадр"), time = QStringLiteral("Время, с");
    tMarkupPages made;
    // Seven columns here mean the caption and six further texts; their order must match the order
    // in which the shape fills subItems.
    made.Points = page("lvPoints", QStringLiteral("&Точки"),
                       {number, frame, time, QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Радиус"), QStringLiteral("Угол")});
    made.Lines = page("lvLines", QStringLiteral("&Отрезки"),
                      {number, frame, time, QStringLiteral("X1"), QStringLiteral("Y1"), QStringLiteral("X2"), QStringLiteral("Y2"),
                       QStringLiteral("Длина"), QStringLiteral("Угол")});
    made.Angles = page("lvAngles", QStringLiteral("&Углы"), {number, frame, time, QStringLiteral("Угол")});
    made.Circles = page("lvCircle", QStringLiteral("О&кружности"),
                        {number, frame, time, QStringLiteral("Xo"), QStringLiteral("Yo"), QStringLiteral("Радиус")});
    return made;
}

tMarkupList* tMarkupPages::Of(tMarkupKind kind) const
{
    switch (kind) {
    case tMarkupKind::Points:
        return Points;
    case tMarkupKind::Lines:
        return Lines;
    case tMarkupKind::Angles:
        return Angles;
    case tMarkupKind::Circles:
        return Circles;
    }
    // Reached only by a value that is none of the four enumerators.
    return nullptr;
}
