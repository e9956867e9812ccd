#pragma once
#include <QString>
#include <functional>
#include <memory>

class IMainServices;
class QWidget;
struct tMyExperiment;

// The processing set-up editor as the experiment chooser sees it: it is filled from an
// experiment record (or left at its defaults for a new experiment), shown modally and, after OK,
// writes the processing sections of the scenario file. The scenario layer sits beside the
// processing layer, so this interface and a creator the application installs join them.
class IProcessSetupEditor {
public:
    virtual ~IProcessSetupEditor() = default;
    // Fills the editor from the record's processing template.
    virtual void InitExperiment(const tMyExperiment& experiment) = 0;
    // The check box "&Синхронизировать маркеры датчиков": enabled and ticked as given.
    virtual void SetSynch(bool enabled, bool checked) = 0;
    // Shows the editor modally; true when the user accepted it with OK.
    virtual bool Exec() = 0;
    // Writes the processing sections into the scenario file. A file that cannot be written is
    // left as it was: the error is shown and false comes back.
    virtual bool SaveToFile(const QString& path) = 0;
};

// Makes the editor for `owner` (its parent); `main` gives it the main window's windows, whose
// sensors its column dialog offers.
using tProcessSetupEditorCreator = std::function<std::unique_ptr<IProcessSetupEditor>(QWidget* owner, IMainServices* main)>;

// Installs the creator (an empty one removes it).
void SetProcessSetupEditorCreator(tProcessSetupEditorCreator creator);
// The installed creator; empty when none is installed.
const tProcessSetupEditorCreator& FindProcessSetupEditorCreator();
