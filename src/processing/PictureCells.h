#pragma once
#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>

class tDataGrid;

// The image of a picture cell, 16 x 16: a framed landscape for a cell that holds a picture, an
// empty dashed frame for one that does not.
QPixmap PictureCellIcon(bool withPicture);

// The delegate of a grid's binary columns. The owner draws the cells, and hears when the user
// starts to edit one (a double click, F2 or a typed character while the grid takes typing); no
// in-place editor ever opens on them.
class tPictureCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using tDrawHandler = std::function<void(QPainter&, const QStyleOptionViewItem&, const QModelIndex&)>;
    using tEditHandler = std::function<void(const QModelIndex&)>;

    tPictureCellDelegate(tDataGrid& grid, tDrawHandler draw, tEditHandler startEdit);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The columns it is the delegate of.
    QList<int> Columns;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    tDataGrid& FGrid;
    tDrawHandler FDraw;
    tEditHandler FStartEdit;
};
