#pragma once
#include "app/QtTranslation.h"
#include "app/SingleInstance.h"

#include <QString>
#include <functional>

class TfmMain;

struct tApplicationOptions {
    // Where the single-instance lock and socket live (the user's runtime folder).
    QString InstanceFolder = tSingleInstance::DefaultFolder();
    // Where Qt's own Russian catalogue is looked for.
    QString TranslationsFolder = tQtTranslation::DefaultFolder();
    // Shows the main window and runs the event loop until it closes. The program shows the window
    // maximised and runs the application's loop; tests give their own.
    std::function<void(TfmMain&)> Loop;
};

// The application body: one running copy per user (a later start raises the running copy's
// window and ends), the log, the data module and the main window, the event loop, and at the end
// the stop line. Every error that reaches it is shown (an abort silently). Returns 0 on every path.
int RunApplication(const tApplicationOptions& options = {});
