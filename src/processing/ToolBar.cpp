/*
 * Builds rows of named buttons and separators from plain widgets. Items are appended through the
 * bar's own layout, so a bar needs one, as NewToolBar gives it, before anything is added.
 */
#include "processing/ToolBar.h"

#include "platform/Action.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

QWidget* NewToolBar(QWidget* parent, const QString& name)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(name);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    return bar;
}

namespace {

void FollowVisible(QWidget* widget, tAction* action)
{
    widget->setVisible(action->isVisible());
    // With the widget as context, the connection ends when it is destroyed, so the lambda can't
    // reach a deleted widget. The signal also fires for other property changes, which just set the
    // same visibility again.
    QObject::connect(action, &QAction::changed, widget, [widget, action] { widget->setVisible(action->isVisible()); });
}

} // namespace

QToolButton* AddToolButton(QWidget* bar, const QString& name, tAction* action, bool followVisible)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (action) {
        // The default action supplies the text, enabled state and click, but not the button's
        // visibility.
        button->setDefaultAction(action);
        if (followVisible)
            FollowVisible(button, action);
    }
    bar->layout()->addWidget(button);
    return button;
}

QFrame* AddToolSeparator(QWidget* bar, const QString& name, tAction* follow)
{
    auto* line = new QFrame(bar);
    line->setObjectName(name);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    if (follow)
        FollowVisible(line, follow);
    bar->layout()->addWidget(line);
    return line;
}
