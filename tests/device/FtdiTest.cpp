// The FTDI library loaded at run time and the FTDI transport, against a stand-in library over the
// simulated hub's pseudo-terminals.
#include "device/Device.h"
#include "device/DeviceEnum.h"
#include "device/FTDILibrary.h"
#include "device/FtdiPort.h"
#include "hubsim/PtyHub.h"
#include "platform/Exception.h"
#include "services/Settings.h"
#include "services/StringTable.h"
#include "support/UiFixture.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

using hubsim::tFault;
using Kind = tFault::eKind;
using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds: a wait of 1499.9 ms reads as 1499 and still passes a limit of
// 1500. The steady clock keeps a change of the system time out of the measurement.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Sets an environment variable for the scope and puts the old value back.
class tEnv {
public:
    // The members are initialised in the order of their declaration, so the old state is taken
    // before the body overwrites it. The name is kept as a pointer, so it must outlive the object;
    // the callers pass string literals.
    tEnv(const char* name, const QByteArray& value) : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~tEnv()
    {
        // Unset and empty are different states. A variable that was not there before is removed
        // again instead of being left behind with an empty value.
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

// Matched in the log, in the message of a raised exception and as the error of a failed Init, so
// the three places have to keep one wording.
const QString kNotLoaded = QStringLiteral("??? Библиотека доступа через интерфейс FTDI не загружена!");

// The stand-in library with simulated devices; the process-wide library instance is made afresh
// for every test.
class FtdiTest : public tUiFixture {
protected:
    FtdiTest()
    {
        FreeFTDILibrary();
        Settings.SetSettingByName("Timeout", "0");
        // The stagger is set through free functions and outlives the fixture, so the old value is
        // kept here for the destructor to put back.
        FOldStagger = StaggerMs();
        SetStaggerMs(0);
    }
    ~FtdiTest() override
    {
        // The listed devices go before the library instance they were opened through. After this
        // body the members follow in reverse order of declaration: the device list variable is
        // restored, then the hubs end, and the library path comes back last.
        Devices.clear();
        FreeFTDILibrary();
        SetStaggerMs(FOldStagger);
    }

    struct tSim {
        // Signed, as in the device's port name; the library's node carries the same bits unsigned,
        // so -5 appears there as 0xFFFFFFFB.
        qint32 Location;
        hubsim::tHubConfig Config;
        bool Carrier = false;
    };
    // Starts the simulated devices and lists them for the stand-in library.
    void Simulate(const std::vector<tSim>& sims)
    {
        QByteArray list;
        for (const tSim& sim : sims) {
            Hubs.push_back(std::make_unique<hubsim::tPtyHub>(sim.Config));
            QString error;
            // A failed ASSERT leaves Simulate but not the test that called it; the list variable
            // is then not set.
            ASSERT_TRUE(Hubs.back()->Start(&error)) << error.toStdString();
            // One entry is the location, the pseudo-terminal's path and the carrier flag, parted
            // by commas and closed by a semicolon. Location 300 without a carrier gives
            // "300,<path>,0;". The hub must have been started first, as its path is asked for
            // here.
            list += QByteArray::number(sim.Location) + ',' + Hubs.back()->SlavePath().toLocal8Bit() + ',' +
                    (sim.Carrier ? "1" : "0") + ';';
        }
        // Owned by the fixture, not by this call, so that the list is still set when the test
        // opens or enumerates devices.
        FDevicesEnv = std::make_unique<tEnv>("VELTRANA_FAKE_FTDI", list);
    }
    // A failed Init marks the test as failed but still hands the device back, so the result is not
    // null and callers can use it without a check.
    std::unique_ptr<tDevice> Open(qint32 location)
    {
        // The location id in decimal text serves as the device's name; the FTDI access type makes
        // Init look for it among the library's nodes.
        auto device = std::make_unique<tDevice>(QString::number(location), ACCESS_FTDI, &Settings);
        QString error;
        EXPECT_TRUE(device->Init(error)) << error.toStdString();
        return device;
    }
    int Baud(tDevice& device)
    {
        // Starts at 0 so that a failed query does not return an uninitialised number.
        int rate = 0;
        EXPECT_TRUE(device.Port()->GetBaudRate(rate));
        return rate;
    }
    // Counts the packet messages recorded on the bus, not the packets waiting in the device. The
    // tests therefore poll it through PumpEventsUntil.
    int Packets() const { return static_cast<int>(Bus.Ids().count(WM_MEASURE_PACKET)); }

    // Declared first on purpose: it is set before the constructor body frees the old instance, and
    // it is restored after the devices and hubs are gone.
    tEnv Library{"VELTRANA_FTD2XX", FAKE_FTD2XX};
    tSettings Settings;
    std::vector<std::unique_ptr<hubsim::tPtyHub>> Hubs;
    // Declared after Settings and Hubs, so the devices, which are given a pointer to Settings, are
    // destroyed before both.
    tDeviceList Devices;

private:
    std::unique_ptr<tEnv> FDevicesEnv;
    int FOldStagger = 0;
};

// --- Loading -----------------------------------------------------------------------------------

TEST_F(FtdiTest, LoadingTable)
{
    // A file that exists but cannot be loaded, in contrast to the missing path of the first case.
    const QString notElf = Home.Write("not-a-library.so", "just text");
    struct {
        const char* Name;
        QByteArray File;
        bool Loaded;
        QString Reason;
    } cases[] = {
        {"missing file", Home.Path("absent/libftd2xx.so").toLocal8Bit(), false,
         QStringLiteral("Системная ошибка : Невозможно загрузить библиотеку ") + Home.Path("absent/libftd2xx.so") +
             ".\r\nПричина: "},
        {"another format", notElf.toLocal8Bit(), false,
         QStringLiteral("Системная ошибка : Невозможно загрузить библиотеку ") + notElf + ".\r\nПричина: "},
        {"one entry point missing", FAKE_FTD2XX_PARTIAL, false,
         QStringLiteral("Системная ошибка : Невозможно получить адрес процедуры FT_W32_GetLastError из библиотеки ") +
             FAKE_FTD2XX_PARTIAL + ".\r\nПричина: "},
        {"the stand-in", FAKE_FTD2XX, true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Covers the fixture's own value for one pass of the loop and puts it back at the end of
        // the pass.
        tEnv file("VELTRANA_FTD2XX", c.File);
        FreeFTDILibrary(); // free, then get loads again
        // The log grows over the cases. Looking only at the text added since this point keeps the
        // failures of the first three cases from breaking the check that the last one logs none.
        const qsizetype logBefore = LogText().size();
        tFTDILibrary* library = GetFTDILibrary();
        EXPECT_EQ(library->IsLoaded(), c.Loaded);
        EXPECT_EQ(GetFTDILibrary(), library); // one instance until freed
        const QString log = LogText().mid(logBefore);
        if (c.Loaded) {
            EXPECT_TRUE(library->LoadError().isEmpty());
            EXPECT_NE(library->FT_W32_GetLastError, nullptr);
            EXPECT_FALSE(log.contains(QStringLiteral("FTDI невозможно")));
        } else {
            EXPECT_TRUE(library->LoadError().startsWith(c.Reason)) << library->LoadError().toStdString();
            EXPECT_GT(library->LoadError().size(), c.Reason.size()); // the system's reason follows
            EXPECT_TRUE(log.contains(c.Reason));
            EXPECT_TRUE(log.contains(QStringLiteral("Использование интерфейса FTDI невозможно!")));
        }
    }
}

TEST_F(FtdiTest, WithoutALogTheFailureIsShownOnTheGuiThreadOnly)
{
    tEnv file("VELTRANA_FTD2XX", Home.Path("absent.so").toLocal8Bit());
    tLogFile* const log = Log;
    // With no log to write to, the failure to load goes to a message box, which is what this test
    // observes.
    Log = nullptr;
    // A worker thread never opens a box.
    std::thread([] { EXPECT_FALSE(GetFTDILibrary()->IsLoaded()); }).join();
    // The failed load on the worker left no prompt behind; the thread has been joined, so nothing
    // can still be on its way.
    EXPECT_TRUE(Prompts.Records().isEmpty());

    // The failed instance is kept like a loaded one. Without freeing it, the call on the GUI
    // thread would get it back and not try to load again.
    FreeFTDILibrary();
    // The answer has to be in place before the call that opens the box.
    Prompts.AnswerMessage(mbOK);
    EXPECT_FALSE(GetFTDILibrary()->IsLoaded());
    // Put back before the first ASSERT: a failing ASSERT returns from the test at once and would
    // leave the global log null for the tests after it.
    Log = log;
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
    EXPECT_TRUE(Prompts.Records()[0].Text.startsWith(
        QStringLiteral("Использование интерфейса FTDI невозможно!\r\nПричина: Системная ошибка : Невозможно загрузить")));
}

// --- Enumeration and opening -------------------------------------------------------------------

TEST_F(FtdiTest, EnumerationFindsEveryNodeInOrderByLocationId)
{
    Simulate({{300, hubsim::MakeConfig({"Q717"})}, {-5, hubsim::MakeConfig({"D357", "NULL"})}});
    const std::vector<FT_DEVICE_LIST_INFO_NODE> nodes = FtdiDeviceNodes();
    ASSERT_EQ(nodes.size(), 2u);
    // The id is unsigned in the node: -5 becomes 2^32 - 5 = 4294967291, which is 0xFFFFFFFB. The
    // port name below shows the signed form again.
    EXPECT_EQ(nodes[1].LocId, 0xFFFFFFFBu);

    EnumFtdiDevices(Devices, &Settings);
    ASSERT_EQ(Devices.size(), 2u);
    EXPECT_EQ(Devices[0]->GetPortName(), "300");
    EXPECT_EQ(Devices[1]->GetPortName(), "-5");
    EXPECT_EQ(Devices[1]->GetAccessType(), ACCESS_FTDI);
    EXPECT_EQ(Devices[1]->GetPortCount(), 2); // INFO went over the fake library
    for (const auto& device : Devices)
        EXPECT_TRUE(device->IsHub());
}

TEST_F(FtdiTest, EnumerationFailuresAreLoggedAndLeaveTheListAlone)
{
    // A device is present, so an enumeration that ignored the fault would change the list and be
    // noticed.
    Simulate({{1, hubsim::MakeConfig({"Q717"})}});
    // A marker of another access type: a failed enumeration must neither remove it nor add to it.
    Devices.push_back(std::make_unique<tDevice>("kept", ACCESS_COM, &Settings));
    struct {
        const char* Fault;
        QString Log;
    } cases[] = {
        {"list", QStringLiteral("FTW32: Невозможно получить список подключенных устройств.")},
        {"nodes", QStringLiteral("FTW32: Невозможно получить данные о подключенных устройствах.")},
        {"count", QStringLiteral("FTW32: Невозможно получить список подключенных устройств.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fault);
        // Lasts for one pass, so each case meets its own fault alone.
        tEnv fault("VELTRANA_FAKE_FTDI_FAULT", c.Fault);
        EnumFtdiDevices(Devices, &Settings);
        EXPECT_EQ(Devices.size(), 1u);
        EXPECT_TRUE(LogText().contains(c.Log));
    }
    tEnv none("VELTRANA_FAKE_FTDI", "");
    Devices.clear();
    EnumFtdiDevices(Devices, &Settings);
    EXPECT_TRUE(Devices.empty());
    // Finding no device is a result of its own, apart from the failures above, and is logged with
    // the string table's text.
    EXPECT_TRUE(LogText().contains(QStringLiteral("FTW32: ") + LoadStr(10001)));

    tEnv missing("VELTRANA_FTD2XX", Home.Path("absent.so").toLocal8Bit());
    // The instance loaded earlier in this test would otherwise go on serving the enumeration,
    // whatever the variable says now.
    FreeFTDILibrary();
    Devices.push_back(std::make_unique<tDevice>("kept", ACCESS_COM, &Settings));
    EnumFtdiDevices(Devices, &Settings);
    EXPECT_EQ(Devices.size(), 1u);
    EXPECT_TRUE(LogText().contains(QStringLiteral("FTW32: Библиотека доступа через интерфейс FTDI не загружена!")));
}

TEST_F(FtdiTest, CarrierDecidesTheFormWhateverIgnoreCDSays)
{
    Simulate({{10, hubsim::MakeConfig({"Q717"})}, {20, hubsim::MakeConfig({"D357"}, true), true}});
    // Switched on to show that it has no influence here: the two devices below still take the form
    // their carrier gives them.
    Settings.SetSettingByName("IgnoreCD", "1");
    auto hub = Open(10);
    EXPECT_TRUE(hub->IsHub());
    // The rate of the open port confirms the form independently of IsHub: the hub rate here, the
    // direct rate for location 20.
    EXPECT_EQ(Baud(*hub), HUB_BAUD_RATE);
    auto direct = Open(20);
    EXPECT_FALSE(direct->IsHub());
    EXPECT_EQ(Baud(*direct), DIRECT_BAUD_RATE);
    tDeviceInfo info;
    EXPECT_TRUE(direct->GetInfo(info));
    EXPECT_EQ(direct->GetDeviceName(), "D357");
}

TEST_F(FtdiTest, UnknownLocationGivesTheOpenFailureText)
{
    Simulate({{10, hubsim::MakeConfig({"Q717"})}});
    // A well-formed id that no node has and a text that is no number take the same path: both fail
    // in the open call, with the id quoted as it was given.
    for (const char* id : {"999", "not a number"}) {
        tDevice device(id, ACCESS_FTDI, &Settings);
        QString error;
        EXPECT_FALSE(device.Init(error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Невозможно открыть устройство '%1'.\r\nСистема сообщает: FT_W32_CreateFile").arg(id)))
            << error.toStdString();
        std::uint8_t answer[1];
        // A request on a device that was not opened is refused with false and does not raise.
        EXPECT_FALSE(device.SendRequest(nullptr, 0, 10, 1, answer));
    }
}

TEST_F(FtdiTest, HubRequestIsPrecededByTheEmptyCommand)
{
    Simulate({{10, hubsim::MakeConfig({"Q717", "NULL"})}});
    auto device = Open(10);
    // Drops what opening the device put on the wire, so that the comparison below sees the bytes
    // of GetInfo alone.
    Hubs[0]->ClearRecords();
    tDeviceInfo info;
    ASSERT_TRUE(device->GetInfo(info));
    QList<QByteArray> wire;
    for (const hubsim::tRecord& r : Hubs[0]->Records())
        wire << r.Bytes;
    // The first record is a single zero byte, the empty command. The length 5 takes in the
    // terminating zero of "INFO", which is sent as part of the command.
    EXPECT_EQ(wire, (QList<QByteArray>{QByteArray(1, '\0'), QByteArray("INFO", 5)}));
    // The "NULL" entry counts as a port too, so one sensor and one empty place make 2.
    EXPECT_EQ(device->GetPortCount(), 2);
}

TEST_F(FtdiTest, InterruptEndsAWaitWithinASlice)
{
    Simulate({{10, hubsim::MakeConfig({"Q717"})}});
    auto device = Open(10);
    // Used by the waker thread as well; the join below comes before the device can be destroyed.
    tCommPort* port = device->Port();
    std::thread waker([port] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        port->Interrupt();
    });
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    const tIoResult r = port->ReadExact(&byte, 1, DeadlineAfter(5000));
    waker.join();
    EXPECT_EQ(r.Status, tIoStatus::Interrupted);
    // 100 ms until the interrupt, two slices for the wait to notice it, and 50 ms of slack. The
    // read's own deadline of 5000 ms lies far beyond, so a missed interrupt cannot pass.
    EXPECT_LT(MsSince(start), 100 + 2 * tFtdiPort::SliceMs + 50);
    // Without this the next read could not be expected to run to its own deadline.
    port->ClearInterrupt();
    const auto again = Clock::now();
    EXPECT_EQ(port->ReadExact(&byte, 1, DeadlineAfter(120)).Status, tIoStatus::Timeout);
    // The deadline is 120 ms; the 10 ms of margin take up rounding and timer differences.
    EXPECT_GE(MsSince(again), 110);
}

// --- Runs --------------------------------------------------------------------------------------

TEST_F(FtdiTest, PacketRunStreamsAndStops)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q717", "NULL", "Q717"});
    config.PacketSize = 64;
    config.FramePeriodMs = 5; // the hub's real pace
    Simulate({{77, config}});
    auto device = Open(77);
    tDeviceInfo info;
    ASSERT_TRUE(device->GetInfo(info));
    // Mask 0x05 has bits 0 and 2 set, the places of the two "Q717" entries; bit 1, the "NULL"
    // place, stays clear.
    ASSERT_TRUE(device->Start(0x05));
    ASSERT_TRUE(PumpEventsUntil([this] { return Packets() >= 20; }, 5000));
    EXPECT_EQ(Bus.Messages().first().WParam, 77); // the location id as the device's number
    tPacket packet;
    device->GetPacket(packet);
    // The size set in the hub's configuration. The ASSERT also guards the calls to front and back
    // below, which need a packet that is not empty.
    ASSERT_EQ(packet.Size(), 64);
    EXPECT_EQ(packet.Data.front(), 0xFE);
    EXPECT_EQ(packet.Data.back(), 0xFF);
    const auto start = Clock::now();
    EXPECT_TRUE(device->Stop());
    EXPECT_LT(MsSince(start), 1500);
    EXPECT_FALSE(Hubs[0]->IsStreaming());
    // An ordinary stop must not be reported as a failed read.
    EXPECT_FALSE(Bus.Ids().contains(WM_MEASURE_RECV_ERROR));
    // The line is usable again after the run: no leftover stream data spoils the next answer.
    EXPECT_TRUE(device->GetInfo(info));
}

TEST_F(FtdiTest, RawStartAnswerIsAwaitedForOneHundredMilliseconds)
{
    Simulate({{5, hubsim::MakeConfig({"D357"}, true), true}});
    auto device = Open(5);
    tDeviceInfo info;
    ASSERT_TRUE(device->GetInfo(info));
    // Rules out a missing speed as the reason for the error expected below.
    ASSERT_NE(device->GetSpeed(), 0);

    // A status byte 400 ms late is too late for the FTDI start (a serial port would wait 1000 ms).
    Hubs[0]->AddFault({Kind::Late, "S", 0, 400});
    const auto start = Clock::now();
    // Start returns true although the handshake is going to fail: the answer is awaited after it
    // has returned, and the failure arrives as a message.
    ASSERT_TRUE(device->Start(1));
    ASSERT_TRUE(PumpEventsUntil([this] { return !Bus.Messages().isEmpty(); }, 3000));
    // The error itself shows the short wait (a 1000 ms one would have got the byte); the clock
    // only bounds it loosely, as a loaded machine may be slow to report it.
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(Bus.Messages().first().Msg, WM_MEASURE_RECV_ERROR);
    EXPECT_EQ(Bus.Messages().first().WParam, 1);
    // The run has already failed, so the result is left unchecked; the call clears the way for the
    // second Start.
    device->Stop();

    // In time, the run streams raw frames.
    Hubs[0]->ClearFaults();
    // The error of the first run is removed so that the bus holds the second run's messages alone.
    Bus.Clear();
    ASSERT_TRUE(device->Start(1));
    ASSERT_TRUE(PumpEventsUntil([this] { return Packets() >= 3; }, 5000));
    EXPECT_TRUE(device->Stop());
    EXPECT_EQ(Baud(*device), DIRECT_BAUD_RATE);
}

TEST_F(FtdiTest, DevicePulledDuringARunFailsReadsAndStopStaysBounded)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q717"});
    config.PacketSize = 64;
    config.FramePeriodMs = 5;
    Simulate({{9, config}});
    auto device = Open(9);
    ASSERT_TRUE(device->Start(1));
    ASSERT_TRUE(PumpEventsUntil([this] { return Packets() >= 3; }, 5000));
    // Ending the hub under an open port plays the part of the unplugged device.
    Hubs[0]->Stop();
    ASSERT_TRUE(PumpEventsUntil([this] { return Bus.Ids().contains(WM_MEASURE_RECV_ERROR); }, 5000));
    // Failed reads are paced: no flood of error messages.
    PumpEventsUntil([] { return false; }, 300);
    EXPECT_LT(Bus.Ids().count(WM_MEASURE_RECV_ERROR), 10);
    const auto start = Clock::now();
    EXPECT_FALSE(device->Stop()); // the stop request cannot go out
    EXPECT_LT(MsSince(start), 3000);
    // A stop that fails must still end the run on the program's side.
    EXPECT_FALSE(device->IsMeasuring());
}

// --- Without the library -----------------------------------------------------------------------

TEST_F(FtdiTest, DeviceWhoseLibraryIsGoneFailsClearly)
{
    Simulate({{10, hubsim::MakeConfig({"Q717"})}});
    auto device = Open(10);
    // The library can no longer be had; the open port keeps its own copy mapped.
    tEnv missing("VELTRANA_FTD2XX", Home.Path("absent.so").toLocal8Bit());
    // Forces a new load attempt, which now fails, while the device opened before still exists.
    FreeFTDILibrary();
    ASSERT_FALSE(GetFTDILibrary()->IsLoaded());

    std::uint8_t answer[39];
    // SendRequest reports the missing library by returning false and logging it, whereas Stop and
    // MeasureOnce below raise an exception.
    EXPECT_FALSE(device->SendRequest(reinterpret_cast<const std::uint8_t*>("INFO"), 5, 500, 39, answer));
    EXPECT_TRUE(LogText().contains(kNotLoaded));
    try {
        device->Stop();
        // Reached if Stop returns normally. The try block is used instead of EXPECT_THROW because
        // the message is compared as well.
        ADD_FAILURE() << "Stop did not raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), kNotLoaded);
    }
    tPacket packet;
    EXPECT_THROW(device->MeasureOnce(1, packet), Exception);

    // The measurement thread checks too, and ends without a message.
    ASSERT_TRUE(device->Start(1));
    // The condition is never true, so this pumps events for the full 200 ms and gives a message
    // from the thread time to show up.
    PumpEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(Bus.Messages().isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("??? Thread: Библиотека доступа через интерфейс FTDI не загружена!")));
    // Raises as before, yet the run is over afterwards, as the next line checks.
    EXPECT_THROW(device->Stop(), Exception);
    EXPECT_FALSE(device->IsMeasuring());
    device.reset(); // closes through the port's own copy

    tDevice fresh("10", ACCESS_FTDI, &Settings);
    QString error;
    // Init hands the text back through its error argument, with no exception.
    EXPECT_FALSE(fresh.Init(error));
    EXPECT_EQ(error, kNotLoaded);
}

} // namespace
