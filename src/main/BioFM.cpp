/*
 * Builds a window with a text toolbar over a read-only grid and binds both to one in-memory table.
 * A local list of rows creates the actions and ties each to its method; those methods delete a
 * record, empty the table, or export the grid to a path the user picks. The table is a member that
 * the main window fills directly, so the grid must be told when its fields change and be detached
 * before the table is destroyed.
 */
#include "main/BioFM.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "windows/BitmapFile.h"

#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

TfmBio::TfmBio(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("fmBio"));
    setWindowTitle(QStringLiteral("Периодические измерения"));
    resize(520, 360);

    alMain = new tActionList(this, QStringLiteral("alMain"));
    struct tRow {
        tAction* TfmBio::*Member;
        const char* Name;
        const char* Caption;
        const char* Hint;
        void (TfmBio::*Execute)(QObject*);
    };
    const tRow rows[] = {
        {&TfmBio::acTableDropRecord, "acTableDropRecord", "&Удалить запись...", "Удалить запись из таблицы данных",
         &TfmBio::acTableDropRecordExecute},
        {&TfmBio::acTableClearTable, "acTableClearTable", "&Очистить...", "Очистить таблицу данных",
         &TfmBio::acTableClearTableExecute},
        {&TfmBio::acTableExportTable, "acTableExportTable", "Экспорт &таблицы", "Экспортировать данные в Excel",
         &TfmBio::acTableExportTableExecute},
        {&TfmBio::acTableExportPicture, "acTableExportPicture", "Экспорт &изображения",
         "Экспортировать данные как изображение", &TfmBio::acTableExportPictureExecute},
    };
    tlbTable = new QToolBar(this);
    tlbTable->setObjectName(QStringLiteral("tlbTable"));
    tlbTable->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const tRow& row : rows) {
        tAction* action = alMain->Add(QLatin1String(row.Name), QString::fromUtf8(row.Caption), QString::fromUtf8(row.Hint));
        action->setProperty("category", QStringLiteral("Таблица"));
        // The handler runs long after the rows array is gone, so it captures a copy of the member
        // pointer and not the row.
        const auto execute = row.Execute;
        action->OnExecute = [this, execute](QObject* sender) { (this->*execute)(sender); };
        this->*row.Member = action;
        tlbTable->addAction(action);
    }
    // Deleting and clearing share one rule, as both need at least one record. The export actions
    // get no update rule here.
    for (tAction* action : {acTableDropRecord, acTableClearTable})
        action->OnUpdate = [this](tAction* a) { acTableDropRecordUpdate(a); };

    dbgeTable = new tDataGrid(this);
    dbgeTable->setObjectName(QStringLiteral("dbgeTable"));
    dbgeTable->SetReadOnly(true);
    dbgeTable->SetAutoFitColWidths(true);
    dbgeTable->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette white = dbgeTable->View()->palette();
    // Both roles are set so that alternate rows, if the view draws them, look the same as the
    // others.
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::AlternateBase, Qt::white);
    dbgeTable->View()->setPalette(white);
    dbgeTable->SetDataSet(&jvmdTable);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tlbTable);
    layout->addWidget(dbgeTable, 1);

    sdData.Title = QStringLiteral("Экспорт данных");
    sdData.Filter = QStringLiteral("Файлы Microsoft Excel (*.xls)|*.xls|Все файлы (*.*)|*.*");
    sdData.DefaultExt = QStringLiteral("txt");
    sdData.OverwritePrompt = true;
    sdData.PathMustExist = true;
    sdPicture.Title = QStringLiteral("Экспорт данных");
    sdPicture.Filter = QStringLiteral("Графические файлы (*.bmp)|*.bmp|Все файлы (*.*)|*.*");
    sdPicture.DefaultExt = QStringLiteral("bmp");
}

// The grid lets go of the table before the table goes.
TfmBio::~TfmBio() { dbgeTable->SetDataSet(nullptr); }

void TfmBio::ShowCentred()
{
    // Centres once, so a window the user has moved stays where it was put. An owner centred at
    // (500, 400) puts a 520 x 360 window at (240, 220). Without an owner the flag stays false and
    // the position is left alone.
    if (!FCentred && parentWidget()) {
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
        FCentred = true;
    }
    show();
    raise();
}

// Hands over the same table again to make the grid rebuild its columns. The main window calls this
// once the table is open with its new fields.
void TfmBio::FieldsChanged() { dbgeTable->SetDataSet(&jvmdTable); }

void TfmBio::acTableDropRecordExecute(QObject*)
{
    // Repeats the condition of the update rule, so a direct call on a closed or empty table does
    // nothing.
    if (!jvmdTable.Active() || jvmdTable.IsEmpty())
        return;
    jvmdTable.Delete();
}

// An empty table also affects the main window: its next tick finds no records and rebuilds the
// columns from the sensors checked at that time. Deleting the last record has the same effect.
void TfmBio::acTableClearTableExecute(QObject*)
{
    // Every row goes; the columns stay as they are.
    jvmdTable.Close();
    jvmdTable.Open();
}

void TfmBio::acTableExportTableExecute(QObject*)
{
    // No value means the dialog was cancelled, and nothing is written.
    const std::optional<QString> path = Prompts().SaveFile(sdData);
    if (!path)
        return;
    dbgeTable->ExportToText(*path);
}

void TfmBio::acTableExportPictureExecute(QObject*)
{
    const std::optional<QString> path = Prompts().SaveFile(sdPicture);
    if (!path)
        return;
    SaveWidgetPicture(*path, *dbgeTable, QStringLiteral("Не удалось создать изображение таблицы."));
}

void TfmBio::acTableDropRecordUpdate(tAction* action)
{
    action->SetEnabled(jvmdTable.Active() && jvmdTable.RecordCount() > 0);
}
