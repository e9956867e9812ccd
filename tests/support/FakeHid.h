#pragma once
// An in-memory HID backend for tests: devices with report queues instead of hidraw nodes.
//
//   auto backend = std::make_shared<tFakeHidBackend>();
//   auto device = backend->Add("/dev/hidraw-test0");          // 64-byte reports, ids 1 in, 2 out
//   tFakeHidScope scope(backend);                              // installed until the scope ends
//   device->QueueInput(HidInputReport("\x00", 64));            // what the next read returns
//   ... open "/dev/hidraw-test0" through tDevice ...
//   device->Written();                                         // every output report, in order
//
// A device can instead be driven by a source (the simulated sensor of FakeHidSensor.h): written
// reports go to it and its reports are queued as they fall due on the device's own clock
// (milliseconds since the device was made). Every call is thread-safe; a read waits on the
// device's queue, its time-out and the reading object's interruption.
#include "platform/HidIo.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One short item of a report descriptor: prefix (tag and type, size bits clear) and its value in
// as few bytes as it needs.
inline QByteArray HidItem(std::uint8_t prefix, unsigned value)
{
    QByteArray item;
    if (value == 0 && (prefix & 0xF0) == 0xC0) // End Collection carries no data
        return QByteArray(1, char(prefix));
    const int size = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4;
    item.append(char(prefix | (size == 4 ? 3 : size)));
    for (int i = 0; i < size; ++i)
        item.append(char((value >> (8 * i)) & 0xFF));
    return item;
}

// A vendor-defined application collection with one Input report (id inputId, inputLength - 1
// data bytes) and one Output report (id outputId, outputLength - 1 bytes); a length of 0 leaves
// that report out, an id of 0 leaves the ids out.
inline QByteArray VendorHidDescriptor(int inputLength = 64, int outputLength = 64, int inputId = 1, int outputId = 2)
{
    QByteArray d;
    d += HidItem(0x04 | 0x02, 0xFF00); // Usage Page (vendor), two bytes
    d += HidItem(0x08, 0x01);          // Usage
    d += HidItem(0xA0, 0x01);          // Collection (application)
    d += HidItem(0x74, 8);             // Report Size 8
    if (inputLength > 0) {
        if (inputId)
            d += HidItem(0x84, unsigned(inputId));
        d += HidItem(0x94, unsigned(inputLength - 1)); // Report Count
        d += HidItem(0x80, 0x02);                      // Input (data, variable)
    }
    if (outputLength > 0) {
        if (outputId)
            d += HidItem(0x84, unsigned(outputId));
        d += HidItem(0x94, unsigned(outputLength - 1));
        d += HidItem(0x90, 0x02); // Output
    }
    d += HidItem(0xC0, 0); // End Collection
    return d;
}

// An input report [id][n][payload][zeros] of length bytes; lengthByte < 0 writes the payload's size.
inline QByteArray HidInputReport(const QByteArray& payload, int length = 64, int lengthByte = -1, int id = 1)
{
    QByteArray report(length, '\0');
    report[0] = char(id);
    report[1] = char(lengthByte < 0 ? payload.size() : lengthByte);
    for (qsizetype i = 0; i < payload.size() && 2 + i < length; ++i)
        report[2 + i] = payload[i];
    return report;
}

class tFakeHidDevice {
public:
    using Clock = std::chrono::steady_clock;

    // What drives the device instead of (or besides) queued reports.
    struct tSource {
        std::function<void(const QByteArray& report, std::int64_t nowMs)> Write;
        std::function<std::deque<QByteArray>(std::int64_t nowMs)> Take;
        std::function<std::optional<std::int64_t>()> NextDueMs;
    };

    tFakeHidDevice(QString path, std::uint16_t vendor, std::uint16_t product)
        : Path(std::move(path)), Vendor(vendor), Product(product)
    {
    }

    const QString Path;
    const std::uint16_t Vendor;
    const std::uint16_t Product;

    // Set before the device is opened.
    QByteArray Descriptor = VendorHidDescriptor();
    bool DescriptorReadable = true;

    void QueueInput(const QByteArray& report)
    {
        {
            std::lock_guard lock(FLock);
            FQueue.push_back(report);
        }
        FChanged.notify_all();
    }
    void SetSource(tSource source)
    {
        std::lock_guard lock(FLock);
        FSource = std::move(source);
    }
    // Every read is answered at once with this report (empty: off): a device that never stops.
    void SetEndless(const QByteArray& report)
    {
        std::lock_guard lock(FLock);
        FEndless = report;
    }
    // Writes never complete (they time out).
    void SetStallWrites(bool on)
    {
        std::lock_guard lock(FLock);
        FStall = on;
    }
    // Reads and writes fail at once, as on an unplugged device.
    void SetUnplugged(bool on)
    {
        {
            std::lock_guard lock(FLock);
            FUnplugged = on;
        }
        FChanged.notify_all();
    }

    std::vector<QByteArray> Written() const
    {
        std::lock_guard lock(FLock);
        return FWritten;
    }
    int Reads() const
    {
        std::lock_guard lock(FLock);
        return FReads;
    }
    int Flushes() const
    {
        std::lock_guard lock(FLock);
        return FFlushes;
    }
    bool IsOpen() const
    {
        std::lock_guard lock(FLock);
        return FOpen;
    }
    std::int64_t NowMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - FBorn).count();
    }

private:
    friend class tFakeHidIo;

    // With FLock held: the source's reports that fell due.
    void Pump()
    {
        if (FSource.Take)
            for (QByteArray& report : FSource.Take(NowMs()))
                FQueue.push_back(std::move(report));
    }

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<QByteArray> FQueue;
    std::vector<QByteArray> FWritten;
    tSource FSource;
    QByteArray FEndless;
    bool FStall = false;
    bool FUnplugged = false;
    bool FOpen = false;
    int FReads = 0;
    int FFlushes = 0;
    const Clock::time_point FBorn = Clock::now();
};

class tFakeHidBackend : public tHidBackend, public std::enable_shared_from_this<tFakeHidBackend> {
public:
    bool InitOk = true;

    std::shared_ptr<tFakeHidDevice> Add(const QString& path, std::uint16_t vendor = 0x0483, std::uint16_t product = 0x5750)
    {
        auto device = std::make_shared<tFakeHidDevice>(path, vendor, product);
        std::lock_guard lock(FLock);
        FList.push_back({path, vendor, product});
        FDevices.push_back(device);
        return device;
    }
    // A list entry the system gives without a path.
    void AddPathless(std::uint16_t vendor = 0x0483, std::uint16_t product = 0x5750)
    {
        std::lock_guard lock(FLock);
        FList.push_back({QString(), vendor, product});
    }
    std::shared_ptr<tFakeHidDevice> Find(const QString& path) const
    {
        std::lock_guard lock(FLock);
        for (const auto& device : FDevices)
            if (device->Path == path)
                return device;
        return nullptr;
    }

    bool Init() override { return InitOk; }
    std::vector<tHidDeviceInfo> Enumerate() override
    {
        std::lock_guard lock(FLock);
        return FList;
    }
    std::unique_ptr<tHidIo> CreateIo() override;

private:
    mutable std::mutex FLock;
    std::vector<tHidDeviceInfo> FList;
    std::vector<std::shared_ptr<tFakeHidDevice>> FDevices;
};

class tFakeHidIo : public tHidIo {
public:
    explicit tFakeHidIo(std::shared_ptr<tFakeHidBackend> backend) : FBackend(std::move(backend)) {}
    ~tFakeHidIo() override { Close(); }

    tHidOpenStatus Open(const QString& path) override
    {
        Close();
        FPath = path;
        std::shared_ptr<tFakeHidDevice> device = FBackend->Find(path);
        if (!device) {
            FError = QStringLiteral("No such file or directory");
            return tHidOpenStatus::NotOpened;
        }
        std::lock_guard lock(device->FLock);
        if (device->FOpen) {
            FError = QStringLiteral("Device or resource busy");
            return tHidOpenStatus::NotOpened;
        }
        const tHidOpenStatus status = HidLengthsFromDescriptor(device->DescriptorReadable, device->Descriptor, FLengths);
        if (status != tHidOpenStatus::Ok)
            return status;
        device->FOpen = true;
        FDevice = device;
        return status;
    }
    bool IsOpen() const override { return FDevice != nullptr; }
    void Close() noexcept override
    {
        if (!FDevice)
            return;
        {
            std::lock_guard lock(FDevice->FLock);
            FDevice->FOpen = false;
        }
        FDevice.reset();
    }
    QString Path() const override { return FPath; }
    tHidReportLengths Lengths() const override { return FDevice ? FLengths : tHidReportLengths(); }

    tIoResult WriteReport(const std::uint8_t* report, std::size_t count, int timeoutMs) override
    {
        tIoResult result;
        if (!FDevice)
            return Failed(result, QStringLiteral("Bad file descriptor"));
        std::unique_lock lock(FDevice->FLock);
        if (FInterrupted)
            return Status(result, tIoStatus::Interrupted);
        if (FDevice->FUnplugged)
            return Failed(result, QStringLiteral("No such device"));
        if (FDevice->FStall) {
            FDevice->FChanged.wait_until(lock, DeadlineAfter(timeoutMs), [this] { return FInterrupted.load(); });
            return Status(result, FInterrupted ? tIoStatus::Interrupted : tIoStatus::Timeout);
        }
        const QByteArray bytes(reinterpret_cast<const char*>(report), static_cast<qsizetype>(count));
        FDevice->FWritten.push_back(bytes);
        if (FDevice->FSource.Write)
            FDevice->FSource.Write(bytes, FDevice->NowMs());
        result.Count = count;
        lock.unlock();
        FDevice->FChanged.notify_all();
        return result;
    }

    tIoResult ReadReport(std::uint8_t* report, std::size_t capacity, int timeoutMs) override
    {
        tIoResult result;
        if (!FDevice)
            return Failed(result, QStringLiteral("Bad file descriptor"));
        const auto deadline = DeadlineAfter(timeoutMs);
        std::unique_lock lock(FDevice->FLock);
        ++FDevice->FReads;
        for (;;) {
            if (FInterrupted)
                return Status(result, tIoStatus::Interrupted);
            if (FDevice->FUnplugged)
                return Failed(result, QStringLiteral("No such device"));
            FDevice->Pump();
            const bool queued = !FDevice->FQueue.empty();
            if (queued || !FDevice->FEndless.isEmpty()) {
                const QByteArray next = queued ? FDevice->FQueue.front() : FDevice->FEndless;
                if (queued)
                    FDevice->FQueue.pop_front();
                result.Count = std::min(capacity, static_cast<std::size_t>(next.size()));
                std::copy_n(next.constData(), result.Count, reinterpret_cast<char*>(report));
                return result;
            }
            const auto now = tCommPort::Clock::now();
            if (now >= deadline)
                return Status(result, tIoStatus::Timeout);
            auto until = deadline;
            if (FDevice->FSource.NextDueMs) {
                if (const auto due = FDevice->FSource.NextDueMs())
                    until = std::min(until, now + std::chrono::milliseconds(std::max<std::int64_t>(*due - FDevice->NowMs(), 1)));
            }
            FDevice->FChanged.wait_until(lock, until);
        }
    }

    bool Flush() override
    {
        if (!FDevice)
            return false;
        std::lock_guard lock(FDevice->FLock);
        FDevice->Pump();
        FDevice->FQueue.clear();
        ++FDevice->FFlushes;
        return true;
    }

    void Interrupt() noexcept override
    {
        FInterrupted = true;
        if (auto device = FDevice) {
            { std::lock_guard lock(device->FLock); }
            device->FChanged.notify_all();
        }
    }
    void ClearInterrupt() noexcept override { FInterrupted = false; }
    QString LastError() const override { return FError; }

private:
    tIoResult& Status(tIoResult& result, tIoStatus status)
    {
        result.Status = status;
        return result;
    }
    tIoResult& Failed(tIoResult& result, const QString& error)
    {
        FError = error;
        return Status(result, tIoStatus::Failed);
    }

    std::shared_ptr<tFakeHidBackend> FBackend;
    std::shared_ptr<tFakeHidDevice> FDevice;
    QString FPath;
    QString FError;
    tHidReportLengths FLengths;
    std::atomic<bool> FInterrupted{false};
};

inline std::unique_ptr<tHidIo> tFakeHidBackend::CreateIo()
{
    return std::make_unique<tFakeHidIo>(shared_from_this());
}

// Installs a backend for the scope's life, then puts back the one before.
class tFakeHidScope {
public:
    explicit tFakeHidScope(std::shared_ptr<tHidBackend> backend) : FPrevious(SetHidBackend(std::move(backend))) {}
    ~tFakeHidScope() { SetHidBackend(FPrevious); }
    tFakeHidScope(const tFakeHidScope&) = delete;
    tFakeHidScope& operator=(const tFakeHidScope&) = delete;

private:
    std::shared_ptr<tHidBackend> FPrevious;
};
