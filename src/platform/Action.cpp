#include "platform/Action.h"

#include "platform/ActionList.h"
#include "platform/Guard.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QShortcutEvent>
#include <limits>

tAction::tAction(tActionList* list, const QString& name) : QAction(list), FList(list)
{
    setObjectName(name);
    setShortcutContext(list->ShortcutContext());
    // Menus and tool buttons trigger the QAction; from there on everything is Execute().
    connect(this, &QAction::triggered, this, &tAction::OnTriggered);
}

void tAction::SetHint(const QString& hint)
{
    setStatusTip(hint);
    setToolTip(hint.isEmpty() ? QString(text()).remove(u'&') : hint);
}

void tAction::SetShortCuts(const QStringList& keys)
{
    QList<QKeySequence> sequences;
    for (const QString& key : keys)
        sequences.append(QKeySequence::fromString(key, QKeySequence::PortableText));
    setShortcuts(sequences);
}

QStringList tAction::ShortCuts() const
{
    QStringList keys;
    for (const QKeySequence& key : shortcuts())
        keys.append(key.toString(QKeySequence::PortableText));
    return keys;
}

void tAction::SetChecked(bool checked)
{
    FChecked = checked;
    // Qt draws a check mark only on checkable actions.
    setCheckable(FChecked || FAutoCheck);
    setChecked(FChecked);
}

void tAction::SetAutoCheck(bool autoCheck)
{
    FAutoCheck = autoCheck;
    setCheckable(FChecked || FAutoCheck);
    setChecked(FChecked);
}

bool tAction::Suspended() const { return FList->Suspended(); }

bool tAction::Update()
{
    if (Suspended() || !OnUpdate)
        return false;
    // A copy: the handler may replace its own closure.
    const tUpdateHandler handler = OnUpdate;
    Guard([&] { handler(this); });
    return true;
}

bool tAction::Execute(QObject* sender)
{
    if (Suspended())
        return false;
    Update();
    if (Suspended() || !isEnabled() || !isVisible())
        return false;
    if (FAutoCheck)
        SetChecked(!FChecked);
    // A copy: the handler may close the window that owns this action.
    const tExecuteHandler handler = OnExecute;
    if (handler)
        Guard([&] { handler(sender ? sender : this); });
    return true;
}

void tAction::OnTriggered()
{
    // Qt has already toggled a checkable action; whether it toggles is Execute's decision.
    if (isCheckable() && isChecked() != FChecked)
        setChecked(FChecked);
    Execute(this);
}

bool tAction::event(QEvent* e)
{
    if (e->type() != QEvent::Shortcut)
        return QAction::event(e);
    const auto* se = static_cast<QShortcutEvent*>(e);
    tAction* owner = se->isAmbiguous() ? ShortcutOwner(se->key()) : this;
    if (owner && owner->FList->KeysReachable())
        owner->Execute(owner);
    return true;
}

tAction* tAction::ShortcutOwner(const QKeySequence& key)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        focus = QApplication::activeWindow();
    if (!focus)
        return nullptr;
    // A child's frame (focused after a click on its title) stands for the child itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(focus); sub && sub->widget())
        focus = sub->widget();
    // The closest window around the focus wins: an MDI child before its main window.
    tAction* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (tActionList* list : tActionList::AllLists()) {
        QWidget* owner = list->Owner();
        if (!owner || list->Suspended() || !owner->isVisible() || !list->KeysReachable())
            continue;
        int distance = 0;
        const QWidget* w = focus;
        while (w && w != owner) {
            w = w->parentWidget();
            ++distance;
        }
        if (!w)
            continue;
        if (distance >= bestDistance)
            continue;
        for (tAction* action : list->Actions()) {
            if (action->isEnabled() && action->isVisible() && action->shortcuts().contains(key)) {
                best = action;
                bestDistance = distance;
                break;
            }
        }
    }
    return best;
}
