/*
 * Builds the processing setup dialog, wires its commands and loads a tMyExperiment record into it.
 * The constructor makes the actions first, then the pages that show them on tool bars, and last
 * the starting state. One number ties the parts together: a row of clbConfig, a tab of pcProcess,
 * a tPage value and an entry of kPageKeys stand for the same page. The two value lists share their
 * handlers, as do the two tables, and each action passes the list or side to work on.
 * InitExperiment spreads a record over the controls, the definition lists and FChartKeys.
 */
#include "processing/ProcessSetupFM.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "platform/DialogButtons.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "processing/CheckList.h"
#include "processing/ProcessTables.h"
#include "processing/ProcessTemplate.h"
#include "processing/StepSpinBox.h"
#include "processing/ToolBar.h"
#include "services/Guarded.h"
#include "services/UiPrompts.h"
#include "windows/DialogControls.h"
#include "windows/MyExperiment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The pages of pcProcess, by index, and the Process keys that show them.
enum tPage { SourcePage, TempPage, TablePage, ChartPage, StatPage };
// The order must follow tPage, because InitExperiment uses one index for the key, the tab and the
// tick. Page 3, ChartPage, reads tsChart.TabVisible.
const char* const kPageKeys[] = {"tsSourceData.TabVisible", "tsTempData.TabVisible", "tsTable.TabVisible",
                                 "tsChart.TabVisible", "tsStat.TabVisible"};

// addTab appends, so the order of the NewPage calls fixes each tab's index. The object name
// matters too: TablePageControls derives its tool bar's name from it.
QWidget* NewPage(QTabWidget* pages, const char* name, const QString& caption)
{
    auto* page = new QWidget(pages);
    page->setObjectName(QLatin1String(name));
    pages->addTab(page, caption);
    return page;
}

// The parent layout takes ownership of the new row, so callers just fill it and must not delete
// it.
QHBoxLayout* Row(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    return row;
}

// The buddy has to exist by now, so the pages create their spinners and the combo before they lay
// out the rows.
QLabel* Caption(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The editor has two owners: the returned pointer and, when owner is not null, its Qt parent. The
// pointer must let go first; deleting the editor takes it off its parent, but a parent destroyed
// earlier would delete the editor under the pointer. The arguments also change places on the way
// to the constructor.
std::unique_ptr<IProcessSetupEditor> CreateProcessSetupEditor(QWidget* owner, IMainServices* main)
{
    return std::make_unique<TfmProcessSetup>(main, owner);
}

TfmProcessSetup::TfmProcessSetup(IMainServices* mainServices, QWidget* owner) : QDialog(owner), FMain(mainServices)
{
    setObjectName(QStringLiteral("fmProcessSetup"));
    setWindowTitle(QStringLiteral("Настройка обработки"));
    alMain = new tActionList(this, QStringLiteral("alMain"));
    // Must come before the pages: their tool bars and AttachListActions use the action pointers,
    // which are null until this has run.
    BuildActions();

    clbConfig = MakeCheckList(this, QStringLiteral("clbConfig"),
                              {QStringLiteral("Исх. данные"), QStringLiteral("Промеж. данные"), QStringLiteral("Таблица"),
                               QStringLiteral("График"), QStringLiteral("Статистика")});
    FitCheckListToItems(*clbConfig);
    chSynch = new QCheckBox(QStringLiteral("&Синхронизировать маркеры датчиков"), this);
    chSynch->setObjectName(QStringLiteral("chSynch"));
    pcProcess = new QTabWidget(this);
    pcProcess->setObjectName(QStringLiteral("pcProcess"));
    // These four calls must keep their order to match tPage: the source pages take tabs 0 and 1,
    // the table 2, the chart 3 and the statistics 4.
    BuildSourcePages();
    BuildTablePage();
    BuildChartPage();
    BuildStatPage();
    pcProcess->setCurrentWidget(tsTable);

    auto* left = new QVBoxLayout;
    left->addWidget(clbConfig);
    left->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(pcProcess, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    auto* bottom = OkCancelRow(this, bbOK, bbCancel);
    bottom->insertWidget(0, chSynch);
    layout->addLayout(bottom);
    resize(820, 560);

    // Page 0 of pcChart already exists and needs its key list. ChartCount() counts these lists,
    // not the tabs, so without this entry it would give 0 while one chart is shown.
    FChartKeys.push_back({QStringLiteral("Name=") + pcChart->tabText(0)});
    // The ticks are set before itemChanged is connected. With the handler attached, a row that
    // becomes ticked would also select its page, and the dialog could open on the last one instead
    // of on tsTable.
    for (int i = 0; i < clbConfig->count(); ++i)
        SetTicked(*clbConfig, i, true);
    SetListValue(FTableDefs, QStringLiteral("FooterRowCount"), QStringLiteral("0"));
    connect(clbConfig, &QListWidget::itemChanged, this,
            GuardedSlot([this](QListWidgetItem* item) { clbConfigClickCheck(clbConfig->row(item)); }));
}

// jvmdTable and jvmdStat are members and die as soon as this body ends, while the grids are child
// widgets that live on until the QWidget base is destroyed. Detaching them here keeps them from
// pointing at dead tables in between.
TfmProcessSetup::~TfmProcessSetup()
{
    // The grids go before the tables they show.
    dbgeTable->SetDataSet(nullptr);
    dbgeStat->SetDataSet(nullptr);
}

void TfmProcessSetup::BuildActions()
{
    // Stores the new action in the member passed by reference. The name becomes part of the tool
    // button's name later, so it should keep its two-letter prefix.
    const auto add = [this](tAction*& action, const char* name, const QString& caption, const QString& hint,
                            const QStringList& keys = {}) {
        action = alMain->Add(QLatin1String(name), caption, hint, keys);
    };
    const QString addCaption = QStringLiteral("&Добавить...");
    const QString addHint = QStringLiteral("Добавить параметр в список");
    const QString deleteCaption = QStringLiteral("&Удалить");
    const QString deleteHint = QStringLiteral("Удалить параметр из списка");
    const QString clearCaption = QStringLiteral("&Очистить");
    const QString clearHint = QStringLiteral("Очистить список параметров");
    add(acSourceListAdd, "acSourceListAdd", addCaption, addHint, {QStringLiteral("Ctrl+Ins")});
    add(acSourceListDelete, "acSourceListDelete", deleteCaption, deleteHint, {QStringLiteral("Ctrl+Del")});
    add(acSourceListClear, "acSourceListClear", clearCaption, clearHint);
    add(acTempListAdd, "acTempListAdd", addCaption, addHint, {QStringLiteral("Ctrl+Ins")});
    add(acTempListDelete, "acTempListDelete", deleteCaption, deleteHint, {QStringLiteral("Ctrl+Del")});
    add(acTempListClear, "acTempListClear", clearCaption, clearHint);

    const QString columnAdd = QStringLiteral("&Добавить столбец");
    const QString columnAddHint = QStringLiteral("Добавить столбец в таблицу");
    const QString columnDrop = QStringLiteral("&Удалить столбец");
    const QString columnDropHint = QStringLiteral("Удалить столбец из таблицы");
    const QString tableClear = QStringLiteral("&Очистить таблицу");
    const QString columnEdit = QStringLiteral("&Редактировать столбец");
    const QString columnEditHint = QStringLiteral("Редактировать столбец таблицы");
    add(acTableAddColumn, "acTableAddColumn", columnAdd, columnAddHint);
    add(acTableDropColumn, "acTableDropColumn", columnDrop, columnDropHint);
    add(acTableClearTable, "acTableClearTable", tableClear, QStringLiteral("Очистить таблицу"));
    add(acTableEditColumn, "acTableEditColumn", columnEdit, columnEditHint);
    add(acStatColumnAdd, "acStatColumnAdd", columnAdd, columnAddHint);
    add(acStatColumnDelete, "acStatColumnDelete", columnDrop, columnDropHint);
    add(acStatClearTable, "acStatClearTable", tableClear, QStringLiteral("Очистить таблицу"));
    add(acStatEditColumn, "acStatEditColumn", columnEdit, columnEditHint);

    add(acChart0X, "acChart0X", QStringLiteral("Ось X"), QStringLiteral("Настроить параметры оси абсцисс"));
    add(acChart0Y, "acChart0Y", QStringLiteral("Ось Y"), QStringLiteral("Настроить параметры оси ординат"));
    add(acChart0Func, "acChart0Func", QStringLiteral("&Функции..."),
        QStringLiteral("Настроить список аппроксимирующих функций"));
    add(acChart0Params, "acChart0Params", QStringLiteral("&Параметры графика"),
        QStringLiteral("Настроить параметры отображения графика"));

    // The list editors do not exist yet. The handlers capture this and dereference vleSource or
    // vleTemp when they run, so no list may be bound here in advance.
    acSourceListAdd->OnExecute = [this](QObject*) { AddListRow(*vleSource); };
    acSourceListDelete->OnExecute = [this](QObject*) { DeleteListRow(*vleSource); };
    acSourceListDelete->OnUpdate = [this](tAction* a) { UpdateDeleteAction(a, *vleSource); };
    acSourceListClear->OnExecute = [this](QObject*) { ClearList(*vleSource); };
    acTempListAdd->OnExecute = [this](QObject*) { AddListRow(*vleTemp); };
    acTempListDelete->OnExecute = [this](QObject*) { DeleteListRow(*vleTemp); };
    acTempListDelete->OnUpdate = [this](tAction* a) { UpdateDeleteAction(a, *vleTemp); };
    acTempListClear->OnExecute = [this](QObject*) { ClearList(*vleTemp); };

    // Edit needs a column; drop is refused only by a count of exactly "0", so a new editor's list,
    // which has no count, offers it (and an empty chooser then does nothing).
    const auto editable = [](const QStringList& defs) { return ReadInt(defs, QStringLiteral("FieldCount"), 0) != 0; };
    const auto droppable = [](const QStringList& defs) { return ListValue(defs, QStringLiteral("FieldCount")) != u"0"; };
    // TableSide() is called inside the handler, on every run, and not captured. A side holds
    // references to the grid and the footer spinner, and those are created later, in
    // BuildTablePage; the statistics handlers wait for BuildStatPage in the same way.
    acTableAddColumn->OnExecute = [this](QObject*) { AddColumn(TableSide()); };
    acTableEditColumn->OnExecute = [this](QObject*) { EditColumn(TableSide()); };
    // The test is captured by value because editable is a local that is gone when BuildActions
    // returns; droppable is handled alike. The definition list is read through this, so an update
    // sees its present state.
    acTableEditColumn->OnUpdate = [this, editable](tAction* a) { a->SetEnabled(editable(FTableDefs)); };
    acTableDropColumn->OnExecute = [this](QObject*) { DropColumn(TableSide()); };
    acTableDropColumn->OnUpdate = [this, droppable](tAction* a) { a->SetEnabled(droppable(FTableDefs)); };
    acTableClearTable->OnExecute = [this](QObject*) { ClearTable(TableSide()); };
    acStatColumnAdd->OnExecute = [this](QObject*) { AddColumn(StatSide()); };
    acStatEditColumn->OnExecute = [this](QObject*) { EditColumn(StatSide()); };
    acStatEditColumn->OnUpdate = [this, editable](tAction* a) { a->SetEnabled(editable(FStatDefs)); };
    acStatColumnDelete->OnExecute = [this](QObject*) { DropColumn(StatSide()); };
    acStatColumnDelete->OnUpdate = [this, droppable](tAction* a) { a->SetEnabled(droppable(FStatDefs)); };
    acStatClearTable->OnExecute = [this](QObject*) { ClearTable(StatSide()); };

    // The flag picks the axis: true for X, false for Y. One handler serves both.
    acChart0X->OnExecute = [this](QObject*) { acChartAxisExecute(true); };
    acChart0Y->OnExecute = [this](QObject*) { acChartAxisExecute(false); };
    acChart0Func->OnExecute = [this](QObject*) { acChart0FuncExecute(); };
    acChart0Params->OnExecute = [this](QObject*) { acChart0ParamsExecute(); };
}

void TfmProcessSetup::AttachListActions(tValueListEditor& list, tAction* add, tAction* remove, tAction* clear)
{
    // Both lists answer Ctrl+Ins and Ctrl+Del; each pair works only while its own list has the
    // focus, so the keys never claim two actions at once.
    for (tAction* action : {add, remove, clear}) {
        // Takes the action off the dialog, so that the dialog is not among the widgets whose focus
        // makes the shortcut work. It does nothing if the action was not there.
        removeAction(action);
        action->setShortcutContext(Qt::WidgetShortcut);
        list.addAction(action);
    }
    // The right-click menu is made from the list's own actions, in the order they were added: add,
    // delete, clear.
    list.setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TfmProcessSetup::BuildSourcePages()
{
    // Builds one parameter page. The list comes as a reference to the member pointer, so the
    // member is set before AttachListActions and the caller use it. The actions must be three, in
    // the order add, delete, clear, since they are taken by index below.
    const auto build = [this](QWidget* page, tValueListEditor*& list, const char* name, QList<tAction*> actions) {
        list = new tValueListEditor(page);
        list->setObjectName(QLatin1String(name));
        list->SetTitles(QStringLiteral("Параметр"), QStringLiteral("Значение"));
        QWidget* bar = NewToolBar(page, QLatin1String(name) + QLatin1String("Bar"));
        // The button's name swaps the first two letters of the action's name: acTempListAdd gives
        // tbTempListAdd. The two objects therefore keep different names for FindComponentByName.
        for (tAction* action : actions)
            AddToolButton(bar, QStringLiteral("tb") + action->objectName().mid(2), action);
        static_cast<QHBoxLayout*>(bar->layout())->addStretch(1);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(bar);
        layout->addWidget(list, 1);
        AttachListActions(*list, actions[0], actions[1], actions[2]);
    };
    tsSource = NewPage(pcProcess, "tsSource", QStringLiteral("Исх. данные"));
    build(tsSource, vleSource, "vleSource", {acSourceListAdd, acSourceListDelete, acSourceListClear});
    // Only the source list is told to make its keys editable; the intermediate list keeps the
    // editor's default.
    vleSource->SetKeysEditable(true);
    tsTempData = NewPage(pcProcess, "tsTempData", QStringLiteral("Промеж. данные"));
    build(tsTempData, vleTemp, "vleTemp", {acTempListAdd, acTempListDelete, acTempListClear});
}

// Makes the bar shared by the table and statistics pages. The page must already have its object
// name, which gives tsTableBar or tsStatBar.
QWidget* TfmProcessSetup::TablePageControls(QWidget* page, tStepSpinBox* footers, const QList<tAction*>& actions)
{
    QWidget* bar = NewToolBar(page, page->objectName() + QLatin1String("Bar"));
    for (tAction* action : actions)
        AddToolButton(bar, QStringLiteral("tb") + action->objectName().mid(2), action);
    auto* barLayout = static_cast<QHBoxLayout*>(bar->layout());
    barLayout->addStretch(1);
    barLayout->addWidget(Caption(bar, QStringLiteral("Нижних колонтитулов :"), footers));
    // The spinner was created as a child of the page; adding it to the bar's layout makes the bar
    // its parent.
    barLayout->addWidget(footers);
    return bar;
}

void TfmProcessSetup::BuildTablePage()
{
    tsTable = NewPage(pcProcess, "tsTable", QStringLiteral("Таблица"));
    dbgeTable = new tDataGrid(tsTable);
    dbgeTable->setObjectName(QStringLiteral("dbgeTable"));
    upFooters = new tStepSpinBox(tsTable, QStringLiteral("upFooters"), 0, 5, 0);
    // The order of the modes is a contract: InitExperiment sets the index from its own list of
    // mode words, and cbModeChange tests for index 1. A new mode has to be added to both lists at
    // the same place.
    cbMode = MakeCombo(tsTable, "cbMode",
                       {QStringLiteral("Добавление"), QStringLiteral("Перезапись"), QStringLiteral("Редактирование"),
                        QStringLiteral("Перезапись и Добавление"), QStringLiteral("Перезапись (Множественно)")},
                       0);
    chAutoAdd = new QCheckBox(QStringLiteral("Добавлять точки автоматически"), tsTable);
    chAutoAdd->setObjectName(QStringLiteral("chAutoAdd"));
    chAutoAdd->setEnabled(false);
    // activated is emitted for the user's choice, not for setCurrentIndex. Loading a template
    // therefore does not run cbModeChange, which would replace the tick read from UseAutoAdd.
    connect(cbMode, &QComboBox::activated, this, GuardedSlot([this] { cbModeChange(); }));

    auto* layout = new QVBoxLayout(tsTable);
    // The spinner reports its old and new positions; the footers need just the new one.
    upFooters->OnStep = [this](int, int to) { FootersStep(TableSide(), to); };
    layout->addWidget(
        TablePageControls(tsTable, upFooters, {acTableAddColumn, acTableEditColumn, acTableDropColumn, acTableClearTable}));
    QHBoxLayout* modeRow = Row(layout);
    modeRow->addWidget(Caption(tsTable, QStringLiteral("Режим таблицы :"), cbMode));
    modeRow->addWidget(cbMode);
    modeRow->addWidget(chAutoAdd);
    modeRow->addStretch(1);
    layout->addWidget(dbgeTable, 1);
}

void TfmProcessSetup::BuildStatPage()
{
    tsStat = NewPage(pcProcess, "tsStat", QStringLiteral("Статистика"));
    dbgeStat = new tDataGrid(tsStat);
    dbgeStat->setObjectName(QStringLiteral("dbgeStat"));
    udStatFooters = new tStepSpinBox(tsStat, QStringLiteral("udStatFooters"), 0, 5, 0);
    chEditable = new QCheckBox(QStringLiteral("Разрешить редактирование"), tsStat);
    chEditable->setObjectName(QStringLiteral("chEditable"));
    auto* layout = new QVBoxLayout(tsStat);
    udStatFooters->OnStep = [this](int, int to) { FootersStep(StatSide(), to); };
    layout->addWidget(TablePageControls(tsStat, udStatFooters,
                                        {acStatColumnAdd, acStatEditColumn, acStatColumnDelete, acStatClearTable}));
    layout->addWidget(chEditable);
    layout->addWidget(dbgeStat, 1);
}

// Page 0 is made here once and stays as the model: AddChartPage copies it for the further charts.
void TfmProcessSetup::BuildChartPage()
{
    tsChart = NewPage(pcProcess, "tsChart", QStringLiteral("График"));
    udChartCount = new tStepSpinBox(tsChart, QStringLiteral("udChartCount"), 1, 5, 1);
    udChartCount->OnStep = [this](int from, int to) { udChartCountChangingEx(from, to); };
    pcChart = new QTabWidget(tsChart);
    pcChart->setObjectName(QStringLiteral("pcChart"));
    // pcChart must exist first, because MakeChartPage inserts the new page into it.
    tsChart0 = MakeChartPage(0);
    // The tool bar and the plot are found by object name, so these strings must match the names
    // MakeChartPage gives. A mismatch would leave the pointer null.
    tbChart0 = tsChart0->findChild<QWidget*>(QStringLiteral("tbChart0"));
    Plot0 = tsChart0->findChild<chart::Plot*>(QStringLiteral("Plot0"));

    auto* layout = new QVBoxLayout(tsChart);
    QHBoxLayout* countRow = Row(layout);
    countRow->addWidget(Caption(tsChart, QStringLiteral("Количество графиков :"), udChartCount));
    countRow->addWidget(udChartCount);
    countRow->addStretch(1);
    layout->addWidget(pcChart, 1);
}

bool TfmProcessSetup::Exec() { return Prompts().ExecDialog(*this) == QDialog::Accepted; }

// Ticks the box even when it is disabled, so a fixed state can still be shown. InitExperiment sets
// the tick as well; whichever is called later wins.
void TfmProcessSetup::SetSynch(bool enabled, bool checked)
{
    chSynch->setEnabled(enabled);
    chSynch->setChecked(checked);
}

// Hides the tab without removing it. The page keeps its contents, and the tabs after it keep their
// indexes, on which the match with tPage and clbConfig depends.
void TfmProcessSetup::SetPageShown(int page, bool shown)
{
    pcProcess->setTabVisible(page, shown);
}

// The row number serves as the page index. Ticking a row also brings its page to the front;
// unticking just hides the tab.
void TfmProcessSetup::clbConfigClickCheck(int item)
{
    const bool shown = IsTicked(*clbConfig, item);
    SetPageShown(item, shown);
    if (shown)
        pcProcess->setCurrentIndex(item);
}

// Sets the tick as well as the enabled state, so an earlier choice by the user is dropped. Index 1
// gives an enabled, ticked box; index 3, which also rewrites but appends too, gives a disabled,
// cleared one.
void TfmProcessSetup::cbModeChange()
{
    // Only a table that is rewritten whole can take the sensors' readings on its own.
    const bool rewrite = cbMode->currentIndex() == 1;
    chAutoAdd->setEnabled(rewrite);
    chAutoAdd->setChecked(rewrite);
}

void TfmProcessSetup::AddListRow(tValueListEditor& list)
{
    const std::optional<QString> name =
        Prompts().InputBox(QStringLiteral("Ввод данных"), QStringLiteral("Введите название параметра:"), QString());
    if (!name)
        return;
    const int row = list.InsertRow(*name, QString(), true);
    // Column 1 holds the value, which starts empty, so the user can go on to type it at once.
    list.setCurrentCell(row, 1);
    list.setFocus();
}

void TfmProcessSetup::DeleteListRow(tValueListEditor& list) { list.DeleteRow(list.currentRow()); }

void TfmProcessSetup::ClearList(tValueListEditor& list)
{
    if (Prompts().Confirm(QStringLiteral("Вы действительно хотите очистить список?")))
        list.Clear();
}

// The test is the number of rows, not whether a row is selected.
void TfmProcessSetup::UpdateDeleteAction(tAction* action, const tValueListEditor& list)
{
    if (action)
        action->SetEnabled(list.RowCount() > 0);
}

// Searches the whole tree below the dialog, so nested parts such as Plot0 are found, but not the
// dialog itself. The empty name is turned away first because findChild takes a null string as
// matching any object.
QObject* TfmProcessSetup::FindComponentByName(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    return findChild<QObject*>(name);
}

// Loads in an order that matters for the charts: page 0 is filled before the others are copied
// from it. Settings that are missing or unknown do not stop the load.
void TfmProcessSetup::InitExperiment(const tMyExperiment& experiment)
{
    const QStringList& P = experiment.Process;
    {
        // Silences itemChanged while the ticks are set; otherwise clbConfigClickCheck would run
        // and jump from page to page. As the handler is silent, the loop shows or hides the tabs
        // itself. The blocker ends with this scope, so later clicks work again.
        const QSignalBlocker quiet(clbConfig);
        for (int page = SourcePage; page <= StatPage; ++page) {
            const bool shown = ReadFlag(P, QLatin1String(kPageKeys[page]));
            SetPageShown(page, shown);
            SetTicked(*clbConfig, page, shown);
        }
    }
    vleSource->SetStrings(experiment.SourceData);
    vleTemp->SetStrings(experiment.TempData);
    // The key is looked up in exactly this spelling. Any number above zero ticks the box; a
    // missing key reads as 0 and clears it.
    chSynch->setChecked(ReadInt(P, QStringLiteral("Syncronized"), 0) > 0);
    const QString mode = ListValue(P, QStringLiteral("tsTable.Mode")).toUpper();
    const QStringList modes = {QStringLiteral("APPEND"), QStringLiteral("REWRITE"), QStringLiteral("EDIT"),
                               QStringLiteral("REWRITE_APPEND"), QStringLiteral("REWRITE_MULTI")};
    // The word was put in upper case, so rewrite in any letter case selects index 1. A missing or
    // unknown word leaves the combo as it was.
    if (modes.contains(mode))
        cbMode->setCurrentIndex(int(modes.indexOf(mode)));
    chAutoAdd->setChecked(ReadFlag(P, QStringLiteral("UseAutoAdd")));

    // A table whose preview cannot be built is reported; its lines stay, so the user can mend the
    // column and the save keeps what the template had.
    Guarded([&] { LoadTable(TableSide(), experiment.Table); });
    // Guarded separately from the table above, so a bad column in one does not keep the other, or
    // the charts below, from loading.
    Guarded([&] { LoadTable(StatSide(), experiment.Statistic); });
    chEditable->setChecked(ReadFlag(P, QStringLiteral("Stat_Editable")));

    // A count above kMaxChartCount is capped. A missing, zero or negative count ends the load
    // here, leaving the chart pages and their key lists as they are.
    const int count = CappedCount(ReadInt(P, QStringLiteral("ChartCount"), 0), kMaxChartCount, QStringLiteral("ChartCount"));
    if (count <= 0)
        return;
    udChartCount->SetPosition(count);
    // Goes back to one page, so that AddChartPage(i) below finds exactly i pages and appends the
    // next. The loop relies on RemoveLastChartPage dropping an entry of FChartKeys, since
    // ChartCount() reads its size.
    while (ChartCount() > 1)
        RemoveLastChartPage();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            AddChartPage(i);
        // For i = 1 the prefix is Chart1_, seven characters. A line Chart1_Name=Flow is stored in
        // FChartKeys[1] as Name=Flow, while ChartCount matches no prefix because it has no number
        // and underscore. Keys that the template lacks keep what the page's list already held.
        const QString prefix = QStringLiteral("Chart%1_").arg(i);
        for (const QString& line : P) {
            const QString name = SettingName(line);
            if (name.startsWith(prefix, Qt::CaseInsensitive))
                SetListValue(FChartKeys[size_t(i)], name.mid(prefix.size()), SettingValue(line));
        }
        // Runs after all of the page's keys are in, and for page 0 before any copy is made, so the
        // copies start from a page already set up.
        ApplyChartKeys(i);
    }
    // The chart commands work on the active page, so after loading they begin with the first
    // chart.
    pcChart->setCurrentIndex(0);
}
