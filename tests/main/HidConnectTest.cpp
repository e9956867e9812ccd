// Connect over HID: the main window finds the simulated sensor behind the in-memory HID backend,
// lists it, relays its window's commands, streams a run into the window and stops it.
#include "main/ExperimentKit.h"
#include "platform/PanelStatusBar.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "device/Device.h"
#include "support/FakeHidSensor.h"
#include "windows/DatChartMDIFM.h"

namespace {

class HidConnectTest : public tMainHubFixture {
protected:
    HidConnectTest()
    {
        Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=0\r\nUseCDC=0\r\nUseHID=1\r\nTimeout=0\r\n"));
    }

    std::shared_ptr<tFakeHidBackend> Backend = std::make_shared<tFakeHidBackend>();
    tFakeHidScope Scope{Backend};
};

} // namespace

TEST_F(HidConnectTest, ConnectFindsListsRelaysStreamsAndStopsTheSensor)
{
    auto device = Backend->Add(QStringLiteral("/dev/hidraw-test7"));
    auto stranger = Backend->Add(QStringLiteral("/dev/hidraw-test8"), 0x1234, 0x5678);
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q717"}, true);
    config.Ports[0].Period = config.Ports[0].MinPeriod = 100000;
    config.FramePeriodMs = 20;
    auto sensor = AttachHidSensor(*device, config);

    // Shown first, as the program starts: the connection then writes the ports panel.
    auto main = Make();
    ShowConnected(*main);
    main->acMeasureConnect->Execute();
    ASSERT_EQ(main->FDevices.size(), 1u);
    tDevice& hid = *main->FDevices[0];
    EXPECT_EQ(main->stbMain->PanelText(main->PortsPanel()), QStringLiteral("HID%1").arg(hid.HidNumber()));
    EXPECT_TRUE(LogText().contains(QStringLiteral("HID%1: /dev/hidraw-test7").arg(hid.HidNumber())));
    EXPECT_TRUE(stranger->Written().empty());
    EXPECT_EQ(Column(*main, 1), QStringList{QStringLiteral("Q717")});

    // The window asked the sensor for its set-up through relayed commands.
    auto* window = qobject_cast<TfmDatChartMDI*>(main->FindSensorWindow(0));
    ASSERT_NE(window, nullptr);
    {
        auto lock = sensor->Lock();
        bool relayed = false;
        for (const hubsim::tRecord& record : sensor->Sensor().Engine().Records())
            relayed = relayed || record.Text().startsWith("C ");
        EXPECT_TRUE(relayed);
    }

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] { return window->Line0->count() >= 5; }, 15000, main.get()));
    main->acMeasureStop->Execute();
    EXPECT_FALSE(hid.IsMeasuring());
    {
        auto lock = sensor->Lock();
        EXPECT_FALSE(sensor->Sensor().Engine().IsStreaming());
    }
    EXPECT_EQ(device->Written().back().left(3), QByteArray("\x02T\0", 3));
    EXPECT_GE(device->Flushes(), 1);
    EXPECT_TRUE(LogText().contains("HID Read After Stop #0"));
}
