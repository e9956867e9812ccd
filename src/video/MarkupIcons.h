#pragma once
#include <QIcon>
#include <QString>

// The pictures of the mark-up tool bar, painted so that the program carries no image files; an
// unknown action name gives a null icon.
QIcon MarkupActionIcon(const QString& actionName);
