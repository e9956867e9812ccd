#include "platform/ActionList.h"

#include "platform/Action.h"

#include <QCoreApplication>
#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QTimer>

namespace {
QList<tActionList*>& Registry()
{
    static QList<tActionList*> lists;
    return lists;
}

// Runs the update handlers once the application has handled what came in, the way the form
// library updates its actions when the message queue runs dry. Any event delivered on the GUI
// thread arms a zero timer; bursts of events cost one pass. Events that only repaint or re-layout
// are not activity: otherwise an update that repaints would arm the next update for ever.
class tIdleUpdater : public QObject {
public:
    explicit tIdleUpdater(QObject* parent) : QObject(parent)
    {
        FTimer.setSingleShot(true);
        FTimer.setInterval(0);
        connect(&FTimer, &QTimer::timeout, this, [] { tActionList::IdleUpdate(); });
        QCoreApplication::instance()->installEventFilter(this);
    }

    static void Ensure()
    {
        static QPointer<tIdleUpdater> instance;
        if (!instance && QCoreApplication::instance())
            instance = new tIdleUpdater(QCoreApplication::instance());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &FTimer && IsActivity(event->type()) && !FTimer.isActive() && !Registry().isEmpty())
            FTimer.start();
        return false;
    }

private:
    static bool IsActivity(QEvent::Type type)
    {
        switch (type) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::LayoutRequest:
        case QEvent::Polish:
        case QEvent::PolishRequest:
        case QEvent::ChildPolished:
        case QEvent::ActionChanged:
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::EnabledChange:
        case QEvent::StyleChange:
        case QEvent::ToolTipChange:
        case QEvent::StatusTip:
        case QEvent::DynamicPropertyChange:
            return false;
        default:
            return true;
        }
    }

    QTimer FTimer;
};
} // namespace

tActionList::tActionList(QWidget* owner, const QString& name) : QObject(owner), FOwner(owner)
{
    setObjectName(name);
    Registry().append(this);
    tIdleUpdater::Ensure();
    if (owner) {
        FollowSubWindow();
        FContext = OwnerContext();
        // An MDI child form is usually made first and put into its sub-window afterwards.
        owner->installEventFilter(this);
    }
}

tActionList::~tActionList() { Registry().removeOne(this); }

tAction* tActionList::Add(const QString& name, const QString& caption, const QString& hint,
                          const QStringList& shortcuts)
{
    auto* action = new tAction(this, name);
    action->SetCaption(caption);
    action->SetHint(hint);
    if (!shortcuts.isEmpty())
        action->SetShortCuts(shortcuts);
    FActions.append(action);
    if (FOwner)
        FOwner->addAction(action);
    return action;
}

QList<tAction*> tActionList::Actions() const
{
    QList<tAction*> actions;
    for (const QPointer<tAction>& action : FActions) {
        if (action)
            actions.append(action);
    }
    return actions;
}

tAction* tActionList::Find(const QString& name) const
{
    for (tAction* action : Actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

void tActionList::SetShortcutContext(Qt::ShortcutContext context)
{
    FContextFixed = true;
    ApplyContext(context);
}

void tActionList::ApplyContext(Qt::ShortcutContext context)
{
    FContext = context;
    for (tAction* action : Actions())
        action->setShortcutContext(context);
}

Qt::ShortcutContext tActionList::OwnerContext() const
{
    if (!FSubWindow)
        return Qt::WindowShortcut;
    // Qt gives a child's window shortcuts only to the focus inside the child; the active child
    // keeps its keys whatever in its main window has the focus (tAction checks the window).
    return FSubWindow->windowState().testFlag(Qt::WindowActive) ? Qt::ApplicationShortcut
                                                                 : Qt::WidgetWithChildrenShortcut;
}

bool tActionList::KeysReachable() const
{
    if (FContext != Qt::ApplicationShortcut || FContextFixed)
        return true;
    return FOwner && FOwner->window() == QApplication::activeWindow();
}

void tActionList::FollowSubWindow()
{
    QMdiSubWindow* sub = nullptr;
    for (QWidget* w = FOwner ? FOwner->parentWidget() : nullptr; w && !sub; w = w->parentWidget())
        sub = qobject_cast<QMdiSubWindow*>(w);
    if (sub == FSubWindow)
        return;
    disconnect(FSubWindowWatch);
    FSubWindow = sub;
    if (sub)
        FSubWindowWatch = connect(sub, &QMdiSubWindow::windowStateChanged, this, [this] {
            if (!FContextFixed)
                ApplyContext(OwnerContext());
        });
}

bool tActionList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FOwner && event->type() == QEvent::ParentChange) {
        FollowSubWindow();
        if (!FContextFixed)
            ApplyContext(OwnerContext());
    }
    return false;
}

void tActionList::UpdateAll()
{
    // Handlers may close windows: walk guarded pointers.
    const QPointer<tActionList> self(this);
    const QList<QPointer<tAction>> actions = FActions;
    for (const QPointer<tAction>& action : actions) {
        if (!self || Suspended())
            return;
        if (action)
            action->Update();
    }
}

QList<tActionList*> tActionList::AllLists() { return Registry(); }

void tActionList::IdleUpdate()
{
    QList<QPointer<tActionList>> lists;
    const QWidget* modal = QApplication::activeModalWidget();
    for (tActionList* list : Registry()) {
        const QWidget* owner = list->Owner();
        if (!owner || !owner->isVisible())
            continue;
        if (modal && owner->window() != modal->window())
            continue;
        lists.append(list);
    }
    for (const QPointer<tActionList>& list : lists) {
        if (list)
            list->UpdateAll();
    }
}

void tActionList::UpdateAllLists()
{
    QList<QPointer<tActionList>> lists;
    for (tActionList* list : Registry())
        lists.append(list);
    for (const QPointer<tActionList>& list : lists) {
        if (list)
            list->UpdateAll();
    }
}
