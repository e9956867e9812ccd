#pragma once
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class tDevice;
class tSettings;

// Probes one candidate on a thread of its own: opens it and asks INFO. A device that answered is
// published for the owner to take after Wait(); a candidate that failed is closed and logged as
// "DevID <id> error: <message>". The detector never frees a device it has published.
class tDeviceDetector {
public:
    // Starts the probe at once.
    tDeviceDetector(const QString& id, unsigned char accessType, const tSettings* settings);
    // Waits for the probe; frees a device nobody took.
    ~tDeviceDetector();
    tDeviceDetector(const tDeviceDetector&) = delete;
    tDeviceDetector& operator=(const tDeviceDetector&) = delete;

    void Wait();
    // True once the probe has ended, found or not: Wait() then returns at once. Lets the GUI
    // thread poll a probe instead of blocking on it.
    bool Finished() const { return FFinished.load(); }
    // The device found, null when the probe failed; valid after Wait().
    tDevice* GetDevice() const;
    // Hands the device over to the caller.
    std::unique_ptr<tDevice> TakeDevice();

private:
    void Execute();

    const tSettings* FSettings;
    QString FId;
    unsigned char FAccessType;
    mutable std::mutex FLock;
    std::unique_ptr<tDevice> FDevice;
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};
