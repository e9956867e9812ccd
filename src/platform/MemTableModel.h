#pragma once
#include "platform/MemTable.h"

#include <QAbstractTableModel>
#include <exception>
#include <functional>

class tGridColumns;

// Shows a tMemTable to Qt views: one row per record (and the new record while inserting), one
// column per grid column when columns are given, else one per field. Cell text follows the
// column's or the field's display format. Editing a cell is Edit + SetAsString on that record;
// the record is posted when the cursor leaves it.
class tMemTableModel : public QAbstractTableModel, private tMemTableView {
    Q_OBJECT
public:
    explicit tMemTableModel(tMemTable& table, QObject* parent = nullptr);
    ~tMemTableModel() override;

    tMemTable* Table() const { return FTable; }
    void SetColumns(const tGridColumns* columns);
    void ColumnsChanged();
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    bool ReadOnly() const { return FReadOnly; }
    // The field shown in a model column, or none.
    tField* FieldOfColumn(int column) const;
    int ColumnOfField(const tField* field) const;
    QString CellText(int row, int column) const;

    // A refused edit (a text that is not a number, a handler that throws) is reported here.
    // Without a handler it goes to the program's exception guard, which shows it.
    std::function<void(const QString& message)> OnEditError;
    void ReportError(std::exception_ptr error);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // The table's cursor moved to this row (the grid follows it).
    void currentRowChanged(int row);

private:
    void TableReset() override;
    void TableRowChanged(int row) override;
    void TableCurrentChanged(int row) override;
    void TableDestroyed() override;
    // Called inside a catch block.
    void ReportCurrentError();

    tMemTable* FTable;
    const tGridColumns* FColumns = nullptr;
    bool FReadOnly = false;
};
