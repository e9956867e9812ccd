// The system's HID backend: hidapi lists the devices, the I/O runs on the hidraw node itself so
// that every wait can be bounded and woken like a serial port's.
#include "platform/HidIo.h"

#include "platform/SystemError.h"
#include "platform/WakeEvent.h"

#include <QFile>
#include <hidapi.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = tCommPort::Clock;

// A device that keeps sending is flushed in bounded steps: what arrives after this many reports
// belongs to the next read.
constexpr int MAX_FLUSHED_REPORTS = 1024;

// A hidraw node. A hidraw write has no time-out of its own (it returns when the device took the
// report or the USB stack gave up), so writes run on a thread of the object and the caller waits
// for them only as long as it wants; a write still under way then is reported as timed out and
// the next write first waits for it.
class tHidrawIo : public tHidIo {
public:
    tHidrawIo() = default;
    ~tHidrawIo() override { Close(); }

    tHidOpenStatus Open(const QString& path) override;
    bool IsOpen() const override { return FFd >= 0; }
    void Close() noexcept override;
    QString Path() const override { return FPath; }
    tHidReportLengths Lengths() const override { return FFd >= 0 ? FLengths : tHidReportLengths(); }

    tIoResult WriteReport(const std::uint8_t* report, std::size_t count, int timeoutMs) override;
    tIoResult ReadReport(std::uint8_t* report, std::size_t capacity, int timeoutMs) override;
    bool Flush() override;

    void Interrupt() noexcept override;
    void ClearInterrupt() noexcept override;
    QString LastError() const override { return FLastError; }

private:
    bool Fail(int error)
    {
        FLastError = SystemErrorText(error);
        return false;
    }
    void WriterLoop();

    int FFd = -1;
    tWakeEvent FWake;
    QString FPath;
    QString FLastError;
    tHidReportLengths FLengths;

    // The writer thread and its one job.
    std::thread FWriter;
    std::mutex FWriteLock;
    std::condition_variable FWriteChanged;
    std::vector<std::uint8_t> FJob;
    bool FJobWaiting = false;
    bool FWriting = false;
    bool FQuit = false;
    ssize_t FWritten = 0;
    int FWriteError = 0;
};

tHidOpenStatus tHidrawIo::Open(const QString& path)
{
    Close();
    FPath = path;
    if (!FWake.Valid()) {
        Fail(EMFILE);
        return tHidOpenStatus::NotOpened;
    }
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Fail(errno);
        return tHidOpenStatus::NotOpened;
    }
    // No sharing: a device another program (or another device object) holds is not ours.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        Fail(errno == EWOULDBLOCK ? EBUSY : errno);
        ::close(fd);
        return tHidOpenStatus::NotOpened;
    }
    int size = 0;
    QByteArray descriptor;
    bool readable = ::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE;
    if (readable) {
        hidraw_report_descriptor raw{};
        raw.size = static_cast<__u32>(size);
        readable = ::ioctl(fd, HIDIOCGRDESC, &raw) == 0;
        if (readable)
            descriptor = QByteArray(reinterpret_cast<const char*>(raw.value), size);
    }
    const tHidOpenStatus status = HidLengthsFromDescriptor(readable, descriptor, FLengths);
    if (status != tHidOpenStatus::Ok) {
        ::close(fd);
        return status;
    }
    FFd = fd;
    FLastError.clear();
    {
        std::lock_guard lock(FWriteLock);
        FQuit = false;
        FJobWaiting = FWriting = false;
    }
    FWriter = std::thread([this] { WriterLoop(); });
    return tHidOpenStatus::Ok;
}

void tHidrawIo::Close() noexcept
{
    if (FWriter.joinable()) {
        {
            std::lock_guard lock(FWriteLock);
            FQuit = true;
        }
        FWriteChanged.notify_all();
        // A write under way ends when the USB stack gives up on it; the node must outlive it.
        FWriter.join();
    }
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

void tHidrawIo::WriterLoop()
{
    std::unique_lock lock(FWriteLock);
    for (;;) {
        FWriteChanged.wait(lock, [this] { return FQuit || FJobWaiting; });
        if (FQuit)
            return;
        std::vector<std::uint8_t> job = std::move(FJob);
        FJobWaiting = false;
        lock.unlock();
        ssize_t n = -1;
        do
            n = ::write(FFd, job.data(), job.size());
        while (n < 0 && errno == EINTR);
        const int error = n < 0 ? errno : 0;
        lock.lock();
        FWritten = n;
        FWriteError = error;
        FWriting = false;
        FWriteChanged.notify_all();
    }
}

tIoResult tHidrawIo::WriteReport(const std::uint8_t* report, std::size_t count, int timeoutMs)
{
    tIoResult result;
    if (FFd < 0) {
        Fail(EBADF);
        result.Status = tIoStatus::Failed;
        return result;
    }
    if (FWake.Raised()) {
        result.Status = tIoStatus::Interrupted;
        return result;
    }
    const auto deadline = DeadlineAfter(timeoutMs);
    std::unique_lock lock(FWriteLock);
    const auto idle = [this] { return !FWriting || FWake.Raised(); };
    // A write that timed out earlier may still be under way.
    if (!FWriteChanged.wait_until(lock, deadline, idle) || FWriting) {
        result.Status = FWake.Raised() ? tIoStatus::Interrupted : tIoStatus::Timeout;
        return result;
    }
    FJob.assign(report, report + count);
    FJobWaiting = true;
    FWriting = true;
    FWriteChanged.notify_all();
    if (!FWriteChanged.wait_until(lock, deadline, idle) || FWriting) {
        result.Status = FWake.Raised() ? tIoStatus::Interrupted : tIoStatus::Timeout;
        return result;
    }
    if (FWritten < 0) {
        Fail(FWriteError);
        result.Status = tIoStatus::Failed;
        return result;
    }
    result.Count = static_cast<std::size_t>(FWritten);
    if (result.Count != count) {
        Fail(EIO);
        result.Status = tIoStatus::Failed;
    }
    return result;
}

tIoResult tHidrawIo::ReadReport(std::uint8_t* report, std::size_t capacity, int timeoutMs)
{
    tIoResult result;
    if (FFd < 0) {
        Fail(EBADF);
        result.Status = tIoStatus::Failed;
        return result;
    }
    const auto deadline = DeadlineAfter(timeoutMs);
    // Unnumbered reports arrive without the id byte; it is put in front as 0.
    const std::size_t offset = FLengths.Numbered ? 0 : 1;
    std::uint8_t buffer[MAX_HID_REPORT_LENGTH + 1];
    for (;;) {
        int error = 0;
        const tIoStatus waited = FWake.Wait(FFd, POLLIN, deadline, error);
        if (waited != tIoStatus::Ok) {
            // A hang-up is the device unplugged.
            if (waited == tIoStatus::Failed)
                Fail(error == EIO ? ENODEV : error);
            result.Status = waited;
            return result;
        }
        const ssize_t n = ::read(FFd, buffer + offset, sizeof buffer - offset);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0) {
            Fail(errno);
            result.Status = tIoStatus::Failed;
            return result;
        }
        buffer[0] = offset == 1 ? 0 : buffer[0];
        result.Count = std::min(capacity, static_cast<std::size_t>(n) + offset);
        std::memcpy(report, buffer, result.Count);
        return result;
    }
}

bool tHidrawIo::Flush()
{
    if (FFd < 0)
        return Fail(EBADF);
    std::uint8_t buffer[MAX_HID_REPORT_LENGTH + 1];
    for (int i = 0; i < MAX_FLUSHED_REPORTS; ++i) {
        const ssize_t n = ::read(FFd, buffer, sizeof buffer);
        if (n >= 0 || errno == EINTR)
            continue;
        return errno == EAGAIN ? true : Fail(errno);
    }
    return true;
}

void tHidrawIo::Interrupt() noexcept
{
    FWake.Raise();
    {
        std::lock_guard lock(FWriteLock);
    }
    FWriteChanged.notify_all();
}

void tHidrawIo::ClearInterrupt() noexcept
{
    FWake.Clear();
}

class tSystemHidBackend : public tHidBackend {
public:
    bool Init() override { return hid_init() == 0; }

    std::vector<tHidDeviceInfo> Enumerate() override
    {
        std::vector<tHidDeviceInfo> list;
        hid_device_info* first = hid_enumerate(0, 0);
        for (const hid_device_info* d = first; d; d = d->next) {
            tHidDeviceInfo info;
            info.Path = d->path ? QFile::decodeName(d->path) : QString();
            info.VendorId = d->vendor_id;
            info.ProductId = d->product_id;
            list.push_back(info);
        }
        hid_free_enumeration(first);
        return list;
    }

    std::unique_ptr<tHidIo> CreateIo() override { return std::make_unique<tHidrawIo>(); }
};

std::mutex gBackendLock;
std::shared_ptr<tHidBackend> gBackend;

} // namespace

std::shared_ptr<tHidBackend> HidBackend()
{
    std::lock_guard lock(gBackendLock);
    if (!gBackend)
        gBackend = std::make_shared<tSystemHidBackend>();
    return gBackend;
}

std::shared_ptr<tHidBackend> SetHidBackend(std::shared_ptr<tHidBackend> backend)
{
    std::lock_guard lock(gBackendLock);
    std::swap(gBackend, backend);
    return backend;
}

void HidExit() noexcept
{
    hid_exit();
}
