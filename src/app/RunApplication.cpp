#include "app/RunApplication.h"

#include "app/AboutFM.h"
#include "app/QtTranslation.h"
#include "main/MainDM.h"
#include "main/MainFM.h"
#include "main/MainIcons.h"
#include "platform/Exception.h"
#include "platform/ProcessSignals.h"
#include "platform/TextFile.h"
#include "processing/ProcessFM.h"
#include "processing/ProcessSetupFM.h"
#include "scenarios/BxFM.h"
#include "scenarios/ExperimentFM.h"
#include "scenarios/ReportFM.h"
#include "services/Guarded.h"
#include "services/LogFile.h"
#include "services/Paths.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "video/CameraFM.h"
#include "video/ImgProcessFM.h"
#include "video/PreviewFM.h"
#include "windows/FramePreview.h"
#include "windows/PictureMarkup.h"
#include "windows/WindowSettings.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <memory>

namespace {
const QString kTitle = QStringLiteral("Вельтрана - 1");

void ShowMainWindowAndRun(TfmMain& window)
{
    // Without a window manager "maximised" means nothing: fill the screen ourselves first.
    if (QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    QApplication::exec();
}

// Brings the running copy's window back when a later start asks for it, also while a modal box
// of this copy is open (the box stays in front of it).
void Restore(TfmMain& window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

// The data module and the main window, with their globals, for one run of the loop. The window
// goes before the data module it reads.
class tForms {
public:
    tForms()
    {
        FDataModule = std::make_unique<TdmMain>();
        dmMain = FDataModule.get();
        FMainWindow = std::make_unique<TfmMain>(FDataModule.get());
        fmMain = FMainWindow.get();
    }
    ~tForms()
    {
        FMainWindow.reset();
        fmMain = nullptr;
        FDataModule.reset();
        dmMain = nullptr;
    }
    TfmMain& MainWindow() { return *FMainWindow; }

private:
    std::unique_ptr<TdmMain> FDataModule;
    std::unique_ptr<TfmMain> FMainWindow;
};

// The global log for the running copy; it is gone when the body ends, on every path.
class tLogScope {
public:
    tLogScope() : FLog(std::make_unique<tLogFile>(ProgramPath(QStringLiteral(".log")))) { Log = FLog.get(); }
    ~tLogScope()
    {
        // A thread that still writes (one given up at the end) must not meet the log half gone.
        SilenceLog();
        Log = nullptr;
        FLog.reset();
        ResumeLog();
    }

private:
    std::unique_ptr<tLogFile> FLog;
};

void RunInstance(const tApplicationOptions& options, tSingleInstance& instance)
{
    tLogScope log;
    try {
        LogWrite(LoadStr(5000));
        // A copy ended in the middle of saving the settings (killed, the power gone) left the
        // temporary of that save beside them. Only that goes: a save another copy is writing
        // (on another computer sharing the folder) holds its temporary and keeps it.
        for (const QString& left : RemoveSaveTemporaries(tWindowSettings::FileName()))
            LogWrite(QStringLiteral("Removed %1, left by a settings save that did not end").arg(left));
        // Qt's own dialogs and buttons speak Russian from the first window on.
        const tQtTranslation translation(options.TranslationsFolder);
        // The end of the session (SIGTERM at logout, SIGHUP from a closed terminal, Ctrl+C) closes
        // the main window as a logout does, without a question: the devices stop streaming and
        // the windows save what a close saves. Until the process ends, a signal cannot cut a save
        // short; while the windows are ending it only dismisses a box that would hold them up.
        bool looping = false;
        const tTerminationSignals termination([&looping](int signal) {
            LogWrite(QStringLiteral("Signal %1: the program closes").arg(signal));
            if (looping && fmMain)
                fmMain->CloseUnattended();
            else
                DismissModalWindows();
        });
        {
            tForms forms;
            QObject::connect(&instance, &tSingleInstance::RestoreRequested, &forms.MainWindow(),
                             GuardedSlot([&forms] { Restore(forms.MainWindow()); }));
            // The display's library ends the process from inside the loop when the display goes
            // (an X server ended at logout): the measuring threads must not outlive the data they
            // write through, and the devices must not go on streaming.
            const tProcessExitHook atExit([&forms] {
                forms.MainWindow().EndWithoutLoop();
                LogWrite(LoadStr(5001) + QStringLiteral("\r\n"));
                SilenceLog();
            });
            looping = true;
            (options.Loop ? options.Loop : ShowMainWindowAndRun)(forms.MainWindow());
            looping = false;
        }
        // The log writes its own line end after this one: the log ends with an empty line.
        LogWrite(LoadStr(5001) + QStringLiteral("\r\n"));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        LogWrite(e.Message() + QStringLiteral("\r\n"));
        throw Exception(e.Message());
    }
}
} // namespace

int RunApplication(const tApplicationOptions& options)
{
    Guarded([&] {
        // The name a window without a caption of its own shows. Not the display name: the
        // platform appends that to every caption, so the main window's "Вельтрана - 1 - [...]"
        // would carry the program's name twice.
        QCoreApplication::setApplicationName(kTitle);
        QApplication::setWindowIcon(ApplicationIcon());
        TfmMain::SetAboutCreator([](QWidget* owner) { return std::make_unique<TfmAbout>(owner); });
        TfmMain::SetCameraCreator([](TfmMain* owner) -> TfmMDI* {
            auto* camera = new TfmCamera(owner);
            owner->ClientArea()->addSubWindow(camera)->show();
            QPointer<TfmCamera> alive = camera;
            // The capture starts in a shown window, and a failure there is shown over it.
            camera->AfterConstruction();
            return alive.data();
        });
        TfmMain::SetProcessCreator([](TfmMain& owner, const tMyExperiment& e) { return CreateProcessWindow(&owner, &owner, e); });
        // The only dependency window the main window makes: the induction plot of experiment 9.
        TfmMain::SetDependencyCreator([](TfmMain& owner) -> IDependencyWindow* { return new TfmBX(&owner, &owner); });
        TfmMain::SetReportCreator([](TfmMain& owner, const QString& name) -> QWidget* {
            return new TfmReport(&owner, name, &owner);
        });
        SetFramePreviewCreator([](QWidget* owner) { return std::make_unique<TfmPreview>(owner); });
        SetPictureMarkupCreator([](QWidget* owner) { return std::make_unique<TfmImgProcess>(owner); });
        SetProcessSetupEditorCreator(CreateProcessSetupEditor);
        TfmMain::SetExperimentChooser([](TfmMain& owner) {
            return owner.DataModule() ? ChooseExperiment(&owner, owner.DataModule()->Experiments(), &owner) : -1;
        });
        tSingleInstance instance(options.InstanceFolder);
        if (!instance.Acquire())
            return;
        RunInstance(options, instance);
        instance.Release();
    });
    return 0;
}
