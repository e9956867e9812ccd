// Experiments: the choice of a scenario, its application to the sensor list and the windows, the
// set-up check before a run, and the processing, dependency-plot, report and external-program
// commands that hang on a chosen experiment.
#include "main/MainFM.h"

#include "main/MainDM.h"
#include "platform/Action.h"
#include "platform/MdiChildren.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "services/Paths.h"
#include "services/Settings.h"
#include "services/UiPrompts.h"
#include "windows/DependencyWindow.h"
#include "windows/MeasureMDIFM.h"
#include "windows/MyExperiment.h"
#include "windows/ProcessWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTreeWidget>
#include <QUrl>

namespace {
const QString kTitle = QStringLiteral("Вельтрана - 1");
const QString kRunExtHint = QStringLiteral("Запустить внешнюю программу");
constexpr int kCodeColumn = 1;

// Each of these four accessors keeps its callback in a function-local static, which is constructed
// on first use, so a setter may run at any time. A callback that was never set is empty, and the
// commands test for that before they call it.
TfmMain::tExperimentChooser& ExperimentChooser()
{
    static TfmMain::tExperimentChooser chooser;
    return chooser;
}
TfmMain::tProcessCreator& ProcessCreator()
{
    static TfmMain::tProcessCreator creator;
    return creator;
}
TfmMain::tDependencyCreator& DependencyCreator()
{
    static TfmMain::tDependencyCreator creator;
    return creator;
}
TfmMain::tReportCreator& ReportCreator()
{
    static TfmMain::tReportCreator creator;
    return creator;
}

// The first open top-level form that is a T (the form library's search of the open forms).
template <class T>
T* FindOpenForm()
{
    // T may be a plain interface that is no QObject, which qobject_cast cannot reach; dynamic_cast
    // crosses from the widget to the interface of the same object.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (T* form = dynamic_cast<T*>(widget))
            return form;
    return nullptr;
}

// The sensor window of a row: the MDI children from the last to the first.
TfmMeasureMDI* LastSensorWindowOfRow(QMdiArea* area, int row)
{
    const QList<TfmMeasureMDI*> windows = MdiChildrenOf<TfmMeasureMDI>(area);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (!(*it)->IsTornDown() && (*it)->Tag() == row)
            return *it;
    return nullptr;
}
} // namespace

void TfmMain::SetExperimentChooser(tExperimentChooser chooser) { ExperimentChooser() = std::move(chooser); }
void TfmMain::SetProcessCreator(tProcessCreator creator) { ProcessCreator() = std::move(creator); }
void TfmMain::SetDependencyCreator(tDependencyCreator creator) { DependencyCreator() = std::move(creator); }
void TfmMain::SetReportCreator(tReportCreator creator) { ReportCreator() = std::move(creator); }

// Searches without inserting, so asking never leaves a record behind. The result is also null when
// the chosen id is no longer in the catalogue, so callers test the pointer and not just
// FExperimentID.
const tMyExperiment* TfmMain::ChosenExperiment() const
{
    if (FExperimentID == -1 || !FDataModule)
        return nullptr;
    return FDataModule->FindExperiment(FExperimentID);
}

// With no chosen record the value is an empty string, so callers can compare it at once without a
// null test of their own.
QString TfmMain::ExperimentMeasureValue(const QString& name) const
{
    const tMyExperiment* experiment = ChosenExperiment();
    return experiment ? ListValue(experiment->Measure, name) : QString();
}

// The slot is emptied before close(), so code that runs while the form closes already finds no
// form there. The delete is needed because close() by itself may just hide a widget.
void TfmMain::FreeForm(QPointer<QWidget>& form)
{
    QWidget* widget = form.data();
    form = nullptr;
    if (!widget)
        return;
    widget->close();
    delete widget;
}

// The interface pointer would dangle once its form is deleted. The QPointer to the form turns null
// at that moment, so it decides whether the raw pointer may still be handed out.
IDependencyWindow* TfmMain::DependencyWindow() const { return FPreProcessForm ? FDependencyWindow : nullptr; }

// Looks in three places in order: the remembered window, an open top-level form, then the creator.
// It does not remember what it finds; callers store both the interface and its form, and they must
// handle null when no creator is set.
IProcessWindow* TfmMain::GetProcessForm()
{
    if (FProcessForm && FProcessWindow)
        return FProcessWindow;
    if (IProcessWindow* open = FindOpenForm<IProcessWindow>())
        return open;
    if (!ProcessCreator())
        return nullptr;
    // The catalogue's look-up adds a default record for an id it does not hold.
    return ProcessCreator()(*this, FDataModule->Experiment(FExperimentID));
}

IDependencyWindow* TfmMain::GetPreProcessForm()
{
    IDependencyWindow* window = DependencyWindow();
    if (!window)
        window = FindOpenForm<IDependencyWindow>();
    // A new window is created for experiment 9 alone; with another id the result is a window that
    // is already open, or null.
    if (!window && FExperimentID == 9 && DependencyCreator())
        window = DependencyCreator()(*this);
    // Tag -2 keeps this window apart from the sensor windows, whose tags are row numbers from 0,
    // and from the camera window, whose tag is -1.
    if (window)
        window->SetTag(-2);
    return window;
}

void TfmMain::acMeasureChooseExperimentExecute(QObject*)
{
    if (!ExperimentChooser())
        return;
    // The process form was made from a catalogue record, and the chooser may edit or delete
    // records, so the forms and the windows' choices of the previous experiment go before the
    // chooser opens.
    FreeForm(FProcessForm);
    const QList<TfmMeasureMDI*> windows = MdiChildrenOf<TfmMeasureMDI>(FClientArea);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (!(*it)->IsTornDown())
            (*it)->ClearChoose();
    FreeForm(FPreProcessForm);

    const int id = ExperimentChooser()(*this);
    // By now the previous experiment's forms are gone, so -1 does not return to it: the program is
    // left with no experiment and the plain title.
    if (id == -1) {
        FExperimentID = -1;
        setWindowTitle(kTitle);
        FreeForm(FReportForm);
        return;
    }
    // Set before the steps below, because ExperimentMeasureValue, GetPreProcessForm and
    // ApplyExperiment all work from this id.
    FExperimentID = id;
    const tMyExperiment& experiment = FDataModule->Experiment(id);
    setWindowTitle(kTitle + QStringLiteral(" - [") + experiment.Name + u']');
    const QString hint = ExperimentProcessValue(QStringLiteral("ExternalAppHint"));
    acServiceRunExt->SetHint(hint.isEmpty() ? kRunExtHint : hint);
    if (ExperimentMeasureValue(QStringLiteral("Sensor_CAMERA_AutoOpen")).toUpper() == QLatin1String("TRUE"))
        acMeasureCamera->Execute();
    // An open report belongs to the previous choice. With the slot empty, the next report command
    // builds a form from the new experiment's template.
    FreeForm(FReportForm);

    if (IDependencyWindow* dependency = GetPreProcessForm()) {
        FDependencyWindow = dependency;
        FPreProcessForm = dependency->Form();
        dependency->Form()->show();
    }
    // The process form is remembered but not shown here. It has to exist already, because
    // acDataProcessUpdate enables its command by the page count of the remembered window.
    if (IProcessWindow* process = GetProcessForm()) {
        FProcessWindow = process;
        FProcessForm = process->Form();
    }
    ApplyExperiment();

    // Arranging comes after ApplyExperiment, which opens windows and minimizes some of them;
    // tiling leaves minimized windows out of its shares.
    const QString arrange = ExperimentProcessValue(QStringLiteral("WindowArrange")).toUpper();
    if (arrange == QLatin1String("TILE_VERTICAL"))
        acWindowTileVertical->Execute();
    else if (arrange == QLatin1String("TILE_HORIZONTAL"))
        acWindowTileHorizontal->Execute();
    else if (arrange == QLatin1String("CASCADE"))
        acWindowCascade->Execute();
}

// Gives each sensor of the scenario the first untaken row with the same code. With rows A, B, A
// and sensors A, A, the first sensor takes row 0; the second finds row 0 taken, passes B and takes
// row 2.
void TfmMain::ApplyExperiment()
{
    const tMyExperiment* chosen = ChosenExperiment();
    if (!chosen)
        return;
    // Checking rows opens windows, which lets the application run: work on a copy of the record.
    const tMyExperiment experiment = *chosen;
    std::vector<bool> taken(static_cast<size_t>(lvSensors->topLevelItemCount()), false);
    for (const tMySensor& sensor : experiment.Sensors) {
        if (sensor.Name == QLatin1String("_FAKE_"))
            continue;
        // Both bounds are tested because checking a row can run the application and change the row
        // count, while taken keeps the size it had at the start.
        for (int row = 0; row < lvSensors->topLevelItemCount() && row < static_cast<int>(taken.size()); ++row) {
            QTreeWidgetItem* item = lvSensors->topLevelItem(row);
            if (item->text(kCodeColumn) != sensor.Name)
                continue;
            if (item->checkState(0) != Qt::Checked)
                SetRowChecked(row, true);
            if (taken[static_cast<size_t>(row)])
                continue;
            taken[static_cast<size_t>(row)] = true;
            TfmMeasureMDI* window = LastSensorWindowOfRow(FClientArea, row);
            // The row stays taken even without a window, so a later sensor of the same name moves
            // on to another row.
            if (!window)
                break;
            window->InitExperiment(sensor);
            window->UpdateChoose();
            const QString show = ListValue(experiment.Measure, QStringLiteral("Sensor_") + window->GetModelCode()
                                                                   + QStringLiteral("_Window"));
            if (show.toUpper() == QLatin1String("MINIMIZE")) {
                // Inside the client area the form sits in a QMdiSubWindow, and that frame is what
                // has to be minimized; the form itself is minimized when it has no such frame.
                if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
                    sub->showMinimized();
                else
                    window->showMinimized();
            }
            break;
        }
    }
    // A missing or non-numeric value counts as 0, which leaves the unused rows as they are. With
    // any other number, each row that no sensor took is unchecked.
    if (StrToIntDef(ListValue(experiment.Process, QStringLiteral("HideUnusedSensors")), 0) == 0)
        return;
    for (int row = 0; row < static_cast<int>(taken.size()) && row < lvSensors->topLevelItemCount(); ++row)
        if (!taken[static_cast<size_t>(row)])
            SetRowChecked(row, false);
}

// Returns true when the run may start. Sensors are matched one to one with checked rows, so two
// sensors of one name need two checked rows; without a chosen experiment there is nothing to
// compare.
bool TfmMain::CheckSetup()
{
    const tMyExperiment* chosen = ChosenExperiment();
    if (!chosen)
        return true;
    std::vector<bool> taken(static_cast<size_t>(lvSensors->topLevelItemCount()), false);
    size_t found = 0;
    for (const tMySensor& sensor : chosen->Sensors) {
        // The camera has no row in the sensor list; its open window, found by tag -1, counts
        // instead.
        if (sensor.Name == QLatin1String("CAMERA")) {
            if (FindSubWindowByTag(-1))
                ++found;
            continue;
        }
        for (int row = 0; row < static_cast<int>(taken.size()); ++row) {
            const QTreeWidgetItem* item = lvSensors->topLevelItem(row);
            if (taken[static_cast<size_t>(row)] || item->checkState(0) != Qt::Checked
                || item->text(kCodeColumn) != sensor.Name)
                continue;
            taken[static_cast<size_t>(row)] = true;
            ++found;
            break;
        }
    }
    // With three sensors in the scenario and two found, the user is asked, and just the answer Yes
    // lets the run go on.
    if (found == chosen->Sensors.size())
        return true;
    return Prompts().Message(tMsgKind::Warning, 20003,
                             QStringLiteral("Внимание! Установка собрана не полностью.\r\nЗапустить измерения?"),
                             mbYes | mbNo)
        == mbYes;
}

void TfmMain::acDataProcessExecute(QObject*)
{
    IProcessWindow* process = GetProcessForm();
    if (!process)
        return;
    FProcessWindow = process;
    FProcessForm = process->Form();
    process->Form()->show();
}

// Reads the remembered window and does not call GetProcessForm, which could create a form merely
// because the command's state was refreshed.
void TfmMain::acDataProcessUpdate(tAction* action)
{
    IProcessWindow* process = ProcessWindow();
    action->SetEnabled(FExperimentID != -1 && process && process->GetVisiblePageCount() > 0);
}

void TfmMain::acDataPreProcessExecute(QObject*)
{
    IDependencyWindow* dependency = GetPreProcessForm();
    if (!dependency) {
        FPreProcessForm = nullptr;
        return;
    }
    FDependencyWindow = dependency;
    FPreProcessForm = dependency->Form();
    dependency->Form()->show();
}

void TfmMain::acDataPreProcessUpdate(tAction* action)
{
    action->SetEnabled(acMeasureStart->Enabled() && FExperimentID != -1
                       && ExperimentMeasureValue(QStringLiteral("UsePreProcess")).toUpper() == QLatin1String("TRUE"));
}

void TfmMain::acDataReportExecute(QObject*)
{
    // An existing form is shown again as it is, so the template name is read just when a new one
    // has to be made.
    if (!FReportForm) {
        if (!ReportCreator())
            return;
        QString name = ExperimentProcessValue(QStringLiteral("ReportTemplate"));
        if (name.isEmpty())
            name = QStringLiteral("Template.rtf");
        FReportForm = ReportCreator()(*this, name);
    }
    if (FReportForm)
        FReportForm->show();
}

void TfmMain::acDataReportUpdate(tAction* action) { action->SetEnabled(FExperimentID != -1); }

void TfmMain::acServiceRunExtExecute(QObject*)
{
    const QString name = ExperimentProcessValue(QStringLiteral("ExternalApp"));
    // An empty name has to stop here, since joined to the program's folder it would name the
    // folder itself.
    if (name.isEmpty())
        return;
    // A name relative to the program's folder, as the shell resolves it from that working folder.
    const QFileInfo file(QDir(ProgramFolder()), name);
    // The start is not checked and a missing program is not reported; the log says why.
    if (!file.exists()) {
        LogWrite(QStringLiteral("External program not found: ") + file.absoluteFilePath());
        return;
    }
    // isFile is needed because a folder can carry the execute permission too. An executable is
    // started detached with the program's folder as its working folder; anything else that exists,
    // such as a document, goes to the desktop's handler.
    if (file.isFile() && file.isExecutable()) {
        if (!QProcess::startDetached(file.absoluteFilePath(), {}, ProgramFolder()))
            LogWrite(QStringLiteral("External program did not start: ") + file.absoluteFilePath());
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath())))
        LogWrite(QStringLiteral("External program could not be opened: ") + file.absoluteFilePath());
}

void TfmMain::acServiceRunExtUpdate(tAction* action)
{
    action->SetEnabled(FExperimentID != -1 && !ExperimentProcessValue(QStringLiteral("ExternalApp")).isEmpty());
}
