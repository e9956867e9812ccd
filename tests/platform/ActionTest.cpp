/*
 * Pins down how an action runs, whichever way it is reached: a direct call, a tool button, a menu
 * trigger or a shortcut. Execute runs the update handler first, and only if the action is then
 * enabled and visible does it flip an auto-check action and call the execute handler with the
 * action as sender. A suspended list does none of this, and BusyGuard suspends the lists for as
 * long as its scope lasts. Further tests cover keys shared between a main window and its MDI
 * children, updates made when idle, and handlers that throw or delete their own window.
 */
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/BusyGuard.h"
#include "platform/Exception.h"
#include "support/UiFixture.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>

namespace {
class ActionTest : public tUiFixture {
protected:
    QWidget Window;
    // Declared after Window because it is given that widget: members are destroyed in reverse
    // order, so the list goes while the widget still exists.
    tActionList List{&Window, QStringLiteral("alMain")};
};

// One row of the table: the first five flags after the name set the action and its list up, the
// last two are what must come of it. CheckedInHandler is compared only where Executes is true,
// since otherwise no handler runs to record it.
struct tExecuteCase {
    const char* Name;
    bool EnabledBefore;
    bool EnabledByUpdate; // what the update handler sets
    bool Visible;
    bool AutoCheck;
    bool Suspended;
    bool Executes;
    bool CheckedInHandler;
};

class ActionExecuteTest : public ActionTest, public ::testing::WithParamInterface<tExecuteCase> {};

TEST_P(ActionExecuteTest, UpdateDecidesThenExecutes)
{
    const tExecuteCase& c = GetParam();
    tAction* action = List.Add(QStringLiteral("acTest"));
    action->SetEnabled(c.EnabledBefore);
    action->SetVisible(c.Visible);
    action->SetAutoCheck(c.AutoCheck);
    int updates = 0;
    action->OnUpdate = [&](tAction* a) {
        ++updates;
        a->SetEnabled(c.EnabledByUpdate);
    };
    int executes = 0;
    bool checkedInHandler = false;
    QObject* sender = nullptr;
    action->OnExecute = [&](QObject* s) {
        ++executes;
        sender = s;
        // Read inside the handler, because the value after Execute could not tell a flip made
        // before the handler from one made after it.
        checkedInHandler = action->Checked();
    };
    List.SetState(c.Suspended ? tActionList::tState::Suspended : tActionList::tState::Normal);

    EXPECT_EQ(action->Execute(), c.Executes);

    // Hidden actions are updated too: the "Hidden" case expects one update and no execution. Only
    // suspension skips the update.
    EXPECT_EQ(updates, c.Suspended ? 0 : 1);
    EXPECT_EQ(executes, c.Executes ? 1 : 0);
    if (c.Executes) {
        EXPECT_EQ(sender, action);
        EXPECT_EQ(checkedInHandler, c.CheckedInHandler);
    }
    // The action starts unchecked, so one flip leaves it checked. In "AutoCheckDisabledKeepsState"
    // the update disables the action before the flip, so it stays unchecked.
    EXPECT_EQ(action->Checked(), c.Executes && c.AutoCheck);
}

// The first two rows start with the opposite of what the update sets, so they fail if Execute goes
// by the enabled state from before the update. The lambda at the end makes each row's Name the
// name of its test.
INSTANTIATE_TEST_SUITE_P(Cases, ActionExecuteTest,
    ::testing::Values(
        tExecuteCase{"EnabledByUpdate", false, true, true, false, false, true, false},
        tExecuteCase{"DisabledByUpdate", true, false, true, false, false, false, false},
        tExecuteCase{"Hidden", true, true, false, false, false, false, false},
        tExecuteCase{"AutoCheckTogglesBeforeHandler", true, true, true, true, false, true, true},
        tExecuteCase{"AutoCheckDisabledKeepsState", true, false, true, true, false, false, false},
        tExecuteCase{"SuspendedListNeitherUpdatesNorExecutes", true, true, true, true, true, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Execute returns true even with no handler to call: the result says that the action was let
// through. Each call flips the state again, from unchecked to checked and back.
TEST_F(ActionTest, ExecuteWithoutHandlerStillAutoChecks)
{
    tAction* action = List.Add(QStringLiteral("acServiceContinue"));
    action->SetAutoCheck(true);
    EXPECT_TRUE(action->Execute());
    EXPECT_TRUE(action->Checked());
    EXPECT_TRUE(action->Execute());
    EXPECT_FALSE(action->Checked());
}

TEST_F(ActionTest, ToolButtonGoesThroughExecuteAndTogglesOnce)
{
    tAction* action = List.Add(QStringLiteral("acMeasureOnceTimeout"), QStringLiteral("&Интервал..."));
    action->SetAutoCheck(true);
    QObject* sender = nullptr;
    bool checkedInHandler = false;
    action->OnExecute = [&](QObject* s) {
        sender = s;
        checkedInHandler = action->Checked();
    };
    QToolButton button(&Window);
    button.setDefaultAction(action);
    Window.show();

    // Qt flips a checkable action by itself when its button is clicked. If Execute added a flip of
    // its own, the two would cancel out and the action would end unchecked, so the checks below
    // prove exactly one flip.
    QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_EQ(sender, action);
    EXPECT_TRUE(checkedInHandler);
    EXPECT_TRUE(action->Checked());
    EXPECT_TRUE(action->isChecked());
}

TEST_F(ActionTest, MenuTriggerOfDisabledByUpdateDoesNotToggle)
{
    tAction* action = List.Add(QStringLiteral("acAuto"));
    action->SetAutoCheck(true);
    action->OnUpdate = [](tAction* a) { a->SetEnabled(false); };
    int executes = 0;
    action->OnExecute = [&](QObject*) { ++executes; };

    action->trigger(); // what a menu item does

    EXPECT_EQ(executes, 0);
    // Triggering goes through Qt, which flips a checkable action before anyone is told of it. Both
    // the action's own state and the one Qt holds are checked, as a refused trigger must leave
    // neither of them flipped.
    EXPECT_FALSE(action->Checked());
    EXPECT_FALSE(action->isChecked());
}

TEST_F(ActionTest, ShortcutsReachExecuteWithTheActionAsSender)
{
    // X and Ч share one key on the Latin and Russian layouts, so the two shortcuts make the same
    // key press work in either layout.
    tAction* action = List.Add(QStringLiteral("acFileExit"), QStringLiteral("Выход..."), QStringLiteral("Выйти из программы"),
                               {QStringLiteral("Alt+X"), QStringLiteral("Alt+Ч")});
    QList<QObject*> senders;
    action->OnExecute = [&](QObject* s) { senders.append(s); };
    Window.show();
    Window.activateWindow();
    // Qt matches window shortcuts only in the active window; without this wait the keys could be
    // sent too early and be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));

    QTest::keyClick(&Window, Qt::Key_X, Qt::AltModifier);
    // Ч is not ASCII: QTest::keyClick cannot spell it, the explicit form can.
    QTest::sendKeyEvent(QTest::Press, &Window, static_cast<Qt::Key>(0x0427), QStringLiteral("Ч"), Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Release, &Window, static_cast<Qt::Key>(0x0427), QStringLiteral("Ч"), Qt::AltModifier);

    // One entry for each key press: both spellings reach the same action, and neither runs it
    // twice.
    EXPECT_EQ(senders, (QList<QObject*>{action, action}));
    EXPECT_EQ(action->ShortCuts(), (QStringList{QStringLiteral("Alt+X"), QStringLiteral("Alt+Ч")}));
}

TEST_F(ActionTest, SuspendedListIgnoresItsShortcut)
{
    tAction* action = List.Add(QStringLiteral("acMeasureStart"), QString(), QString(), {QStringLiteral("Ctrl+S")});
    int executes = 0;
    action->OnExecute = [&](QObject*) { ++executes; };
    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    {
        BusyGuard busy;
        QTest::keyClick(&Window, Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_EQ(executes, 0);
    // The same key once the guard is gone: that it works now shows that the first press was
    // stopped by the suspension and not by a missing focus or shortcut.
    QTest::keyClick(&Window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(executes, 1);
}

TEST_F(ActionTest, MdiChildOwnsItsKeyWhileFocusedMainWindowOtherwise)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    tActionList mainList(&main, QStringLiteral("alMain"));
    tAction* mainAction = mainList.Add(QStringLiteral("acMeasureStart"), QString(), QString(), {QStringLiteral("Ctrl+S")});
    auto* child = new QWidget;
    auto* edit = new QToolButton(child);
    edit->setFocusPolicy(Qt::StrongFocus);
    // At this point the child is still a top-level widget, so its shortcut must also work properly
    // after the later move into the area.
    tActionList childList(child, QStringLiteral("alChild")); // made before it is put into the area
    tAction* childAction = childList.Add(QStringLiteral("acSave"), QString(), QString(), {QStringLiteral("Ctrl+S")});
    QStringList ran;
    mainAction->OnExecute = [&](QObject*) { ran.append(QStringLiteral("main")); };
    childAction->OnExecute = [&](QObject*) { ran.append(QStringLiteral("child")); };
    area->addSubWindow(child)->show();
    // The main window's key keeps the window-wide context and so overlaps the child's Ctrl+S. Qt
    // treats two enabled matches for one key as ambiguous and triggers neither, so the overlap has
    // to be settled by where the focus is.
    EXPECT_EQ(mainAction->shortcutContext(), Qt::WindowShortcut);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    // The focus leaves the child, though its window stays open, and the same key must now go to
    // the main window.
    area->setFocus();
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);

    EXPECT_EQ(ran, (QStringList{QStringLiteral("child"), QStringLiteral("main")}));
}

TEST_F(ActionTest, TheActiveMdiChildsKeysWorkWithoutAFocusedControl)
{
    // Sensor windows whose forms have no focusable control: after a click on the title the focus
    // stays on the child's frame.
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    auto* list = new QToolButton;
    list->setFocusPolicy(Qt::StrongFocus);
    main.setMenuWidget(list);
    tActionList mainList(&main, QStringLiteral("alMain"));
    tAction* exit = mainList.Add(QStringLiteral("acFileExit"), QString(), QString(), {QStringLiteral("Alt+X")});
    QStringList ran;
    exit->OnExecute = [&](QObject*) { ran.append(QStringLiteral("main")); };
    struct tChild {
        QWidget* Form;
        QMdiSubWindow* Sub;
    };
    QList<tChild> children;
    // Both children get the same two keys, so a press has to be matched to the active child alone.
    // Alt+X is also the main window's exit key, which makes it the shared one.
    for (const QString& name : {QStringLiteral("first"), QStringLiteral("second")}) {
        auto* form = new QWidget;
        auto* actions = new tActionList(form, QStringLiteral("alMDI"));
        actions->Add(QStringLiteral("acParams"), QString(), QString(), {QStringLiteral("Ctrl+Alt+P")})->OnExecute =
            [&ran, name](QObject*) { ran.append(name); };
        actions->Add(QStringLiteral("acChangeXLimits"), QString(), QString(), {QStringLiteral("Alt+X")})->OnExecute =
            [&ran, name](QObject*) { ran.append(name + QStringLiteral(" X")); };
        children.append({form, area->addSubWindow(form)});
        children.last().Sub->show();
    }
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    auto press = [](QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(target, key, modifiers);
    };

    for (const tChild& child : children) {
        area->setActiveSubWindow(child.Sub);
        // The focus is put on the frame itself, outside the form that owns the actions, so a
        // shortcut bound only to focus within the form would not be found.
        child.Sub->setFocus();
        press(child.Sub, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        press(child.Sub, Qt::Key_X, Qt::AltModifier);
    }
    // The focus on a control of the main window: the active child still has its own keys, the
    // main window keeps the keys it shares.
    list->setFocus();
    // The second child was activated last in the loop and is still the active one, so it answers
    // Ctrl+Alt+P, while Alt+X now goes to the main window.
    press(list, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    press(list, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("first X"), QStringLiteral("second"),
                                QStringLiteral("second X"), QStringLiteral("second"), QStringLiteral("main")}));
}

TEST_F(ActionTest, BusyGuardRestoresEveryListOnEveryPath)
{
    QWidget other;
    tActionList alreadySuspended(&other);
    // Suspended before the guard exists: the guard must put back the state it found, so this list
    // has to stay suspended at the end.
    alreadySuspended.SetState(tActionList::tState::Suspended);
    try {
        BusyGuard busy;
        EXPECT_TRUE(List.Suspended());
        {
            BusyGuard nested;
        }
        EXPECT_TRUE(List.Suspended()) << "an inner guard must give back the outer's state";
        // Leaves the guard's scope by unwinding, so the lists are restored by its destructor and
        // not by code that an exception would skip.
        throw Exception(QStringLiteral("failure while busy"));
    } catch (const Exception&) {
    }
    EXPECT_FALSE(List.Suspended());
    EXPECT_TRUE(alreadySuspended.Suspended());
}

TEST_F(ActionTest, BusyGuardOutlivedByNothingItSuspended)
{
    auto* window = new QWidget;
    auto* list = new tActionList(window);
    {
        BusyGuard busy;
        EXPECT_TRUE(list->Suspended());
        // The list goes with its window while the guard still has it to restore. The guard's
        // destructor must pass over the deleted list and still give List back its state.
        delete window; // a window closed while busy
    }
    EXPECT_FALSE(List.Suspended());
}

TEST_F(ActionTest, IdleRunsOneCoalescedUpdatePerBurst)
{
    tAction* action = List.Add(QStringLiteral("acWindowCascade"));
    int updates = 0;
    action->OnUpdate = [&](tAction*) { ++updates; };
    QWidget hidden;
    tActionList hiddenList(&hidden);
    int hiddenUpdates = 0;
    hiddenList.Add(QStringLiteral("acHidden"))->OnUpdate = [&](tAction*) { ++hiddenUpdates; };
    Window.show();
    FlushPostedEvents();
    // Showing the window brings updates of its own. They are flushed and the counter cleared, so
    // that only the burst below is counted.
    updates = 0;

    QObject target;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // The second pass leaves room for an update that comes only after the burst has been
    // delivered. Twenty events must give one update, not twenty.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(updates, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(updates, 1) << "an update that changes nothing must not arm another";
    EXPECT_EQ(hiddenUpdates, 0) << "a hidden window's actions wait until it shows";
}

TEST_F(ActionTest, UpdateHandlerThatThrowsIsShownAndOthersStillUpdate)
{
    tAction* bad = List.Add(QStringLiteral("acBad"));
    bad->OnUpdate = [](tAction*) { throw Exception(QStringLiteral("Сбой обновления")); };
    // Added after the failing action, so it is updated only if the pass goes on after the
    // exception. Actions start enabled, so finding this one disabled proves that its handler ran.
    tAction* good = List.Add(QStringLiteral("acGood"));
    good->OnUpdate = [](tAction* a) { a->SetEnabled(false); };
    Prompts.AnswerMessage(mbOK);

    List.UpdateAll();

    EXPECT_EQ(Prompts.MessageTexts(), QStringList{QStringLiteral("Сбой обновления")});
    EXPECT_FALSE(good->Enabled());
}

TEST_F(ActionTest, HandlerThatClosesItsWindowDoesNotCrash)
{
    auto* window = new QWidget;
    auto* list = new tActionList(window);
    tAction* action = list->Add(QStringLiteral("acWindowCloseAll"));
    action->SetAutoCheck(true);
    // Deleting the window also destroys the list, the action and the handler that is running, so
    // Execute must not touch the action after the handler returns. Auto-check is on to take in the
    // flip as well, which has to come before the call. Afterwards only the returned value may be
    // looked at, as the action pointer is dangling.
    action->OnExecute = [window](QObject*) { delete window; };
    EXPECT_TRUE(action->Execute());
}
} // namespace
