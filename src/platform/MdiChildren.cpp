/*
 * Lists an MDI area's children, latest activation first; the widget list is built from the
 * sub-window list, so both keep one order.
 */
#include "platform/MdiChildren.h"

QList<QMdiSubWindow*> MdiSubWindows(QMdiArea* area)
{
    QList<QMdiSubWindow*> result;
    // Both functions return an empty list for a null area.
    if (!area)
        return result;
    // Qt lists the activation history oldest first.
    const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        result.append(*it);
    return result;
}

QList<QWidget*> MdiChildren(QMdiArea* area)
{
    QList<QWidget*> result;
    for (QMdiSubWindow* sub : MdiSubWindows(area))
        result.append(sub->widget() ? sub->widget() : static_cast<QWidget*>(sub));
    return result;
}
