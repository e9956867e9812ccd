#pragma once
#include "platform/GridColumns.h"

#include <QModelIndexList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QTableView;
class QHeaderView;
class tMemTable;
class tField;
class tMemTableModel;
class tGridFooterStrip;
class QKeyEvent;
class QPainter;

// A data grid over a tMemTable: a QTableView with centred, white bold titles on blue and, under
// it, a painted strip of yellow bold footer rows whose cells stand under the header sections and
// follow their resizing and the horizontal scroll. Footers are never rows of the model. The
// view's current row follows the table's cursor and moves it.
class tDataGrid : public QWidget {
    Q_OBJECT
public:
    explicit tDataGrid(QWidget* parent = nullptr);
    ~tDataGrid() override;

    // Binds the grid to a table (or none) and makes one column per field.
    void SetDataSet(tMemTable* table);
    tMemTable* DataSet() const { return FTable; }
    tGridColumns& Columns() { return FColumns; }
    const tGridColumns& Columns() const { return FColumns; }

    QTableView* View() const { return FView; }
    QHeaderView* Header() const;
    tMemTableModel* Model() const { return FModel.get(); }
    QWidget* FooterStrip() const;

    // The grid's editing option: off, no cell takes typing or a paste.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const;
    // The grid's edit actions on its selected cells: Ctrl+C copies them as TAB-separated lines,
    // Ctrl+X copies and empties them, Del empties them, Ctrl+A selects every cell. Off, those keys
    // keep the view's own meaning. Emptying touches only cells that take editing and posts each
    // changed record.
    void SetEditActions(bool on);
    bool EditActions() const { return FEditActions; }
    void CopySelection() const;
    void CutSelection();
    void DeleteSelection();
    // Columns share the grid's width (and follow it) instead of keeping their own widths.
    void SetAutoFitColWidths(bool fit);

    // The field of the current column, or none; setting it makes that field's column current.
    tField* SelectedField() const;
    void SetSelectedField(tField* field);

    // Where footer cell (row, column) is painted, in the footer strip's coordinates.
    QRect FooterCellRect(int row, int column) const;

    // Multi-line titles (tGridColumns::SetMultiTitle).
    void SetMultiTitle(bool on) { FColumns.SetMultiTitle(on); }

    // The grid as text: visible column titles, the records, the footer rows, TAB-separated.
    QStringList ExportLines() const;
    // Writes ExportLines joined by CR LF, without a final line break, replacing the file.
    void ExportToText(const QString& path) const;

    // The owner's hooks; what they raise is shown and the key is dropped.
    // OnKeyPress runs for each character typed into the grid or a cell's editor before it is taken:
    // the hook may change it (the changed one is typed) or clear it (nothing is typed). Enter
    // (character 13) reaches it after an open editor has handed its text to the record.
    std::function<void(QChar& key)> OnKeyPress;
    // A key released in the grid or a cell's editor; after a paste in an editor the pasted text is
    // in the record by then. Auto-repeats are not reported.
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyUp;
    // The focus went from the grid (or one of its editors) to another control of the program.
    std::function<void()> OnExit;
    // Paints footer cell (row, column) in place of the grid; DrawFooterCellDefault is the grid's
    // own painting of it.
    std::function<void(QPainter& painter, const QRect& cell, int row, int column)> OnDrawFooterCell;
    void DrawFooterCellDefault(QPainter& painter, const QRect& cell, int row, int column) const;

signals:
    // The title of a column whose TitleButton is set was clicked.
    void TitleButtonClicked(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class tGridKeyDelegate;
    void ApplyLayout();
    // What the grid does with a key typed or released in it or in an editor: true when it was
    // taken. `key` may come back changed.
    bool TypedKey(QChar& key);
    void ReleasedKey(const QKeyEvent& event);
    void PasteIntoCurrentCell();
    void SyncViewToTable();
    void ViewRowChanged(int row);

    tMemTable* FTable = nullptr;
    tGridColumns FColumns;
    QTableView* FView;
    tGridFooterStrip* FStrip;
    std::unique_ptr<tMemTableModel> FModel;
    QMetaObject::Connection FFocusWatch;
    // The selected cells (the current one when none is), by row then column.
    QModelIndexList SelectedCells() const;
    bool FReadOnly = false;
    bool FEditActions = false;
    bool FSyncing = false;
    bool FResending = false;
};
