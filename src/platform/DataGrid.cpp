/*
 * Shows a table in a QTableView through a model and keeps their two cursors in step: a move on
 * either side is passed to the other, and FSyncing stops the echo. Column settings flow to the
 * header, and the footer strip takes its cell positions from that header. Keys come by two routes,
 * the grid's event filter while no editor is open and the item delegate while one is, and both
 * lead to the same owner hooks. SetDataSet rebuilds columns, model and connections in an order
 * that matters.
 */
#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/KeyHook.h"
#include "platform/MemTable.h"
#include "platform/MemTableModel.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The main Enter key reports Key_Return and the keypad's reports Key_Enter; both count.
bool IsEnter(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// The view, telling whether a cell's editor is open.
class tGridView : public QTableView {
public:
    using QTableView::QTableView;
    // state() is protected in QAbstractItemView, so the grid needs this subclass to ask for it.
    bool Editing() const { return state() == EditingState; }
};

} // namespace

// Hands the keys of a cell's editor to the grid's hooks. The view installs the delegate on each
// editor it opens, so the delegate sees the keys before the editor does.
class tGridKeyDelegate : public QStyledItemDelegate {
public:
    // A view does not take ownership of its delegate, so the grid is its parent and deletes it.
    explicit tGridKeyDelegate(tDataGrid& grid) : QStyledItemDelegate(&grid), FGrid(grid) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (!editor || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return QStyledItemDelegate::eventFilter(object, event);
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyRelease) {
            // What the editor pasted belongs in the record before the hook looks at it.
            if (key.matches(QKeySequence::Paste) && !key.isAutoRepeat())
                emit commitData(editor);
            // The hook runs whatever the base filter answers; that answer alone decides whether
            // the editor still gets the release.
            const bool taken = QStyledItemDelegate::eventFilter(object, event);
            FGrid.ReleasedKey(key);
            return taken;
        }
        if (IsEnter(key)) {
            // The delegate commits the text and closes the editor by a posted call; the hook
            // sees Enter after that one.
            const bool taken = QStyledItemDelegate::eventFilter(object, event);
            // The grid is the call's context object, so Qt drops the call if the grid is destroyed
            // first. The key event no longer exists when the lambda runs, so it must not be
            // captured.
            QMetaObject::invokeMethod(
                &FGrid,
                [grid = &FGrid] {
                    QChar enter(13);
                    grid->TypedKey(enter);
                },
                Qt::QueuedConnection);
            return taken;
        }
        QChar typed;
        // A key the view hands on to the editor it opens has been through the hook already.
        if (FGrid.FResending || !TypedChar(key, typed))
            return QStyledItemDelegate::eventFilter(object, event);
        if (!FGrid.OnKeyPress)
            return QStyledItemDelegate::eventFilter(object, event);
        // A true result from HookTypedChar ends the key here; otherwise the base filter decides,
        // and the editor may still receive it.
        return HookTypedChar(editor, typed, FGrid.OnKeyPress) || QStyledItemDelegate::eventFilter(object, event);
    }

private:
    tDataGrid& FGrid;
};

// The footer rows, painted cell by cell under the header sections of the grid's view.
class tGridFooterStrip : public QWidget {
public:
    explicit tGridFooterStrip(tDataGrid* grid) : QWidget(grid), FGrid(grid)
    {
        setObjectName(QStringLiteral("footers"));
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
    }

    int RowHeight() const { return fontMetrics().height() + 6; }

    void UpdateHeight()
    {
        // One extra pixel is added for the whole strip, not per row: two rows of 20 pixels make
        // 41. Without footer rows the strip is hidden and the view gets the full height.
        const int rows = FGrid->Columns().FooterRowCount();
        setFixedHeight(rows * RowHeight() + (rows > 0 ? 1 : 0));
        setVisible(rows > 0);
        update();
    }

    QRect CellRect(int row, int column) const
    {
        const QHeaderView* header = FGrid->Header();
        if (column < 0 || column >= header->count() || header->isSectionHidden(column))
            return {};
        const QWidget* viewport = FGrid->View()->viewport();
        // The viewport starts to the right of the row header, so its left edge is mapped through
        // the grid into strip coordinates. sectionViewportPosition already allows for scrolling:
        // with the viewport 30 pixels in, a column at 100 scrolled by 40 starts at 30 + 60 = 90.
        const int left = viewport->mapTo(FGrid, QPoint(0, 0)).x() - x();
        return QRect(left + header->sectionViewportPosition(column), row * RowHeight(),
                     header->sectionSize(column), RowHeight());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const tGridColumns& columns = FGrid->Columns();
        const QWidget* viewport = FGrid->View()->viewport();
        const int left = viewport->mapTo(FGrid, QPoint(0, 0)).x() - x();
        painter.fillRect(rect(), palette().window());
        // Cells of columns scrolled partly out of view would otherwise paint beneath the row
        // header or the vertical scroll bar.
        painter.setClipRect(QRect(left, 0, viewport->width(), height()));
        for (int row = 0; row < columns.FooterRowCount(); ++row) {
            for (int c = 0; c < columns.Count(); ++c) {
                const QRect cell = CellRect(row, c);
                if (cell.isEmpty())
                    continue;
                // Saving and restoring around each cell keeps a pen, font or clip set by the hook
                // from reaching the next cell.
                painter.save();
                if (FGrid->OnDrawFooterCell)
                    Guard([&] { FGrid->OnDrawFooterCell(painter, cell, row, c); });
                else
                    FGrid->DrawFooterCellDefault(painter, cell, row, c);
                painter.restore();
            }
        }
    }

private:
    tDataGrid* FGrid;
};

tDataGrid::tDataGrid(QWidget* parent)
    : QWidget(parent), FView(new tGridView(this)), FStrip(new tGridFooterStrip(this))
{
    FView->setObjectName(QStringLiteral("view"));
    FView->setItemDelegate(new tGridKeyDelegate(*this));
    FView->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FView);
    layout->addWidget(FStrip);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 6);
    Header()->setDefaultAlignment(Qt::AlignCenter);
    Header()->setHighlightSections(false);
    // QHeaderView emits sectionClicked only while its sections are clickable, so
    // TitleButtonClicked depends on this.
    Header()->setSectionsClickable(true);
    connect(Header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column >= 0 && column < FColumns.Count() && FColumns[column].TitleButton)
            emit TitleButtonClicked(column);
    });

    // The view is destroyed before the strip, as a child of a grid that is no longer a tDataGrid,
    // and its header still signals then: the slot must not reach the grid.
    const auto repaint = [strip = FStrip] { strip->update(); };
    connect(Header(), &QHeaderView::sectionResized, FStrip, repaint);
    connect(Header(), &QHeaderView::sectionMoved, FStrip, repaint);
    connect(Header(), &QHeaderView::geometriesChanged, FStrip, repaint);
    connect(FView->horizontalScrollBar(), &QScrollBar::valueChanged, FStrip, repaint);
    connect(FView->horizontalScrollBar(), &QScrollBar::rangeChanged, FStrip, repaint);

    // Qt reports a null widget when the focus enters or leaves the application, so switching to
    // another program does not count as leaving the grid. An open editor is a descendant of the
    // grid and counts as inside.
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](const QWidget* w) { return w == this || isAncestorOf(w); };
        if (OnExit && old && now && inside(old) && !inside(now))
            Guard(OnExit);
    });

    // Only a layout change touches the view's columns; the strip's height is worked out again
    // after every change, since the number of footer rows may differ.
    FColumns.OnChanged = [this](tGridColumns::tChange change) {
        if (change == tGridColumns::tChange::Layout)
            ApplyLayout();
        FStrip->UpdateHeight();
    };
    FStrip->UpdateHeight();
}

tDataGrid::~tDataGrid()
{
    // Destroying the children moves the focus, and the grid is no longer a tDataGrid by then.
    disconnect(FFocusWatch);
    // FModel is a member and is destroyed before the QWidget base deletes the view, so the view
    // lets go of the model while it still exists.
    FView->setModel(nullptr);
}

QHeaderView* tDataGrid::Header() const
{
    return FView->horizontalHeader();
}

QWidget* tDataGrid::FooterStrip() const
{
    return FStrip;
}

void tDataGrid::SetDataSet(tMemTable* table)
{
    // The view must drop the old model before the next line deletes it.
    FView->setModel(nullptr);
    FModel.reset();
    FTable = table;
    FColumns.Clear();
    if (table) {
        FColumns.BuildFromTable(*table);
        FModel = std::make_unique<tMemTableModel>(*table);
        FModel->SetReadOnly(FReadOnly);
        FModel->SetColumns(&FColumns);
        // setModel gives the view a new selection model, so the connection to currentRowChanged
        // has to come after it. The header also gets its sections here, and ApplyLayout needs them
        // to set widths and hide columns.
        FView->setModel(FModel.get());
        connect(FModel.get(), &tMemTableModel::currentRowChanged, this, [this] { SyncViewToTable(); });
        // A model reset clears the view's current index, so the table's row has to be made current
        // again.
        connect(FModel.get(), &QAbstractItemModel::modelReset, this, [this] { SyncViewToTable(); });
        connect(FView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) { ViewRowChanged(current.row()); });
    }
    ApplyLayout();
    FStrip->UpdateHeight();
}

void tDataGrid::ApplyLayout()
{
    if (FModel)
        FModel->ColumnsChanged();
    for (int c = 0; c < FColumns.Count(); ++c) {
        FView->setColumnHidden(c, !FColumns[c].Visible);
        // In Stretch mode the header computes the widths itself, so the column's own width is left
        // unapplied until SetAutoFitColWidths(false) calls this method again.
        if (Header()->sectionResizeMode(c) != QHeaderView::Stretch)
            FView->setColumnWidth(c, FColumns[c].Width);
    }
    FStrip->update();
}

void tDataGrid::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    if (FModel)
        FModel->SetReadOnly(readOnly);
    // The triggers stop the view from opening editors, while the model is told as well because a
    // paste writes through it without an editor.
    FView->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed);
}

void tDataGrid::SetEditActions(bool on)
{
    FEditActions = on;
    FView->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QModelIndexList tDataGrid::SelectedCells() const
{
    QModelIndexList cells;
    if (!FModel)
        return cells;
    // Selecting everything or a range can include hidden columns; leaving them out keeps copying
    // and emptying to cells the user can see.
    for (const QModelIndex& index : FView->selectionModel()->selectedIndexes())
        if (!FView->isColumnHidden(index.column()))
            cells << index;
    if (cells.isEmpty() && FView->currentIndex().isValid())
        cells << FView->currentIndex();
    // The selection model promises no order. CopySelection and DeleteSelection both rely on the
    // cells of one row standing together.
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    return cells;
}

void tDataGrid::CopySelection() const
{
    const QModelIndexList cells = SelectedCells();
    if (cells.isEmpty())
        return;
    // The block spanning the selection; a cell inside it that is not selected stays empty.
    int left = cells.front().column(), right = left;
    for (const QModelIndex& cell : cells) {
        left = std::min(left, cell.column());
        right = std::max(right, cell.column());
    }
    // Selecting row 0, column 1 (A) and row 1, column 3 (B) spans columns 1 to 3 and gives the
    // lines "A, TAB, TAB" and "TAB, TAB, B". A row without a selected cell adds no line, so rows 0
    // and 5 alone give two lines.
    QStringList lines;
    int row = -1;
    QStringList line;
    for (const QModelIndex& cell : cells) {
        if (cell.row() != row) {
            if (row >= 0)
                lines << line.join(u'\t');
            row = cell.row();
            line.clear();
            for (int c = left; c <= right; ++c)
                if (!FView->isColumnHidden(c))
                    line << QString();
        }
        // The position in the line counts visible columns only: from left 1, column 3 is slot 2,
        // or slot 1 when column 2 is hidden.
        int slot = 0;
        for (int c = left; c < cell.column(); ++c)
            if (!FView->isColumnHidden(c))
                ++slot;
        line[slot] = cell.data(Qt::DisplayRole).toString();
    }
    lines << line.join(u'\t');
    QGuiApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

void tDataGrid::CutSelection()
{
    CopySelection();
    DeleteSelection();
}

void tDataGrid::DeleteSelection()
{
    if (FReadOnly || !FModel || !FTable)
        return;
    // The cells are collected before any record is touched, because moving the table's cursor
    // moves the view's current cell, which changes the selection.
    const QModelIndexList cells = SelectedCells();
    const int current = FTable->RecNo();
    try {
        // Each pass handles one row; the inner loop advances i past all its cells, so a row is
        // edited and posted once however many of its cells are emptied.
        for (qsizetype i = 0; i < cells.size();) {
            const int row = cells[i].row();
            bool edited = false;
            for (; i < cells.size() && cells[i].row() == row; ++i) {
                if (!(FModel->flags(cells[i]) & Qt::ItemIsEditable))
                    continue;
                tField* field = FModel->FieldOfColumn(cells[i].column());
                if (!field)
                    continue;
                // Edit starts only at the first cell that can be emptied, so a row with none is
                // neither visited nor posted. Model rows count from 0 and record numbers from 1,
                // hence row + 1.
                if (!edited) {
                    if (FTable->CurrentRow() != row)
                        FTable->SetRecNo(row + 1);
                    FTable->Edit();
                    edited = true;
                }
                field->Clear();
            }
            if (edited)
                FTable->Post();
        }
        // The cursor goes back to the record it was on, provided that number still exists after
        // the posts.
        if (current > 0 && FTable->RecNo() != current && current <= FTable->RecordCount())
            FTable->SetRecNo(current);
    } catch (...) {
        // An error ends the run: rows before it are already posted and later ones stay untouched.
        // It is reported here so that it does not pass through Qt's event handling.
        FModel->ReportError(std::current_exception());
    }
}

bool tDataGrid::ReadOnly() const
{
    return FReadOnly;
}

void tDataGrid::SetAutoFitColWidths(bool fit)
{
    // Leaving Stretch keeps the stretched widths, so the columns' own widths are applied again.
    Header()->setSectionResizeMode(fit ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!fit)
        ApplyLayout();
}

tField* tDataGrid::SelectedField() const
{
    if (!FModel)
        return nullptr;
    return FModel->FieldOfColumn(FView->currentIndex().column());
}

void tDataGrid::SetSelectedField(tField* field)
{
    if (!FModel)
        return;
    const int column = FModel->ColumnOfField(field);
    if (column < 0)
        return;
    // Either side may have no current row and give -1. With no current cell in the view and the
    // table on row 3 this picks 3; with neither it picks 0.
    const int row = std::max(FView->currentIndex().row(), FTable ? FTable->CurrentRow() : 0);
    FView->setCurrentIndex(FModel->index(std::max(row, 0), column));
}

QRect tDataGrid::FooterCellRect(int row, int column) const
{
    return FStrip->CellRect(row, column);
}

void tDataGrid::SyncViewToTable()
{
    if (!FModel || !FTable || FSyncing)
        return;
    const int row = FTable->CurrentRow();
    // Returning when the rows already agree leaves the view's current cell and selection alone.
    if (row < 0 || row == FView->currentIndex().row())
        return;
    // setCurrentIndex makes the view signal a row change; with the flag set ViewRowChanged ignores
    // it. The current column is kept, or column 0 is used when there is none.
    FSyncing = true;
    const int column = std::max(FView->currentIndex().column(), 0);
    FView->setCurrentIndex(FModel->index(row, column));
    FSyncing = false;
}

void tDataGrid::ViewRowChanged(int row)
{
    if (!FTable || FSyncing || row < 0 || row == FTable->CurrentRow())
        return;
    std::exception_ptr refused;
    // While SetRecNo runs, the model's signals come back to SyncViewToTable, which must not act on
    // a move that is half done. The flag is cleared on the refused path too, because the exception
    // is caught and kept.
    FSyncing = true;
    try {
        FTable->SetRecNo(row + 1);
    } catch (...) {
        refused = std::current_exception();
    }
    FSyncing = false;
    // A record that could not be left keeps the cursor, and the view goes back to it.
    SyncViewToTable();
    // The error is reported last, when the view already stands on the record that kept the cursor.
    if (refused)
        FModel->ReportError(refused);
}

QStringList tDataGrid::ExportLines() const
{
    // Without a table an empty one stands in; the temporary lives until the full expression ends,
    // so the reference stays valid throughout the call.
    if (!FTable)
        return FColumns.ExportLines(*std::make_unique<tMemTable>());
    return FColumns.ExportLines(*FTable);
}

void tDataGrid::ExportToText(const QString& path) const
{
    WriteTextFileRaw(path, ExportLines().join(QStringLiteral("\r\n")).toUtf8());
}

void tDataGrid::DrawFooterCellDefault(QPainter& painter, const QRect& cell, int row, int column) const
{
    painter.fillRect(cell, Qt::yellow);
    painter.setPen(Qt::gray);
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so it is
    // shrunk to stay inside the cell.
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    Qt::Alignment alignment = FColumns[column].Alignment;
    // A column with no alignment set has its footer text at the right.
    if (!alignment)
        alignment = Qt::AlignRight;
    painter.setPen(Qt::black);
    painter.drawText(cell.adjusted(3, 0, -3, 0), int(alignment | Qt::AlignVCenter), FColumns.FooterText(row, column));
}

// ---- keys ------------------------------------------------------------------------------------

bool tDataGrid::TypedKey(QChar& key)
{
    if (!OnKeyPress)
        return true;
    // The key is refused when the hook raised something or cleared the character to null.
    return Guard([&] { OnKeyPress(key); }) && !key.isNull();
}

void tDataGrid::ReleasedKey(const QKeyEvent& event)
{
    if (OnKeyUp && !event.isAutoRepeat())
        Guard([&] { OnKeyUp(event.key(), event.modifiers()); });
}

void tDataGrid::PasteIntoCurrentCell()
{
    const QModelIndex index = FView->currentIndex();
    if (!FModel || !index.isValid() || !(FModel->flags(index) & Qt::ItemIsEditable))
        return;
    // A cell takes one value: the clipboard's text up to its first TAB or line break.
    QString text = QGuiApplication::clipboard()->text();
    // For example, "12", TAB, "34" pastes 12, and text that starts with a line break pastes an
    // empty value.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\t\\r\\n]")));
    if (end >= 0)
        text.truncate(end);
    FModel->setData(index, text, Qt::EditRole);
}

bool tDataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A key sent again at the end of this method comes through this filter too; FResending lets it
    // pass to the view.
    if (watched != FView || FResending || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QWidget::eventFilter(watched, event);
    // While a cell's editor is open the keys that reach the view are the editor's, which the
    // delegate has handled.
    if (static_cast<const tGridView*>(FView)->Editing())
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease) {
        ReleasedKey(key);
        return false;
    }
    if (FEditActions) {
        if (key.matches(QKeySequence::Copy)) {
            CopySelection();
            return true;
        }
        if (key.matches(QKeySequence::Cut)) {
            CutSelection();
            return true;
        }
        if (key.key() == Qt::Key_Delete && key.modifiers() == Qt::NoModifier) {
            DeleteSelection();
            return true;
        }
        if (key.matches(QKeySequence::SelectAll)) {
            FView->selectAll();
            return true;
        }
    }
    if (key.matches(QKeySequence::Paste)) {
        if (!FReadOnly)
            PasteIntoCurrentCell();
        // The paste key is consumed even in a read-only grid, so the view never acts on it.
        return true;
    }
    if (IsEnter(key)) {
        QChar enter(13);
        TypedKey(enter);
        // The view still gets Enter whatever the hook answered.
        return false;
    }
    QChar typed;
    if (!TypedChar(key, typed))
        return false;
    QChar changed = typed;
    // A refused key is consumed, so no editor opens for it.
    if (!TypedKey(changed))
        return true;
    // The view opens an editor with the key and hands it on: the key as the hook left it, and
    // marked as seen, so that the editor's filter does not run the hook again.
    const int code = changed == typed ? key.key()
                     : changed.unicode() < 0x80 ? changed.toUpper().unicode()
                                                : int(Qt::Key_unknown);
    QKeyEvent replaced(QEvent::KeyPress, code, key.modifiers(), QString(changed));
    const bool resending = std::exchange(FResending, true);
    // sendEvent returns only after the view has handled the key, including opening the editor and
    // passing the key on, so the flag covers all of it and the event can live on the stack.
    QCoreApplication::sendEvent(FView, &replaced);
    FResending = resending;
    return true;
}
