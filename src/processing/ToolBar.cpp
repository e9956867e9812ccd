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

QToolButton* AddToolButton(QWidget* bar, const QString& name, tAction* action, bool followVisible)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (action) {
        button->setDefaultAction(action);
        if (followVisible) {
            button->setVisible(action->isVisible());
            QObject::connect(action, &QAction::changed, button,
                             [button, action] { button->setVisible(action->isVisible()); });
        }
    }
    bar->layout()->addWidget(button);
    return button;
}

QFrame* AddToolSeparator(QWidget* bar, const QString& name)
{
    auto* line = new QFrame(bar);
    line->setObjectName(name);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    bar->layout()->addWidget(line);
    return line;
}
