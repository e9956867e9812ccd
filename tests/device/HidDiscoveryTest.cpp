// HID candidates: the vendor and product match, entries without a path, a missing HID library,
// and the probe of the simulated sensor behind the in-memory HID backend.
#include "device/Device.h"
#include "device/DeviceEnum.h"
#include "services/Settings.h"
#include "services/StringTable.h"
#include "support/FakeHidSensor.h"
#include "support/UiFixture.h"

#include <gtest/gtest.h>

namespace {

class HidDiscovery : public tUiFixture {
protected:
    HidDiscovery()
    {
        Settings.SetSettingByName(QStringLiteral("Timeout"), QStringLiteral("0"));
        SetStaggerMs(5);
    }
    ~HidDiscovery() override { SetStaggerMs(100); }

    // A device answering as the simulated direct sensor of `code`.
    std::shared_ptr<tFakeHidDevice> AddSensor(const QString& path, std::uint16_t vendor, std::uint16_t product,
                                              const QByteArray& code = "Q717")
    {
        auto device = Backend->Add(path, vendor, product);
        Sensors.push_back(AttachHidSensor(*device, hubsim::MakeConfig({code}, true)));
        return device;
    }
    QStringList Found()
    {
        tDeviceList devices;
        EnumHidDevices(devices, &Settings);
        QStringList paths;
        for (const auto& d : devices)
            paths << d->GetPortName().left(3) + u' ' + d->Hid()->Path();
        return paths;
    }

    tSettings Settings;
    std::shared_ptr<tFakeHidBackend> Backend = std::make_shared<tFakeHidBackend>();
    tFakeHidScope Scope{Backend};
    std::vector<std::shared_ptr<tFakeHidSensor>> Sensors;
};

} // namespace

TEST_F(HidDiscovery, TheIdsAreMatchedCaseSensitivelyInTheVendorProductTextAndThePath)
{
    AddSensor(QStringLiteral("/dev/hidraw-a"), 0x0483, 0x5750);
    AddSensor(QStringLiteral("/dev/hidraw-b"), 0x0483, 0x5751);
    AddSensor(QStringLiteral("/dev/hidraw-c"), 0x1234, 0xABCD);
    AddSensor(QStringLiteral("/dev/hidraw-vid_0483"), 0x0001, 0x5750);
    struct Case {
        const char* Name;
        const char* Vid;
        const char* Pid;
        QStringList Paths;
    } cases[] = {
        // The path is part of the text: vid_0483 in it matches whatever the vendor id.
        {"defaults", nullptr, nullptr, {"HID /dev/hidraw-a", "HID /dev/hidraw-vid_0483"}},
        {"a product id in lower-case hex", "vid_1234", "pid_abcd", {"HID /dev/hidraw-c"}},
        {"upper case never matches", "VID_0483", nullptr, {}},
        {"upper-case hex never matches", "vid_1234", "pid_ABCD", {}},
        {"the path counts too", "hidraw-vid_0483", "pid_5750", {"HID /dev/hidraw-vid_0483"}},
        {"substrings match", "vid_04", "pid_575", {"HID /dev/hidraw-a", "HID /dev/hidraw-b", "HID /dev/hidraw-vid_0483"}},
    };
    for (const Case& c : cases) {
        Settings.SetSettingByName(QStringLiteral("HID_VID"), c.Vid ? QString::fromLatin1(c.Vid) : QString());
        Settings.SetSettingByName(QStringLiteral("HID_PID"), c.Pid ? QString::fromLatin1(c.Pid) : QString());
        EXPECT_EQ(Found(), c.Paths) << c.Name;
    }
    EXPECT_TRUE(LogText().contains("HID: " + LoadStr(10001)));
}

TEST_F(HidDiscovery, APathlessEntryIsLoggedAndTheOthersStillProbed)
{
    Backend->AddPathless();
    AddSensor(QStringLiteral("/dev/hidraw-a"), 0x0483, 0x5750);
    auto silent = Backend->Add(QStringLiteral("/dev/hidraw-silent"));
    EXPECT_EQ(Found(), QStringList{"HID /dev/hidraw-a"});
    EXPECT_TRUE(LogText().contains("HID: idx=0Can't get device interface detail."));
    EXPECT_TRUE(LogText().contains("DevID /dev/hidraw-silent error: INFO failed."));
    // A device dropped after its probe is closed again.
    EXPECT_FALSE(silent->IsOpen());
}

TEST_F(HidDiscovery, WithoutTheHidLibraryNothingIsFound)
{
    AddSensor(QStringLiteral("/dev/hidraw-a"), 0x0483, 0x5750);
    Backend->InitOk = false;
    EXPECT_TRUE(Found().isEmpty());
    EXPECT_TRUE(LogText().contains("HID: Unable to load HID library"));
}

TEST(HidSystemBackend, EnumerationWithoutDevicesFindsNothingAndOpensNothing)
{
    // The machine's own HID devices, if any, are not ours: the default ids match none of them
    // unless a real sensor is plugged in, and then it would be probed as one.
    tSettings settings;
    settings.SetSettingByName(QStringLiteral("HID_VID"), QStringLiteral("vid_no-such-vendor"));
    tDeviceList devices;
    EnumHidDevices(devices, &settings);
    EXPECT_TRUE(devices.empty());
    std::unique_ptr<tHidIo> io = HidBackend()->CreateIo();
    EXPECT_EQ(io->Open(QStringLiteral("/dev/hidraw-does-not-exist")), tHidOpenStatus::NotOpened);
    EXPECT_FALSE(io->LastError().isEmpty());
    EXPECT_EQ(io->InputReportLength(), 0);
}
