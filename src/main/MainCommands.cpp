// The main window's commands whose work belongs to the features built on the frame: device
// connection and sensor list, device services, the measurement run, experiments, measuring modes,
// periodic measurements and the data table. Each is bound to its action by the frame; each feature
// moves its bodies out of here into its own unit. Until then a command does nothing and its update
// rule keeps it as the program has it without devices, without a run and without an experiment.
#include "main/MainFM.h"

#include "device/CommandFM.h"

#include "device/Device.h"
#include "device/DeviceInfo.h"
#include "device/InfoFM.h"
#include "platform/Action.h"
#include "services/UiPrompts.h"

#include <QTreeWidget>

void TfmMain::acMeasureInfoExecute(QObject*)
{
    TfmInfo info(this);
    int pages = 0;
    for (const auto& device : FDevices) {
        tDeviceInfo answer;
        if (!device->GetInfo(answer))
            continue;
        const QString kind = device->IsHub() ? QStringLiteral("Концентратор [") : QStringLiteral("Датчик [");
        info.AddDevicePage(kind + device->GetPortName() + u']', answer);
        ++pages;
    }
    // The hidden template page is no device: without a real page there is nothing to show.
    if (pages > 0)
        Prompts().ExecDialog(info);
}

void TfmMain::acMeasureCmdExecute(QObject*)
{
    // The console works on the first open device; with none open there is nothing to talk to.
    if (DeviceCount() == 0)
        return;
    ExecuteCommandConsole(this, FDevices.front().get());
}

void TfmMain::acMeasureUpdate(tAction* action)
{
    action->SetEnabled(DeviceCount() > 0 && !IsMeasuring() && !FClearingList && !FListing);
}

void TfmMain::acMeasureStartUpdate(tAction* action)
{
    bool anyChecked = false;
    for (int i = 0; i < lvSensors->topLevelItemCount() && !anyChecked; ++i)
        anyChecked = lvSensors->topLevelItem(i)->checkState(0) == Qt::Checked;
    action->SetEnabled(DeviceCount() > 0 && !IsMeasuring() && anyChecked);
}

void TfmMain::acMeasureStopUpdate(tAction* action)
{
    bool measuring = false;
    for (const auto& device : FDevices)
        measuring = measuring || device->IsMeasuring();
    action->SetEnabled(measuring);
}
