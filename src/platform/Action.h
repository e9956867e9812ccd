#pragma once
#include <QAction>
#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <functional>

class tActionList;

// One command of a window: a QAction with the form library's action semantics.
//
// Every way to run it - menu item, tool button, shortcut, or code - goes through Execute(). Execute
// first runs the update handler, then runs the execute handler only when the action is enabled,
// visible and its list is not suspended. AutoCheck toggles Checked before the handler runs. The
// menu, tool button and shortcut pass the action itself as sender.
//
// Update handlers run when the application turns idle (coalesced) and on tActionList::UpdateAll();
// a suspended list neither executes nor updates. Handlers run inside Guard(): an exception is shown
// and the program goes on.
//
// Create actions through tActionList::Add (the list owns them and attaches them to its window, so
// their shortcuts work there).
class tAction : public QAction {
    Q_OBJECT
public:
    using tExecuteHandler = std::function<void(QObject* sender)>;
    using tUpdateHandler = std::function<void(tAction* action)>;

    tAction(tActionList* list, const QString& name);

    tActionList* ActionList() const { return FList; }

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    // The hint shows in the status bar and as tool tip.
    QString Hint() const { return statusTip(); }
    void SetHint(const QString& hint);
    // Texts such as "Ctrl+S", "Alt+X", "Alt+Ч", "Ctrl+Alt+Z", "Space", "Backspace", "F1". The first
    // one is shown in the menu.
    void SetShortCuts(const QStringList& keys);
    QStringList ShortCuts() const;

    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Checked() const { return FChecked; }
    void SetChecked(bool checked);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool autoCheck);
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    tExecuteHandler OnExecute;
    tUpdateHandler OnUpdate;

    // Runs the update, then (when enabled, visible and not suspended) toggles an AutoCheck action
    // and runs OnExecute with `sender` (the action itself when null). True when it executed.
    bool Execute(QObject* sender = nullptr);
    // Runs OnUpdate unless the list is suspended. True when an update handler ran.
    bool Update();
    // True while the owning list is suspended (busy).
    bool Suspended() const;

protected:
    bool event(QEvent* e) override;

private:
    void OnTriggered();
    // The action of the whole application that should run for an ambiguous shortcut.
    static tAction* ShortcutOwner(const QKeySequence& key);

    tActionList* FList;
    bool FChecked = false;
    bool FAutoCheck = false;
    int FTag = 0;
};
