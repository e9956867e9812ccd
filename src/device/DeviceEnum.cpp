/*
 * Turns the candidates of the serial, FTDI and HID transports into open, identified devices. Each
 * Enum function passes EnumerateDevices a log prefix and a lambda that lists ids; one detector
 * thread per id then probes its candidate, and what was found joins the caller's list. The lambdas
 * throw to report a listing problem and rely on being called inside that function's try block. The
 * start pause and the serial port provider are shared by the whole process, the first as an
 * atomic, the second under a mutex.
 */
#include "device/DeviceEnum.h"

#include "device/Device.h"
#include "device/DeviceDetector.h"
#include "device/DeviceSettings.h"
#include "device/FTDILibrary.h"
#include "platform/Exception.h"
#include "platform/HidIo.h"
#include "services/LogFile.h"
#include "services/StringTable.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::atomic<int> gStaggerMs{100};
// More devices than one host's USB buses can address means a broken answer of the library.
constexpr FT_DWORD MAX_FTDI_DEVICES = 1024;
std::mutex gProviderLock;
tPortListProvider gProvider;
} // namespace

int StaggerMs() { return gStaggerMs.load(); }
// A negative pause is stored as 0.
void SetStaggerMs(int ms) { gStaggerMs.store(ms < 0 ? 0 : ms); }

QStringList ParseExtraPorts(const QString& value)
{
    QStringList paths;
    for (const QString& part : value.split(u':', Qt::SkipEmptyParts)) {
        // Trimmed before both tests, so "/dev/a: :/dev/a " gives the single path "/dev/a".
        const QString path = part.trimmed();
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

QStringList SystemSerialPorts()
{
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append(info.systemLocation());
    // A path the system already reported is not added again, otherwise two detectors would try to
    // open the same port.
    for (const QString& path : ParseExtraPorts(qEnvironmentVariable("VELTRANA_EXTRA_PORTS")))
        if (!ports.contains(path))
            ports.append(path);
    return ports;
}

tPortListProvider SetSerialPortProvider(tPortListProvider provider)
{
    std::lock_guard lock(gProviderLock);
    // After the swap the parameter holds the previous provider, which a caller can pass back later
    // to restore it.
    std::swap(gProvider, provider);
    return provider;
}

void EnumerateDevices(const QString& logPrefix, const std::function<QStringList()>& candidates,
                      unsigned char accessType, const tSettings* settings, tDeviceList& devices)
{
    try {
        const QStringList ids = candidates();
        std::vector<std::unique_ptr<tDeviceDetector>> detectors;
        for (const QString& id : ids) {
            try {
                detectors.push_back(std::make_unique<tDeviceDetector>(id, accessType, settings));
            } catch (const std::exception& e) {
                // A thread that cannot be made loses this candidate only.
                LogWrite(QString::fromUtf8(e.what()));
            }
            // The probes start in their constructors and overlap, so this pause only spaces their
            // starts. It also follows the last candidate: three ids at 100 ms take at least 300 ms
            // before the first Wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(StaggerMs()));
        }
        for (auto& detector : detectors) {
            // Waiting in creation order keeps the devices in candidate order, whichever probe ends
            // first.
            detector->Wait();
            if (auto device = detector->TakeDevice())
                devices.push_back(std::move(device));
        }
        detectors.clear();
        if (devices.empty())
            throw Exception(LoadStr(10001));
    } catch (const Exception& e) {
        LogWrite(logPrefix + e.Message());
    } catch (const std::exception& e) {
        LogWrite(logPrefix + QString::fromUtf8(e.what()));
    }
}

void EnumComDevices(tDeviceList& devices, const tSettings* settings)
{
    EnumerateDevices(QStringLiteral("COM: "), [] {
        tPortListProvider provider;
        {
            // The provider is copied under the lock but called after its release, so a slow one
            // blocks nobody and one that calls SetSerialPortProvider does not deadlock.
            std::lock_guard lock(gProviderLock);
            provider = gProvider;
        }
        const QStringList ports = provider ? provider() : SystemSerialPorts();
        if (ports.isEmpty())
            throw Exception(LoadStr(10000));
        LogWrite(QStringLiteral("Serial ports: ") + ports.join(QStringLiteral(", ")));
        return ports;
    }, ACCESS_COM, settings, devices);
}

std::vector<FT_DEVICE_LIST_INFO_NODE> FtdiDeviceNodes()
{
    tFTDILibrary* library = GetFTDILibrary();
    if (!library->IsLoaded())
        throw Exception(QStringLiteral("Библиотека доступа через интерфейс FTDI не загружена!"));
    FT_DWORD count = 0;
    if (library->FT_CreateDeviceInfoList(&count) != d2xx::FT_OK || count > MAX_FTDI_DEVICES)
        throw Exception(QStringLiteral("Невозможно получить список подключенных устройств."));
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    if (count == 0)
        return nodes;
    // The second call reports its own number here. The smaller one is kept below: 3 counted and 2
    // filled leave 2 nodes, while a larger figure cannot stretch the vector with nodes that were
    // never filled.
    FT_DWORD filled = count;
    if (library->FT_GetDeviceInfoList(nodes.data(), &filled) != d2xx::FT_OK)
        throw Exception(QStringLiteral("Невозможно получить данные о подключенных устройствах."));
    // A device pulled between the two calls leaves fewer nodes than were counted.
    nodes.resize(std::min(filled, count));
    return nodes;
}

void EnumFtdiDevices(tDeviceList& devices, const tSettings* settings)
{
    EnumerateDevices(QStringLiteral("FTW32: "), [] {
        QStringList ids;
        // The cast makes an id with its top bit set negative: 0xFFFFFFFE becomes "-2".
        for (const FT_DEVICE_LIST_INFO_NODE& node : FtdiDeviceNodes())
            ids.append(QString::number(static_cast<qint32>(node.LocId)));
        return ids;
    }, ACCESS_FTDI, settings, devices);
}

void EnumHidDevices(tDeviceList& devices, const tSettings* settings)
{
    EnumerateDevices(QStringLiteral("HID: "), [settings] {
        const tDeviceSettings keys = ReadDeviceSettings(settings);
        const std::shared_ptr<tHidBackend> backend = HidBackend();
        if (!backend->Init())
            throw Exception(QStringLiteral("Unable to load HID library"));
        QStringList paths;
        const std::vector<tHidDeviceInfo> list = backend->Enumerate();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const tHidDeviceInfo& device = list[i];
            // Without a path there is nothing to open, so this entry is skipped and the others
            // still get their chance.
            if (device.Path.isEmpty()) {
                LogWrite(QStringLiteral("HID: idx=%1Can't get device interface detail.").arg(i));
                continue;
            }
            // Ids 0x12AB and 0x000A give "vid_12ab&pid_000a" and then the path; a setting of
            // "vid_12AB" would not match that prefix, since case counts.
            const QString name = QString::asprintf("vid_%04x&pid_%04x", device.VendorId, device.ProductId) + device.Path;
            if (name.contains(keys.HidVid, Qt::CaseSensitive) && name.contains(keys.HidPid, Qt::CaseSensitive))
                paths.append(device.Path);
        }
        return paths;
    }, ACCESS_HID, settings, devices);
}
