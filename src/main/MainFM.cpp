/*
 * Builds the program's main window and carries it from construction to shutdown. Construction
 * makes the actions first, because the menu and tool bar are filled from them, and takes in bus
 * messages last. Showing the window starts the clock and a one-time timer that runs the connect
 * command. Closing asks the user unless the session is ending, then stops a running measurement;
 * destruction releases the devices before the child windows are torn down. The remaining commands
 * arrange the child windows, find them by tag and enable actions according to the run state, which
 * is kept in the Stop action.
 */
#include "main/MainFM.h"

#include "device/ComponentUSB.h"
#include "device/DeviceDetector.h"
#include "device/Device.h"
#include "device/FTDILibrary.h"
#include "main/MainDM.h"
#include "main/MainIcons.h"
#include "platform/PanelStatusBar.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/HidIo.h"
#include "platform/EnableTimer.h"
#include "platform/Exception.h"
#include "platform/MdiChildren.h"
#include "services/AppBus.h"
#include "services/Guarded.h"
#include "services/LogFile.h"
#include "services/Paths.h"
#include "services/Settings.h"
#include "services/StringTable.h"
#include "windows/MDIFM.h"
#include "windows/MeasureMDIFM.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSessionManager>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

// The constructor does not set this pointer; the destructor clears it when it still points at the
// window being destroyed.
TfmMain* fmMain = nullptr;

namespace {
const QString kTitle = QStringLiteral("Вельтрана - 1");
constexpr int kCollapsedWidth = 22;
constexpr int kMinExpandedWidth = 120;
// How soon an unattended close tries again after it dismissed a modal window.
constexpr int kUnattendedRetryMs = 50;

// Empty until SetAboutCreator is called; the About command does nothing while it is.
TfmMain::tDialogCreator& AboutCreator()
{
    static TfmMain::tDialogCreator creator;
    return creator;
}

// The bar between the sensor panel and the client area: dragging it widens or narrows the panel.
class tSplitterBar : public QFrame {
public:
    tSplitterBar(QWidget* parent, std::function<void(int)> onDrag) : QFrame(parent), FOnDrag(std::move(onDrag))
    {
        setFixedWidth(4);
        setCursor(Qt::SplitHCursor);
        setFrameStyle(QFrame::VLine | QFrame::Raised);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { FStart = e->globalPosition().toPoint().x(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        // Global coordinates are used because the bar itself moves as the panel changes width,
        // which would shift positions measured from the bar.
        const int x = e->globalPosition().toPoint().x();
        Guarded([&] { FOnDrag(x - FStart); });
        // Moving the start along makes each call pass the step since the last one: a press at 300
        // followed by moves to 310 and 315 passes 10 and then 5.
        FStart = x;
    }

private:
    std::function<void(int)> FOnDrag;
    int FStart = 0;
};

// One row per command. The member pointer lets a single loop create the action and store it in the
// matching field of the window, so a new command needs a row here and, if it does something, a
// bind below.
struct tActionRow {
    tAction* TfmMain::*Member;
    const char* Name;
    const char* Caption;
    const char* Hint;
    QStringList Shortcuts;
};
TfmMain::tWindowCreator& CameraCreator()
{
    static TfmMain::tWindowCreator creator;
    return creator;
}
} // namespace

TfmMain::TfmMain(TdmMain* dataModule, QWidget* owner) : QMainWindow(owner), FDataModule(dataModule)
{
    setObjectName(QStringLiteral("fmMain"));
    // A destructor does not run for an object whose constructor threw, so each handler releases
    // what was already made. EAbort has its own handler first so that it leaves with its type
    // unchanged, while other Exception types go on as a plain Exception with the same message.
    try {
        Construct();
    } catch (const EAbort&) {
        Cleanup();
        throw;
    } catch (const Exception& e) {
        Cleanup();
        throw Exception(e.Message());
    } catch (...) {
        Cleanup();
        throw;
    }
}

// The base class deletes child widgets after this class's members are gone. The windows are
// therefore torn down here, while the members they may reach through the frame still exist.
TfmMain::~TfmMain()
{
    Cleanup();
    // The windows end with the frame.
    TeardownChildren();
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::TeardownChildren()
{
    if (!FClientArea)
        return;
    // Made before the first teardown and asked for its gathered errors after the last. The throw
    // stays inside Guarded because this runs from the destructor, where an escaping exception
    // would end the program.
    tTeardownFailures failures;
    for (TfmMDI* child : MdiChildrenOf<TfmMDI>(FClientArea))
        child->Teardown();
    Guarded([&failures] { failures.ThrowGathered(); });
}

void TfmMain::SetAboutCreator(tDialogCreator creator) { AboutCreator() = std::move(creator); }

void TfmMain::SetCameraCreator(tWindowCreator creator) { CameraCreator() = std::move(creator); }


void TfmMain::Construct()
{
    // The form's font, as every form of the program has it (a missing family falls back).
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    FClientArea = new QMdiArea(this);
    FClientArea->setObjectName(QStringLiteral("ClientArea"));
    FClientArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FClientArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The menu and the tool bar copy the action pointers, so the actions have to exist before
    // either is built. The sensor panel and the tool bar must in turn exist before the layout and
    // HideModeCommands below use them.
    CreateActions();
    CreateMenu();
    CreateToolBar();
    CreateSensorPanel();
    CreateStatusBar();
    CreateTimers();

    auto* centre = new QWidget(this);
    auto* layout = new QHBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(JvRollOut1);
    layout->addWidget(slMain);
    layout->addWidget(FClientArea, 1);
    setCentralWidget(centre);

    ColourClientArea();
    PinToFirstProcessor();
    // Ticks per second of the steady clock, from its compile-time period: a clock that counts
    // nanoseconds has the period 1/1000000000 and gives 1000000000.
    FCounterFrequency = std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;
    if (FCounterFrequency <= 0)
        throw Exception(QStringLiteral("Unsupported hardware: QueryPerformanceFrequency failed."));
    HideModeCommands();
    setWindowTitle(kTitle);
    setWindowIcon(QApplication::windowIcon());
    lvSensors->setEnabled(false);
    lvSensors->setPalette(QPalette(palette().color(QPalette::Button)));
    lvSensors->setBackgroundRole(QPalette::Button);
    Button1Click();
    LoadSettings();
    // Created near the end of construction, so a message that arrives finds the widgets, actions
    // and settings in place.
    FBusReceiver = new tAppBusReceiver([this](const tAppMessage& m) { Guarded([&] { aeMainMessage(m); }); }, this);
#ifndef QT_NO_SESSIONMANAGER
    // The system asks before the session ends; when it does end, the application is told to
    // quit, which closes this window (without the question, the query took it away).
    connect(qApp, &QGuiApplication::commitDataRequest, this, GuardedSlot([this](QSessionManager&) { QueryEndSession(); }));
#endif
}

void TfmMain::CreateActions()
{
    alMain = new tActionList(this, QStringLiteral("alMain"));
    // Exit and the experiment choice list two shortcuts each, such as Alt+X and Alt+Ч: the same
    // key gives one letter in the Latin layout and the other in the Russian one.
    const tActionRow rows[] = {
        {&TfmMain::acFileExit, "acFileExit", "Выход...", "Выйти из программы", {"Alt+X", "Alt+Ч"}},
        {&TfmMain::acHelpAbout, "acHelpAbout", "&О программе...",
         "Вывести сведения о версии программы, разработчиках и авторских правах", {"Ctrl+F1"}},
        {&TfmMain::acHelpContent, "acHelpContent", "&Справка...", "Вывести справочную информацию по пользованию программой",
         {"F1"}},
        {&TfmMain::acMeasureConnect, "acMeasureConnect", "Подключение...", "Осуществить поиск устройств и подключиться к ним",
         {}},
        {&TfmMain::acMeasureInfo, "acMeasureInfo", "&Устройства...", "Получить информацию о подключенных устройствах",
         {"Ctrl+I"}},
        {&TfmMain::acMeasureReset, "acMeasureReset", "&Сброс", "Произвести сброс подключенных устройств", {}},
        {&TfmMain::acMeasureTest, "acMeasureTest", "&Тестирование...", "Протестировать канал передачи данных", {}},
        {&TfmMain::acMeasureList, "acMeasureList", "&Опрос портов...", "Получить список подключенных датчиков", {"Ctrl+L"}},
        {&TfmMain::acMeasureStart, "acMeasureStart", "&Старт", "Запустить измерения для выбранных датчиков", {"Ctrl+S"}},
        {&TfmMain::acMeasureStop, "acMeasureStop", "С&топ", "Остановить измерения", {"Ctrl+T"}},
        {&TfmMain::acMeasureChooseExperiment, "acMeasureChooseExperiment", "Выбор эксперимента...",
         "Выбрать сценарий проведения эксперимента", {"Alt+C", "Alt+С"}},
        {&TfmMain::acMeasureCamera, "acMeasureCamera", "&Камера...", "Работа с камерой", {}},
        {&TfmMain::acMeasureOnceTimeout, "acMeasureOnceTimeout", "&Интервал...", "Задать интервал для периодических измерений",
         {}},
        {&TfmMain::acMeasureOnce, "acMeasureOnce", "&Периодические измерения...", "Показать окно периодических измерений", {}},
        {&TfmMain::acMeasureSavePoint, "acMeasureSavePoint", "&Запомнить", "Запомнить точку на графике", {"Space"}},
        {&TfmMain::acMeasureDropPoint, "acMeasureDropPoint", "&Удалить", "Удалить последнюю точку на графике", {"Backspace"}},
        {&TfmMain::acServiceContinue, "acServiceContinue", "&Продолжить кривую...", "Заменить или продолжить кривую на графике",
         {}},
        {&TfmMain::acMeasureTable, "acMeasureTable", "&Таблица...", "Выводит таблицу всех собранных данных", {}},
        {&TfmMain::acMeasureTableExport, "acMeasureTableExport", "&Экспорт...", "Экспорт всех собранных данных во внешний файл",
         {}},
        {&TfmMain::acDataProcess, "acDataProcess", "Обработка", "Обработка данных", {}},
        {&TfmMain::acDataPreProcess, "acDataPreProcess", "&Представление", "Показать окно предварительной обработки данных", {}},
        {&TfmMain::acDataReport, "acDataReport", "&Отчет", "Сформировать отчет по работе", {}},
        {&TfmMain::acServiceRunExt, "acServiceRunExt", "&Запуск внешней программы", "Запустить внешнюю программу", {}},
        {&TfmMain::acServiceEditExperiments, "acServiceEditExperiments", "&Редактор экспериментов...",
         "Редактировать список экспериментов", {}},
        {&TfmMain::acServiceSetup, "acServiceSetup", "&Настройки...", "Изменить настройки программы", {}},
        {&TfmMain::acMeasureParams, "acMeasureParams", "&Параметры...", "", {"Ctrl+Alt+Z"}},
        {&TfmMain::acMeasureFlash, "acMeasureFlash", "&Прошивка...", "Обновление прошивки", {"Ctrl+Alt+X"}},
        {&TfmMain::acMeasureID, "acMeasureID", "acMeasureID", "", {"Ctrl+Alt+A"}},
        {&TfmMain::acMeasureCmd, "acMeasureCmd", "acMeasureCmd", "", {"Ctrl+Alt+C"}},
        {&TfmMain::acWindowCascade, "acWindowCascade", "&Каскад", "Расположить окна каскадом", {}},
        {&TfmMain::acWindowTileHorizontal, "acWindowTileHorizontal", "Мозаика &горизонтальная",
         "Расположить окна горизонтальной мозаикой", {}},
        {&TfmMain::acWindowTileVertical, "acWindowTileVertical", "Мозаика &вертикальная", "Расположить окна вертикальной мозаикой",
         {}},
        {&TfmMain::acWindowCloseAll, "acWindowCloseAll", "&Закрыть все", "Закрыть все дочерние окна", {}},
    };
    // The name serves twice: it identifies the action in the list and selects its icon, so
    // renaming a row affects the icon look-up as well.
    for (const tActionRow& row : rows) {
        const QString name = QLatin1String(row.Name);
        tAction* action = alMain->Add(name, QString::fromUtf8(row.Caption), QString::fromUtf8(row.Hint), row.Shortcuts);
        action->setIcon(MainActionIcon(name));
        this->*row.Member = action;
    }

    // The states the form gives its commands before any update runs.
    acMeasureStop->SetEnabled(false);
    acMeasureSavePoint->SetVisible(false);
    acMeasureSavePoint->SetEnabled(false);
    acMeasureDropPoint->SetVisible(false);
    acMeasureTable->SetVisible(false);
    acMeasureTable->SetEnabled(false);
    // These two are switches that keep a checked state, unlike the plain commands around them.
    acMeasureOnceTimeout->SetAutoCheck(true);
    acServiceContinue->SetAutoCheck(true);

    // The lambda keeps the member pointer and this; the actions are made with the window, so the
    // callbacks rely on the window being alive when they run.
    auto bind = [this](tAction* action, void (TfmMain::*execute)(QObject*)) {
        action->OnExecute = [this, execute](QObject* sender) { (this->*execute)(sender); };
    };
    auto bindUpdate = [this](tAction* action, void (TfmMain::*update)(tAction*)) {
        action->OnUpdate = [this, update](tAction* a) { (this->*update)(a); };
    };
    bind(acFileExit, &TfmMain::acFileExitExecute);
    bind(acHelpAbout, &TfmMain::acHelpAboutExecute);
    bind(acHelpContent, &TfmMain::acHelpContentExecute);
    bind(acMeasureConnect, &TfmMain::acMeasureConnectExecute);
    bindUpdate(acMeasureConnect, &TfmMain::acMeasureConnectUpdate);
    // The six commands that address connected devices share one update, so their enabled states
    // follow one rule.
    for (tAction* device : {acMeasureInfo, acMeasureReset, acMeasureTest, acMeasureList, acMeasureParams, acMeasureFlash})
        bindUpdate(device, &TfmMain::acMeasureUpdate);
    bind(acMeasureInfo, &TfmMain::acMeasureInfoExecute);
    bind(acMeasureReset, &TfmMain::acMeasureResetExecute);
    bind(acMeasureTest, &TfmMain::acMeasureTestExecute);
    bind(acMeasureList, &TfmMain::acMeasureListExecute);
    bind(acMeasureParams, &TfmMain::acMeasureParamsExecute);
    bind(acMeasureFlash, &TfmMain::acMeasureFlashExecute);
    bind(acMeasureID, &TfmMain::acMeasureIDExecute);
    bind(acMeasureCmd, &TfmMain::acMeasureCmdExecute);
    bind(acMeasureStart, &TfmMain::acMeasureStartExecute);
    bindUpdate(acMeasureStart, &TfmMain::acMeasureStartUpdate);
    bind(acMeasureStop, &TfmMain::acMeasureStopExecute);
    bindUpdate(acMeasureStop, &TfmMain::acMeasureStopUpdate);
    bind(acMeasureChooseExperiment, &TfmMain::acMeasureChooseExperimentExecute);
    bindUpdate(acMeasureChooseExperiment, &TfmMain::acMeasureChooseExperimentUpdate);
    bind(acMeasureCamera, &TfmMain::acMeasureCameraExecute);
    bindUpdate(acMeasureCamera, &TfmMain::acMeasureCameraUpdate);
    bind(acMeasureOnce, &TfmMain::acMeasureOnceExecute);
    bind(acMeasureOnceTimeout, &TfmMain::acMeasureOnceTimeoutExecute);
    bind(acMeasureSavePoint, &TfmMain::acMeasureSavePointExecute);
    bindUpdate(acMeasureSavePoint, &TfmMain::acMeasureSavePointUpdate);
    bind(acMeasureDropPoint, &TfmMain::acMeasureDropPointExecute);
    // Dropping a point uses the update of saving a point: both make sense in the same modes and
    // during a run.
    bindUpdate(acMeasureDropPoint, &TfmMain::acMeasureSavePointUpdate);
    bindUpdate(acServiceContinue, &TfmMain::acServiceContinueUpdate);
    bind(acMeasureTable, &TfmMain::acMeasureTableExecute);
    bindUpdate(acMeasureTable, &TfmMain::acMeasureTableUpdate);
    bind(acMeasureTableExport, &TfmMain::acMeasureTableExportExecute);
    bindUpdate(acMeasureTableExport, &TfmMain::acMeasureTableUpdate);
    bind(acDataProcess, &TfmMain::acDataProcessExecute);
    bindUpdate(acDataProcess, &TfmMain::acDataProcessUpdate);
    bind(acDataPreProcess, &TfmMain::acDataPreProcessExecute);
    bindUpdate(acDataPreProcess, &TfmMain::acDataPreProcessUpdate);
    bind(acDataReport, &TfmMain::acDataReportExecute);
    bindUpdate(acDataReport, &TfmMain::acDataReportUpdate);
    bind(acServiceRunExt, &TfmMain::acServiceRunExtExecute);
    bindUpdate(acServiceRunExt, &TfmMain::acServiceRunExtUpdate);
    bind(acServiceEditExperiments, &TfmMain::acServiceEditExperimentsExecute);
    for (tAction* window : {acWindowCascade, acWindowTileHorizontal, acWindowTileVertical, acWindowCloseAll})
        bindUpdate(window, &TfmMain::acWindowUpdate);
    bind(acWindowCascade, &TfmMain::acWindowCascadeExecute);
    bind(acWindowTileHorizontal, &TfmMain::acWindowTileHorizontalExecute);
    bind(acWindowTileVertical, &TfmMain::acWindowTileVerticalExecute);
    bind(acWindowCloseAll, &TfmMain::acWindowCloseAllExecute);
}

void TfmMain::CreateMenu()
{
    mmMain = menuBar();
    mmMain->setObjectName(QStringLiteral("mmMain"));
    auto menu = [this](const char* name, const QString& title) {
        QMenu* m = mmMain->addMenu(title);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    QMenu* file = menu("miFile", QStringLiteral("&Файл"));
    file->addSeparator();
    file->addAction(acFileExit);

    QMenu* measure = menu("miMeasure", QStringLiteral("&Измерения"));
    measure->addActions({acMeasureConnect, acMeasureInfo, acMeasureReset, acMeasureTest});
    measure->addSeparator();
    measure->addAction(acMeasureList);
    measure->addSeparator();
    measure->addActions({acMeasureStart, acMeasureStop});
    measure->addSeparator();
    measure->addAction(acMeasureChooseExperiment);
    measure->addSeparator();
    measure->addAction(acMeasureCamera);
    measure->addSeparator();
    measure->addActions({acMeasureOnceTimeout, acMeasureOnce});

    QMenu* service = menu("miService", QStringLiteral("&Сервис"));
    service->addAction(acServiceEditExperiments);
    service->addSeparator();
    service->addAction(acServiceSetup);
    // A menu's entry in the bar is its menuAction, so hiding that removes the whole Service menu
    // while its actions stay usable elsewhere.
    service->menuAction()->setVisible(false);

    QMenu* window = menu("miWindow", QStringLiteral("&Окно"));
    window->addActions({acWindowCascade, acWindowTileHorizontal, acWindowTileVertical});
    window->addSeparator();
    window->addAction(acWindowCloseAll);

    QMenu* help = menu("miHelp", QStringLiteral("&Справка"));
    help->addAction(acHelpContent);
    help->addSeparator();
    help->addAction(acHelpAbout);
}

void TfmMain::CreateToolBar()
{
    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    tbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbMain->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, tbMain);

    struct tButton {
        const char* Name;
        tAction* Action;  // null: a separator
    };
    const tButton buttons[] = {
        {"tbMeasureConnect", acMeasureConnect},
        {"tbMeasureInfo", acMeasureInfo},
        {"tbMeasureReset", acMeasureReset},
        {"tbMeasureTest", acMeasureTest},
        {"tbSeparator0", nullptr},
        {"tbMeasureList", acMeasureList},
        {"tbSeparator1", nullptr},
        {"tbMeasureStart", acMeasureStart},
        {"tbMeasureSavePoint", acMeasureSavePoint},
        {"tbMeasureDropPoint", acMeasureDropPoint},
        {"tbServiceContinue", acServiceContinue},
        {"tbMeasureStop", acMeasureStop},
        {"tbSeparator2", nullptr},
        {"tbMeasureTable", acMeasureTable},
        {"tbMeasureTableExport", acMeasureTableExport},
        {"tbServiceRunExt", acServiceRunExt},
        {"tbSeparator6", nullptr},
        {"tbMeasureOnceTimeout", acMeasureOnceTimeout},
        {"tbMeasureOnce", acMeasureOnce},
        {"tbSeparator3", nullptr},
        {"tbMeausreCamera", acMeasureCamera},
        {"tbSeparator4", nullptr},
        {"tbChooseExperiment", acMeasureChooseExperiment},
        {"tbDataProcess", acDataProcess},
        {"tbDataPreProcess", acDataPreProcess},
        {"tbDataReport", acDataReport},
        {"tbSeparator5", nullptr},
    };
    for (const tButton& button : buttons) {
        if (!button.Action) {
            // The separator is a QAction, and HideModeCommands later finds two of them by these
            // names, so the names in the table must stay in step with that method.
            tbMain->addSeparator()->setObjectName(QLatin1String(button.Name));
            continue;
        }
        tbMain->addAction(button.Action);
        // The tool bar makes the button when the action is added, so widgetForAction can return it
        // just after that line.
        tbMain->widgetForAction(button.Action)->setObjectName(QLatin1String(button.Name));
    }

    cbMode = new QComboBox(tbMain);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    // The order is part of the logic: acMeasureSavePointUpdate tests the index of the chosen
    // entry, so an entry inserted in the middle would shift the modes it enables.
    cbMode->addItems({QStringLiteral("Зависимость от времени"), QStringLiteral("Ввод данных по нажатию"),
                      QStringLiteral("Ввод данных с переменным шагом"), QStringLiteral("Ввод абсциссы вручную"),
                      QStringLiteral("Зависимость одного от другого "),
                      QStringLiteral("Зависимость одного от другого (по нажатию)")});
    cbMode->setCurrentIndex(0);
    cbMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A widget in a tool bar is shown and hidden through the action that addWidget returns, not
    // through the widget itself, so the action is kept for HideModeCommands.
    FModeAction = tbMain->addWidget(cbMode);
    // Only the user's choice runs the change; code that sets the index runs it itself.
    connect(cbMode, &QComboBox::activated, this, [this] { Guarded([this] { cbModeChange(); }); });
}

void TfmMain::CreateSensorPanel()
{
    JvRollOut1 = new QFrame(this);
    JvRollOut1->setObjectName(QStringLiteral("JvRollOut1"));
    auto* rollLayout = new QHBoxLayout(JvRollOut1);
    rollLayout->setContentsMargins(0, 0, 0, 0);
    rollLayout->setSpacing(0);

    pnLeft = new QWidget(JvRollOut1);
    pnLeft->setObjectName(QStringLiteral("pnLeft"));
    auto* leftLayout = new QVBoxLayout(pnLeft);
    leftLayout->setContentsMargins(2, 2, 0, 2);
    leftLayout->setSpacing(2);

    pnExperiment = new QFrame(pnLeft);
    pnExperiment->setObjectName(QStringLiteral("pnExperiment"));
    pnExperiment->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnExperiment->setFixedHeight(180);
    imExperiment = new QLabel(pnExperiment);
    imExperiment->setObjectName(QStringLiteral("imExperiment"));
    imExperiment->setAlignment(Qt::AlignCenter);
    auto* experimentLayout = new QVBoxLayout(pnExperiment);
    experimentLayout->setContentsMargins(1, 1, 1, 1);
    experimentLayout->addWidget(imExperiment);

    pnSensors = new QFrame(pnLeft);
    pnSensors->setObjectName(QStringLiteral("pnSensors"));
    pnSensors->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lvSensors = new QTreeWidget(pnSensors);
    lvSensors->setObjectName(QStringLiteral("lvSensors"));
    // Columns "№", model, version, date; the serial number and speed are sub-items no column shows.
    lvSensors->setColumnCount(6);
    lvSensors->setHeaderLabels({QStringLiteral("№"), QStringLiteral("Название"), QStringLiteral("Версия"),
                                QStringLiteral("Дата"), QString(), QString()});
    lvSensors->setColumnHidden(4, true);
    lvSensors->setColumnHidden(5, true);
    connect(lvSensors, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) {
                // The signal comes for a change in any column. The check box is in column 0, so
                // filling in the model, version or date does not count as checking a sensor.
                if (column == 0)
                    Guarded([&] { lvSensorsChange(item); });
            });
    // Every column as wide as its widest text: from row 10 on the number has two digits.
    lvSensors->header()->setStretchLastSection(false);
    for (int column = 0; column < 4; ++column)
        lvSensors->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    lvSensors->setRootIsDecorated(false);
    lvSensors->setUniformRowHeights(true);
    lvSensors->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSensors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSensors->setFrameShape(QFrame::NoFrame);
    auto* sensorsLayout = new QVBoxLayout(pnSensors);
    sensorsLayout->setContentsMargins(1, 1, 1, 1);
    sensorsLayout->addWidget(lvSensors);

    leftLayout->addWidget(pnExperiment);
    leftLayout->addWidget(pnSensors, 1);

    Button1 = new QToolButton(JvRollOut1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("«"));
    // Two pixels narrower than the folded panel, so the button still fits when it is the one thing
    // left visible.
    Button1->setFixedWidth(kCollapsedWidth - 2);
    Button1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(Button1, &QToolButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });

    rollLayout->addWidget(pnLeft, 1);
    rollLayout->addWidget(Button1);

    // The bar reports a step and not a position, so the new width is the present one plus the
    // step; SetSensorPanelWidth applies the limits.
    slMain = new tSplitterBar(this, [this](int dx) { SetSensorPanelWidth(JvRollOut1->width() + dx); });
    slMain->setObjectName(QStringLiteral("slMain"));
    // The form has the panel folded; the constructor's one click unfolds it.
    FPanelFolded = true;
    pnLeft->hide();
    slMain->hide();
    JvRollOut1->setFixedWidth(kCollapsedWidth);
}

void TfmMain::CreateStatusBar()
{
    stbMain = new tPanelStatusBar(this);
    stbMain->setObjectName(QStringLiteral("stbMain"));
    // Panel 0 takes whatever width is left over. The other four are addressed from the end by
    // UserPanel, PortsPanel, ElapsedPanel and ClockPanel, so their order matters.
    stbMain->AddPanel({QString(), 50, Qt::AlignLeft, true});
    stbMain->AddPanel({QString(), 50, Qt::AlignHCenter, false});
    stbMain->AddPanel({QString(), 50, Qt::AlignHCenter, true});
    stbMain->AddPanel({QString(), 50, Qt::AlignHCenter, true});
    stbMain->AddPanel({QString(), 50, Qt::AlignHCenter, true});
    setStatusBar(stbMain);
    connect(stbMain, &tPanelStatusBar::Resized, this, GuardedSlot([this] { stbMainResize(); }));
}

void TfmMain::CreateTimers()
{
    // Sets the interval but starts nothing. The clock and start-up timers begin in FormShow, so
    // neither can tick at a window that has not been shown.
    auto timer = [this](const char* name, int interval) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(interval);
        return t;
    };
    tmTime = timer("tmTime", 500);
    tmStartTime = timer("tmStartTime", 50);
    connect(tmStartTime, &QTimer::timeout, this, GuardedSlot([this] { tmStartTimeTimer(); }));
    tmStartup = timer("tmStartup", 500);
    tmOnce = timer("tmOnce", 1000);
    connect(tmOnce, &QTimer::timeout, this, GuardedSlot([this] { tmOnceTimer(); }));
    tmArrivalProbe = timer("tmArrivalProbe", 20);
    connect(tmArrivalProbe, &QTimer::timeout, this, GuardedSlot([this] { tmArrivalProbeTimer(); }));
    connect(tmTime, &QTimer::timeout, this, [this] { Guarded([this] { tmTimeTimer(); }); });
    connect(tmStartup, &QTimer::timeout, this, [this] { Guarded([this] { tmStartupTimer(tmStartup); }); });

    USBNotify = new TComponentUSB(this);
    USBNotify->setObjectName(QStringLiteral("USBNotify"));
    USBNotify->OnUSBArrival = [this](QObject* sender) { USBNotifyUSBArrival(sender); };
    USBNotify->OnUSBRemove = [this](QObject* sender) { USBNotifyUSBRemove(sender); };

    sdData.Title = QStringLiteral("Экспорт данных");
    sdData.Filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    sdData.DefaultExt = QStringLiteral("txt");
    sdData.OverwritePrompt = true;
    sdData.PathMustExist = true;
}

void TfmMain::ColourClientArea()
{
    QColor colour;
    // Without a data module the role counts as 0 and the area takes the ordinary button colour.
    // The data module's constructor sets role 2, which selects the dark blue.
    switch (FDataModule ? FDataModule->GetRole() : 0) {
    case 1:
        colour = QColor(128, 0, 0);
        break;
    case 2:
        colour = QColor(0, 0, 128);
        break;
    case 3:
        colour = QColor(0, 128, 128);
        break;
    default:
        colour = palette().color(QPalette::Button);
        break;
    }
    FClientArea->setBackground(colour);
}

void TfmMain::PinToFirstProcessor()
{
#ifdef __linux__
    // Best effort: a machine that refuses keeps the thread where it is.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    // The mask applies to the calling thread, and threads it creates afterwards inherit it. The
    // result is ignored on purpose, and on other systems the method does nothing.
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
#endif
}

void TfmMain::LoadSettings()
{
    FSettings = std::make_unique<tSettings>(false);
    FSettings->SetFileName(ProgramPath(QStringLiteral(".cfg")));
    FSettings->Load();
}

// Runs at construction and again after a palette, font or locale change. It sets both the visible
// and the enabled state, so a hidden command cannot be triggered by its shortcut either.
void TfmMain::HideModeCommands()
{
    FModeAction->setVisible(false);
    for (tAction* action : {acMeasureSavePoint, acMeasureDropPoint, acServiceContinue, acMeasureTable, acMeasureTableExport,
                            acMeasureOnce, acMeasureOnceTimeout}) {
        action->SetVisible(false);
        action->SetEnabled(false);
    }
    // Without this the separators around the hidden buttons would remain as lines with nothing
    // between them.
    for (const char* name : {"tbSeparator6", "tbSeparator3"}) {
        if (auto* separator = tbMain->findChild<QAction*>(QLatin1String(name))) {
            separator->setVisible(false);
            separator->setEnabled(false);
        }
    }
    if (QWidget* button = tbMain->widgetForAction(acMeasureOnceTimeout)) {
        button->setVisible(false);
        button->setEnabled(false);
    }
}

void TfmMain::Cleanup()
{
    if (FCleanedUp)
        return;
    // Set before any work, so a second call, or one that comes while this one is running, returns
    // at once. The constructor's error paths and the destructor both lead here.
    FCleanedUp = true;
    LogWrite(QStringLiteral("TfmMain::Cleanup"));
    // Probes of arrived devices read the settings: they end first.
    FArrivalProbes.clear();
    FSettings.reset();
    // A device let go while it streams goes on streaming, and the next start finds it deaf: every
    // one still measuring is told to stop first.
    for (const auto& device : FDevices) {
        if (!device->IsMeasuring())
            continue;
        // A device that fails to stop is logged, and the loop goes on, so it cannot keep the
        // others streaming.
        try {
            device->Stop();
        } catch (...) {
            LogWrite(QStringLiteral("TfmMain::Cleanup: a device could not be stopped"));
        }
    }
    FreeDevices();
    for (QPointer<QWidget>* form : {&FProcessForm, &FPreProcessForm, &FReportForm, &FBioForm}) {
        // The forms are deleted without close(), unlike in FreeForm, so no close handling runs
        // during shutdown. An empty slot is fine, as deleting a null pointer does nothing.
        delete form->data();
        *form = nullptr;
    }
    // The FTDI library goes after the devices that used it; the HID library is released last.
    FreeFTDILibrary();
    HidExit();
}

// Positions counted from the end: with the five panels that CreateStatusBar adds, these four give
// 1, 2, 3 and 4.
int TfmMain::UserPanel() const { return stbMain->PanelCount() - 4; }
int TfmMain::PortsPanel() const { return stbMain->PanelCount() - 3; }
int TfmMain::ElapsedPanel() const { return stbMain->PanelCount() - 2; }
int TfmMain::ClockPanel() const { return stbMain->PanelCount() - 1; }

QString TfmMain::TimeText() const
{
    // The locale's long time format without the time zone, which would not fit the panel.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(u't');
    // Removing the zone letter can leave a space at the end, which the trim takes off: "HH:mm:ss
    // t" becomes "HH:mm:ss".
    return QLocale().toString(QTime::currentTime(), format.trimmed());
}

void TfmMain::FormShow()
{
    stbMain->SetPanelText(ClockPanel(), TimeText());
    stbMain->SetPanelText(ElapsedPanel(), QStringLiteral("00:00.0"));
    stbMain->SetPanelText(PortsPanel(), QStringLiteral("<НЕТ>"));
    const QString user = FDataModule ? FDataModule->GetUserName() : QString();
    stbMain->SetPanelText(UserPanel(), QStringLiteral("  ") + user + QStringLiteral("  "));
    // The panels were laid out before their texts existed.
    stbMainResize();
    EnableTimer(*tmTime);
    EnableTimer(*tmStartup);
}

void TfmMain::stbMainResize()
{
    const QFontMetrics metrics = stbMain->fontMetrics();
    const int user = metrics.horizontalAdvance(stbMain->PanelText(UserPanel()));
    // Clock and elapsed widths come from sample texts and not from the current time, so the panels
    // keep their size while the digits change. The factor 1.5 leaves a margin on both sides.
    const int clock = static_cast<int>(1.5 * metrics.horizontalAdvance(QStringLiteral(" 88:88:88 ")));
    const int elapsed = static_cast<int>(1.5 * metrics.horizontalAdvance(QStringLiteral("88:88.8")));
    // Port paths ("/dev/ttyACM0") are longer than the port numbers the panel was made for: it
    // grows to hold the names it shows.
    const int ports = std::max(static_cast<int>(1.5 * metrics.horizontalAdvance(QStringLiteral("88,88,88,88"))),
                               metrics.horizontalAdvance(stbMain->PanelText(PortsPanel())) + 2 * metrics.averageCharWidth());
    stbMain->SetPanelWidth(UserPanel(), user);
    stbMain->SetPanelWidth(ClockPanel(), clock);
    stbMain->SetPanelWidth(ElapsedPanel(), elapsed);
    stbMain->SetPanelWidth(PortsPanel(), ports);
    int others = 0;
    // Starts at 1 because panel 0 receives the remainder: with a bar 1000 wide and 370 taken by
    // the other panels, it gets 630.
    for (int i = 1; i < stbMain->PanelCount(); ++i)
        others += stbMain->PanelWidth(i);
    stbMain->SetPanelWidth(0, stbMain->width() - others);
}

void TfmMain::tmTimeTimer() { stbMain->SetPanelText(ClockPanel(), TimeText()); }

// Runs the connect command once after the window is shown. A tick that was already on its way when
// the timer was stopped, for example by FormClose, is ignored through the isActive test.
void TfmMain::tmStartupTimer(QObject* sender)
{
    auto* timer = qobject_cast<QTimer*>(sender);
    if (!timer || !timer->isActive())
        return;
    // Stopped before the command runs: connecting may let the event loop run for longer than the
    // interval, and a second tick would then start it again.
    timer->stop();
    acMeasureConnect->Execute();
}

void TfmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored. FormShow would then reset the elapsed time and ports and start the connection
    // again, so just the program's own show runs it.
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

bool TfmMain::FormCloseQuery()
{
    // Any answer other than Yes keeps the window open; No is also given as the last argument of
    // the prompt.
    return Prompts().Message(tMsgKind::Confirmation, 20004, LoadStr(5003), mbYes | mbNo, mbNo) == mbYes;
}

void TfmMain::FormClose()
{
    // The timers stop first, so no tick can start a connection or update a panel while the run is
    // being ended below.
    tmStartup->stop();
    tmStartTime->stop();
    tmTime->stop();
    // The run ends as Stop ends it: the devices are told to stop streaming and the windows keep
    // what they measured, for the settings they save.
    if (IsMeasuring())
        StopRun();
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    // Starts as false, so a question that fails before it gives an answer leaves the window open.
    // An ending session skips the question through the short-circuit.
    bool canClose = false;
    Guarded([&] { canClose = FEndingSession || FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    Guarded([this] { FormClose(); });
    event->accept();
}

// Notes that the session may end, so that the close that follows asks nothing. Installing the
// filter again on a repeated request does not add a second copy.
void TfmMain::QueryEndSession()
{
    FEndingSession = true;
    // Not every system says that a logout was called off; the user's next key or click says it.
    qApp->installEventFilter(this);
}

// With false the logout was called off: the closing question comes back and the filter is removed.
// With true the window closes at once without asking.
void TfmMain::EndSession(bool ending)
{
    if (!ending) {
        FEndingSession = false;
        qApp->removeEventFilter(this);
        return;
    }
    FEndingSession = true;
    close();
}

void TfmMain::GoUnattended()
{
    if (FUnattended)
        return;
    // The scope refers to this prompts object, so the object is made first. The early return above
    // keeps one pair for the rest of the window's life, however often this is called.
    FUnattended = std::make_unique<tUnattendedPrompts>();
    FUnattendedScope.emplace(*FUnattended);
}

void TfmMain::CloseUnattended()
{
    GoUnattended();
    FEndingSession = true;
    // Repeats at short intervals until nothing modal was left to dismiss. Going back to the event
    // loop in between lets each dismissed window leave its own loop; the final close() asks
    // nothing because FEndingSession is set.
    if (DismissModalWindows()) {
        // Each modal window runs a loop of its own, which closing this window would not end.
        QTimer::singleShot(kUnattendedRetryMs, this, GuardedSlot([this] { CloseUnattended(); }));
        return;
    }
    close();
}

void TfmMain::EndWithoutLoop()
{
    LogWrite(QStringLiteral("TfmMain: the program ends without its event loop"));
    GoUnattended();
    FEndingSession = true;
    // Nothing here may reach the display: the display's library would end the process again, in
    // the middle of this, at the first request that finds the display gone. So the run ends on the
    // devices' side only, and the windows save their settings without being closed.
    for (const auto& device : FDevices) {
        try {
            // Each device is told to stop without asking whether it is measuring, and each call
            // has its own handler, so one failure does not keep the rest from being stopped.
            device->Stop();
        } catch (...) {
            LogWrite(QStringLiteral("TfmMain::EndWithoutLoop: a device could not be stopped"));
        }
    }
    // Every thread that uses a device or the settings ends before the process's data goes.
    FArrivalProbes.clear();
    // The devices go before the windows finish their files, so no new readings arrive during that
    // work.
    Guarded([this] { FreeDevices(); });
    for (TfmMDI* window : MdiChildrenOf<TfmMDI>(FClientArea)) {
        if (window->IsTornDown())
            continue;
        try {
            window->EndWithoutLoop();
        } catch (...) {
            LogWrite(QStringLiteral("TfmMain::EndWithoutLoop: a window's files could not be finished"));
        }
    }
    // A second pass, after the files of all windows: a failure while saving settings then cannot
    // cost another window its data. FSettings is not released in this method, so it is still there
    // for this step.
    for (TfmMeasureMDI* window : MdiChildrenOf<TfmMeasureMDI>(FClientArea)) {
        if (window->IsTornDown())
            continue;
        try {
            window->SaveSettings();
        } catch (const Exception& e) {
            LogWrite(e.Message());
        } catch (...) {
            LogWrite(QStringLiteral("TfmMain::EndWithoutLoop: a window's settings could not be saved"));
        }
    }
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A key or click while the session is supposed to be ending shows that the user is still at
    // work. The event is not consumed, so the same key or click still reaches its target.
    if (FEndingSession && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress))
        EndSession(false);
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::LocaleChange:
        // Construct sets the window's font before the tool bar exists, and that already sends a
        // FontChange here; the test skips such early events.
        if (tbMain)
            Guarded([this] { aeMainSettingChange(); });
        break;
    default:
        break;
    }
}

void TfmMain::aeMainSettingChange()
{
    HideModeCommands();
    // Let every tool button take its command's look afresh.
    for (QToolButton* button : tbMain->findChildren<QToolButton*>()) {
        QAction* action = button->defaultAction();
        // Buttons without an action, such as the tool bar's own extension button, have nothing to
        // take over.
        if (!action)
            continue;
        // Clearing the action first makes the next line a real change, so the button takes text,
        // icon and state from it again.
        button->setDefaultAction(nullptr);
        button->setDefaultAction(action);
    }
}

// Flips the fold state and brings everything that depends on it into line. Unfolding uses
// FExpandedWidth, so the panel returns to the width the user last dragged it to.
void TfmMain::Button1Click()
{
    FPanelFolded = !FPanelFolded;
    pnLeft->setVisible(!FPanelFolded);
    slMain->setVisible(!FPanelFolded);
    Button1->setText(FPanelFolded ? QStringLiteral("»") : QStringLiteral("«"));
    JvRollOut1->setFixedWidth(FPanelFolded ? kCollapsedWidth : FExpandedWidth);
}

void TfmMain::SetSensorPanelWidth(int width)
{
    if (FPanelFolded)
        return;
    // Half the window is the upper limit, but never less than the minimum, since qBound needs its
    // bounds in order. In a window 1000 wide a request for 700 gives 500 and one for 50 gives 120;
    // in a window 200 wide the result is always 120.
    const int limit = qMax(kMinExpandedWidth, this->width() / 2);
    FExpandedWidth = qBound(kMinExpandedWidth, width, limit);
    JvRollOut1->setFixedWidth(FExpandedWidth);
}

void TfmMain::ResizeChildren()
{
    for (QWidget* child : MdiChildren(FClientArea)) {
        // Old and new size are the same on purpose: it makes each child run its resize handling
        // even when arranging did not change its size. sendEvent delivers before it returns, so
        // the event may live on the stack.
        QResizeEvent resize(child->size(), child->size());
        QCoreApplication::sendEvent(child, &resize);
    }
}

void TfmMain::acWindowCascadeExecute(QObject*)
{
    FClientArea->cascadeSubWindows();
    ResizeChildren();
}

// Divides the client area among the visible windows that are not minimized. Horizontal stacks them
// as full-width rows, while Vertical puts them side by side as full-height columns.
void TfmMain::Tile(Qt::Orientation rows)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : MdiSubWindows(FClientArea)) {
        if (sub->isVisible() && !sub->isMinimized())
            windows.append(sub);
    }
    if (windows.isEmpty())
        return;
    const QRect area = FClientArea->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        // A maximized window is restored first, so that it takes the share given to it below and
        // does not go on covering the others.
        if (sub->isMaximized())
            sub->showNormal();
        QRect r;
        if (rows == Qt::Horizontal) {
            // Each edge is computed from the whole height, and the size is the distance to the
            // next edge, so rounding leaves no gap. A height of 100 for three windows gives tops
            // 0, 33 and 66 and heights 33, 33 and 34.
            const int top = area.height() * i / n;
            r = QRect(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {
            const int left = area.width() * i / n;
            r = QRect(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
        sub->setGeometry(r);
    }
}

void TfmMain::acWindowTileHorizontalExecute(QObject*)
{
    Tile(Qt::Horizontal);
    ResizeChildren();
}

void TfmMain::acWindowTileVerticalExecute(QObject*)
{
    Tile(Qt::Vertical);
    ResizeChildren();
}

void TfmMain::acWindowCloseAllExecute(QObject*)
{
    // The list is taken before the first close, so windows that leave the client area do not
    // disturb the walk, which goes from the last window to the first.
    const QList<QMdiSubWindow*> windows = MdiSubWindows(FClientArea);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->close();
}

void TfmMain::acWindowUpdate(tAction* action) { action->SetEnabled(!MdiSubWindows(FClientArea).isEmpty()); }

void TfmMain::acHelpContentExecute(QObject*)
{
    const QString help = ProgramPath(QStringLiteral(".hlp"));
    if (!QFileInfo::exists(help)) {
        Prompts().Warning(QStringLiteral("Файл справки '%1' не найден.").arg(QDir::toNativeSeparators(help)));
        return;
    }
    // No program to show the file is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TfmMain::acHelpAboutExecute(QObject*)
{
    if (!AboutCreator())
        return;
    // The command owns the dialog, which is freed when the method returns after the modal run; a
    // creator may return null, and then nothing is shown.
    std::unique_ptr<QDialog> about = AboutCreator()(this);
    if (about)
        Prompts().ExecDialog(*about);
}

void TfmMain::acFileExitExecute(QObject*) { close(); }

QMdiSubWindow* TfmMain::FindSubWindowByTag(int tag) const
{
    for (QMdiSubWindow* sub : MdiSubWindows(FClientArea)) {
        // The tag belongs to the form inside the frame. Frames that are empty or hold another kind
        // of widget give null here and are skipped.
        auto* form = qobject_cast<TfmMDI*>(sub->widget());
        if (form && form->Tag() == tag)
            return sub;
    }
    return nullptr;
}

void TfmMain::acMeasureCameraExecute(QObject*)
{
    // At most one camera window is opened through this command: an existing one is brought forward
    // even if it was hidden.
    if (QMdiSubWindow* camera = FindSubWindowByTag(-1)) {
        camera->show();
        FClientArea->setActiveSubWindow(camera);
        return;
    }
    if (!CameraCreator())
        return;
    // The tag is what later finds this window: this command, its update and the set-up check all
    // search for -1, so a camera window without it would be opened twice.
    if (TfmMDI* camera = CameraCreator()(this))
        camera->SetTag(-1);
}

// Tag -1 marks the camera window for the whole program.
void TfmMain::acMeasureCameraUpdate(tAction* action)
{
    action->SetEnabled(CameraCreator() && !FindSubWindowByTag(-1));
}

// Connecting is barred just while devices are present and a run is on; with no devices it is
// offered whatever the run state.
void TfmMain::acMeasureConnectUpdate(tAction* action) { action->SetEnabled(DeviceCount() == 0 || !IsMeasuring()); }

void TfmMain::acServiceEditExperimentsExecute(QObject*)
{
    // The scenario editor is reached through the experiment chooser; this command does nothing.
}

void TfmMain::acMeasureSavePointUpdate(tAction* action)
{
    const int mode = cbMode->currentIndex();
    // These are positions in the cbMode list: the modes with input on a press, with a variable
    // step and with a typed abscissa, and the press variant of one quantity against another. Modes
    // 0 and 4 have no press to save a point.
    action->SetEnabled(IsMeasuring() && (mode == 1 || mode == 2 || mode == 3 || mode == 5));
}

void TfmMain::acMeasureChooseExperimentUpdate(tAction* action)
{
    // The experiment chooser is not offered in this program.
    action->SetEnabled(false);
}

// The Stop action's enabled flag is the run state itself, so whatever changes that flag also
// changes this answer. The null test covers calls made before CreateActions has run.
bool TfmMain::IsMeasuring() const { return acMeasureStop && acMeasureStop->Enabled(); }
