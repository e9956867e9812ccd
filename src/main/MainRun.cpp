// The measurement run: Start, the data timer that hands every sensor its bytes, and Stop.
#include "main/MainFM.h"

#include "device/Device.h"
#include "main/MeasureRun.h"
#include "main/PanelStatusBar.h"
#include "platform/Action.h"
#include "platform/MdiChildren.h"
#include "services/LogFile.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/MeasureMDIFM.h"

#include <QComboBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>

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
    std::vector<int> portCounts, checkedRows;
    for (const auto& device : FDevices)
        portCounts.push_back(device->GetPortCount());
    for (int i = 0; i < lvSensors->topLevelItemCount(); ++i)
        if (lvSensors->topLevelItem(i)->checkState(0) == Qt::Checked && GetDevice(i))
            checkedRows.push_back(i);
    const std::vector<int> masks = BuildChannelMasks(portCounts, checkedRows);

    const QList<TfmMeasureMDI*> windows = MdiChildrenOf<TfmMeasureMDI>(FClientArea);
    for (TfmMeasureMDI* window : windows) {
        if (window->IsTornDown() || window->IsReady())
            continue;
        Prompts().Warning(QStringLiteral("Внимание! Невозможно начать измерения.\r\nДатчик ") + window->GetModelCode()
                          + QStringLiteral(", подключенный к порту ") + QString::number(window->Tag())
                          + QStringLiteral(", не готов к проведению измерений."));
        return;
    }
    if (!acServiceContinue->Checked())
        FAbscissa = 0;
    cbMode->setEnabled(false);
    bool anyMask = false;
    for (int mask : masks)
        anyMask = anyMask || mask != 0;
    if (!anyMask) {
        Prompts().Warning(LoadStr(15004));
        return;
    }
    for (TfmMeasureMDI* window : windows)
        if (!window->IsTornDown())
            window->OnStart();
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
}

void TfmMain::UpdateElapsed()
{
    const std::int64_t ticks = CounterNow() - FStartCount;
    FElapsed = static_cast<int>(ticks * 10 / FCounterFrequency);
    stbMain->SetPanelText(ElapsedPanel(), FormatElapsed(FElapsed));
}

void TfmMain::tmStartTimeTimer()
{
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
    for (auto& [index, bytes] : split) {
        for (TfmMeasureMDI* window : MdiChildrenOf<TfmMeasureMDI>(FClientArea)) {
            QPointer<TfmMeasureMDI> guard(window);
            if (!guard || guard->IsTornDown() || guard->Tag() != index)
                continue;
            std::vector<unsigned char> data(bytes.begin(), bytes.end());
            guard->ParseData(data);
        }
    }
}
