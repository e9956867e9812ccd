#pragma once
#include <QString>
#include <QTranslator>

// Qt's own Russian catalogue, so that the texts Qt's standard dialogs carry themselves (the file
// dialogs, the colour dialog, standard buttons, the edit boxes' context menus) speak Russian as
// the rest of the program does. Installed for the object's lifetime; a catalogue that cannot be
// found leaves those texts in English, says so once in the log and stops nothing.
class tQtTranslation {
public:
    // Where the Qt installation keeps its catalogues.
    static QString DefaultFolder();

    explicit tQtTranslation(const QString& folder = DefaultFolder());
    ~tQtTranslation();
    tQtTranslation(const tQtTranslation&) = delete;
    tQtTranslation& operator=(const tQtTranslation&) = delete;

    bool Loaded() const { return FLoaded; }

private:
    QTranslator FTranslator;
    bool FLoaded = false;
};
