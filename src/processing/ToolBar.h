#pragma once
#include <QString>

class QFrame;
class QToolButton;
class QWidget;
class tAction;

// The tool bars of the processing window's pages: a row of named buttons and separators whose
// visibility each page sets on its own.

// An empty bar named `name`, laid out left to right.
QWidget* NewToolBar(QWidget* parent, const QString& name);
// A text button that runs `action` (none: a plain button). With `followVisible` the button shows
// and hides with its action; the chart pages leave it off, since their buttons of one shared
// action differ from page to page.
QToolButton* AddToolButton(QWidget* bar, const QString& name, tAction* action, bool followVisible = false);
// A separator; with `follow` it shows and hides with that action, as the separator before the
// button it leads does.
QFrame* AddToolSeparator(QWidget* bar, const QString& name, tAction* follow = nullptr);
