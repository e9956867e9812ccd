#pragma once
// A fake HID device driven by the simulated hub engine as a directly attached sensor.
//
//   auto sensor = AttachHidSensor(*device, hubsim::MakeConfig({"Q717"}, true));
//   sensor->Engine();   // records, faults: use only while the device is idle, or under Lock()
#include "hubsim/HidSensor.h"
#include "support/FakeHid.h"

#include <memory>
#include <mutex>

class tFakeHidSensor {
public:
    tFakeHidSensor(const hubsim::tHubConfig& config, int inputReportLength) : FSensor(config, inputReportLength) {}

    hubsim::tHidSensor& Sensor() { return FSensor; }
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(FLock); }

private:
    std::mutex FLock;
    hubsim::tHidSensor FSensor;
};

// The device answers as the simulated sensor of config; the sensor lives as long as the result.
inline std::shared_ptr<tFakeHidSensor> AttachHidSensor(tFakeHidDevice& device, const hubsim::tHubConfig& config,
                                                       int inputReportLength = 64)
{
    auto sensor = std::make_shared<tFakeHidSensor>(config, inputReportLength);
    tFakeHidDevice::tSource source;
    source.Write = [sensor](const QByteArray& report, std::int64_t nowMs) {
        auto lock = sensor->Lock();
        sensor->Sensor().Write(report, nowMs);
    };
    source.Take = [sensor](std::int64_t nowMs) {
        auto lock = sensor->Lock();
        return sensor->Sensor().TakeReports(nowMs);
    };
    source.NextDueMs = [sensor] {
        auto lock = sensor->Lock();
        return sensor->Sensor().NextDueMs();
    };
    device.SetSource(std::move(source));
    return sensor;
}
