#pragma once
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>

// The MDI children of an area in the form library's order: the most recently active first, then
// the one active before it, and so on; hidden children are included.
QList<QMdiSubWindow*> MdiSubWindows(QMdiArea* area);

// The same order, each child given as its form: the sub-window's widget, or the sub-window itself
// when it has no widget.
QList<QWidget*> MdiChildren(QMdiArea* area);

// The children that are (or whose widget is) a T, in the same order.
template <class T>
QList<T*> MdiChildrenOf(QMdiArea* area)
{
    QList<T*> result;
    for (QMdiSubWindow* sub : MdiSubWindows(area)) {
        if (T* form = qobject_cast<T*>(sub))
            result.append(form);
        else if (T* inner = qobject_cast<T*>(sub->widget()))
            result.append(inner);
    }
    return result;
}
