#include "WindowProbe.h"
#include "device/Device.h"
#include "hubsim/PtyHub.h"
#include "services/Settings.h"
#include <QComboBox>

namespace {

// A window whose commands go over a real device link to the simulated hub: the relay exchanges
// each command with the device and hands back whatever the link left, padding included.
class HubWindowTest : public tWindowTest {
protected:
    void OpenHub(const QList<QByteArray>& models)
    {
        FHub = std::make_unique<hubsim::tPtyHub>(hubsim::MakeConfig(models));
        QString error;
        ASSERT_TRUE(FHub->Start(&error)) << error.toStdString();
        FSettings.SetSettingByName("Timeout", "0");
        FDevice = std::make_unique<tDevice>(FHub->SlavePath(), ACCESS_COM, &FSettings);
        ASSERT_TRUE(FDevice->Init(error)) << error.toStdString();
        Main.Relay = tFakeRelay(); // no scripted answers: the hub answers everything
        Main.Relay.Otherwise([this](const QByteArray& command, int length) {
            QByteArray reply;
            FDevice->Connect(FPort, command, reply, length);
            return reply;
        });
    }
    int FPort = 0;

private:
    tSettings FSettings;
    std::unique_ptr<hubsim::tPtyHub> FHub;
    std::unique_ptr<tDevice> FDevice;
};

TEST_F(HubWindowTest, MultiSensorWindowListsAndSwitchesHardwareSensors)
{
    FPort = 1;
    OpenHub({"Q717", "ZZ57"});
    auto* w = Open<tProbeWindow>(1, "ZZ57");

    // The device answers as its active hardware sensor; texts travel in Windows-1251.
    EXPECT_EQ(w->FCaption, QStringLiteral("Температура"));
    EXPECT_EQ(w->FUnits, QStringLiteral("°C"));
    EXPECT_EQ(w->FMinFreq, 35000);
    ASSERT_EQ(w->cbMultiSensor->count(), 2);
    EXPECT_EQ(w->cbMultiSensor->itemText(0), QStringLiteral("Q717"));
    EXPECT_EQ(w->cbMultiSensor->itemText(1), QStringLiteral("D357"));
    EXPECT_EQ(w->cbMultiSensor->currentIndex(), 0);
    EXPECT_EQ(Main.Relay.Transcript().back(), (tFakeRelay::tExchange{"FREQ=35000", 0}));

    // The hub acknowledges the switch with its padded "CONNECT: Ok.": the window makes way.
    w->cbMultiSensor->setCurrentIndex(1);
    emit w->cbMultiSensor->activated(1);
    EXPECT_TRUE(w->IsSwitchingSensor());
    FlushPostedEvents();
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_SENSOR_WINDOW_CLOSED}));
    EXPECT_EQ(SensorWindowClosedOf(Bus.Messages()[0]).HardwareSensorCode, QStringLiteral("D357"));
}

} // namespace
