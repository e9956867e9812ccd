// The main window's table and export of every sensor window's data at once.
#include "main/MainFM.h"

#include "main/MergeExport.h"
#include "platform/Action.h"
#include "platform/MdiChildren.h"
#include "platform/TextFile.h"
#include "services/Paths.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/DependencyWindow.h"
#include "windows/MeasureMDIFM.h"
#include "windows/TableFM.h"

#include <QComboBox>

void TfmMain::MergeExportData(QStringList& result, std::vector<QStringList> collection)
{
    result.clear();
    if (collection.empty())
        return;
    const int mode = cbMode->currentIndex();
    // In these two modes the plot itself is exported and the collected lines go unused. Without a
    // dependency window or its template, the lines are merged as in the other modes.
    if (mode == 4 || mode == 5) {
        if (IDependencyWindow* dependency = DependencyWindow()) {
            if (IDependencyTemplate* plot = dependency->Template()) {
                result = ExportDependencyPlot(*plot);
                return;
            }
        }
    }
    result = MergeExportLines(collection);
}

QStringList TfmMain::CollectExportData()
{
    std::vector<QStringList> collection;
    for (TfmMeasureMDI* window : MdiChildrenOf<TfmMeasureMDI>(FClientArea)) {
        if (window->IsTornDown())
            continue;
        // The list is added before it is filled, so a window that exports nothing still counts:
        // one empty list beside filled ones makes the shortest length 0, and MergeExportLines then
        // returns no lines.
        collection.emplace_back();
        window->ExportData(collection.back());
    }
    QStringList result;
    MergeExportData(result, std::move(collection));
    return result;
}

void TfmMain::acMeasureTableExecute(QObject*)
{
    const QStringList lines = CollectExportData();
    // The first line is the header, so fewer than two lines means there is no data row to show.
    if (lines.size() < 2) {
        Prompts().Message(tMsgKind::Information, 20002, LoadStr(5004));
        return;
    }
    std::unique_ptr<TfmTable> table = TfmTable::Create(lines, this);
    table->setWindowTitle(LoadStr(20006));
    Prompts().ExecDialog(*table);
}

void TfmMain::acMeasureTableExportExecute(QObject*)
{
    const QStringList lines = CollectExportData();
    if (lines.size() < 2) {
        Prompts().Message(tMsgKind::Information, 20002, LoadStr(5004));
        return;
    }
    sdData.InitialDir = ProgramFolder();
    const std::optional<QString> path = Prompts().SaveFile(sdData);
    // Without a path the export ends quietly and no file is written.
    if (!path)
        return;
    WriteTextFile(*path, lines);
}

void TfmMain::acMeasureTableUpdate(tAction* action)
{
    // Torn-down windows still count here, though CollectExportData leaves them out; if no others
    // are open, the handlers end at their check for two lines.
    action->SetEnabled(!MdiChildrenOf<TfmMeasureMDI>(FClientArea).isEmpty() && !IsMeasuring());
}
