// The measurement run: Start, the data timer that hands every sensor its bytes, and Stop.
#include "main/MainFM.h"

#include "device/Device.h"
#include "main/MeasureRun.h"
#include "platform/PanelStatusBar.h"
#include "platform/Action.h"
#include "platform/MdiChildren.h"
#include "services/LogFile.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "platform/MemTable.h"
#include "windows/DependencyWindow.h"
#include "windows/MeasureMDIFM.h"
#include "windows/ProcessWindow.h"

#include <QComboBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <utility>

namespace {
std::int64_t CounterNow()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}
} // namespace

void TfmMain::acMeasureStartExecute(QObject* sender)
{
    if (!qobject_cast<tAction*>(sender))
        return;
    std::vector<int> notStarted;
    const std::vector<int> masks = CheckedChannelMasks(&notStarted);
    for (int row : notStarted)
        LogWrite(QStringLiteral("Start: sensor %1 is on a port above 7, which a device cannot stream; not started").arg(row));
    ShowUnstreamedSensors();
    if (!CheckSetup())
        return;

    const QList<TfmMeasureMDI*> windows = MdiChildrenOf<TfmMeasureMDI>(FClientArea);
    if (!EveryWindow(windows, &TfmMeasureMDI::IsReady, QStringLiteral("не готов к проведению измерений")))
        return;
    // A start that cannot succeed clears nothing: what the windows hold from the last run stays.
    // So everything that can refuse it is asked first: each window's own input (the guard shows
    // what it raises), a sensor to start at all, and the devices.
    for (TfmMeasureMDI* window : windows)
        if (!window->IsTornDown())
            window->CheckStart();
    if (!AnyChannel(masks)) {
        Prompts().Warning(LoadStr(15004));
        return;
    }
    if (!DevicesOfRunAnswer(masks))
        return;
    // A run's time axis is the sensor's period: a window that lost it recovers it first, on a
    // line the devices' answers have just shown clear of what a stopped hub sent late.
    if (!EveryWindow(windows, &TfmMeasureMDI::RecoverPeriodForRun,
                     QStringLiteral("не сообщил свой период оцифровки.\r\n"
                                    "Задайте период оцифровки командой «Частота опроса...» окна датчика")))
        return;
    // An exception here ends the start before anything else changed; the guard shows it.
    if (IDependencyWindow* dependency = DependencyWindow())
        dependency->OnStart();
    if (!acServiceContinue->Checked())
        FAbscissa = 0;
    cbMode->setEnabled(false);
    HandOverProcessTable();
    std::vector<QPointer<TfmMeasureMDI>> started;
    try {
        for (TfmMeasureMDI* window : windows) {
            if (window->IsTornDown())
                continue;
            started.emplace_back(window);
            window->OnStart();
        }
    } catch (...) {
        // A window that cannot start (a bad averaging count) leaves the program as it was before
        // Start: the windows started so far stop again, no device starts, the mode is free.
        for (const QPointer<TfmMeasureMDI>& window : started) {
            try {
                if (window && !window->IsTornDown())
                    window->OnStop();
            } catch (...) {
                LogWrite(QStringLiteral("Start undone: a window failed to stop"));
            }
        }
        GiveBackProcessTable(false);
        if (IDependencyWindow* dependency = DependencyWindow()) {
            try {
                dependency->OnStop();
            } catch (...) {
                LogWrite(QStringLiteral("Start undone: the dependency window failed to stop"));
            }
        }
        cbMode->setEnabled(true);
        throw;
    }
    FElapsed = 0;
    FStartCount = CounterNow();
    for (size_t d = 0; d < FDevices.size(); ++d) {
        if (masks[d] == 0)
            continue;
        FDevices[d]->Start(masks[d] & 0xFF);
        // The devices start one after the other; the pause keeps their first frames apart.
        QThread::msleep(100);
    }
    acMeasureStart->SetEnabled(false);
    lvSensors->setEnabled(false);
    acMeasureStop->SetEnabled(true);
    if (IProcessWindow* process = ProcessWindow(); process && acDataProcess->Enabled())
        process->RefreshActions();
}

void TfmMain::ShowUnstreamedSensors()
{
    // A hub's frames mark its ports 0-3 only (0xF0-0xF3): a sensor checked on a later port has a
    // window that would wait for data that never comes. Named in the status line at each start.
    constexpr int kStreamedHubPorts = 4;
    QStringList named;
    for (int row = 0; row < lvSensors->topLevelItemCount(); ++row) {
        int port = 0;
        const tDevice* device = lvSensors->topLevelItem(row)->checkState(0) == Qt::Checked ? GetDevice(row, &port) : nullptr;
        if (!device || !device->IsHub() || port < kStreamedHubPorts)
            continue;
        // The port on the hub, as the hub numbers it; the hub too where there are several devices.
        QString where = QStringLiteral("порт ") + QString::number(port);
        if (FDevices.size() > 1)
            where = QStringLiteral("концентратор ") + device->GetPortName() + QStringLiteral(", ") + where;
        named << lvSensors->topLevelItem(row)->text(1) + QStringLiteral(" (") + where + u')';
        LogWrite(QStringLiteral("Start: sensor %1 is on hub port %2, which the stream does not carry").arg(row).arg(port));
    }
    stbMain->SetPanelText(0, named.isEmpty() ? QString()
                                             : QStringLiteral("Не измеряются: ") + named.join(QStringLiteral(", "))
                                                   + QStringLiteral(" — устройство передаёт данные только портов 0-3."));
}

std::vector<int> TfmMain::CheckedChannelMasks(std::vector<int>* notStarted) const
{
    std::vector<int> portCounts, checkedRows;
    for (const auto& device : FDevices)
        portCounts.push_back(device->GetPortCount());
    for (int i = 0; i < lvSensors->topLevelItemCount(); ++i)
        if (lvSensors->topLevelItem(i)->checkState(0) == Qt::Checked && GetDevice(i))
            checkedRows.push_back(i);
    return BuildChannelMasks(portCounts, checkedRows, notStarted);
}

bool TfmMain::EveryWindow(const QList<TfmMeasureMDI*>& windows, bool (TfmMeasureMDI::*check)(), const QString& why)
{
    for (TfmMeasureMDI* window : windows) {
        if (window->IsTornDown() || (window->*check)())
            continue;
        Prompts().Warning(QStringLiteral("Внимание! Невозможно начать измерения.\r\nДатчик ") + window->GetModelCode()
                          + QStringLiteral(", подключенный к порту ") + QString::number(window->Tag())
                          + QStringLiteral(", ") + why + u'.');
        return false;
    }
    return true;
}

bool TfmMain::DevicesOfRunAnswer(const std::vector<int>& masks)
{
    for (size_t d = 0; d < FDevices.size() && d < masks.size(); ++d) {
        if (masks[d] == 0)
            continue;
        const tDeviceAnswer answer = FDevices[d]->CheckAnswers();
        if (answer == tDeviceAnswer::Answered)
            continue;
        const QString port = FDevices[d]->GetPortName();
        LogWrite(QStringLiteral("Start: device %1 does not answer; nothing started").arg(port));
        // The message a start on this device would have ended with, and which of the devices it is.
        Prompts().Warning(LoadStr(answer == tDeviceAnswer::NotSent ? 10003 : 10002) + QStringLiteral("\r\nПорт: ") + port);
        return false;
    }
    return true;
}

void TfmMain::HandOverProcessTable()
{
    IProcessWindow* process = ProcessWindow();
    if (!process || !acDataProcess->Enabled())
        return;
    tMemTable& table = process->Table();
    if (table.RecordCount() > 0 && Prompts().Confirm(QStringLiteral("Очистить таблицу накопленных данных?")))
        process->ClearTables();
    if (ExperimentProcessValue(QStringLiteral("UseAutoAdd")).toUpper() != QLatin1String("TRUE")) {
        process->Form()->hide();
        return;
    }
    // The sensor windows write rows during the run; no recalculation runs until the stop.
    FOnProcessData = table.AfterPost;
    process->SetRecalcGuard(false);
    table.AfterPost = nullptr;
    table.AfterDelete = nullptr;
    FTableHandedOver = true;
}

void TfmMain::GiveBackProcessTable(bool recalculate)
{
    if (!FTableHandedOver)
        return;
    FTableHandedOver = false;
    const tDataSetEvent handler = std::exchange(FOnProcessData, nullptr);
    IProcessWindow* process = ProcessWindow();
    if (!process)
        return;
    // The handlers go back whatever the experiment says now: without them the table would never
    // recalculate again.
    tMemTable& table = process->Table();
    table.AfterPost = handler;
    table.AfterDelete = handler;
    process->SetRecalcGuard(true);
    if (!recalculate || ExperimentProcessValue(QStringLiteral("UseAutoAdd")).toUpper() != QLatin1String("TRUE"))
        return;
    if (handler)
        handler(table);
    if (table.RecordCount() > 0) {
        table.Last();
        table.Delete();
    }
}

void TfmMain::acMeasureStopExecute(QObject* sender)
{
    if (!qobject_cast<tAction*>(sender))
        return;
    StopRun();
}

void TfmMain::StopRun()
{
    tmStartTime->stop();
    acMeasureStop->SetEnabled(false);
    lvSensors->setEnabled(true);
    acMeasureStart->SetEnabled(true);
    cbMode->setEnabled(true);
    acMeasureSavePoint->SetChecked(false);
    for (const auto& device : FDevices)
        device->Stop();
    for (TfmMeasureMDI* window : MdiChildrenOf<TfmMeasureMDI>(FClientArea))
        if (!window->IsTornDown())
            window->OnStop();
    GiveBackProcessTable(true);
    if (IDependencyWindow* dependency = DependencyWindow())
        dependency->OnStop();
    if (IProcessWindow* process = ProcessWindow(); process && acDataProcess->Enabled())
        process->RefreshActions();
}

void TfmMain::UpdateElapsed()
{
    const std::int64_t ticks = CounterNow() - FStartCount;
    FElapsed = static_cast<int>(ticks * 10 / FCounterFrequency);
    stbMain->SetPanelText(ElapsedPanel(), FormatElapsed(FElapsed));
}

void TfmMain::tmStartTimeTimer()
{
    if (FInTick)
        return;
    FInTick = true;
    struct tTickEnd {
        bool& Flag;
        ~tTickEnd() { Flag = false; }
    } tickEnd{FInTick};
    auto running = [this] { return acMeasureStop->Enabled() && tmStartTime->isActive(); };
    std::vector<tDevice*> devices;
    for (const auto& device : FDevices)
        devices.push_back(device.get());
    tSensorBytes split;
    bool badFrame = false;
    tPacket bad;
    tDrainHooks hooks;
    hooks.running = [&] {
        if (!running())
            return false;
        UpdateElapsed();
        return true;
    };
    hooks.afterFrame = [this] { UpdateElapsed(); };
    hooks.onEmpty = [] { Prompts().Information(QStringLiteral("NULL")); };
    hooks.onBadFrame = [&](const tPacket& packet) {
        badFrame = true;
        bad = packet;
    };
    const bool complete = DrainDevices(devices, split, hooks);
    if (badFrame) {
        LogWrite(QStringLiteral("size = ") + QString::number(bad.Size()));
        const std::vector<char> dump = FrameHexDump(bad.Data.data(), bad.Data.size());
        LogWrite(QString::fromLatin1(dump.data(), static_cast<qsizetype>(dump.size())));
        acMeasureStop->Execute();
        Prompts().Warning(LoadStr(10004));
        return;
    }
    if (!complete || !running())
        return;
    const int mode = cbMode->currentIndex();
    IDependencyTemplate* plot = nullptr;
    QPointer<QWidget> plotForm;
    if (mode == 4 || mode == 5) {
        if (IDependencyWindow* dependency = GetPreProcessForm()) {
            plot = dependency->Template();
            plotForm = dependency->Form();
        }
    }
    for (auto& [index, bytes] : split) {
        for (TfmMeasureMDI* window : MdiChildrenOf<TfmMeasureMDI>(FClientArea)) {
            QPointer<TfmMeasureMDI> guard(window);
            if (!guard || guard->IsTornDown() || guard->Tag() != index)
                continue;
            std::vector<unsigned char> data(bytes.begin(), bytes.end());
            guard->ParseData(data);
            if (plot && plotForm && guard && !guard->IsTornDown())
                FeedDependency(*guard, *plot, mode);
        }
    }
}
