/*
 * Builds a numeric table from tab-separated text, shows it in a dialog and sets up footers for a
 * grid. Create loads the lines first and makes the window only if that succeeds; the header line
 * defines the fields, then each later line becomes a record checked against them. The dialog owns
 * the table while its grid merely refers to it. The footer functions are static and work on
 * whatever grid and table they are given, definitions before calculation.
 */
#include "windows/TableFM.h"
#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/MemTable.h"
#include "services/Numbers.h"
#include "services/Settings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QChar kTab = QLatin1Char('\t');

// Lines and columns are counted from 1 for the user, the header being line 1.
[[noreturn]] void CellError(int line, int column, const QString& reason)
{
    throw Exception(QStringLiteral("Таблица не построена.\r\nСтрока %1, столбец %2: %3")
                        .arg(line + 1)
                        .arg(column + 1)
                        .arg(reason));
}

// Takes the header by value because the loop consumes it token by token until nothing is left.
void AddHeaderFields(tMemTable& table, QString header)
{
    QStringList seen;
    for (int column = 0; !header.isEmpty(); ++column) {
        const QString title = ExtractToken(header, kTab, true);
        // Namesakes are counted among the raw titles, not the names made from them, so T, T, T
        // become T, T (1), T (2).
        const qsizetype namesakes = seen.count(title);
        seen << title;
        const QString name = namesakes > 0 ? QStringLiteral("%1 (%2)").arg(title).arg(namesakes) : title;
        try {
            table.AddField(name, tFieldType::Float);
        } catch (const Exception&) {
            CellError(0, column, QStringLiteral("Unable create field."));
        }
    }
}

// A line shorter than the header ends the loop early and leaves its remaining fields unset; an
// empty line still posts a record.
void AddRecord(tMemTable& table, int line, QString text)
{
    table.Append();
    for (int column = 0; !text.isEmpty(); ++column) {
        const QString cell = ExtractToken(text, kTab, true);
        if (column >= table.FieldCount()) {
            // Empty cells past the last header carry nothing; a value there has no column to go to.
            if (cell.trimmed().isEmpty())
                continue;
            // The record begun by Append is cancelled before the throw, so the table isn't left in
            // the middle of an insert.
            table.Cancel();
            CellError(line, column, QStringLiteral("в строке больше столбцов, чем в заголовке."));
        }
        try {
            table.Fields(column).SetAsString(cell);
        } catch (const Exception& e) {
            table.Cancel();
            CellError(line, column, e.Message());
        }
    }
    table.Post();
}

} // namespace

void TfmTable::LoadLines(tMemTable& table, const QStringList& lines)
{
    // The old fields can be replaced only while the table is closed; it is opened again once the
    // new ones exist, before records are appended.
    table.Close();
    table.ClearFields();
    if (!lines.isEmpty())
        AddHeaderFields(table, lines[0]);
    table.Open();
    tTableWalkGuard quiet(table);
    for (int line = 1; line < lines.size(); ++line)
        AddRecord(table, line, lines[line]);
    // Appending leaves the table on its last record, so it is moved back to the top.
    table.First();
}

std::unique_ptr<TfmTable> TfmTable::Create(const QStringList& lines, QWidget* owner)
{
    auto data = std::make_unique<tMemTable>();
    LoadLines(*data, lines);
    // The constructor is private, out of reach of std::make_unique, hence the plain new.
    return std::unique_ptr<TfmTable>(new TfmTable(std::move(data), owner));
}

TfmTable::TfmTable(std::unique_ptr<tMemTable> data, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FData(std::move(data)), DBGridEh1(new tDataGrid(this)), bbOk(new QPushButton(QStringLiteral("OK"), this)),
      bbCancel(new QPushButton(QStringLiteral("Очистка"), this))
{
    setObjectName(QStringLiteral("fmTable"));
    setWindowTitle(QStringLiteral("Таблица"));
    setWindowIcon(QApplication::windowIcon());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbOk->setDefault(true);

    DBGridEh1->SetReadOnly(true);
    // The grid gets a bare pointer; FData keeps the table alive for as long as the grid uses it.
    DBGridEh1->SetDataSet(FData.get());
    DBGridEh1->SetAutoFitColWidths(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOk);
    buttons->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1);
    layout->addLayout(buttons);
    resize(560, 420);

    connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Without the explicit delete, FData would be destroyed with the members, before the QWidget base
// deletes its child widgets.
TfmTable::~TfmTable()
{
    // The grid's model watches the table: let the grid go first.
    delete DBGridEh1;
}

void TfmTable::SetupFooters(tDataGrid& grid, const QStringList& description)
{
    tGridColumns& columns = grid.Columns();
    const auto value = [&](const QString& name) { return ListValue(description, name); };
    columns.SetFooterRowCount(StrToIntDef(value(QStringLiteral("FooterRowCount")), 0));
    for (int i = 0; i < columns.Count(); ++i) {
        const QString field = QStringLiteral("Field%1_").arg(i);
        // More footers than anyone can read is a broken description, not a reason to run out of memory.
        const int count = std::min(StrToIntDef(value(field + QStringLiteral("FooterCount")), 0), 1000);
        // A missing, malformed or negative count gives the column no footers.
        for (int j = 0; j < count; ++j) {
            const QString footer = field + QStringLiteral("Footer%1_").arg(j);
            const QString type = value(footer + QStringLiteral("Type"));
            // The type is stored twice: as written for display and in upper case for matching, so
            // "Avg" is shown as Avg but calculated as AVG.
            columns[i].Footers.push_back({type, value(footer + QStringLiteral("DisplayFormat")), type.toUpper()});
        }
    }
    // Announced once, after the footers of all columns are in place.
    columns.Changed(tGridColumns::tChange::Footers);
}

void TfmTable::CalcFooters(tDataGrid& grid, tMemTable& data)
{
    grid.Columns().CalcFooters(data, {QStringLiteral("AVG"), QStringLiteral("ERR_SQR")});
}
