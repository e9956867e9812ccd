/*
 * Tests the search for devices on serial ports against simulated ones on pseudo-terminals, and the
 * notification of USB arrival and removal. A discovery test typically starts its devices, names
 * their paths through the port provider, runs EnumComDevices and checks the list and the log. The
 * provider and the stagger time are set through free functions and outlast a test, so the fixture
 * sets them again at its end. The USB tests emit events by hand, except the last, which runs the
 * real monitor.
 */
#include "device/ComponentUSB.h"
#include "device/Device.h"
#include "device/DeviceEnum.h"
#include "hubsim/PtyHub.h"
#include "platform/Exception.h"
#include "platform/UsbMonitor.h"
#include "services/Settings.h"
#include "services/StringTable.h"
#include "support/ByteLiteral.h"
#include "support/ConstantSensor.h"
#include "support/UiFixture.h"

#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class DiscoveryTest : public tUiFixture {
protected:
    DiscoveryTest()
    {
        // No settle time after a port is opened, which keeps the searches short.
        FSettings.SetSettingByName("Timeout", "0");
        SetStaggerMs(5);
    }
    ~DiscoveryTest() override
    {
        // A provider left in place would offer the next test the paths of hubs that are destroyed
        // with this fixture.
        SetSerialPortProvider(nullptr);
        SetStaggerMs(100);
    }
    hubsim::tPtyHub& AddHub(const QList<QByteArray>& models) { return AddDevice(hubsim::MakeConfig(models)); }
    // The returned reference survives later calls because the vector holds pointers; it ends when
    // FHubs is cleared. A failed start is recorded by EXPECT_TRUE and does not end the test.
    hubsim::tPtyHub& AddDevice(const hubsim::tHubConfig& config)
    {
        FHubs.push_back(std::make_unique<hubsim::tPtyHub>(config));
        QString error;
        EXPECT_TRUE(FHubs.back()->Start(&error)) << error.toStdString();
        return *FHubs.back();
    }
    void UsePorts(const QStringList& ports)
    {
        // The list is captured by value, since callers pass temporaries and the provider is called
        // only later, during the search.
        SetSerialPortProvider([ports] { return ports; });
    }

    tSettings FSettings;
    std::vector<std::unique_ptr<hubsim::tPtyHub>> FHubs;
};

TEST_F(DiscoveryTest, ProbesEveryCandidateAndKeepsTheAnsweringOnesInOrder)
{
    auto& first = AddHub({"Q717", "NULL"});
    auto& silent = AddHub({"D357"});
    auto& third = AddHub({"ZZ57", "NULL", "NULL", "NULL"});
    // The silent hub is the middle candidate, so the checks below also show that dropping it keeps
    // the order of the others.
    silent.AddFault({hubsim::tFault::eKind::Silence});
    UsePorts({first.SlavePath(), silent.SlavePath(), third.SlavePath()});

    tDeviceList devices;
    EnumComDevices(devices, &FSettings);

    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->GetPortName(), first.SlavePath());
    EXPECT_EQ(devices[1]->GetPortName(), third.SlavePath());
    // Empty ports count as well: one model and three NULL entries make four.
    EXPECT_EQ(devices[1]->GetPortCount(), 4);
    EXPECT_TRUE(devices[0]->Port() != nullptr); // handed over open
    EXPECT_TRUE(LogText().contains("DevID " + silent.SlavePath() + " error: INFO failed."));
    EXPECT_FALSE(LogText().contains(LoadStr(10001)));
}

// Devices whose answers are their own although they look odd: a NUL the idle line put ahead of the
// text, a name whose Windows-1251 letters sit where a stream's marks do, and a directly attached
// sensor left streaming slowly by a program that ended mid-run, which answers with a stream byte
// and quiet, or nothing yet.
TEST_F(DiscoveryTest, DevicesWithOddLookingAnswersAreFound)
{
    // Takes the configuration by value and changes the copy's name, which is the text the device
    // identifies itself with.
    const auto named = [](hubsim::tHubConfig config, const QByteArray& name) {
        config.Name = name;
        return config;
    };
    // Config.Name is what the device sends and Name what the search must report, so a leading
    // blank or NUL appears in the first and not in the second.
    const struct {
        const char* Case;
        hubsim::tHubConfig Config;
        QByteArray Name;
        bool Streaming;
    } cases[] = {
        {"hub, a NUL ahead", named(hubsim::MakeConfig({"Q717"}), Bytes("\0R-TanvoHub")), "R-TanvoHub", false},
        {"hub, a blank and a NUL ahead", named(hubsim::MakeConfig({"Q717"}), Bytes(" \0R-TanvoHub")), "R-TanvoHub", false},
        {"hub named \"юрта\"", named(hubsim::MakeConfig({"Q717"}), "\xFE\xF0\xF2\xE0"), "\xFE\xF0\xF2\xE0", false},
        {"direct sensor, a NUL ahead", named(hubsim::MakeConfig({"D357"}, true), Bytes("\0D357")), "D357", false},
        {"direct sensor streaming a byte every 300 ms", SlowDirectSensor(300), "D357", true},
        {"direct sensor streaming a byte every 500 ms", SlowDirectSensor(500), "D357", true},
        {"direct sensor streaming a byte a second", SlowDirectSensor(1000), "D357", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Destroys the previous case's device, so one simulated device exists at a time.
        FHubs.clear();
        auto& device = AddDevice(c.Config);
        // With IgnoreCD the port opens as a direct sensor, otherwise as a hub. It is written for
        // every case because FSettings lasts through the loop.
        FSettings.SetSettingByName("IgnoreCD", c.Config.Direct ? "1" : "0");
        if (c.Streaming) {
            // Plays the program that ended mid-run: it starts the stream with a raw request and
            // goes out of scope without a Stop. That also releases the port, which the search
            // could not open while it was held.
            tDevice left(device.SlavePath(), ACCESS_COM, &FSettings);
            QString error;
            ASSERT_TRUE(left.Init(error)) << error.toStdString();
            QByteArray status;
            ASSERT_TRUE(left.Request("S", 1, 500, status));
            // Past its first bytes, into the pace it keeps.
            QThread::msleep(400);
        }
        ASSERT_EQ(device.IsStreaming(), c.Streaming);
        UsePorts({device.SlavePath()});
        tDeviceList devices;
        EnumComDevices(devices, &FSettings);
        ASSERT_EQ(devices.size(), 1u) << LogText().toStdString();
        EXPECT_EQ(devices[0]->GetDeviceName(), c.Name);
        EXPECT_EQ(devices[0]->IsHub(), !c.Config.Direct);
        // The search has to stop a stream to get its answer, so the sensor must be quiet
        // afterwards.
        EXPECT_FALSE(device.IsStreaming());
    }
}

TEST_F(DiscoveryTest, MissingAndBusyPortsAreDroppedAndAnEmptyResultIsLogged)
{
    auto& hub = AddHub({"Q717"});
    // Keeps the port open throughout the search, so the hub is present but a second open is
    // refused.
    tDevice holder(hub.SlavePath(), ACCESS_COM, &FSettings);
    QString error;
    ASSERT_TRUE(holder.Init(error));
    UsePorts({"/dev/does-not-exist", hub.SlavePath()});

    tDeviceList devices;
    EnumComDevices(devices, &FSettings);
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(LogText().contains("DevID /dev/does-not-exist error: "));
    // Text 10001 belongs to a search that had candidates and found nothing; without candidates it
    // is text 10000, as the next test checks.
    EXPECT_TRUE(LogText().contains("COM: " + LoadStr(10001)));
}

TEST_F(DiscoveryTest, NoCandidateLogsTheNoPortsText)
{
    UsePorts({});
    tDeviceList devices;
    EnumComDevices(devices, &FSettings);
    EXPECT_TRUE(LogText().contains("COM: " + LoadStr(10000)));
    EXPECT_FALSE(LogText().contains(LoadStr(10001)));
}

TEST_F(DiscoveryTest, DeviceFoundEarlierSuppressesTheEmptyText)
{
    auto& hub = AddHub({"Q717"});
    UsePorts({hub.SlavePath()});
    tDeviceList devices;
    EnumComDevices(devices, &FSettings);
    ASSERT_EQ(devices.size(), 1u);
    // The second search gets the same list. Its only candidate fails, yet the earlier device stays
    // in the list, so the result is not empty and the text is not logged.
    UsePorts({"/dev/does-not-exist"});
    EnumComDevices(devices, &FSettings);
    EXPECT_EQ(devices.size(), 1u);
    EXPECT_FALSE(LogText().contains(LoadStr(10001)));
}

TEST_F(DiscoveryTest, ExtraPortsOfTheEnvironmentAreProbed)
{
    auto& hub = AddHub({"Q717"});
    const QByteArray old = qgetenv("VELTRANA_EXTRA_PORTS");
    // The colons at both ends add empty entries, which must not become candidates.
    qputenv("VELTRANA_EXTRA_PORTS", (":" + hub.SlavePath() + ":").toLocal8Bit());
    // Only the pty: the machine's own serial ports are none of this test's business.
    SetSerialPortProvider([] { return QStringList(SystemSerialPorts().filter("/dev/pts/")); });
    tDeviceList devices;
    EnumComDevices(devices, &FSettings);
    // Restored before the assertions, because a failing ASSERT_EQ returns at once and would leave
    // the variable set for later tests.
    qputenv("VELTRANA_EXTRA_PORTS", old);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->GetDeviceName(), hub.Config().Name);
    EXPECT_EQ(devices[0]->GetPortName(), hub.SlavePath());
}

TEST(ExtraPorts, Parsing)
{
    // Empty entries and repeats are dropped: "::/dev/pts/3::/dev/pts/3" splits into three empty
    // entries and the same path twice, and gives one path.
    const struct {
        const char* value;
        QStringList expected;
    } cases[] = {{"/dev/pts/3", {"/dev/pts/3"}},
                 {"/dev/pts/3:/dev/pts/4", {"/dev/pts/3", "/dev/pts/4"}},
                 {"", {}},
                 {"/dev/pts/3:", {"/dev/pts/3"}},
                 {"::/dev/pts/3::/dev/pts/3", {"/dev/pts/3"}}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseExtraPorts(c.value), c.expected) << c.value;
}

class UsbNotifyTest : public tUiFixture {};

// Of the six events only the add and the remove of a usb_device may fire. Plugging in one device
// commonly brings events for its interfaces and drivers too, and reacting to those would report it
// repeatedly.
TEST_F(UsbNotifyTest, OnlyUsbDeviceArrivalAndRemovalFire)
{
    tUsbEventSource source;
    // Declared after the source, so it is destroyed first, while the source still exists.
    TComponentUSB usb(nullptr, &source);
    QStringList fired;
    usb.OnUSBArrival = [&](QObject* sender) {
        EXPECT_EQ(sender, &usb);
        fired << "arrival";
    };
    usb.OnUSBRemove = [&](QObject*) { fired << "remove"; };
    source.Emit({"add", "usb", "usb_device"});
    source.Emit({"add", "usb", "usb_interface"});
    source.Emit({"bind", "usb", "usb_device"});
    source.Emit({"change", "usb", "usb_device"});
    source.Emit({"add", "tty", ""});
    source.Emit({"remove", "usb", "usb_device"});
    EXPECT_EQ(fired, (QStringList{"arrival", "remove"}));
}

TEST_F(UsbNotifyTest, AThrowingHandlerIsShownAndTheNextEventArrives)
{
    tUsbEventSource source;
    TComponentUSB usb(nullptr, &source);
    int arrivals = 0;
    usb.OnUSBArrival = [&](QObject*) {
        ++arrivals;
        throw Exception("broken handler");
    };
    // One answer for each expected message: the exception ends in a prompt instead of leaving
    // Emit, so the second event is still delivered.
    Prompts.AnswerMessage(mbOK).AnswerMessage(mbOK);
    source.Emit({"add", "usb", "usb_device"});
    source.Emit({"add", "usb", "usb_device"});
    EXPECT_EQ(arrivals, 2);
    EXPECT_EQ(Prompts.MessageTexts(), (QStringList{"broken handler", "broken handler"}));
}

TEST_F(UsbNotifyTest, RealMonitorSaysWhyItIsSilentAndTheWindowGoesOn)
{
    // In a container there may be no udev or netlink: the monitor then says why it is silent.
    QWidget window;
    // Given no event source, unlike in the tests above, so the real monitor is used.
    auto* usb = new TComponentUSB(&window);
    int events = 0;
    usb->OnUSBArrival = [&](QObject*) { ++events; };
    usb->OnUSBRemove = [&](QObject*) { ++events; };
    // A second monitor, asked only for its error text. It tells which outcome this machine allows:
    // an empty text means the log must not say that notification is off, any other text must
    // appear there.
    tUdevUsbMonitor probe;
    const QString why = probe.Error();
    if (why.isEmpty())
        EXPECT_FALSE(LogText().contains(QStringLiteral("USB notification is off")));
    else
        EXPECT_TRUE(LogText().contains(QStringLiteral("USB notification is off: ") + why)) << why.toStdString();
    // The window's own events keep coming, and nobody plugged anything in meanwhile.
    bool ticked = false;
    // The timer fires only if the event loop runs, so the tick shows that the monitor does not
    // block it. The 20 ms timer gets up to 1000 ms for a busy machine.
    QTimer::singleShot(20, &window, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 1000));
    EXPECT_EQ(events, 0);
}

} // namespace
