// USB hot-plug: a device plugged in is probed and listed, a device pulled out is dropped with
// its rows and windows when the user does not want to keep working with the data.
#include "main/MainFM.h"

#include "device/Device.h"
#include "device/DeviceDetector.h"
#include "device/FTDILibrary.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Exception.h"
#include "platform/Guard.h"
#include "platform/MdiChildren.h"
#include "services/LogFile.h"
#include "services/Settings.h"
#include "services/UiPrompts.h"
#include "windows/MDIFM.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

namespace {
// How often the GUI thread looks whether the probes of new devices have ended.
constexpr int kProbePollMs = 20;
} // namespace

bool TfmMain::DeviceListLocked() const
{
    // A run or periodic measurement reads the devices; a tuning or a firmware update (which
    // suspend the commands) and a rebuild of the list work on them while events flow.
    return IsMeasuring() || tmOnce->isActive() || alMain->Suspended() || FClearingList || FListing || FTuning;
}

void TfmMain::USBNotifyUSBArrival(QObject*)
{
    // An arrival meanwhile is not remembered; one settle or probe at a time.
    if (DeviceListLocked() || FArrivalSettling || !FArrivalProbes.empty())
        return;
    if (!GetFTDILibrary()->IsLoaded()) {
        LogWrite(QStringLiteral("Подключено новое USB-устройство, но обнаружение возможно только при использовании "
                                "интерфейса FTDI."));
        return;
    }
    // The new device needs a moment before it can be opened; the window stays responsive.
    FArrivalSettling = true;
    const int settle = FSettings ? FSettings->GetInt(QStringLiteral("Timeout"), 5000) : 5000;
    QTimer::singleShot(std::max(0, settle), this, GuardedSlot([this] {
        FArrivalSettling = false;
        ProbeArrivedDevices();
    }));
}

void TfmMain::ProbeArrivedDevices()
{
    if (DeviceListLocked())
        return;
    // Raises the library's list errors; the guard shows them.
    const std::vector<FT_DEVICE_LIST_INFO_NODE> nodes = FtdiDeviceNodes();
    for (const FT_DEVICE_LIST_INFO_NODE& node : nodes) {
        if (node.LocId == 0)
            continue;
        const QString id = QString::number(static_cast<qint32>(node.LocId));
        if (HasPortName(id))
            continue;
        try {
            FArrivalProbes.push_back(std::make_unique<tDeviceDetector>(id, ACCESS_FTDI, FSettings.get()));
        } catch (const std::exception& e) {
            LogWrite(QString::fromUtf8(e.what()));
        }
    }
    if (FArrivalProbes.empty()) {
        acWindowTileHorizontal->Execute();
        ShowPorts();
        return;
    }
    tmArrivalProbe->start(kProbePollMs);
}

void TfmMain::tmArrivalProbeTimer()
{
    const bool done = std::all_of(FArrivalProbes.begin(), FArrivalProbes.end(),
                                  [](const auto& probe) { return probe->Finished(); });
    if (!done)
        return;
    tmArrivalProbe->stop();
    std::vector<std::unique_ptr<tDevice>> found;
    for (auto& probe : FArrivalProbes) {
        probe->Wait();
        if (auto device = probe->TakeDevice())
            found.push_back(std::move(device));
    }
    FArrivalProbes.clear();
    // The state may have changed while the probes ran: a run started, the list was rebuilt.
    if (DeviceListLocked()) {
        LogWrite(QStringLiteral("USB arrival dropped: the devices are in use"));
        return;
    }
    struct tArrange {
        TfmMain* Main;
        ~tArrange()
        {
            Main->acWindowTileHorizontal->Execute();
            Main->ShowPorts();
        }
    } arrange{this};
    for (auto& device : found) {
        try {
            if (HasPortName(device->GetPortName()))
                continue;
            const int base = lvSensors->topLevelItemCount();
            tDevice* added = device.get();
            FDevices.push_back(std::move(device));
            ListDeviceRows(added, base);
        } catch (const Exception& e) {
            LogWrite(e.Message());
        }
    }
}

bool TfmMain::HasPortName(const QString& id) const
{
    return std::any_of(FDevices.begin(), FDevices.end(), [&id](const auto& d) { return d->GetPortName() == id; });
}

void TfmMain::USBNotifyUSBRemove(QObject*)
{
    if (DeviceListLocked() || FDevices.empty() || FRemoving)
        return;
    // Removal events come in bursts: the first asks, the others meanwhile find the question open.
    FRemoving = true;
    struct tDone {
        bool& Flag;
        ~tDone() { Flag = false; }
    } done{FRemoving};
    const tMsgButton answer = Prompts().Message(
        tMsgKind::Warning, 20001,
        QStringLiteral("Одно или несколько USB-устройств было извлечено.\r\nПродолжить работу с данными?"), mbYes | mbNo);
    if (answer == mbYes)
        return;
    // The question let events through: a run may have started or the list be rebuilt meanwhile.
    if (DeviceListLocked())
        return;
    lvSensors->setUpdatesEnabled(false);
    struct tRelease {
        TfmMain* Main;
        ~tRelease()
        {
            Main->acWindowTileHorizontal->Execute();
            Main->lvSensors->setUpdatesEnabled(true);
            Main->ShowPorts();
        }
    } release{this};
    DropAbsentDevices();
}

void TfmMain::DropAbsentDevices()
{
    int index = 0;
    for (size_t d = 0; d < FDevices.size();) {
        tDevice* device = FDevices[d].get();
        tDeviceInfo info;
        if (device->GetInfo(info)) {
            index += device->GetPortCount();
            ++d;
            continue;
        }
        const int n = device->GetPortCount();
        LogWrite(QStringLiteral("USB removal: %1 is gone with %2 ports").arg(device->GetPortName()).arg(n));
        for (int i = index; i < index + n; ++i) {
            if (QMdiSubWindow* sub = FindSubWindowByTag(i)) {
                // -3: closed because its device left; its close message then touches no row.
                qobject_cast<TfmMDI*>(sub->widget())->SetTag(-3);
                sub->close();
            }
            SetRowChecked(i, false);
        }
        for (TfmMDI* window : MdiChildrenOf<TfmMDI>(FClientArea)) {
            if (window->Tag() < index + n)
                continue;
            window->SetTag(window->Tag() - n);
            const QString caption = window->Caption();
            const qsizetype separator = caption.indexOf(QStringLiteral(" : "));
            const QString rest = separator < 0 ? QString() : caption.mid(separator + 3);
            window->SetCaption(QString::number(window->Tag()) + QStringLiteral(" : ") + rest);
        }
        for (int i = 0; i < n && index < lvSensors->topLevelItemCount(); ++i)
            delete lvSensors->takeTopLevelItem(index);
        for (int row = index; row < lvSensors->topLevelItemCount(); ++row)
            lvSensors->topLevelItem(row)->setText(0, QString::number(row));
        FDevices.erase(FDevices.begin() + static_cast<std::ptrdiff_t>(d));
    }
}
