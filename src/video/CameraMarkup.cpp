// The mark-up page of TfmCamera: its tool bar and commands, the lists, their export, the transfer
// to the processing table and the camera's scenario entry.
#include "video/CameraFM.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/MemTable.h"
#include "platform/TextFile.h"
#include "services/LogFile.h"
#include "services/UiPrompts.h"
#include "video/MarkupIcons.h"
#include "video/MarkupList.h"
#include "video/MarkupView.h"
#include "windows/BitmapFile.h"
#include "windows/MainServices.h"
#include "windows/ProcessBulkWrite.h"
#include "windows/ProcessWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Restores the player's time format when the stamp is done, whatever happened.
class tTimeFormatScope {
public:
    // Reads the player's format before the caller changes it, so the scope must be declared ahead
    // of the first SetTimeFormat. Copying is deleted: a copy would set the format a second time
    // when it ended.
    explicit tTimeFormatScope(tVideoPlayer& player) : FPlayer(player), FFormat(player.TimeFormat()) {}
    ~tTimeFormatScope() { FPlayer.SetTimeFormat(FFormat); }
    tTimeFormatScope(const tTimeFormatScope&) = delete;
    tTimeFormatScope& operator=(const tTimeFormatScope&) = delete;

private:
    tVideoPlayer& FPlayer;
    tVideoPlayer::tTimeFormat FFormat;
};

} // namespace

void TfmCamera::BuildProcessActions()
{
    alProcess = new tActionList(this, QStringLiteral("alProcess"));
    // The assignment fills only the tMarkupActions base of the window, so the shared command
    // pointers are all set in one step. alProcess must exist before it, and the handlers below can
    // be attached only after it.
    static_cast<tMarkupActions&>(*this) = AddMarkupActions(*alProcess, FController, QStringLiteral("acFixTool"),
                                                           [this](tMarkupTool tool) { acFiguresExecute(tool); });
    // The icon is chosen by the action's object name, so an action's name here is also its key for
    // the picture.
    const auto add = [this](const char* name, const QString& caption, const QString& hint) {
        tAction* a = alProcess->Add(QString::fromLatin1(name), caption, hint);
        a->setIcon(MarkupActionIcon(a->objectName()));
        return a;
    };
    acActionClear = add("acActionClear", QStringLiteral("&Очистить..."), QStringLiteral("Удалить все объекты данного типа"));
    acActionsExport = add("acActionsExport", QStringLiteral("&Экспорт..."), QStringLiteral("Экспорт данных в текстовый файл"));
    acActionProcess = add("acActionProcess", QStringLiteral("&Обработать"), QStringLiteral("Отправить данные в таблицу обработки"));

    acActionsDelete->OnExecute = [this](QObject*) { acActionsDeleteExecute(); };
    acActionClear->OnExecute = [this](QObject*) { acActionClearExecute(); };
    acActionsExport->OnExecute = [this](QObject*) { acActionsExportExecute(); };
    acActionProcess->OnExecute = [this](QObject*) { AddToProcess(); };

    // Nothing is marked without a picture.
    for (tAction* a : Tools())
        a->OnUpdate = [this](tAction* action) { action->SetEnabled(PictureShown()); };
    // Export asks only for a picture, not for rows; with an empty list ExportList returns before
    // it writes anything.
    for (tAction* a : {acActionsPin, acActionsExport})
        a->OnUpdate = [this](tAction* action) { action->SetEnabled(PictureShown()); };
    acActionsDelete->OnUpdate = [this](tAction* a) {
        tMarkupList* list = GetActiveListView();
        a->SetEnabled(list && list->SelectedRow() && PictureShown());
    };
    acActionClear->OnUpdate = [this](tAction* a) {
        tMarkupList* list = GetActiveListView();
        a->SetEnabled(list && list->topLevelItemCount() > 0 && PictureShown());
    };
    // Rows are enough here, with no picture needed, but a running recording turns the command off.
    // AddToProcess tests the recording again, since it can be called without the action.
    acActionProcess->OnUpdate = [this](tAction* a) {
        tMarkupList* list = GetActiveListView();
        a->SetEnabled(list && list->topLevelItemCount() > 0 && !Recording());
    };
}

// Stacks two tool bars in a plain widget to get a fixed break between the rows. The action
// pointers are added as they stand, so BuildProcessActions has to run first.
QWidget* TfmCamera::BuildProcessToolBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("tbProcess"));
    const auto row = [bar](const char* name) {
        auto* tools = new QToolBar(bar);
        tools->setObjectName(QLatin1String(name));
        tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
        tools->setIconSize(QSize(20, 20));
        return tools;
    };
    QToolBar* first = row("tbProcessRow1");
    first->addActions({acActionsMove, acActionsPin});
    first->addSeparator();
    first->addActions({acFiguresPoint, acFiguresLine, acFiguresAngle, acFiguresCircle});
    first->addSeparator();
    first->addAction(acFiguresAxis);
    // The row breaks here.
    QToolBar* second = row("tbProcessRow2");
    second->addAction(acFiguresRuler);
    second->addSeparator();
    second->addActions({acActionsDelete, acActionClear});
    second->addSeparator();
    second->addAction(acActionsHide);
    second->addSeparator();
    second->addAction(acActionsColor);
    second->addSeparator();
    second->addAction(acActionsExport);
    second->addSeparator();
    second->addAction(acActionProcess);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(first);
    layout->addWidget(second);
    return bar;
}

bool TfmCamera::PictureShown() const { return !Picture().isNull(); }

void TfmCamera::StampShape(tGraphicObject& shape)
{
    if (!VideoOpen()) {
        shape.FFrame = 0;
        shape.FTime = 0;
        return;
    }
    tTimeFormatScope restore(*FPlayer);
    // Position() answers in the format set at that moment, so the same position is read twice,
    // once as a frame number and once in milliseconds.
    FPlayer->SetTimeFormat(tVideoPlayer::tTimeFormat::Frames);
    const int64_t frame = FPlayer->Position();
    FPlayer->SetTimeFormat(tVideoPlayer::tTimeFormat::Milliseconds);
    const int64_t ms = FPlayer->Position();
    shape.FFrame = static_cast<int>(frame);
    // The time is kept as a fraction of a day, which has 86400000 milliseconds: 43200000 ms gives
    // 0.5, and 1500 ms gives about 0.0000174. The division is done in double, as an integer one
    // would give 0 for any position within the first day.
    shape.FTime = double(ms) / 86400000.0;
}

void TfmCamera::acFiguresExecute(tMarkupTool tool)
{
    FController.ToolChanged(tool);
    ShowTool(tool);
    // A tool that makes no listed shape has no kind, and the page shown then stays as it was.
    if (const auto kind = KindOfTool(tool))
        pcFile->setCurrentWidget(List(*kind));
    pbView->update();
}

// Goes through all rows, not just the selected ones, so that shapes whose rows have lost the
// selection lose their highlight too.
void TfmCamera::RowSelectionChanged(tMarkupList* list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (tGraphicObject* shape = tMarkupList::Shape(row))
            shape->FSelected = row->isSelected();
    }
    pbView->update();
}

// The page index is used directly as a tMarkupKind value, so the pages of pcFile must stand in the
// order of that enumeration. With no page (index -1) or a page past Circles the result is null,
// which callers have to test.
tMarkupList* TfmCamera::GetActiveListView() const
{
    const int page = pcFile->currentIndex();
    if (page < 0 || page > static_cast<int>(tMarkupKind::Circles))
        return nullptr;
    return List(static_cast<tMarkupKind>(page));
}

// Accepts null, so the result of GetActiveListView can be passed straight in.
void TfmCamera::UpdateListView(tMarkupList* list)
{
    if (list)
        list->Refresh(FController.Axis());
}

void TfmCamera::acActionsDeleteExecute() { DeleteSelectedShape(GetActiveListView(), FController); }

void TfmCamera::acActionClearExecute()
{
    if (!Prompts().Confirm(QStringLiteral("Вы действительно хотите удалить все объекты данного типа?")))
        return;
    tMarkupList* list = GetActiveListView();
    if (!list)
        return;
    list->setUpdatesEnabled(false);
    // Row 0 is taken each time because a removal moves the remaining rows up; the loop ends when
    // the list has no first row. Painting of the list is off meanwhile, so it is redrawn once at
    // the end and not per row.
    while (QTreeWidgetItem* row = list->topLevelItem(0)) {
        // The row points at the shape: it goes first.
        tGraphicObject* shape = tMarkupList::Shape(row);
        list->RemoveRow(row);
        FController.Remove(shape);
    }
    list->setUpdatesEnabled(true);
    pbView->update();
}

void TfmCamera::acActionsExportExecute()
{
    // A cancelled prompt ends the command silently, while a page without a list is an error shown
    // by exception.
    const std::optional<QString> name = Prompts().SaveFile(TextSaveOptions());
    if (!name)
        return;
    tMarkupList* list = GetActiveListView();
    if (!list)
        throw Exception(QStringLiteral("Неизвестен тип объектов для экспорта."));
    ExportList(list, *name);
}

void TfmCamera::ExportList(tMarkupList* list, const QString& fileName)
{
    if (!list || list->topLevelItemCount() == 0)
        return;
    QString text;
    const QTreeWidgetItem* header = list->headerItem();
    for (int column = 0; column < list->columnCount(); ++column)
        text += header->text(column) + QLatin1Char('\t');
    text += QStringLiteral("\r\n");
    // The TAB also follows the last field: a row with the caption 1 and the items 10 and 20
    // becomes 1 TAB 10 TAB 20 TAB CR LF. The header line is built the same way, so the columns
    // line up.
    for (const tMarkupRow& row : list->Rows()) {
        text += row.caption + QLatin1Char('\t');
        for (const QString& item : row.subItems)
            text += item + QLatin1Char('\t');
        text += QStringLiteral("\r\n");
    }
    const QByteArray bytes = text.toUtf8();
    // The bytes go to the path the callback receives, not to fileName directly, so WriteWholeFile
    // decides where the writing takes place.
    WriteWholeFile(fileName, [&bytes](const QString& path) { WriteTextFileRaw(path, bytes); });
}

// Tries the photo transfer first and returns from it, so the recording test and the write modes
// apply only to the transfer of rows.
void TfmCamera::AddToProcess()
{
    IMainServices* main = MainServices();
    IProcessWindow* process = OpenProcessWindow(main);
    if (!process)
        return;
    // Photo mode: the picture shown becomes the photo of the processing window's current row.
    if (FAttachedImage && main->ExperimentProcessValue(QStringLiteral("UseAutoAdd")).toUpper() == QLatin1String("TRUE")) {
        FAttachedImage->setPixmap(QPixmap::fromImage(Picture()));
        // The record is dropped only if RunSavePoint reports success.
        if (process->RunSavePoint())
            process->DropRecord();
        return;
    }
    if (Recording())
        return;
    process = OpenProcessWindow(main);
    if (!process)
        return;

    QList<tField*> fields;
    GetFields(fields, QStringLiteral("_Camera"), 0);
    tMarkupList* list = GetActiveListView();
    if (!list)
        return;
    // The cast is in range here, because GetActiveListView has just returned a list for the same
    // page index.
    const auto kind = static_cast<tMarkupKind>(pcFile->currentIndex());
    const std::vector<tMarkupRow> rows = list->Rows();
    const QString prefix = MarkupColumnPrefix(kind);
    const QStringList names = MarkupColumnNames(kind);
    tMemTable& table = process->Table();
    switch (process->WriteMode()) {
    case int(tTableWriteMode::Append): {
        // A new row only when the current one has every camera cell filled; a table without
        // camera columns takes nothing either way, and gets no empty rows.
        bool anyNull = false;
        // With four camera fields of which one is null, anyNull becomes true and the last argument
        // below false, so the current row is filled; with all four filled it is true and a new row
        // is asked for.
        for (const tField* field : fields)
            anyNull = anyNull || field->IsNull();
        process->AddCameraObjects(rows, prefix, names, !fields.isEmpty() && !anyNull);
        break;
    }
    // Writes into the current row without asking for a new one, then steps on, so that the next
    // transfer goes to the row after it.
    case int(tTableWriteMode::Edit):
        LogWrite(QStringLiteral("Camera add: 1"));
        process->AddCameraObjects(rows, prefix, names, false);
        LogWrite(QStringLiteral("Camera add: 2"));
        table.Next();
        LogWrite(QStringLiteral("Camera add: 3"));
        break;
    case int(tTableWriteMode::Rewrite):
    case int(tTableWriteMode::RewriteAppend): {
        tBulkWrite bulk(*process, table);
        // The mode is tested twice because the two modes share the write but differ around it:
        // Rewrite empties the table beforehand, RewriteAppend keeps its rows and moves the cursor
        // on afterwards.
        if (process->WriteMode() == int(tTableWriteMode::Rewrite))
            process->ClearTable();
        process->SetRecalcGuard(false);
        process->AddCameraObjects(rows, prefix, names, true);
        if (process->WriteMode() == int(tTableWriteMode::RewriteAppend))
            table.Next();
        // Comes after the last cursor move, so the whole change of the table falls within the bulk
        // write.
        bulk.Restore();
        break;
    }
    default:
        // Rewrite_Multi takes no camera rows.
        break;
    }
}

// All three values are constants, so the entry is the same whatever device, video or picture the
// window has open.
void TfmCamera::SaveExperiment(tIniFile& Ini, const QString& Section)
{
    Ini.WriteInteger(Section, QStringLiteral("ID"), 7);
    Ini.WriteString(Section, QStringLiteral("Name"), QStringLiteral("CAMERA"));
    Ini.WriteInteger(Section, QStringLiteral("Freq"), 20000);
}
