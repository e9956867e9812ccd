// Picture cells of the processing grids: a binary column holds one bitmap file per row, drawn as
// a small sign of whether there is a picture; starting to edit one opens the picture in the
// mark-up window, and the shapes marked on it go into the row's camera columns.

#include "processing/PictureCells.h"

#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/MemTable.h"
#include "platform/MemTableModel.h"
#include "processing/ProcessFM.h"
#include "windows/BitmapFile.h"
#include "windows/PictureMarkup.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

namespace {

// BindPictureCells finds the delegate of an earlier set-up among the view's children by this name.
const QString kDelegateName = QStringLiteral("pictureCells");

// What starts editing a cell of a grid that takes typing: a double click, F2, or a character.
bool StartsEditing(const QEvent& event)
{
    if (event.type() == QEvent::MouseButtonDblClick)
        return static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton;
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    if (key.key() == Qt::Key_F2)
        return true;
    // Shortcuts are not typing. Shift is not in the mask, so a capital letter still starts
    // editing.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    // Arrow keys carry no text, and Enter or Escape carry a control character that is not
    // printable, so none of them starts editing.
    return !text.isEmpty() && text.front().isPrint();
}

// A null field counts as no picture, so callers can pass the result of a column lookup without
// testing it first.
bool IsPictureField(const tField* field)
{
    return field && field->DataType() == tFieldType::Blob;
}

} // namespace

QPixmap PictureCellIcon(bool withPicture)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    // A one-pixel pen draws this rectangle over x 1 to 14 and y 2 to 13, which keeps the outline
    // inside the 16 x 16 image.
    const QRect frame(1, 2, 13, 11);
    if (!withPicture) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
        p.drawRect(frame);
        return icon;
    }
    p.fillRect(frame, QColor(0x9c, 0xd0, 0xf4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf5, 0xc5, 0x1a));
    p.drawEllipse(QPoint(10, 5), 2, 2);
    p.setBrush(QColor(0x3c, 0x9a, 0x3c));
    const QPoint hill[] = {{1, 13}, {5, 7}, {9, 11}, {11, 9}, {14, 13}};
    p.drawPolygon(hill, 5);
    // The outline goes on last, over the edges of the sky and the hill; without clearing the
    // brush, drawRect would fill the frame and cover the drawing.
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawRect(frame);
    return icon;
}

tPictureCellDelegate::tPictureCellDelegate(tDataGrid& grid, tDrawHandler draw, tEditHandler startEdit)
    : QStyledItemDelegate(grid.View()), FGrid(grid), FDraw(std::move(draw)), FStartEdit(std::move(startEdit))
{
    setObjectName(kDelegateName);
}

void tPictureCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Whatever pen, brush or clipping the handler sets is undone by the restore, so the next cell
    // starts clean. A missing or failing handler falls back to the standard painting.
    painter->save();
    if (!FDraw || !Guard([&] { FDraw(*painter, option, index); }))
        QStyledItemDelegate::paint(painter, option, index);
    painter->restore();
}

QWidget* tPictureCellDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return nullptr;
}

bool tPictureCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (FStartEdit && !FGrid.ReadOnly() && StartsEditing(*event)) {
        Guard([&] { FStartEdit(index); });
        // The event is consumed whatever became of the handler, so the view does not go on to
        // handle it as its own editing.
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- the processing window's picture cells ---------------------------------------------------

void TfmProcess::BindPictureCells(tDataGrid& grid, bool opens)
{
    QTableView* view = grid.View();
    // A set-up made again binds afresh: the columns of the last one may have changed.
    if (auto* old = view->findChild<tPictureCellDelegate*>(kDelegateName, Qt::FindDirectChildrenOnly)) {
        // The columns are released before the delegate is deleted, and only where it is still the
        // one installed; a delegate set there since then stays.
        for (int c : old->Columns)
            if (view->itemDelegateForColumn(c) == old)
                view->setItemDelegateForColumn(c, nullptr);
        delete old;
    }
    const tMemTableModel* model = grid.Model();
    if (!model)
        return;
    tPictureCellDelegate* delegate = nullptr;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!IsPictureField(model->FieldOfColumn(c)))
            continue;
        // One delegate serves all the picture columns and is created at the first of them, so a
        // grid without binary columns gets none.
        if (!delegate) {
            tPictureCellDelegate::tEditHandler startEdit;
            // When `opens` is false the handler stays empty: editorEvent then passes events to the
            // base class, and createEditor still gives no editor.
            if (opens)
                startEdit = [this, &grid](const QModelIndex& index) { dbgeTableColumns0GetCellParams(grid, index); };
            delegate = new tPictureCellDelegate(
                grid,
                [this, &grid](QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
                    dbgeTableDrawColumnCell(grid, painter, option, index);
                },
                std::move(startEdit));
        }
        view->setItemDelegateForColumn(c, delegate);
        delegate->Columns << c;
    }
}

void TfmProcess::dbgeTableDrawColumnCell(tDataGrid& grid, QPainter& painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    // The focus frame is drawn last, over whatever the cell shows.
    QStyleOptionViewItem cell(option);
    cell.state &= ~QStyle::State_HasFocus;
    const tMemTable* table = grid.DataSet();
    const tField* field = grid.Model() ? grid.Model()->FieldOfColumn(index.column()) : nullptr;
    if (table && IsPictureField(field)) {
        const bool selected = cell.state & QStyle::State_Selected;
        painter.fillRect(cell.rect, selected ? cell.palette.highlight() : cell.palette.base());
        // The value is read by row number, because the row being painted is seldom the table's
        // current one and painting must not move the cursor.
        const QVariant value = table->RowValue(index.row(), field->Index());
        const bool holdsPicture = !value.isNull() && !value.toByteArray().isEmpty();
        const QPixmap& image = ilPhoto[holdsPicture ? 1 : 0];
        // Centred across the cell and aligned to its top: a cell starting at 100 and 60 wide puts
        // a 16-pixel image at 100 + 30 - 8 = 122.
        const int left = cell.rect.left() + cell.rect.width() / 2 - image.width() / 2;
        painter.drawPixmap(left, cell.rect.top(), image);
    } else {
        // This is the view's general delegate, not the one set for the column; asking for the
        // column's would lead back into this method without end.
        grid.View()->itemDelegate()->paint(&painter, cell, index);
    }
    if (option.state & QStyle::State_HasFocus) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
        // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height,
        // so the frame is shrunk to stay inside the cell.
        painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
}

void TfmProcess::dbgeTableColumns0GetCellParams(tDataGrid& grid, const QModelIndex& index)
{
    tMemTable* table = grid.DataSet();
    tField* field = grid.Model() ? grid.Model()->FieldOfColumn(index.column()) : nullptr;
    if (!table || !IsPictureField(field) || !index.isValid())
        return;
    // AsBytes reads the current record, so the cursor must first stand on the edited row. Model
    // rows count from 0 and record numbers from 1.
    if (table->CurrentRow() != index.row())
        table->SetRecNo(index.row() + 1);
    const QByteArray bytes = field->AsBytes();
    if (bytes.isEmpty())
        return;
    QImage picture;
    if (!BitmapPixelsComplete(bytes) || !picture.loadFromData(bytes, "BMP"))
        throw Exception(QStringLiteral("В ячейке \"%1\" не рисунок BMP: открыть его нельзя.").arg(field->DisplayName()));
    // The application installs the mark-up window; without it there is nothing to open.
    if (!FImgProcess)
        return;
    FImgProcess->LoadPicture(picture);
    if (!FImgProcess->Exec())
        return;
    // Reached only after the mark-up window is accepted. With AppendRows false, the values go into
    // the record selected above and no rows are added.
    for (tMarkupKind kind : {tMarkupKind::Points, tMarkupKind::Lines, tMarkupKind::Angles, tMarkupKind::Circles})
        AddCameraObjects(FImgProcess->Rows(kind), MarkupColumnPrefix(kind), MarkupColumnNames(kind), false);
}
