#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/MemTable.h"
#include "platform/MemTableModel.h"
#include "platform/TextFile.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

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
        painter.setClipRect(QRect(left, 0, viewport->width(), height()));
        painter.setPen(Qt::gray);
        for (int row = 0; row < columns.FooterRowCount(); ++row) {
            for (int c = 0; c < columns.Count(); ++c) {
                const QRect cell = CellRect(row, c);
                if (cell.isEmpty())
                    continue;
                painter.fillRect(cell, Qt::yellow);
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
                Qt::Alignment alignment = columns[c].Alignment;
                if (!alignment)
                    alignment = Qt::AlignRight;
                painter.setPen(Qt::black);
                painter.drawText(cell.adjusted(3, 0, -3, 0), int(alignment | Qt::AlignVCenter),
                                 columns.FooterText(row, c));
                painter.setPen(Qt::gray);
            }
        }
    }

private:
    tDataGrid* FGrid;
};

tDataGrid::tDataGrid(QWidget* parent)
    : QWidget(parent), FView(new QTableView(this)), FStrip(new tGridFooterStrip(this))
{
    FView->setObjectName(QStringLiteral("view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FView);
    layout->addWidget(FStrip);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 6);
    Header()->setDefaultAlignment(Qt::AlignCenter);
    Header()->setHighlightSections(false);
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

    FColumns.OnChanged = [this](tGridColumns::tChange change) {
        if (change == tGridColumns::tChange::Layout)
            ApplyLayout();
        FStrip->UpdateHeight();
    };
    FStrip->UpdateHeight();
}

tDataGrid::~tDataGrid()
{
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
    FView->setModel(nullptr);
    FModel.reset();
    FTable = table;
    FColumns.Clear();
    if (table) {
        FColumns.BuildFromTable(*table);
        FModel = std::make_unique<tMemTableModel>(*table);
        FModel->SetReadOnly(FReadOnly);
        FModel->SetColumns(&FColumns);
        FView->setModel(FModel.get());
        connect(FModel.get(), &tMemTableModel::currentRowChanged, this, [this] { SyncViewToTable(); });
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
    FView->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed);
}

bool tDataGrid::ReadOnly() const
{
    return FReadOnly;
}

void tDataGrid::SetAutoFitColWidths(bool fit)
{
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
    if (row < 0 || row == FView->currentIndex().row())
        return;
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
    FSyncing = true;
    try {
        FTable->SetRecNo(row + 1);
    } catch (...) {
        refused = std::current_exception();
    }
    FSyncing = false;
    // A record that could not be left keeps the cursor, and the view goes back to it.
    SyncViewToTable();
    if (refused)
        FModel->ReportError(refused);
}

QStringList tDataGrid::ExportLines() const
{
    if (!FTable)
        return FColumns.ExportLines(*std::make_unique<tMemTable>());
    return FColumns.ExportLines(*FTable);
}

void tDataGrid::ExportToText(const QString& path) const
{
    WriteTextFileRaw(path, ExportLines().join(QStringLiteral("\r\n")).toUtf8());
}
