/*
 * Adds a second table page to the processing window and drives it from a layout that a variant
 * hands to the constructor. The build order matters: actions exist before the tool bar looks them
 * up by name, the table is open before the grid is tied to it, and the events are bound last.
 * Edits in the grid reach the table, whose events run the window's own handlers, and a stored or
 * deleted row ends in the virtual jvmdTable1AfterPostDelete. Clearing calls the after-post handler
 * by hand instead.
 */
#include "processing/ProcessTable2.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "platform/FormatSettings.h"
#include "processing/ProcessTemplate.h"
#include "processing/ToolBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QChar kEnter(13);

bool Editing(const tMemTable& table)
{
    return table.State() == tDataSetState::Edit || table.State() == tDataSetState::Insert;
}

} // namespace

TfmProcessTable2::TfmProcessTable2(IMainServices* mainServices, QWidget* owner, const tSecondTableLayout& layout)
    : TfmProcess(mainServices, owner), FKind(layout.Kind)
{
    BuildActions(layout);
    BuildTable(layout);
    BuildPage(layout);
    BindTable();
}

TfmProcessTable2::~TfmProcessTable2()
{
    // The grid is a child and goes after the table: let it forget the table first.
    dbgeTable1->SetDataSet(nullptr);
}

void TfmProcessTable2::BuildActions(const tSecondTableLayout& layout)
{
    const auto add = [this](const char* name, const QString& caption, const QString& hint) {
        return alMain->Add(QLatin1String(name), caption, hint);
    };
    acTableExportTable1 = add("acTableExportTable1", QStringLiteral("Экспорт &таблицы"),
                              QStringLiteral("Экспортировать данные в Excel"));
    acTableExportPicture1 = add("acTableExportPicture1", QStringLiteral("Экспорт &изображения"),
                                QStringLiteral("Экспортировать данные как изображение"));
    acTableDropRecord1 = add("acTableDropRecord1", QStringLiteral("&Удалить запись..."),
                             QStringLiteral("Удалить запись из таблицы данных"));
    acTableClearTable1 = add("acTableClearTable1", QStringLiteral("&Очистить..."),
                             QStringLiteral("Очистить таблицу данных"));
    // These get a caption and a hint but no handler; the variant finds them by name after this
    // constructor and sets OnExecute. The update handler of the drop command is likewise left for
    // the variant to bind.
    for (const tSecondTableAction& action : layout.Actions)
        add(action.Name, action.Caption, action.Hint);

    acTableExportTable1->OnExecute = [this](QObject* sender) { acTableExportTable1Execute(sender); };
    acTableExportPicture1->OnExecute = [this](QObject* sender) { acTableExportPicture1Execute(sender); };
    acTableDropRecord1->OnExecute = [this](QObject* sender) { acTableDropRecord1Execute(sender); };
    acTableClearTable1->OnExecute = [this](QObject* sender) { acTableClearTable1Execute(sender); };
}

void TfmProcessTable2::BuildTable(const tSecondTableLayout& layout)
{
    for (const tSecondTableField& def : layout.Fields) {
        tField& field = jvmdTable1.AddField(def.Name, def.Type);
        field.DisplayLabel = def.Label;
        field.DisplayFormat = def.DisplayFormat;
    }
    jvmdTable1.Open();
}

void TfmProcessTable2::BuildPage(const tSecondTableLayout& layout)
{
    tsTable2 = new QWidget(pcProcess);
    tsTable2->setObjectName(QStringLiteral("tsTable2"));
    auto* box = new QVBoxLayout(tsTable2);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    ToolBar1 = NewToolBar(tsTable2, QStringLiteral("ToolBar1"));
    ToolBar1->setWindowTitle(QStringLiteral("tlbTable"));
    // A separator shows while the button after it does: the first table's commands on this bar
    // hide with the set-up that hides them there.
    QFrame* separator = nullptr;
    for (const QString& item : layout.ToolBar) {
        if (item.startsWith(u'|')) {
            separator = AddToolSeparator(ToolBar1, item.mid(1));
            continue;
        }
        tAction* action = alMain->Find(item);
        // An unknown name makes no button, and a separator waiting before it goes to the next
        // button that is made.
        if (!action)
            continue;
        AddToolButton(ToolBar1, QStringLiteral("tb") + item.mid(2), action, true);
        if (separator) {
            separator->setVisible(action->isVisible());
            // With the separator as context object, the connection ends when either it or the
            // action is destroyed.
            connect(action, &QAction::changed, separator, [separator, action] { separator->setVisible(action->isVisible()); });
            // The separator follows this first button alone; later ones in the group do not affect
            // it.
            separator = nullptr;
        }
    }
    static_cast<QHBoxLayout*>(ToolBar1->layout())->addStretch(1);
    box->addWidget(ToolBar1);

    dbgeTable1 = new tDataGrid(tsTable2);
    dbgeTable1->setObjectName(QStringLiteral("dbgeTable1"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    dbgeTable1->setFont(font);
    dbgeTable1->SetAutoFitColWidths(true);
    dbgeTable1->SetEditActions(true);
    dbgeTable1->SetDataSet(&jvmdTable1);
    box->addWidget(dbgeTable1, 1);

    tGridColumns& columns = dbgeTable1->Columns();
    if (!layout.Columns.empty()) {
        columns.Clear();
        int footerRows = 0;
        for (const tSecondTableColumn& def : layout.Columns) {
            const tField* field = jvmdTable1.FindField(def.FieldName);
            // A blank title falls back to the field's: in the spring layout "N" shows "Номер",
            // while "K" brings its own "n".
            tGridColumn& column = columns.Add(def.FieldName, def.Title.isEmpty() && field ? field->DisplayName() : def.Title);
            column.Footers = def.Footers;
            // The grid needs room for the column with the most footers: with counts 0, 0, 0 and 1,
            // one row is set aside.
            footerRows = std::max(footerRows, int(def.Footers.size()));
        }
        columns.SetFooterRowCount(footerRows);
    }
    // As in the first table: what the program fills and what formulas compute takes no typing.
    for (int c = 0; c < columns.Count(); ++c)
        columns[c].ReadOnly = IsReadOnlyColumnName(columns[c].FieldName);
    // Footers and read-only marks were set directly on the columns, so the grid is told once,
    // after the last of them.
    columns.Changed();
    // The second grid draws picture cells as the first does, but opens no mark-up window.
    BindPictureCells(*dbgeTable1, false);

    pnCheck1 = new QWidget(tsTable2);
    pnCheck1->setObjectName(QStringLiteral("pnCheck1"));
    pnCheck1->hide();
    box->addWidget(pnCheck1);

    pcProcess->insertTab(pcProcess->indexOf(tsTable) + 1, tsTable2, QStringLiteral("Таблица 2"));
}

void TfmProcessTable2::BindTable()
{
    // The second table's events run the window's own handlers over it.
    jvmdTable1.BeforeInsert = [this](tMemTable& table) { jvmdTableBeforeInsert(table); };
    jvmdTable1.AfterInsert = [this](tMemTable& table) { jvmdTableAfterInsert(table); };
    jvmdTable1.BeforePost = [this](tMemTable& table) { jvmdTableBeforePost(table); };
    jvmdTable1.OnRecordChanged = [this](tMemTable& table, tField*) { jvdsTableRecordChanged(table); };
    // The call is virtual and made when the event fires, so a variant's override runs although the
    // binding is made in the base constructor.
    jvmdTable1.AfterPost = [this](tMemTable& table) { jvmdTable1AfterPostDelete(table); };
    // This copies the handler; replacing AfterPost later leaves deletions with the one bound here.
    jvmdTable1.AfterDelete = jvmdTable1.AfterPost;
    dbgeTable1->OnKeyPress = [this](QChar& key) { dbgeTable1KeyPress(key); };
    dbgeTable1->OnExit = [this] { dbgeTable1Exit(dbgeTable1); };
    dbgeTable1->OnDrawFooterCell = [this](QPainter& painter, const QRect& cell, int row, int column) {
        dbgeTableDrawFooterCell(dbgeTable1, painter, cell, row, column);
    };
}

void TfmProcessTable2::ClearTable2()
{
    acTableClearTable1->Execute();
}

void TfmProcessTable2::ShowTablePage(bool Second)
{
    const int tab = pcProcess->indexOf(tsTable2);
    // A hidden tab cannot be brought up, so a request for the second page then ends at the first
    // table's.
    if (!Second || !pcProcess->isTabVisible(tab)) {
        TfmProcess::ShowTablePage(false);
        return;
    }
    show();
    raise();
    SetActivePage(tsTable2);
}

void TfmProcessTable2::acTableExportTable1Execute(QObject*)
{
    ExportGridToText(*dbgeTable1);
}

void TfmProcessTable2::acTableExportPicture1Execute(QObject*)
{
    ExportControlToBitmap(*dbgeTable1);
}

void TfmProcessTable2::acTableDropRecord1Execute(QObject*)
{
    // A deletion fires AfterDelete, so the recalculation follows without a call here.
    if (jvmdTable1.Active() && !jvmdTable1.IsEmpty())
        jvmdTable1.Delete();
}

void TfmProcessTable2::acTableClearTable1Execute(QObject*)
{
    // Closing and reopening drops the rows without posting or deleting a single one, which is why
    // the after-post handler has to be called by hand below.
    jvmdTable1.Close();
    jvmdTable1.Open();
    FChecks.clear();
    if (!jvmdTable1.AfterPost)
        return;
    // The flag is on for the length of the handler's run and returns to its earlier value even
    // when the handler throws.
    const QScopedValueRollback<bool> guard(FRecalcGuard, true);
    // A copy: the handler may detach itself while it runs.
    const tDataSetEvent handler = jvmdTable1.AfterPost;
    handler(jvmdTable1);
}

void TfmProcessTable2::acTableDropRecord1Update(tAction* action)
{
    if (action)
        action->SetEnabled(jvmdTable1.Active() && jvmdTable1.RecordCount() > 0);
}

void TfmProcessTable2::dbgeTable1KeyPress(QChar& Key)
{
    if (Key == u'.' || Key == u',') {
        // Either key becomes the current separator, so with a comma set, typing 2.5 enters 2,5.
        Key = DecimalSeparator();
        return;
    }
    if (Key == kEnter && Editing(jvmdTable1))
        jvmdTable1.Post();
}

void TfmProcessTable2::dbgeTable1Exit(QObject*)
{
    // Without this a half-typed row would stay pending, outside the recalculation that follows a
    // post.
    if (Editing(jvmdTable1))
        jvmdTable1.Post();
}

void TfmProcessTable2::jvmdTable1AfterPostDelete(tMemTable& DataSet)
{
    jvmdTableAfterPostDelete(DataSet);
}
