// What the sensor windows may ask of the main window, beyond the relay.
#include "main/MainFM.h"

#include "main/MainDM.h"
#include "windows/MyExperiment.h"
#include "platform/Action.h"
#include "services/LogFile.h"
#include "services/Settings.h"
#include "windows/MeasureMDIFM.h"

#include <QComboBox>
#include <QTreeWidget>

QString TfmMain::SensorRowField(int Index, int SubItem) const
{
    const QTreeWidgetItem* row = Index >= 0 ? lvSensors->topLevelItem(Index) : nullptr;
    if (!row || SubItem < 0 || SubItem > 4)
        return QString();
    return row->text(SubItem + 1);
}

int TfmMain::MeasuringMode() const { return qMax(0, cbMode->currentIndex()); }

// Manual points are asked for by the measuring modes, which this window does not offer: no
// point is ever pending.
bool TfmMain::TakeSavePoint(double& Abscissa, int, int)
{
    Abscissa = FAbscissa;
    return false;
}

bool TfmMain::IsContinueChecked() const { return acServiceContinue->Checked(); }

void TfmMain::ExecuteDataProcess() { acDataProcess->Execute(); }

void TfmMain::ExecuteMeasureStop() { acMeasureStop->Execute(); }

// Neither a processing table nor a dependency plot is ever open in this program.
IProcessWindow* TfmMain::ProcessWindow() const { return nullptr; }
bool TfmMain::DependencySetX(double) { return false; }
bool TfmMain::DependencySetY(double) { return false; }

int TfmMain::ExperimentID() const { return FExperimentID; }

QString TfmMain::ExperimentProcessValue(const QString& Name) const
{
    if (FExperimentID == -1 || !FDataModule)
        return QString();
    const tMyExperiment* experiment = FDataModule->FindExperiment(FExperimentID);
    if (!experiment)
        return QString();
    return ListValue(experiment->Process, Name);
}

void TfmMain::SensorTuning(TfmMeasureMDI* window, int)
{
    if (window)
        LogWrite(QStringLiteral("Sensor tuning of window %1 is not available in this build").arg(window->Tag()));
}
