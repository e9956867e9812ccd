/*
 * Adapts a tMemTable to Qt's table model: rows come from the table, columns from FColumns when set
 * and otherwise from the table's fields. A read goes from the model index through FieldOfColumn to
 * the field, which formats the value. An edit goes through setData, which moves the table's cursor
 * to the row and writes through the field. The table reports its changes through the view
 * registered in the constructor, and these become model resets and signals. Once TableDestroyed
 * has run, FTable is null and the model has no rows or columns.
 */
#include "platform/MemTableModel.h"
#include "platform/Exception.h"
#include "platform/GridColumns.h"
#include "platform/Guard.h"

#include <QFont>

tMemTableModel::tMemTableModel(tMemTable& table, QObject* parent)
    : QAbstractTableModel(parent), FTable(&table)
{
    FTable->AddView(this);
}

tMemTableModel::~tMemTableModel()
{
    // FTable is already null when the table went first (see TableDestroyed), and there is then
    // nothing to unregister from.
    if (FTable)
        FTable->RemoveView(this);
}

void tMemTableModel::SetColumns(const tGridColumns* columns)
{
    // Only the pointer is kept, so the columns must stay alive while the model uses them. Null
    // returns to one column per field. After changing the same object in place, call
    // ColumnsChanged.
    FColumns = columns;
    ColumnsChanged();
}

void tMemTableModel::ColumnsChanged()
{
    beginResetModel();
    endResetModel();
}

tField* tMemTableModel::FieldOfColumn(int column) const
{
    if (!FTable || column < 0)
        return nullptr;
    // Grid columns are tied to fields by name, so model column 0 may show the table's third field.
    // Use the field's own Index() for row values, not the model column.
    if (FColumns)
        return column < FColumns->Count() ? FTable->FindField((*FColumns)[column].FieldName) : nullptr;
    return column < FTable->FieldCount() ? &FTable->Fields(column) : nullptr;
}

int tMemTableModel::ColumnOfField(const tField* field) const
{
    if (!field)
        return -1;
    if (FColumns)
        return FColumns->IndexOfField(field->FieldName());
    return field->Index();
}

QString tMemTableModel::CellText(int row, int column) const
{
    if (!FTable)
        return {};
    if (FColumns)
        return FColumns->CellText(*FTable, row, column);
    const tField* field = FieldOfColumn(column);
    return field ? field->FormatValue(FTable->RowValue(row, field->Index()), field->DisplayFormat) : QString();
}

int tMemTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FTable ? 0 : FTable->RowCount();
}

int tMemTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !FTable)
        return 0;
    return FColumns ? FColumns->Count() : FTable->FieldCount();
}

QVariant tMemTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !FTable)
        return {};
    const tField* field = FieldOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::EditRole:
        return field ? field->FormatValue(FTable->RowValue(index.row(), field->Index()), QString()) : QString();
    case Qt::TextAlignmentRole: {
        Qt::Alignment alignment = FColumns ? (*FColumns)[index.column()].Alignment : Qt::Alignment();
        // A column's own alignment wins. With none set, numeric fields go right and the rest left,
        // as does a column without a field.
        if (!alignment)
            alignment = field && field->IsNumeric() ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(alignment | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant tMemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    // Null without grid columns or past the last one; the cases below then fall back to the
    // field's name and default colours.
    const tGridColumn* column = FColumns && section < FColumns->Count() ? &(*FColumns)[section] : nullptr;
    switch (role) {
    case Qt::DisplayRole: {
        if (column)
            return FColumns->ShownTitle(section);
        const tField* field = FieldOfColumn(section);
        return field ? field->DisplayName() : QString();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column ? column->TitleAlignment : Qt::Alignment(Qt::AlignCenter));
    case Qt::BackgroundRole:
        return column ? column->TitleColor : QColor(Qt::blue);
    case Qt::ForegroundRole:
        return column ? column->TitleTextColor : QColor(Qt::white);
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

Qt::ItemFlags tMemTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const tField* field = FieldOfColumn(index.column());
    const bool columnReadOnly = FColumns && (*FColumns)[index.column()].ReadOnly;
    // Each condition can veto editing by itself: the model, the grid column, a missing field, or
    // the field's own nature.
    if (!FReadOnly && !columnReadOnly && field && !field->ReadOnly && !field->Calculated()
        && field->DataType() != tFieldType::Blob)
        result |= Qt::ItemIsEditable;
    return result;
}

bool tMemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The flags are checked again because setData can be called directly. Passing this test also
    // proves that FTable and the field are not null, so neither is tested below.
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    tField* field = FieldOfColumn(index.column());
    try {
        // Model rows count from 0 and record numbers from 1: row 4 is record 5. The cursor stays
        // put when already there, since leaving a record posts it, and edits to several cells of
        // one row belong together.
        if (FTable->CurrentRow() != index.row())
            FTable->SetRecNo(index.row() + 1);
        FTable->Edit();
        field->SetAsString(value.toString());
        return true;
    } catch (...) {
        ReportCurrentError();
    }
    return false;
}

void tMemTableModel::ReportError(std::exception_ptr error)
{
    try {
        // Rethrowing makes the stored exception the current one, which ReportCurrentError relies
        // on; the pointer must not be null.
        std::rethrow_exception(error);
    } catch (...) {
        ReportCurrentError();
    }
}

void tMemTableModel::ReportCurrentError()
{
    if (!OnEditError) {
        HandleCurrentException();
        return;
    }
    try {
        // Raises the exception being handled again to sort it by type. Outside a catch block this
        // would terminate the program.
        throw;
    } catch (const Exception& e) {
        OnEditError(e.Message());
    } catch (const std::exception& e) {
        OnEditError(QString::fromUtf8(e.what()));
    } catch (...) {
        OnEditError(QStringLiteral("Non-VCL Exception"));
    }
}

void tMemTableModel::TableReset()
{
    beginResetModel();
    endResetModel();
}

void tMemTableModel::TableRowChanged(int row)
{
    // With no columns the last index would be column -1, so nothing is emitted.
    if (row >= 0 && row < rowCount() && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void tMemTableModel::TableCurrentChanged(int row)
{
    emit currentRowChanged(row);
}

void tMemTableModel::TableDestroyed()
{
    beginResetModel();
    // Cleared inside the reset, so views that query the model afterwards find it empty and never
    // reach the dying table.
    FTable = nullptr;
    endResetModel();
}
