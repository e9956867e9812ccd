/*
 * Drives the main window with no hardware attached and checks its commands, timers, panels, child
 * windows and closing rules. Each test builds a TfmMain over the fixture's data module, acts on it
 * through actions, buttons, events or direct handler calls, then reads back the resulting state.
 * Command states are recomputed by an update, so after changing what they depend on a test runs
 * alMain->UpdateAll() or one action's Update() before reading Enabled(). Message boxes are
 * synchronous: the answer is queued on Prompts before the call that asks, and the question is read
 * from Prompts.Records() afterwards.
 */
#include "device/Device.h"
#include "main/MainDM.h"
#include "main/MainFM.h"
#include "platform/PanelStatusBar.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Exception.h"
#include "platform/WaitUntil.h"
#include "services/Format.h"
#include "services/Paths.h"
#include "services/StringTable.h"
#include "support/UiFixture.h"
#include "windows/MDIFM.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace {
// Test bodies hold their windows in locals, which are destroyed before the fixture. DataModule
// therefore outlives the windows that were given its address.
class MainWindowTest : public tUiFixture {
protected:
    // TfmMain throws when this file is absent, so it has to be written before a test body
    // constructs a window. Home belongs to the base class and is ready here; DataModule, being a
    // member, is already constructed by the time this body runs.
    MainWindowTest() { Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=0\r\nUseCDC=0\r\n")); }
    // The camera creator is static and would otherwise carry over into the next test, together
    // with a lambda that refers to a local variable of the finished one.
    ~MainWindowTest() override { TfmMain::SetCameraCreator({}); }

    // The window comes back not yet shown but with its actions updated once, so a test can read
    // their states at once. Tests that check isVisible() or timers call show() themselves.
    std::unique_ptr<TfmMain> Make()
    {
        auto window = std::make_unique<TfmMain>(&DataModule);
        window->alMain->UpdateAll();
        return window;
    }

    TdmMain DataModule;
};

// The main window with its device list reachable, as the device connection fills it.
class tMainWithDevices : public TfmMain {
public:
    using TfmMain::FDevices;
    using TfmMain::TfmMain;
};

// Counts the resize events a child window gets.
class tResizeCounter : public QWidget {
public:
    // Showing and arranging a child raise this too, so compare it with a value taken just before
    // the step under test, not with a fixed number.
    int Count = 0;

protected:
    void resizeEvent(QResizeEvent*) override { ++Count; }
};

// The MDI area takes over the sub-window, and the sub-window takes over the form, so callers pass
// a parentless widget from new and do not delete it. A raw pointer to the form is good only until
// its sub-window is deleted.
QMdiSubWindow* AddChild(TfmMain& window, QWidget* form)
{
    QMdiSubWindow* sub = window.ClientArea()->addSubWindow(form);
    sub->show();
    return sub;
}
} // namespace

// When a constructor throws, the destructor of that object does not run, so the window has to undo
// its partial work itself. The log entry from Cleanup and the null fmMain show that it did.
TEST_F(MainWindowTest, AMissingSettingsFileFailsTheConstructionAfterCleanup)
{
    // Takes away the file that the fixture's constructor wrote.
    QFile::remove(Home.Path(QStringLiteral("veltrana.cfg")));
    const QString expected = FormatStr(LoadStr(1004), {ProgramPath(QStringLiteral(".cfg"))});
    try {
        TfmMain window(&DataModule);
        FAIL() << "constructed without a settings file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_TRUE(LogText().contains(QStringLiteral("TfmMain::Cleanup")));
    EXPECT_EQ(fmMain, nullptr);
}

TEST_F(MainWindowTest, TheFrameHasTheFormsCommandsInTheirFirstStates)
{
    auto window = Make();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Вельтрана - 1"));
    EXPECT_EQ(window->ClientArea()->background().color(), QColor(0, 0, 128));
    // Counts the whole action list, so adding or removing a command means changing this number as
    // well as the table below.
    EXPECT_EQ(window->alMain->Actions().size(), 33);

    struct Case {
        const char* Name;
        QString Caption;
        QStringList Shortcuts;
        QString Hint;
    };
    // Where a command has two shortcuts, they are the same physical key under the Latin and the
    // Russian layout: Alt+X and Alt+Ч, Alt+C and Alt+С. The last pair looks identical on screen
    // but uses different characters, so keep the Cyrillic letter when editing. acMeasureCmd has no
    // caption of its own and shows its name, with an empty hint.
    const Case cases[] = {
        {"acFileExit", QStringLiteral("Выход..."), {QStringLiteral("Alt+X"), QStringLiteral("Alt+Ч")}, QStringLiteral("Выйти из программы")},
        {"acMeasureChooseExperiment", QStringLiteral("Выбор эксперимента..."), {QStringLiteral("Alt+C"), QStringLiteral("Alt+С")},
         QStringLiteral("Выбрать сценарий проведения эксперимента")},
        {"acMeasureConnect", QStringLiteral("Подключение..."), {}, QStringLiteral("Осуществить поиск устройств и подключиться к ним")},
        {"acMeasureDropPoint", QStringLiteral("&Удалить"), {QStringLiteral("Backspace")}, QStringLiteral("Удалить последнюю точку на графике")},
        {"acWindowCascade", QStringLiteral("&Каскад"), {}, QStringLiteral("Расположить окна каскадом")},
        {"acMeasureCmd", QStringLiteral("acMeasureCmd"), {QStringLiteral("Ctrl+Alt+C")}, QString()},
        {"acServiceEditExperiments", QStringLiteral("&Редактор экспериментов..."), {}, QStringLiteral("Редактировать список экспериментов")},
    };
    for (const Case& c : cases) {
        auto* action = window->alMain->Find(QLatin1String(c.Name));
        // Stops the test on an unknown name, because the lines below dereference the action.
        ASSERT_NE(action, nullptr) << c.Name;
        EXPECT_EQ(action->Caption(), c.Caption) << c.Name;
        EXPECT_EQ(action->ShortCuts(), c.Shortcuts) << c.Name;
        EXPECT_EQ(action->Hint(), c.Hint) << c.Name;
    }

    // Without devices, a run or an experiment only connecting, the window commands' neighbours and
    // help are offered.
    for (tAction* on : {window->acMeasureConnect, window->acFileExit, window->acHelpAbout, window->acHelpContent,
                        window->acMeasureID})
        EXPECT_TRUE(on->Enabled()) << on->objectName().toStdString();
    // The camera command is off for a different reason than the device commands: no camera creator
    // has been set, and connecting a device is not what the camera test uses to enable it.
    for (tAction* off : {window->acMeasureInfo, window->acMeasureList, window->acMeasureReset, window->acMeasureStart,
                         window->acMeasureStop, window->acMeasureChooseExperiment, window->acMeasureCamera,
                         window->acDataProcess, window->acDataReport, window->acServiceRunExt, window->acMeasureParams})
        EXPECT_FALSE(off->Enabled()) << off->objectName().toStdString();
    EXPECT_TRUE(window->acMeasureOnceTimeout->AutoCheck());
    EXPECT_TRUE(window->acServiceContinue->AutoCheck());

    // The tool bar in the form's order, the list of modes at its end.
    QStringList names;
    // Separators have no named button, so they are listed by the action's own name, other entries
    // by the name of their widget. An entry with neither would add an empty string and show up as
    // a double space in the joined text.
    for (QAction* action : window->tbMain->actions()) {
        QWidget* widget = window->tbMain->widgetForAction(action);
        names << (action->isSeparator() ? action->objectName() : widget ? widget->objectName() : QString());
    }
    EXPECT_EQ(names.join(u' '),
              QStringLiteral("tbMeasureConnect tbMeasureInfo tbMeasureReset tbMeasureTest tbSeparator0 tbMeasureList "
                             "tbSeparator1 tbMeasureStart tbMeasureSavePoint tbMeasureDropPoint tbServiceContinue "
                             "tbMeasureStop tbSeparator2 tbMeasureTable tbMeasureTableExport tbServiceRunExt tbSeparator6 "
                             "tbMeasureOnceTimeout tbMeasureOnce tbSeparator3 tbMeausreCamera tbSeparator4 "
                             "tbChooseExperiment tbDataProcess tbDataPreProcess tbDataReport tbSeparator5 cbMode"));

    // The service menu is there but never shown.
    QStringList menus;
    // A hidden menu stays in the list with a suffix, so the comparison covers its position as well
    // as its being hidden.
    for (QAction* menu : window->mmMain->actions())
        menus << menu->text() + (menu->isVisible() ? QString() : QStringLiteral("(hidden)"));
    EXPECT_EQ(menus, QStringList({QStringLiteral("&Файл"), QStringLiteral("&Измерения"), QStringLiteral("&Сервис(hidden)"),
                                  QStringLiteral("&Окно"), QStringLiteral("&Справка")}));
}

// The commands are forced visible and enabled before each event. Without that the check would also
// pass if the window ignored the event, since they were hidden from the start.
TEST_F(MainWindowTest, TheModeCommandsStayHiddenAfterASettingsChange)
{
    auto window = Make();
    window->show();
    const QList<tAction*> hidden = {window->acMeasureSavePoint, window->acMeasureDropPoint, window->acServiceContinue,
                                    window->acMeasureTable, window->acMeasureTableExport, window->acMeasureOnce,
                                    window->acMeasureOnceTimeout};
    auto* onceTimeoutButton = Child<QToolButton>(window.get(), QStringLiteral("tbMeasureOnceTimeout"));
    // isVisibleTo() tells whether the widget would show if the window did, so a result of false
    // means the widget or a parent below the window is hidden, whatever the state of the window
    // itself.
    auto expectHidden = [&](const char* when) {
        for (tAction* action : hidden) {
            EXPECT_FALSE(action->Visible()) << when << ' ' << action->objectName().toStdString();
            EXPECT_FALSE(action->Enabled()) << when << ' ' << action->objectName().toStdString();
        }
        EXPECT_FALSE(window->cbMode->isVisibleTo(window.get())) << when;
        EXPECT_FALSE(onceTimeoutButton->isVisibleTo(window.get())) << when;
    };
    expectHidden("after construction");

    // Something shows them, then the system's colours, fonts or locale change.
    const QList<QEvent::Type> changes = {QEvent::PaletteChange, QEvent::FontChange, QEvent::LocaleChange};
    for (QEvent::Type change : changes) {
        for (tAction* action : hidden) {
            action->SetVisible(true);
            action->SetEnabled(true);
        }
        QEvent event(change);
        // sendEvent() delivers at once and leaves ownership with the caller, which is what allows
        // the event to live on the stack.
        QCoreApplication::sendEvent(window.get(), &event);
        window->alMain->UpdateAll();
        expectHidden("after a settings change");
    }
    // A counter-check: an ordinary button is still there, so the hidden ones did not pass merely
    // because the whole tool bar had gone.
    EXPECT_TRUE(Child<QToolButton>(window.get(), QStringLiteral("tbMeasureConnect"))->isVisibleTo(window.get()));
}

TEST_F(MainWindowTest, ClosingAnsweredNoKeepsEverythingRunning)
{
    auto window = Make();
    window->show();
    EXPECT_TRUE(window->tmTime->isActive());
    EXPECT_TRUE(window->tmStartup->isActive());

    // close() asks before it returns, so the answer must already be waiting. With No the close is
    // refused, and both timers must still be running.
    Prompts.AnswerMessage(mbNo);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->tmTime->isActive());
    EXPECT_TRUE(window->tmStartup->isActive());
    ASSERT_EQ(Prompts.Records().size(), 1);
    const tPromptRecord& question = Prompts.Records()[0];
    EXPECT_EQ(question.Kind, tMsgKind::Confirmation);
    EXPECT_EQ(question.CaptionId, 20004);
    EXPECT_EQ(question.Text, LoadStr(5003));
    EXPECT_EQ(question.Buttons, mbYes | mbNo);
    // No is the default, so pressing Enter without reading does not end the program.
    EXPECT_EQ(question.DefaultButton, mbNo);

    // The exit command asks the same question; Yes closes and stops the timers.
    Prompts.AnswerMessage(mbYes);
    EXPECT_TRUE(ExecuteAction(window.get(), QStringLiteral("acFileExit")));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->tmTime->isActive());
    EXPECT_FALSE(window->tmStartup->isActive());
    EXPECT_FALSE(window->tmStartTime->isActive());
}

// No answer is queued here, and the empty record list at the end proves that the closing question
// was skipped rather than answered.
TEST_F(MainWindowTest, TheEndOfTheSessionClosesWithoutTheQuestion)
{
    auto window = Make();
    window->show();
    window->QueryEndSession();
    window->EndSession(true);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->tmTime->isActive());
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

// A signal that ends the program finds a question open: the question gets its Escape answer, the
// window then closes without its own question, and whatever the close asks is answered without a
// person until the window is gone.
TEST_F(MainWindowTest, AnUnattendedCloseDismissesAnOpenQuestionAndAsksNothing)
{
    auto window = Make();
    window->show();
    // The fixture's Prompts only records questions; this one opens a real box, which runs its own
    // event loop and gives the zero timer below a chance to fire while the question is open.
    tQtPrompts real;
    // Must be armed before Message(), which does not return until the box is closed. Its mbNo is
    // the Escape answer of a Yes/No box.
    QTimer::singleShot(0, window.get(), [&window] { window->CloseUnattended(); });
    EXPECT_EQ(real.Message(tMsgKind::Confirmation, 20003, QStringLiteral("Удалить?"), mbYes | mbNo), mbNo);
    // The window closes after the dismissed question has returned to its caller, so events are
    // pumped for up to 3000 ms until it is hidden.
    EXPECT_TRUE(PumpEventsUntil([&] { return !window->isVisible(); }, 3000));
    EXPECT_FALSE(window->tmTime->isActive());
    EXPECT_TRUE(Prompts.Records().isEmpty());
    // ::Prompts() is the program's current prompts object, not the fixture member of the same
    // name. After the unattended close it answers by itself: Yes to a confirmation, no file to a
    // save dialog. The fixture's records stay empty and the log keeps the answer.
    EXPECT_TRUE(::Prompts().Confirm(QStringLiteral("Сохранить?")));
    EXPECT_EQ(::Prompts().SaveFile({}), std::nullopt);
    EXPECT_TRUE(Prompts.Records().isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("Сохранить? -> Yes")));
    window.reset();
    EXPECT_EQ(&::Prompts(), &Prompts) << "the prompts of before come back with the window gone";
}

TEST_F(MainWindowTest, TheStartupTimerRunsOnceAndTheClockTicks)
{
    auto window = Make();
    window->show();
    const int clock = window->ClockPanel();
    EXPECT_EQ(window->stbMain->PanelText(window->ElapsedPanel()), QStringLiteral("00:00.0"));
    EXPECT_EQ(window->stbMain->PanelText(window->PortsPanel()), QStringLiteral("<НЕТ>"));
    EXPECT_FALSE(window->stbMain->PanelText(clock).isEmpty());

    // The start-up connection finds no device here and says so once.
    Prompts.AnswerMessage(mbOK);
    // The handler is called directly instead of waiting for the timer, so the test does not depend
    // on its interval.
    window->tmStartupTimer(window->tmStartup);
    EXPECT_FALSE(window->tmStartup->isActive());
    EXPECT_EQ(Prompts.MessageTexts(), QStringList{LoadStr(10001)});
    // A second, late tick of a stopped timer does nothing.
    window->tmStartupTimer(window->tmStartup);
    EXPECT_FALSE(window->tmStartup->isActive());

    // Blanks the panel first, so that any text found afterwards must have been written by this
    // tick.
    window->stbMain->SetPanelText(clock, QString());
    window->tmTimeTimer();
    EXPECT_FALSE(window->stbMain->PanelText(clock).isEmpty());
}

TEST_F(MainWindowTest, PanelZeroTakesTheWidthTheFixedPanelsLeave)
{
    auto window = Make();
    window->resize(900, 600);
    window->show();
    tPanelStatusBar* bar = window->stbMain;
    for (int width : {900, 640}) {
        window->resize(width, 600);
        // The window system hands the new size over in its own time: wait for the bar to get it.
        ASSERT_TRUE(WaitUntil([&] { return bar->width() == window->width() && window->width() == width; }, 10000))
            << width << ' ' << window->width() << ' ' << bar->width();
        const QFontMetrics metrics = bar->fontMetrics();
        EXPECT_EQ(bar->PanelText(window->UserPanel()), QStringLiteral("    "));
        EXPECT_EQ(bar->PanelWidth(window->UserPanel()), metrics.horizontalAdvance(QStringLiteral("    ")));
        // The product is cut to a whole number, not rounded: an advance of 55 gives 82.5 and a
        // panel of 82. The expected value has to use the same conversion.
        EXPECT_EQ(bar->PanelWidth(window->ClockPanel()), int(1.5 * metrics.horizontalAdvance(QStringLiteral(" 88:88:88 "))));
        int sum = 0;
        for (int i = 0; i < bar->PanelCount(); ++i)
            sum += bar->PanelWidth(i);
        // An exact match: panel 0 takes up whatever the others leave, with no gap at the right
        // edge and no overflow.
        EXPECT_EQ(sum, bar->width());
        EXPECT_GT(bar->PanelWidth(0), 0);
    }
}

TEST_F(MainWindowTest, TheArrangementCommandsNeedChildren)
{
    auto window = Make();
    window->resize(800, 600);
    window->show();
    for (tAction* action : {window->acWindowCascade, window->acWindowTileHorizontal, window->acWindowTileVertical,
                            window->acWindowCloseAll})
        EXPECT_FALSE(action->Enabled());

    auto* first = new tResizeCounter;
    auto* second = new tResizeCounter;
    AddChild(*window, first);
    AddChild(*window, second);
    window->alMain->UpdateAll();
    EXPECT_TRUE(window->acWindowTileHorizontal->Enabled());

    const QRect area = window->ClientArea()->viewport()->rect();
    // Horizontal: full-width rows that share the height; vertical: full-height columns.
    ASSERT_TRUE(ExecuteAction(window.get(), QStringLiteral("acWindowTileHorizontal")));
    int heights = 0;
    for (QMdiSubWindow* sub : window->ClientArea()->subWindowList()) {
        EXPECT_EQ(sub->geometry().left(), 0);
        EXPECT_EQ(sub->width(), area.width());
        // Rows may differ by a pixel when the height is odd: 501 gives rows of 250 and 251, both
        // within 1 of 250. The sum checked after the loop must still be exactly 501, which rules
        // out a lost pixel or an overlap.
        EXPECT_NEAR(sub->height(), area.height() / 2, 1);
        heights += sub->height();
    }
    EXPECT_EQ(heights, area.height());
    ASSERT_TRUE(ExecuteAction(window.get(), QStringLiteral("acWindowTileVertical")));
    int widths = 0;
    for (QMdiSubWindow* sub : window->ClientArea()->subWindowList()) {
        EXPECT_EQ(sub->geometry().top(), 0);
        EXPECT_EQ(sub->height(), area.height());
        EXPECT_NEAR(sub->width(), area.width() / 2, 1);
        widths += sub->width();
    }
    EXPECT_EQ(widths, area.width());
    // Arranging again to the same places still gives every child its resize handling.
    const int before = first->Count;
    ASSERT_TRUE(ExecuteAction(window.get(), QStringLiteral("acWindowTileVertical")));
    EXPECT_GT(first->Count, before);

    ASSERT_TRUE(ExecuteAction(window.get(), QStringLiteral("acWindowCloseAll")));
    // Closed children may still be waiting for deletion in the event loop, so the list is read
    // after those deletions have run.
    FlushDeferredDeletes();
    EXPECT_TRUE(window->ClientArea()->subWindowList().isEmpty());
    window->alMain->UpdateAll();
    EXPECT_FALSE(window->acWindowCascade->Enabled());
}

TEST_F(MainWindowTest, TheFoldButtonFoldsTheSensorPanel)
{
    auto window = Make();
    window->show();
    EXPECT_FALSE(window->IsSensorPanelFolded());
    EXPECT_EQ(window->Button1->text(), QStringLiteral("«"));
    EXPECT_EQ(window->JvRollOut1->width(), 313);
    EXPECT_TRUE(window->slMain->isVisible());
    EXPECT_FALSE(window->lvSensors->isEnabled());

    // Folding leaves a strip of 22 pixels, which keeps the button reachable for the second click
    // that unfolds the panel.
    window->Button1->click();
    EXPECT_TRUE(window->IsSensorPanelFolded());
    EXPECT_EQ(window->Button1->text(), QStringLiteral("»"));
    EXPECT_EQ(window->JvRollOut1->width(), 22);
    EXPECT_FALSE(window->slMain->isVisible());
    EXPECT_FALSE(window->lvSensors->isVisible());

    window->Button1->click();
    EXPECT_EQ(window->Button1->text(), QStringLiteral("«"));
    EXPECT_TRUE(window->slMain->isVisible());
}

TEST_F(MainWindowTest, TheDeviceCommandsFollowTheOpenDevicesAndTheRun)
{
    tMainWithDevices window(&DataModule);
    const QList<tAction*> deviceCommands = {window.acMeasureInfo, window.acMeasureList, window.acMeasureReset,
                                            window.acMeasureTest, window.acMeasureParams, window.acMeasureFlash};
    // Device and Running are the inputs, the last two fields the expected states. Connect depends
    // on the run alone, the device commands need a device and no run: a device with a run switches
    // off both.
    struct Case {
        const char* Name;
        bool Device;
        bool Running;
        bool Connect;
        bool DeviceCommandsOn;
    };
    const Case cases[] = {
        {"no device", false, false, true, false},
        {"a device, no run", true, false, true, true},
        {"a device, a run", true, true, false, false},
    };
    for (const Case& c : cases) {
        window.FDevices.clear();
        if (c.Device)
            window.FDevices.push_back(std::make_unique<tDevice>(QStringLiteral("/dev/null"), 1, window.Settings()));
        // The run state is Stop's enabled state; update the others only.
        window.acMeasureStop->SetEnabled(c.Running);
        // UpdateAll() would also update Stop, which turns itself off when no device measures and
        // so would wipe out the run state set above.
        window.acMeasureConnect->Update();
        EXPECT_EQ(window.acMeasureConnect->Enabled(), c.Connect) << c.Name;
        for (tAction* action : deviceCommands) {
            action->Update();
            EXPECT_EQ(action->Enabled(), c.DeviceCommandsOn) << c.Name << ' ' << action->objectName().toStdString();
        }
    }
    // No device measures: the run is off at the next update.
    window.acMeasureStop->Update();
    EXPECT_FALSE(window.acMeasureStop->Enabled());
}

TEST_F(MainWindowTest, TheCameraCommandIsEnabledWhileNoCameraWindowIsOpen)
{
    auto window = Make();
    EXPECT_FALSE(window->acMeasureCamera->Enabled()) << "no camera window can be made";

    int made = 0;
    // The creator both makes the window and places it in the client area. It counts its calls in a
    // local variable, so it must not be called after this test ends.
    TfmMain::SetCameraCreator([&made](TfmMain* owner) {
        ++made;
        auto* camera = new TfmMDI(nullptr);
        owner->ClientArea()->addSubWindow(camera)->show();
        return camera;
    });
    window->alMain->UpdateAll();
    EXPECT_TRUE(window->acMeasureCamera->Enabled());
    ASSERT_TRUE(ExecuteAction(window.get(), QStringLiteral("acMeasureCamera")));
    EXPECT_EQ(made, 1);
    window->alMain->UpdateAll();
    EXPECT_FALSE(window->acMeasureCamera->Enabled());
    // A disabled action reports false and does not run, so the creator is not called again and
    // made stays 1.
    EXPECT_FALSE(ExecuteAction(window.get(), QStringLiteral("acMeasureCamera")));
    EXPECT_EQ(made, 1);

    window->ClientArea()->subWindowList().first()->close();
    // The command comes back only after the close has been processed, so posted events are handled
    // before the update.
    FlushPostedEvents();
    window->alMain->UpdateAll();
    EXPECT_TRUE(window->acMeasureCamera->Enabled());
}

TEST_F(MainWindowTest, HelpWithoutItsFileSaysWhichFileIsMissing)
{
    auto window = Make();
    // If the start-up timer fired, its no-device message could take the queued answer and add a
    // second record.
    window->tmStartup->stop();
    Prompts.AnswerMessage(mbOK);
    EXPECT_TRUE(window->acHelpContent->Execute());
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Warning);
    EXPECT_EQ(Prompts.Records()[0].Text,
              QStringLiteral("Файл справки '%1' не найден.").arg(ProgramPath(QStringLiteral(".hlp"))));
}
