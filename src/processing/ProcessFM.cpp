/*
 * Runs the processing window: a tab control with source values, intermediate values, a data table,
 * one or more charts and statistics. The constructor builds the actions, then the pages that use
 * them. InitExperiment then shapes the pages from an experiment's key and value lists, the table
 * before the charts and statistics that refer to it. Page switches by mouse, key or SetActivePage
 * first go through pcProcessChanging, which stores a pending table row and takes a picture of the
 * page. The pictures are kept by tab caption.
 */
#include "processing/ProcessFM.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "processing/LinearizationFM.h"
#include "processing/ProcessCheckFR.h"
#include "processing/ProcessTables.h"
#include "processing/ProcessTemplate.h"
#include "processing/ToolBar.h"
#include "services/Settings.h"
#include "windows/CameraWindow.h"
#include "windows/MainServices.h"
#include "windows/MyExperiment.h"
#include "windows/PictureMarkup.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds a template key for one chart: i = 0 and "Name" give "Chart0_Name".
QString ChartKey(int i, const char* key)
{
    return QStringLiteral("Chart%1_").arg(i) + QLatin1String(key);
}

// The tab of a page, -1 when the page is not in the control.
int TabOf(const QTabWidget* pages, const QWidget* page)
{
    return page ? pages->indexOf(const_cast<QWidget*>(page)) : -1;
}

void SetTabVisible(QTabWidget* pages, QWidget* page, bool visible)
{
    // A page that is not in the control is skipped, since tab -1 does not exist.
    const int tab = TabOf(pages, page);
    if (tab >= 0)
        pages->setTabVisible(tab, visible);
}

bool TabVisible(const QTabWidget* pages, const QWidget* page)
{
    const int tab = TabOf(pages, page);
    return tab >= 0 && pages->isTabVisible(tab);
}

// A page of the page control, laid out top to bottom without margins.
QVBoxLayout* NewPage(QTabWidget* pages, QWidget*& page, const char* name)
{
    // The caller's member pointer is set here, but the page is not yet a tab. The caller adds it
    // once it is filled, and the order of those calls is the order of the tabs.
    page = new QWidget(pages);
    page->setObjectName(QLatin1String(name));
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    return box;
}

void ShowAndEnable(tAction* action, bool on)
{
    action->SetVisible(on);
    action->SetEnabled(on);
}

} // namespace

// Qt::Window makes this a window of its own even with an owner, which still deletes it as a child.
// The build order matters: the pages' tool bars take the actions, and the event bindings come
// after the grids exist.
TfmProcess::TfmProcess(IMainServices* mainServices, QWidget* owner) : QWidget(owner, Qt::Window), FMain(mainServices)
{
    setObjectName(QStringLiteral("fmProcess"));
    setWindowTitle(QStringLiteral("Обработка"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    BuildActions();
    BuildPages();
    BindTableEvents();
    BuildCamera();

    // Belongs to no layout and stays hidden here; SetUpCamera hands it to the camera window, which
    // attaches it as its image.
    imPhoto = new QLabel(this);
    imPhoto->setObjectName(QStringLiteral("imPhoto"));
    imPhoto->setGeometry(0, 0, 76, 73);
    imPhoto->setScaledContents(true);
    imPhoto->hide();
    // When no creator is registered, FImgProcess stays empty.
    if (const tPictureMarkupCreator& creator = FindPictureMarkupCreator())
        FImgProcess = creator(this);

    // Half the screen, centred on the main window.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        // The size must be set before the move, which uses it. On a 1920 by 1080 screen the window
        // becomes 960 by 540, and a main window centred at (960, 540) puts its corner at (480,
        // 270).
        const QRect area = screen->geometry();
        resize(area.width() / 2, area.height() / 2);
        const QPoint centre = owner ? owner->geometry().center() : area.center();
        move(centre - QPoint(width() / 2, height() / 2));
    }
}

TfmProcess::~TfmProcess()
{
    // The choosers are children of the window too; deleting them here empties the map while its
    // pointers are still good.
    ClearLinearizations();
    FImgProcess.reset();
    // The grids are children and go after the tables: let them forget the tables first.
    dbgeTable->SetDataSet(nullptr);
    dbgeStat->SetDataSet(nullptr);
}

void TfmProcess::BuildActions()
{
    alMain = new tActionList(this, QStringLiteral("alMain"));
    const auto add = [this](const char* name, const QString& caption, const QString& hint) {
        return alMain->Add(QLatin1String(name), caption, hint);
    };
    acTableFillIncNew = add("acTableFillIncNew", QStringLiteral("Заполнить таблицу..."),
                            QStringLiteral("Заполнить поле таблицы с постоянным инкрементом"));
    acTableDropRecord = add("acTableDropRecord", QStringLiteral("&Удалить запись..."),
                            QStringLiteral("Удалить запись из таблицы данных"));
    acTableClearTable = add("acTableClearTable", QStringLiteral("&Очистить..."), QStringLiteral("Очистить таблицу данных"));
    acTableExportTable = add("acTableExportTable", QStringLiteral("Экспорт &таблицы"),
                             QStringLiteral("Экспортировать данные в текстовый файл"));
    acTableExportPicture = add("acTableExportPicture", QStringLiteral("Экспорт &изображения"),
                               QStringLiteral("Экспортировать данные как изображение"));
    acTableAddStat = add("acTableAddStat", QStringLiteral("&Добавить в статистику"),
                         QStringLiteral("Добавить данные в статистику"));
    acTableSavePoint = add("acTableSavePoint", QStringLiteral("&Сохранить точку"),
                           QStringLiteral("Сохранить текущую точку в таблицу"));
    // The hint doubles as the file to run, so with this empty hint the command does nothing.
    acTableRunExternal = add("acTableRunExternal", QStringLiteral("&Запуск внешней программы"), QString());
    acTableRunExternal->SetVisible(false);
    acStatClearTable = add("acStatClearTable", QStringLiteral("&Очистить..."), QStringLiteral("Очистить таблицу статистики"));
    acStatDropRecord = add("acStatDropRecord", QStringLiteral("&Удалить запись"), QStringLiteral("Удалить запись из статистики"));
    acStatExportTable = add("acStatExportTable", QStringLiteral("Экспорт &таблицы"),
                            QStringLiteral("Экспортировать данные в текстовый файл"));
    acStatExportPicture = add("acStatExportPicture", QStringLiteral("Экспорт &изображения"),
                              QStringLiteral("Экспортировать данные как изображение"));
    acChartCalcCoeff = add("acChartCalcCoeff", QStringLiteral("&Подбор функции"),
                           QStringLiteral("Подбирает наилучшую кривую по методу наименьших квадратов"));
    acChartCalcSum = add("acChartCalcSum", QStringLiteral("&Площадь"), QStringLiteral("Вычислить площадь под кривой"));
    acChartExportPicture = add("acChartExportPicture", QStringLiteral("Экспорт &изображения"),
                               QStringLiteral("Экспортировать данные как изображение"));
    acChartAddStat = add("acChartAddStat", QStringLiteral("&Добавить в статистику"),
                         QStringLiteral("Добавить данные в статистику"));
    acChartX = add("acChartX", QStringLiteral("Ось &X..."), QStringLiteral("Задать пределы по оси X"));
    acChartY = add("acChartY", QStringLiteral("Ось &Y..."), QStringLiteral("Задать пределы по оси Y"));

    acTableClearTable->OnExecute = [this](QObject* sender) { acTableClearTableExecute(sender); };
    acTableDropRecord->OnUpdate = [this](tAction* action) { acTableDropRecordUpdate(action); };
    // Takes over the handler assigned on the line before, so the order counts. Both commands are
    // on exactly when the table is open and has records.
    acTableClearTable->OnUpdate = acTableDropRecord->OnUpdate;
    // Both binders write into the action pointers and so must come after the last action is
    // created.
    BindCommands();
    BindChartCommands();
}

bool TfmProcess::PageVisible(const QWidget* page) const
{
    return TabVisible(pcProcess, page);
}

// Adds the tabs in the order source, intermediate, table, chart, statistics. Later code finds
// pages by their widget and not by number, since further charts shift the tabs behind them.
void TfmProcess::BuildPages()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pcProcess = new QTabWidget(this);
    pcProcess->setObjectName(QStringLiteral("pcProcess"));
    pcProcess->setDocumentMode(true);
    layout->addWidget(pcProcess);

    // The page and the editor come in by reference, so one call sets both members.
    const auto valueList = [this](QWidget*& page, tValueListEditor*& editor, const char* pageName, const char* name,
                                  const QString& caption) {
        QVBoxLayout* box = NewPage(pcProcess, page, pageName);
        editor = new tValueListEditor(page);
        editor->setObjectName(QLatin1String(name));
        editor->SetTitles(QStringLiteral("Параметр"), QStringLiteral("Значение"));
        box->addWidget(editor);
        pcProcess->addTab(page, caption);
    };
    valueList(tsSourceData, vleSource, "tsSourceData", "vleSource", QStringLiteral("Исх. данные"));
    valueList(tsTempData, vleTemp, "tsTempData", "vleTemp", QStringLiteral("Промеж. данные"));
    BuildTablePage();
    // Chart 0 is inserted at the current count, that is behind the last tab: three tabs are there,
    // so it becomes tab 3. This page belongs to the window for good, while further charts come and
    // go with the templates.
    FChartPages.push_back(tChartPage::Create(0, *pcProcess, pcProcess->count(), *alMain));
    tsChart = FChartPages.front()->Page;
    BindChartPage(*FChartPages.front());
    connect(FChartPages.front()->FuncType, &QComboBox::currentIndexChanged, this,
            GuardedSlot([this] { FuncType0Change(0); }));
    BuildStatPage();

    // Set before the signal is connected, so adding the tabs does not run the page-change handler
    // on a half-built window.
    FCurrentPage = pcProcess->currentIndex();
    connect(pcProcess, &QTabWidget::currentChanged, this, GuardedSlot([this] { pcProcessChange(); }));
    // Leaving a page has no signal of its own: watch what switches pages before it happens.
    pcProcess->tabBar()->installEventFilter(this);
    // The tab bar gets clicks, keys and the wheel, the control itself the Ctrl shortcuts, hence a
    // filter on both.
    pcProcess->installEventFilter(this);
}

void TfmProcess::BuildTablePage()
{
    QVBoxLayout* box = NewPage(pcProcess, tsTable, "tsTable");
    tlbTable = NewToolBar(tsTable, QStringLiteral("tlbTable"));
    AddToolButton(tlbTable, QStringLiteral("tbTableFillIncNew"), acTableFillIncNew, true);
    AddToolSeparator(tlbTable, QStringLiteral("tbTableSeparator4"));
    AddToolButton(tlbTable, QStringLiteral("tbTableDropRecord"), acTableDropRecord, true);
    AddToolButton(tlbTable, QStringLiteral("tbTableClearTable"), acTableClearTable, true);
    AddToolSeparator(tlbTable, QStringLiteral("tbTableSeparator0"));
    AddToolButton(tlbTable, QStringLiteral("tbTableExportTable"), acTableExportTable, true);
    AddToolButton(tlbTable, QStringLiteral("tbTableExportPicture"), acTableExportPicture, true);
    AddToolSeparator(tlbTable, QStringLiteral("tbTableSeparator1"));
    AddToolButton(tlbTable, QStringLiteral("tbTableAddStat"), acTableAddStat, true);
    AddToolSeparator(tlbTable, QStringLiteral("tbTableSeparator2"));
    AddToolButton(tlbTable, QStringLiteral("tbTableSavePoint"), acTableSavePoint, true);
    // The external program's button is never shown, and its separator must not end the bar.
    AddToolSeparator(tlbTable, QStringLiteral("tbTableSeparator3"), acTableRunExternal);
    AddToolButton(tlbTable, QStringLiteral("tbTableRunExternal"), acTableRunExternal, true);
    static_cast<QHBoxLayout*>(tlbTable->layout())->addStretch(1);
    box->addWidget(tlbTable);

    // The stretch of 1 gives the grid all spare height; the tool bar and the check panel keep
    // their own.
    dbgeTable = new tDataGrid(tsTable);
    dbgeTable->setObjectName(QStringLiteral("dbgeTable"));
    box->addWidget(dbgeTable, 1);

    pnCheck = new QWidget(tsTable);
    pnCheck->setObjectName(QStringLiteral("pnCheck"));
    auto* checks = new QHBoxLayout(pnCheck);
    checks->setContentsMargins(0, 0, 0, 0);
    checks->setSpacing(0);
    // The stretch stays last in the row and pushes the check frames to the left. SetUpChecks
    // relies on it when it inserts them.
    checks->addStretch(1);
    pnCheck->hide();
    box->addWidget(pnCheck);
    pcProcess->addTab(tsTable, QStringLiteral("Таблица"));
}

void TfmProcess::BuildStatPage()
{
    QVBoxLayout* box = NewPage(pcProcess, tsStat, "tsStat");
    tlbStat = NewToolBar(tsStat, QStringLiteral("tlbStat"));
    AddToolButton(tlbStat, QStringLiteral("tbStatClearTable"), acStatClearTable, true);
    AddToolButton(tlbStat, QStringLiteral("tbStatDropRecord"), acStatDropRecord, true);
    AddToolSeparator(tlbStat, QStringLiteral("tbStatSeparator0"));
    AddToolButton(tlbStat, QStringLiteral("tbStatExportTable"), acStatExportTable, true);
    AddToolButton(tlbStat, QStringLiteral("tbStatExportPicture"), acStatExportPicture, true);
    static_cast<QHBoxLayout*>(tlbStat->layout())->addStretch(1);
    box->addWidget(tlbStat);
    dbgeStat = new tDataGrid(tsStat);
    dbgeStat->setObjectName(QStringLiteral("dbgeStat"));
    // Read-only until SetUpStatistics finds that the template allows editing.
    dbgeStat->SetReadOnly(true);
    box->addWidget(dbgeStat, 1);
    pcProcess->addTab(tsStat, QStringLiteral("Статистика"));
}

// The map holds plain pointers, so the choosers are deleted first and the entries dropped straight
// after; no lookup can meet a dead one.
void TfmProcess::ClearLinearizations()
{
    for (auto& [column, chooser] : FLinearizations)
        delete chooser;
    FLinearizations.clear();
}

// Can run again on the same window: it first drops what an earlier template left, then reads the
// new lists. The table must be set up before the charts, which bind to its fields, and before the
// statistics, which may hide a button that the table's set-up shows.
void TfmProcess::InitExperiment(const tMyExperiment& experiment)
{
    // The set-up switches pages as the form does, without the user's page-change handling.
    const QSignalBlocker quiet(pcProcess);
    const QStringList& P = experiment.Process;
    const QStringList& T = experiment.Table;

    FPointErrors.clear();
    FErrorExpressions.clear();
    // Keyed by plot pointers, so it is emptied before the pages that own those plots are deleted.
    FLegendPositions.clear();
    ClearLinearizations();
    // Chart pages of an earlier set-up go; the first one is the form's own.
    while (FChartPages.size() > 1) {
        // Deleting the widget also takes its tab out of the control; the record that described the
        // page goes next.
        delete FChartPages.back()->Page;
        FChartPages.pop_back();
    }

    pcProcess->setCurrentWidget(tsSourceData);
    // A page's flag is its object name with ".TabVisible" added, such as "tsChart.TabVisible". The
    // steps below ask the tabs' visibility, so it must be settled first.
    for (int tab = 0; tab < pcProcess->count(); ++tab)
        pcProcess->setTabVisible(tab, ReadFlag(P, pcProcess->widget(tab)->objectName() + QLatin1String(".TabVisible")));
    FChartTag = 0;

    if (TabVisible(pcProcess, tsSourceData))
        vleSource->SetStrings(experiment.SourceData);
    if (TabVisible(pcProcess, tsTempData))
        vleTemp->SetStrings(experiment.TempData);

    // Overrides the table's own flag: its tab shows exactly when the template defines fields.
    const bool tableShown = TemplateFieldCount(T) > 0;
    SetTabVisible(pcProcess, tsTable, tableShown);
    if (tableShown)
        SetUpTable(P, T);
    SetUpCamera(experiment);
    if (TabVisible(pcProcess, tsChart))
        SetUpCharts(P);
    if (TabVisible(pcProcess, tsStat))
        SetUpStatistics(P, experiment.Statistic);
    FChartRecalc = ReadInt(P, QStringLiteral("ChartRecalc"), -1);
    FStartChartIndex = ReadInt(P, QStringLiteral("StartChartIndex"), 1);
    // The control's signals are blocked during the set-up, so pcProcessChange has not kept this
    // value up to date.
    FCurrentPage = pcProcess->currentIndex();
}

void TfmProcess::SetUpTable(const QStringList& P, const QStringList& T)
{
    // The row limit and the field count are the table's before its preset rows go in, so that
    // none of them is refused and each is computed as it is stored.
    FTableRowLimit = TemplateRecordCount(T);
    FFieldCount = TemplateFieldCount(T);
    DefineFields(jvmdTable, T);
    // Counted again from the table itself, since DefineFields decides how many fields really
    // exist.
    FFieldCount = jvmdTable.FieldCount();
    dbgeTable->SetDataSet(&jvmdTable);
    FTableMode = int(ReadTableMode(P, tTableWriteMode(FTableMode)));
    const QString caption = ListValue(T, QStringLiteral("Caption"));
    if (!caption.isEmpty())
        pcProcess->setTabText(TabOf(pcProcess, tsTable), caption);

    tGridColumns& columns = dbgeTable->Columns();
    columns.SetMultiTitle(ReadInt(T, QStringLiteral("IsMultiTitle"), 1) > 0);
    QFont titleFont = dbgeTable->Header()->font();
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    // Column n is paired with field n, so both must keep the same order. The width only grows:
    // title lines of 40 and 70 pixels in a column of 64 give max(64, 52) = 64 and then max(64, 82)
    // = 82.
    for (int n = 0; n < columns.Count(); ++n) {
        tGridColumn& column = columns[n];
        const tField& field = jvmdTable.Fields(n);
        // Wide enough for its title's longest line.
        for (const QString& line : columns.ShownTitle(n).split(u'\n'))
            column.Width = std::max(column.Width, titleMetrics.horizontalAdvance(line) + 12);
        column.TitleAlignment = Qt::AlignRight | Qt::AlignVCenter;
        column.ReadOnly = IsReadOnlyColumnName(field.FieldName());
        column.Visible = field.Visible;
        const bool linearization = field.FieldName().startsWith(QLatin1String("_Linearization"));
        column.TitleColor = linearization ? QColor(0x80, 0x00, 0x80) : QColor(Qt::blue);
        column.TitleButton = linearization;
        if (linearization) {
            // One chooser for each linearization column, found later by the field's name. The
            // window is its parent, and ClearLinearizations deletes it earlier when another
            // template is set up.
            auto* chooser = new TfmLinearization(this);
            chooser->Init(T, field.FieldName());
            FLinearizations[field.FieldName()] = chooser;
        }
    }
    // The columns were changed in place, so the grid is told once, after the last of them.
    columns.Changed();
    BindPictureCells(*dbgeTable, true);
    DefineFooters(columns, T);

    const bool autoAdd = ReadFlag(P, QStringLiteral("UseAutoAdd"));
    ShowAndEnable(acTableSavePoint, autoAdd);
    tlbTable->findChild<QWidget*>(QStringLiteral("tbTableSeparator2"))->setVisible(autoAdd);
    // Uses the tab visibility that InitExperiment has just set; without a statistics page there is
    // nothing to add to. SetUpStatistics may hide the button again.
    const bool statShown = TabVisible(pcProcess, tsStat);
    ShowAndEnable(acTableAddStat, statShown);
    tlbTable->findChild<QWidget*>(QStringLiteral("tbTableSeparator1"))->setVisible(statShown);
    SetUpChecks(T);
}

// Rebuilds the check panel from the template. It needs the table's fields in place, because a
// check can be linked to one of them.
void TfmProcess::SetUpChecks(const QStringList& T)
{
    // CheckFrames returns a list of its own, so deleting the frames does not disturb the loop.
    // Each deleted frame also leaves the panel's layout.
    for (TfrProcessCheck* frame : CheckFrames())
        delete frame;
    FCheckCount = CappedCount(ReadInt(T, QStringLiteral("CheckValuesCount"), 0), kMaxTemplateCount,
                              QStringLiteral("CheckValuesCount"));
    pnCheck->setVisible(FCheckCount > 0);
    auto* row = static_cast<QHBoxLayout*>(pnCheck->layout());
    for (int c = 0; c < FCheckCount; ++c) {
        const QString prefix = QStringLiteral("CheckValues%1_").arg(c);
        auto* frame = new TfrProcessCheck(pnCheck);
        frame->setObjectName(QStringLiteral("frProcessCheck_%1").arg(c));
        frame->SetCaption(ListValue(T, prefix + QLatin1String("Caption")));
        frame->FPrecision = ReadReal(T, prefix + QLatin1String("Precision"), 0.001);
        frame->edCheck->clear();
        frame->FFunction = ListValue(T, prefix + QLatin1String("Func"));
        frame->FRequired = ReadFlag(T, prefix + QLatin1String("Required"));
        frame->FOnce = ReadFlag(T, prefix + QLatin1String("Once"));
        const int linked = ReadInt(T, prefix + QLatin1String("LinkedColumn"), -1);
        // Column 0 cannot be linked, because a tag of 0 means "not linked". In a table of 5 fields
        // 1 to 4 are accepted; 0, 5 and the default -1 leave the check without a link.
        if (linked > 0 && linked < jvmdTable.FieldCount()) {
            frame->FLinkedColumn = linked;
            frame->FLinkedField = &jvmdTable.Fields(linked);
            frame->SetTag(linked);
        }
        frame->OnAnsweredRight = [this] { emit CheckAnswered(); };
        // Inserts before the closing stretch: the first frame finds one item and goes to place 0,
        // the second finds two and goes to place 1, so the frames keep the template's order.
        row->insertWidget(row->count() - 1, frame);
    }
}

void TfmProcess::SetUpCamera(const tMyExperiment& experiment)
{
    // Only an experiment with a sensor named exactly "CAMERA" gets the picture label attached.
    const bool camera = std::any_of(experiment.Sensors.begin(), experiment.Sensors.end(),
                                    [](const tMySensor& sensor) { return sensor.Name == QLatin1String("CAMERA"); });
    if (!camera || !FMain)
        return;
    if (ICameraWindow* window = FMain->CameraWindow())
        window->AttachImage(imPhoto);
}

// Makes the pages for charts 1 and up, then sets up each chart from its own keys. Chart 0 reuses
// the page built with the window, so a count of 1 creates nothing.
void TfmProcess::SetUpCharts(const QStringList& P)
{
    const int count = CappedCount(ReadInt(P, QStringLiteral("ChartCount"), 0), kMaxChartCount, QStringLiteral("ChartCount"));
    // One more than the number of charts: three charts give 4.
    FChartTag = count + 1;
    // Further charts go right behind the first one and ahead of the statistics: with chart 0 at
    // tab 3, chart 1 takes tab 4 and the statistics move to 5.
    const int first = TabOf(pcProcess, tsChart);
    for (int i = 0; i < count; ++i) {
        if (i >= 1) {
            FChartPages.push_back(tChartPage::Create(i, *pcProcess, first + i, *alMain));
            // The look is copied before SetUpChart runs, so the chart's own keys have the last
            // word.
            FChartPages.back()->CopyLookFrom(*FChartPages.front());
            BindChartPage(*FChartPages.back());
            connect(FChartPages.back()->FuncType, &QComboBox::currentIndexChanged, this,
                    GuardedSlot([this, i] { FuncType0Change(i); }));
        }
        SetUpChart(*FChartPages[size_t(i)], P);
    }
}

// Applies one chart's keys to its page: functions, buttons, markers, axes and the source of its
// points. The table's fields must be defined already, because the points are bound to them by
// index.
void TfmProcess::SetUpChart(tChartPage& page, const QStringList& P)
{
    const int i = page.Index;
    const auto key = [i](const char* name) { return ChartKey(i, name); };
    pcProcess->setTabText(TabOf(pcProcess, page.Page), ListValue(P, key("Name")));
    const int functions = CappedCount(ReadInt(P, key("FunctionCount"), 0), kMaxTemplateCount, key("FunctionCount"));
    page.Sort = ReadInt(P, key("Sort"), 1);

    {
        // Clearing and filling the list would otherwise run FuncType0Change for a chooser that is
        // only half filled.
        const QSignalBlocker quiet(page.FuncType);
        page.FuncType->clear();
        page.FuncHolder->SetStrings(P);
        for (int k = 0; k < functions; ++k)
            page.FuncType->addItem(ListValue(P, ChartKey(i, "Function") + QString::number(k)));
        if (functions > 0)
            page.FuncType->setCurrentIndex(ReadInt(P, key("DefFunction"), 0));
        // A further page starts as a copy of the first one: a chart with functions shows its
        // chooser even when the first chart had none.
        page.FuncType->setVisible(functions > 0);
    }
    page.lbDelta->setVisible(ReadFlag(P, key("ShowDelta")));

    // isHidden asks for the chooser's own flag. isVisible would be false for each page that is not
    // on screen, and the buttons would vanish with it.
    const bool chooser = !page.FuncType->isHidden();
    const auto show = [&page](const char* name, bool on) {
        // A page without a button of that name is passed over.
        if (QWidget* button = page.Button(QLatin1String(name)))
            button->setVisible(on);
    };
    show("tbChartSeparator0", chooser);
    show("tbChartCalcCoeff", chooser);
    show("tbChartCalcSum", ReadInt(P, key("CalcSum"), 0) > 0);
    acChartCalcSum->SetTag(ReadInt(P, key("SumIntervalCount"), 0));
    // StatChart counts from 1: a value of 2 puts the button on the chart with index 1, and 0 or no
    // key puts it on none.
    const bool addStat = ReadInt(P, QStringLiteral("StatChart"), 0) == i + 1;
    show("tbChartAddStat", addStat);
    show("tbChartSeparator1", addStat);
    const bool interval = ReadInt(P, key("UseInterval"), 0) == 1;
    show("tbChartInterval", interval);
    show("tbChartSeparator2", interval);
    const bool limits = ReadInt(P, key("ManualLimits"), 0) == 1;
    show("tbChartX", limits);
    show("tbChartSeparator3", limits);
    show("tbChartY", limits);

    // A missing key reads as 0, so a chart has no markers unless its template asks for them.
    if (ReadInt(P, key("UseMarker"), 0) == 0) {
        page.vMarker->setAttached(false);
        page.hMarker->setAttached(false);
    }
    if (ReadInt(P, key("UseInterval"), 0) == 0) {
        page.bMarker->setAttached(false);
        page.eMarker->setAttached(false);
        page.bMarker->setVisible(false);
        page.eMarker->setVisible(false);
    }
    if (ReadInt(P, key("ShowAxis"), 0) == 1) {
        page.XAxis->setVisible(true);
        page.YAxis->setVisible(true);
    }

    // Reads one axis; for chart 0 and "Y" the lower limit's key is "Chart0_Y_Min". Missing keys
    // give the range 0 to 10 with 11 ticks. An empty label format leaves the axis with the one it
    // has.
    const auto axis = [&](chart::Axis& target, const char* letter) {
        const QString prefix = ChartKey(i, letter);
        const auto axisKey = [&prefix](const char* name) { return prefix + QLatin1String(name); };
        target.setMinMax(ReadReal(P, axisKey("_Min"), 0), ReadReal(P, axisKey("_Max"), 10));
        target.setCaption(ListValue(P, axisKey("_Caption")));
        const QString format = ListValue(P, axisKey("_LabelFormat"));
        if (!format.isEmpty())
            target.setLabelFormat(format);
        target.setTickCount(ReadInt(P, axisKey("_TickCount"), 11));
        target.setAutoMin(ReadFlag(P, axisKey("_AutoMin")));
        target.setAutoMax(ReadFlag(P, axisKey("_AutoMax")));
    };
    axis(page.Plot->leftAxis(), "Y");
    axis(page.Plot->bottomAxis(), "X");

    const QString xName = ListValue(P, key("Points_X"));
    const QString yName = ListValue(P, key("Points_Y"));
    // A name that is not a field of the table gives null here and is treated below as text to be
    // computed.
    const tField* xField = jvmdTable.FindField(xName);
    const tField* yField = jvmdTable.FindField(yName);
    page.Points->setLegend(ListValue(P, key("Points_Legend")));
    FLegendPositions[page.Plot] = ReadInt(P, key("LegendPos"), 0);
    page.Points->setLineVisible(ReadInt(P, key("Points_Connect"), 0) > 0);
    // One filled expression is enough to store the pair, so either of the two may be empty in
    // FErrorExpressions.
    const QString xError = ListValue(P, key("Points_X_Error"));
    const QString yError = ListValue(P, key("Points_Y_Error"));
    if (!xError.isEmpty() || !yError.isEmpty())
        FErrorExpressions[i] = {xError, yError};
    BindErrorBars(page, !xError.isEmpty() || !yError.isEmpty());
    // Points are bound to the table only when both names are fields. If just one is, the binding
    // is cleared and both names are kept as text. One of the two forms is always reset, so nothing
    // of an earlier template remains.
    if (xField && yField) {
        page.Binding = {xField->Index(), yField->Index()};
        page.PointsXText.clear();
        page.PointsYText.clear();
    } else {
        page.Binding = {};
        page.PointsXText = xName;
        page.PointsYText = yName;
    }
}

void TfmProcess::SetUpStatistics(const QStringList& P, const QStringList& S)
{
    // The editing option first: the preset rows go in under it, and an editable table computes
    // none of its rows on its own.
    const bool editable = ReadFlag(P, QStringLiteral("Stat_Editable"));
    FStatEditable = editable;
    dbgeStat->SetReadOnly(!editable);
    dbgeStat->SetEditActions(editable);
    DefineFields(jvmdStat, S);
    dbgeStat->SetDataSet(&jvmdStat);
    DefineFooters(dbgeStat->Columns(), S);
    const QString caption = ListValue(S, QStringLiteral("Caption"));
    if (!caption.isEmpty())
        pcProcess->setTabText(TabOf(pcProcess, tsStat), caption);
    // In an editable table the user picks single cells, otherwise whole rows.
    dbgeStat->View()->setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    tGridColumns& columns = dbgeStat->Columns();
    // In an editable table a column with ':' in its name stays closed to typing. In a table that
    // is not editable the grid as a whole is read-only, so the columns need no mark.
    for (int n = 0; n < columns.Count(); ++n)
        columns[n].ReadOnly = editable && columns[n].FieldName.contains(u':');
    columns.Changed();
    FStatChart = ReadInt(P, QStringLiteral("StatChart"), 0);
    // When a chart feeds the statistics, its own page carries the button and the table's is
    // hidden. This undoes what SetUpTable showed and therefore has to run after it.
    if (FStatChart != 0) {
        acTableAddStat->SetVisible(false);
        tlbTable->findChild<QWidget*>(QStringLiteral("tbTableSeparator1"))->setVisible(false);
    }
}

int TfmProcess::GetVisiblePageCount() const
{
    int count = 0;
    for (int tab = pcProcess->count() - 1; tab >= 0; --tab)
        count += pcProcess->isTabVisible(tab) ? 1 : 0;
    return count;
}

void TfmProcess::RefreshActions()
{
    const QList<tAction*> actions = alMain->Actions();
    for (auto it = actions.crbegin(); it != actions.crend(); ++it)
        (*it)->Update();
    // Taken after the updates, so the picture shows the buttons in their new state.
    SnapshotActivePage();
}

// Keeps one picture for each caption. A newer one replaces the old in place, so the list stays in
// the order the pages were first seen; pages with equal captions share an entry.
void TfmProcess::SnapshotActivePage()
{
    const int tab = pcProcess->currentIndex();
    const QString caption = tab >= 0 ? pcProcess->tabText(tab) : QString();
    // Grabs the whole window, tabs included, and not just the page.
    const QImage picture = grab().toImage();
    for (auto& [name, image] : FPageSnapshots)
        if (name == caption) {
            image = picture;
            return;
        }
    FPageSnapshots.append({caption, picture});
}

std::vector<tPageSnapshot> TfmProcess::PageSnapshots() const
{
    std::vector<tPageSnapshot> snapshots;
    for (const auto& [caption, picture] : FPageSnapshots)
        snapshots.push_back({caption, picture});
    return snapshots;
}

// Switches pages from code with the same steps as a user's switch. A page that is already current
// or not in the control changes nothing.
void TfmProcess::SetActivePage(QWidget* page)
{
    const int tab = TabOf(pcProcess, page);
    if (tab < 0 || tab == pcProcess->currentIndex())
        return;
    // The event filter sees only the user's input, so the leaving step is called by hand. If the
    // pending row cannot be stored, the exception skips the switch.
    pcProcessChanging();
    pcProcess->setCurrentIndex(tab);
}

void TfmProcess::ShowTablePage(bool)
{
    // Shown first, so that FormShow has run before the page is switched.
    show();
    raise();
    SetActivePage(tsTable);
}

void TfmProcess::ClearTable()
{
    acTableClearTable->Execute();
}

QObject* TfmProcess::FindComponentByName(const QString& name) const
{
    // An empty name would match the first child that has no name.
    if (name.isEmpty())
        return nullptr;
    for (QObject* child : findChildren<QObject*>())
        if (child->objectName() == name)
            return child;
    return nullptr;
}

// Looks through the charts in order and returns the first match, so a series name should be unique
// across all charts.
chart::Series* TfmProcess::FindSeries(const QString& name) const
{
    for (const auto& page : FChartPages)
        if (chart::Series* series = page->Plot->series(name))
            return series;
    return nullptr;
}

chart::LineMarker* TfmProcess::FindMarker(const QString& name) const
{
    for (const auto& page : FChartPages)
        if (chart::LineMarker* marker = page->Plot->marker(name))
            return marker;
    return nullptr;
}

// Gives each page the number its kind works with: the write mode for the table, FStatChart for the
// statistics, index plus one for a chart. The remaining pages and null give 0.
int TfmProcess::PageTag(const QWidget* page) const
{
    if (!page)
        return 0;
    if (page == tsTable)
        return FTableMode;
    if (page == tsStat)
        return FStatChart;
    for (const auto& chart : FChartPages)
        if (chart->Page == page)
            return chart->Index + 1;
    return 0;
}

int TfmProcess::ActiveChartIndex() const
{
    // Chart 2 has tag 3 and gives 2, and a page with tag 0 gives -1. The table and statistics
    // pages return their own tag less one, so the result names the shown chart only while a chart
    // page is current.
    return PageTag(pcProcess->currentWidget()) - 1;
}

tChartPage* TfmProcess::ChartPage(int index) const
{
    // Any index out of range gives null. The page stays owned by FChartPages, so the pointer must
    // not be kept over another InitExperiment.
    return index >= 0 && index < int(FChartPages.size()) ? FChartPages[size_t(index)].get() : nullptr;
}

QList<TfrProcessCheck*> TfmProcess::CheckFrames() const
{
    // The panel's children are the only list of frames, so a deleted frame needs no other
    // clean-up. Widgets inside the frames are not searched.
    return pnCheck->findChildren<TfrProcessCheck*>(Qt::FindDirectChildrenOnly);
}

TfmLinearization* TfmProcess::Linearization(const QString& column) const
{
    const auto it = FLinearizations.find(column);
    // Uses find and not the index operator, which would add an empty entry for an unknown column.
    return it == FLinearizations.end() ? nullptr : it->second;
}

void TfmProcess::FormShow()
{
    RefreshActions();
}

void TfmProcess::FormHide()
{
    SnapshotActivePage();
}

// Closing destroys the window only when there is no main window or its experiment id is -1;
// otherwise it is just hidden and keeps its data.
void TfmProcess::FormClose()
{
    const bool free = !FMain || FMain->ExperimentID() == -1;
    if (free) {
        // The camera must let go of imPhoto before the label is destroyed with the window.
        if (ICameraWindow* camera = FMain ? FMain->CameraWindow() : nullptr)
            camera->DetachImage();
        // The deletion waits for the event loop, so the picture below can still be taken and the
        // close event can finish.
        deleteLater();
    }
    SnapshotActivePage();
}

// Runs while the old page is still current. A row in edit or insert is posted first, so the
// picture shows it stored; an error from the post passes to the caller, which then does not
// switch.
void TfmProcess::pcProcessChanging()
{
    const tDataSetState state = jvmdTable.State();
    if (state == tDataSetState::Edit || state == tDataSetState::Insert)
        jvmdTable.Post();
    SnapshotActivePage();
}

void TfmProcess::pcProcessChange()
{
    FCurrentPage = pcProcess->currentIndex();
    RefreshActions();
    SnapshotActivePage();
}

// The fitted curve and its deviation belong to the function chosen before, so both are cleared
// until a new fit is made.
void TfmProcess::FuncType0Change(int chartIndex)
{
    if (tChartPage* page = ChartPage(chartIndex)) {
        page->Line->clear();
        page->lbDelta->clear();
    }
    RefreshActions();
}

void TfmProcess::acTableClearTableExecute(QObject*)
{
    // Closing and opening again empties the table; the preset rows of the experiment's template
    // are then put back.
    jvmdTable.Close();
    jvmdTable.Open();
    if (FMain) {
        // The catalogue is read without adding a record for an id it does not hold.
        const auto& catalogue = FMain->Catalogue();
        // An id that the catalogue lacks leaves the table without preset rows.
        const auto it = catalogue.find(FMain->ExperimentID());
        if (it != catalogue.end())
            ApplyTableTemplate(jvmdTable, it->second.Table);
    }
    FChecks.clear();
    // Called by hand so that whatever follows a post is also brought up to date when no row was
    // stored at all.
    if (jvmdTable.AfterPost)
        jvmdTable.AfterPost(jvmdTable);
}

void TfmProcess::acTableDropRecordUpdate(tAction* action)
{
    if (action)
        action->SetEnabled(jvmdTable.Active() && jvmdTable.RecordCount() > 0);
}

void TfmProcess::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimized
    // window. They are skipped, so FormShow runs only when the program itself shows the window.
    if (!event->spontaneous())
        Guard([this] { FormShow(); });
}

void TfmProcess::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        Guard([this] { FormHide(); });
}

// The result of the guard is not asked: the window closes even if the closing steps fail.
void TfmProcess::closeEvent(QCloseEvent* event)
{
    Guard([this] { FormClose(); });
    event->accept();
}

// Catches input that may switch the page before the control handles it, because the control's own
// signal comes only after the switch.
bool TfmProcess::eventFilter(QObject* watched, QEvent* event)
{
    bool switching = false;
    if (watched == pcProcess->tabBar()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int tab = pcProcess->tabBar()->tabAt(mouse->position().toPoint());
            // Only a left click on another tab counts; a click on the current tab or beside the
            // tabs leaves the pending row in edit.
            switching = mouse->button() == Qt::LeftButton && tab >= 0 && tab != pcProcess->currentIndex();
        } else {
            // Any key or wheel turn on the tab bar counts, so a pending row may be stored even
            // when the page then stays.
            switching = event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel;
        }
    } else if (watched == pcProcess && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl with Tab, Backtab, Page Up or Page Down is taken as a page switch; other keys must
        // not store the row the user is typing.
        switching = (key->modifiers() & Qt::ControlModifier)
                    && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_PageUp
                        || key->key() == Qt::Key_PageDown);
    }
    // A pending row that cannot be stored keeps the page where it is.
    if (switching && !Guard([this] { pcProcessChanging(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

// The window is held by a smart pointer until InitExperiment has succeeded, so a failing template
// destroys it. After the release it lives until its owner deletes it or FormClose does.
IProcessWindow* CreateProcessWindow(IMainServices* mainServices, QWidget* owner, const tMyExperiment& experiment)
{
    auto window = std::make_unique<TfmProcess>(mainServices, owner);
    window->InitExperiment(experiment);
    return window.release();
}
