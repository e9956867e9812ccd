// What the sensor windows may ask of the main window, beyond the relay.
#include "main/MainFM.h"

#include "main/MainDM.h"
#include "windows/MyExperiment.h"
#include "platform/Action.h"
#include "platform/MdiChildren.h"
#include "services/LogFile.h"
#include "services/Settings.h"
#include "windows/CameraWindow.h"
#include "windows/DependencyWindow.h"
#include "windows/MeasureMDIFM.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QTreeWidget>

// SubItem 0 to 4 reads columns 1 to 5, since column 0 holds the row number that DropAbsentDevices
// rewrites. An index outside the list or any other SubItem gives an empty string.
QString TfmMain::SensorRowField(int Index, int SubItem) const
{
    const QTreeWidgetItem* row = Index >= 0 ? lvSensors->topLevelItem(Index) : nullptr;
    if (!row || SubItem < 0 || SubItem > 4)
        return QString();
    return row->text(SubItem + 1);
}

// A combo box with nothing selected reports -1, which is read here as mode 0.
int TfmMain::MeasuringMode() const { return qMax(0, cbMode->currentIndex()); }

bool TfmMain::IsContinueChecked() const { return acServiceContinue->Checked(); }

void TfmMain::ExecuteDataProcess() { acDataProcess->Execute(); }

void TfmMain::ExecuteMeasureStop() { acMeasureStop->Execute(); }

// FProcessWindow is handed out only while FProcessForm is set, so callers must expect null.
IProcessWindow* TfmMain::ProcessWindow() const { return FProcessForm ? FProcessWindow : nullptr; }

bool TfmMain::DependencySetX(double Value)
{
    IDependencyWindow* window = DependencyWindow();
    return window && window->SetX(Value);
}

bool TfmMain::DependencySetY(double Value)
{
    IDependencyWindow* window = DependencyWindow();
    return window && window->SetY(Value);
}

int TfmMain::ExperimentID() const { return FExperimentID; }

QString TfmMain::ExperimentProcessValue(const QString& Name) const
{
    // ID -1 or a missing data module skips the lookup and ends like an unknown ID, with an empty
    // string.
    if (FExperimentID == -1 || !FDataModule)
        return QString();
    const tMyExperiment* experiment = FDataModule->FindExperiment(FExperimentID);
    if (!experiment)
        return QString();
    return ListValue(experiment->Process, Name);
}

ICameraWindow* TfmMain::CameraWindow() const
{
    QMdiSubWindow* camera = FindSubWindowByTag(-1);
    // The camera's tag -1 lies outside the row indexes that sensor windows carry as tags. The cast
    // gives null when the widget does not implement the interface.
    return camera ? dynamic_cast<ICameraWindow*>(camera->widget()) : nullptr;
}

const std::map<int, tMyExperiment>& TfmMain::Catalogue() const
{
    // The result is a reference, so the empty fallback must be static to outlive the call.
    static const std::map<int, tMyExperiment> none;
    return FDataModule ? FDataModule->Experiments() : none;
}

QList<TfmMDI*> TfmMain::MdiWindows() const
{
    QList<TfmMDI*> windows = MdiChildrenOf<TfmMDI>(FClientArea);
    // A window on its way out takes nothing more.
    windows.removeIf([](const TfmMDI* w) { return w->IsTornDown(); });
    return windows;
}

QString TfmMain::UserName() const { return FDataModule ? FDataModule->GetUserName() : QString(); }
