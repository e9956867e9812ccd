#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures of the main window's commands, painted rather than loaded so that the program
// carries no image files. Each icon has the three looks of a command: normal, hot (the mouse is
// over it; QIcon::Active) and disabled. An unknown name gives a null icon.
QIcon MainActionIcon(const QString& actionName);

// The application's icon (window icon of every form) and the About box's logo.
QIcon ApplicationIcon();
QPixmap LogoPixmap(int size);
