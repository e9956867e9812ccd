/*
 * Runs a blocking device probe on its own thread and hands over the device it yields. The
 * constructor starts the thread, Execute opens the device and asks INFO, and FLock guards the
 * pointer stored on success. Callers wait first and take the device afterwards; an earlier look
 * may find null.
 */
#include "device/DeviceDetector.h"

#include "device/Device.h"
#include "platform/Exception.h"
#include "services/LogFile.h"

tDeviceDetector::tDeviceDetector(const QString& id, unsigned char accessType, const tSettings* settings)
    : FSettings(settings), FId(id), FAccessType(accessType)
{
    FThread = std::thread([this] { Execute(); });
}

tDeviceDetector::~tDeviceDetector() { Wait(); }

void tDeviceDetector::Wait()
{
    // After the first join the thread is no longer joinable, so a repeated Wait or the
    // destructor's does nothing.
    if (FThread.joinable())
        FThread.join();
}

void tDeviceDetector::Execute()
{
    // Declared first so that its destructor runs last, on the early return too: the flag is raised
    // only after the device is stored or the failure logged.
    struct tMarkFinished {
        std::atomic<bool>& Flag;
        ~tMarkFinished() { Flag.store(true); }
    } finished{FFinished};
    QString message;
    try {
        auto device = std::make_unique<tDevice>(FId, FAccessType, FSettings);
        QString error;
        if (!device->Init(error))
            throw Exception(error);
        tDeviceInfo info;
        if (!device->GetInfo(info))
            throw Exception(QStringLiteral("INFO failed."));
        std::lock_guard lock(FLock);
        FDevice = std::move(device);
        return;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Non-VCL Exception");
    }
    // The device, if any, was closed when it went out of scope above.
    LogWrite(QStringLiteral("DevID ") + FId + QStringLiteral(" error: ") + message);
}

tDevice* tDeviceDetector::GetDevice() const
{
    std::lock_guard lock(FLock);
    return FDevice.get();
}

std::unique_ptr<tDevice> tDeviceDetector::TakeDevice()
{
    std::lock_guard lock(FLock);
    return std::move(FDevice);
}
