#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMdiSubWindow;
class tAction;

// The actions of one window (the form library's action list).
//
// The list attaches its actions to its owner widget so their shortcuts work while that window is
// active. The shortcut context follows the owner: in the main window and dialogs it is
// Qt::WindowShortcut. Inside an MDI sub-window (an MDI child form) the keys of the active child
// work wherever the focus is in its main window (its frame after a click on the title, a list
// of the main window), those of the other children only with the focus inside them.
// SetShortcutContext() overrides this. When two enabled actions claim the same key at once, the
// one whose window holds the focus most closely runs (an MDI child before the main window; the
// frame of a child counts as inside it): one owner per key.
//
// At idle only the lists of visible windows not blocked by a modal window update, as the form
// library does; UpdateAll() runs regardless. A suspended list (see BusyGuard) neither executes nor
// updates its actions.
class tActionList : public QObject {
    Q_OBJECT
public:
    enum class tState { Normal, Suspended };

    // The list is a child of `owner` and lives as long as it.
    explicit tActionList(QWidget* owner, const QString& name = QString());
    ~tActionList() override;

    // Makes an action owned by the list. `shortcuts` as in tAction::SetShortCuts.
    tAction* Add(const QString& name, const QString& caption = QString(), const QString& hint = QString(),
                 const QStringList& shortcuts = QStringList());
    QList<tAction*> Actions() const;
    // The action with that object name, or null.
    tAction* Find(const QString& name) const;
    QWidget* Owner() const { return FOwner; }

    tState State() const { return FState; }
    void SetState(tState state) { FState = state; }
    bool Suspended() const { return FState == tState::Suspended; }

    // Whether the list's keys may run now: those of an active MDI child only while its main
    // window is the active window.
    bool KeysReachable() const;

    // Fixes the context; from then on it no longer follows the owner.
    void SetShortcutContext(Qt::ShortcutContext context);
    Qt::ShortcutContext ShortcutContext() const { return FContext; }

    // Runs every update handler now (unless suspended). Tests call it instead of waiting for idle.
    void UpdateAll();

    // Every live list of the application, oldest first.
    static QList<tActionList*> AllLists();
    // UpdateAll() on every list.
    static void UpdateAllLists();
    // What the application does when it turns idle: UpdateAll() on the lists of visible windows
    // that no modal window blocks.
    static void IdleUpdate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyContext(Qt::ShortcutContext context);
    Qt::ShortcutContext OwnerContext() const;
    // Watches the MDI sub-window around the owner, whose activation changes the context.
    void FollowSubWindow();

    QPointer<QWidget> FOwner;
    QPointer<QMdiSubWindow> FSubWindow;
    QMetaObject::Connection FSubWindowWatch;
    bool FContextFixed = false;
    tState FState = tState::Normal;
    Qt::ShortcutContext FContext = Qt::WindowShortcut;
    QList<QPointer<tAction>> FActions;
};
