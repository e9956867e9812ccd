#include "device/Device.h"
#include "hubsim/PtyHub.h"
#include "platform/Exception.h"
#include "services/AppParams.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "services/Settings.h"
#include "support/ByteLiteral.h"
#include "support/ConstantSensor.h"
#include "support/TestDir.h"

#include <QRegularExpression>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

using hubsim::tFault;
using Kind = tFault::eKind;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Polls `state` until it holds or `timeoutMs` has passed: the hub and the measurement thread run
// on threads of their own, and a busy machine can take its time to schedule them.
bool Eventually(const std::function<bool()>& state, int timeoutMs)
{
    const auto start = Clock::now();
    while (!state()) {
        if (MsSince(start) > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// The requests the hub received, each with its terminator.
QList<QByteArray> Wire(const hubsim::tPtyHub& hub)
{
    QList<QByteArray> out;
    for (const hubsim::tRecord& r : hub.Records())
        out << r.Bytes;
    return out;
}

QByteArray Z(const char* text)
{
    return QByteArray(text) + '\0';
}

// A simulated device on a pseudo-terminal and a device object opened on it, with no settle time.
class DeviceFixture : public ::testing::Test {
protected:
    void Open(const hubsim::tHubConfig& config, bool ignoreCD = false)
    {
        FHub = std::make_unique<hubsim::tPtyHub>(config);
        QString error;
        ASSERT_TRUE(FHub->Start(&error)) << error.toStdString();
        FSettings.SetSettingByName("Timeout", "0");
        if (ignoreCD)
            FSettings.SetSettingByName("IgnoreCD", "1");
        FDevice = std::make_unique<tDevice>(FHub->SlavePath(), ACCESS_COM, &FSettings);
        ASSERT_TRUE(FDevice->Init(error)) << error.toStdString();
        FHub->ClearRecords();
    }
    void OpenHub(const QList<QByteArray>& models) { Open(hubsim::MakeConfig(models)); }
    void OpenDirect(const QByteArray& model) { Open(hubsim::MakeConfig({model}, true), true); }
    int Baud() const
    {
        int rate = 0;
        EXPECT_TRUE(FDevice->Port()->GetBaudRate(rate));
        return rate;
    }
    // Runs `step` with the log on and returns what it wrote there; `ok` is the step's result.
    template <class Step> QString LoggedWhile(Step step, bool& ok)
    {
        TestDir dir;
        const QStringList oldCommandLine = CommandLine();
        SetCommandLine({"-LOG"});
        auto log = std::make_unique<tLogFile>(dir.Path("v.log"));
        Log = log.get();
        ok = step();
        Log = nullptr;
        log.reset();
        SetCommandLine(oldCommandLine);
        return QString::fromUtf8(dir.Read("v.log"));
    }

    tSettings FSettings;
    std::unique_ptr<hubsim::tPtyHub> FHub;
    std::unique_ptr<tDevice> FDevice;
};

// --- Opening -----------------------------------------------------------------------------------

TEST_F(DeviceFixture, PortWithoutCarrierOpensAsHubAtItsSpeed)
{
    OpenHub({"Q717"});
    EXPECT_TRUE(FDevice->IsHub());
    EXPECT_EQ(Baud(), HUB_BAUD_RATE);
    EXPECT_EQ(FDevice->GetPortName(), FHub->SlavePath());
}

TEST_F(DeviceFixture, IgnoreCDOpensTheSameLineAsDirectSensor)
{
    OpenDirect("D357");
    EXPECT_FALSE(FDevice->IsHub());
    EXPECT_EQ(Baud(), DIRECT_BAUD_RATE);
}

TEST_F(DeviceFixture, PortHeldByAnotherDeviceIsRefusedUntilReleased)
{
    OpenHub({"Q717"});
    tDevice second(FHub->SlavePath(), ACCESS_COM, &FSettings);
    QString error;
    EXPECT_FALSE(second.Init(error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Невозможно открыть устройство '") + FHub->SlavePath() + "'."))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("\r\nСистема сообщает: ")));

    FDevice.reset();
    tDevice third(FHub->SlavePath(), ACCESS_COM, &FSettings);
    EXPECT_TRUE(third.Init(error)) << error.toStdString();
}

TEST(DeviceOpen, FailedInitGivesTheReasonAndEveryRequestFails)
{
    TestDir dir;
    tSettings settings;
    settings.SetSettingByName("Timeout", "0");
    const QString missing = dir.Path("ttyNONE");
    auto device = std::make_unique<tDevice>(missing, ACCESS_COM, &settings);
    QString error;
    ASSERT_FALSE(device->Init(error));
    EXPECT_EQ(error, QStringLiteral("Невозможно открыть устройство '%1'.\r\nСистема сообщает: No such file or directory")
                         .arg(missing));

    const auto start = Clock::now();
    tDeviceInfo info;
    EXPECT_FALSE(device->GetInfo(info));
    std::map<unsigned char, tInfo> list;
    info.PortCount = 2;
    EXPECT_FALSE(device->GetList(info, list));
    EXPECT_FALSE(device->Reset());
    EXPECT_FALSE(device->SetFreq(0, 1000));
    QByteArray reply = "untouched";
    EXPECT_FALSE(device->Connect(0, "FREQ=?", reply, 39));
    EXPECT_EQ(reply, "untouched");
    EXPECT_EQ(device->Test(), QStringLiteral("Send \"TEST\" failed."));
    EXPECT_FALSE(device->Request("INFO", 39, 500, reply));
    EXPECT_EQ(reply, "untouched");
    EXPECT_LT(MsSince(start), 200);
    EXPECT_EQ(device->Port(), nullptr);
    EXPECT_FALSE(device->IsMeasuring());
    EXPECT_EQ(device->GetPacketCount(), 0);
    tPacket packet;
    packet.Data = {1, 2};
    device->GetPacket(packet);
    EXPECT_TRUE(packet.IsEmpty());
    device.reset();
}

TEST(DeviceOpen, MissingDevicesAndUnknownTypesFailWithAClearText)
{
    struct Case {
        unsigned char Type;
        const char* Text;
    };
    for (const Case& c : {Case{ACCESS_HID, "Невозможно открыть устройство '1'."},
                          Case{7, "tDevice::Init: Unknown device type"}}) {
        tDevice device("1", c.Type, nullptr);
        QString error;
        EXPECT_FALSE(device.Init(error));
        EXPECT_TRUE(error.contains(c.Text)) << error.toStdString();
        std::uint8_t answer[1];
        if (c.Type <= ACCESS_HID)
            EXPECT_FALSE(device.SendRequest(nullptr, 0, 10, 1, answer));
        else
            EXPECT_THROW(device.SendRequest(nullptr, 0, 10, 1, answer), Exception);
    }
}

TEST_F(DeviceFixture, OpenSettlesForTheTimeoutSetting)
{
    OpenHub({"Q717"});
    FDevice.reset();
    FSettings.SetSettingByName("Timeout", "200");
    tDevice device(FHub->SlavePath(), ACCESS_COM, &FSettings);
    QString error;
    const auto start = Clock::now();
    ASSERT_TRUE(device.Init(error)) << error.toStdString();
    EXPECT_GE(MsSince(start), 195);
}

// --- The transport step ------------------------------------------------------------------------

TEST_F(DeviceFixture, HubRequestIsPrecededByTheEmptyCommand)
{
    OpenHub({"Q717"});
    tDeviceInfo info;
    ASSERT_TRUE(FDevice->GetInfo(info));
    EXPECT_EQ(Wire(*FHub), (QList<QByteArray>{QByteArray(1, '\0'), Z("INFO")}));
}

TEST_F(DeviceFixture, HubExchangeIsLoggedStepByStep)
{
    OpenHub({"Q717"});
    tDeviceInfo info;
    bool ok = false;
    const QString logged = LoggedWhile([&] { return FDevice->GetInfo(info); }, ok);
    ASSERT_TRUE(ok);

    QStringList texts;
    const QRegularExpression stamp("^.*? \\d\\d:\\d\\d:\\d\\d ");
    for (QString line : logged.split("\r\n", Qt::SkipEmptyParts))
        texts << line.remove(stamp);
    const QStringList expected = {
        "FIX: Empty command", "FIX: write success", "FIX: read bytes 39", "SEND: purge comm",
        "SEND: write bytes 5", "SEND: HEX 0x49 0x4E 0x46 0x4F 0x00 ", QString("SEND: BIN 'INFO") + QChar(0) + "'",
        "SEND: request written", "RECV: try to read bytes 39", "RECV: read bytes 39",
    };
    ASSERT_EQ(texts.size(), expected.size() + 3);
    EXPECT_EQ(texts.mid(0, expected.size()), expected);
    EXPECT_TRUE(texts[10].startsWith("RECV: HEX 0x52 0x2D 0x54 ")) << texts[10].toStdString();
    EXPECT_EQ(texts[10].size(), 10 + 39 * 5);
    EXPECT_TRUE(texts[11].startsWith("RECV: BIN 'R-TanvoHub,1.0,")) << texts[11].toStdString();
    EXPECT_EQ(texts[11].size(), 11 + 39 + 1);
    EXPECT_EQ(texts[12], "");
}

TEST_F(DeviceFixture, ASensorsTextIsLoggedAsItsCharacters)
{
    OpenHub({"Q717"});
    QByteArray reply;
    bool ok = false;
    const QString text = LoggedWhile([&] { return FDevice->Connect(0, "CAPTION=?", reply, 39); }, ok);
    ASSERT_TRUE(ok);
    // Windows-1251 on the wire, the same letters in the log; the padding stays as it came.
    const QRegularExpression line(QStringLiteral("RECV: BIN '[^\r\n]*Температура\\x{0}"));
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

TEST_F(DeviceFixture, PureReadSendsNothingAndPurgesNothing)
{
    OpenHub({"Q717"});
    const QByteArray info = Z("INFO");
    QByteArray head(10, '\0');
    // Ask for part of the answer; the rest stays in the port for the pure read.
    ASSERT_TRUE(FDevice->SendRequest(reinterpret_cast<const std::uint8_t*>(info.constData()), info.size(), 500, 10,
                                     reinterpret_cast<std::uint8_t*>(head.data())));
    QByteArray tail(29, '\0');
    ASSERT_TRUE(FDevice->SendRequest(nullptr, 0, 500, 29, reinterpret_cast<std::uint8_t*>(tail.data())));
    EXPECT_TRUE((head + tail).startsWith("R-TanvoHub,"));
    EXPECT_EQ(Wire(*FHub).size(), 2);
}

TEST_F(DeviceFixture, WriteOnlyRequestReturnsTheWritesResult)
{
    OpenHub({"Q717"});
    const QByteArray reset = Z("RESET");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(reset.constData());
    const auto start = Clock::now();
    EXPECT_TRUE(FDevice->SendRequest(bytes, reset.size(), 5000, 0, nullptr));
    EXPECT_LT(MsSince(start), 1000);
    FHub->Stop();
    EXPECT_FALSE(FDevice->SendRequest(bytes, reset.size(), 5000, 0, nullptr));
}

TEST_F(DeviceFixture, ShortAnswerFailsButKeepsItsBytes)
{
    OpenHub({"Q717"});
    FHub->AddFault({Kind::Short, "INFO", 0, 10, {}});
    const QByteArray info = Z("INFO");
    QByteArray answer(39, '\0');
    EXPECT_FALSE(FDevice->SendRequest(reinterpret_cast<const std::uint8_t*>(info.constData()), info.size(), 300, 39,
                                      reinterpret_cast<std::uint8_t*>(answer.data())));
    EXPECT_EQ(answer.left(10), "R-TanvoHub");
}

TEST_F(DeviceFixture, UnpluggedDeviceFailsAtOnce)
{
    OpenHub({"Q717"});
    FHub->Stop();
    const auto start = Clock::now();
    tDeviceInfo info;
    EXPECT_FALSE(FDevice->GetInfo(info));
    EXPECT_FALSE(FDevice->Reset());
    EXPECT_LT(MsSince(start), 300);
}

TEST_F(DeviceFixture, SilentDeviceFailsWithinTheRequestsTimeOut)
{
    OpenHub({"Q717"});
    FHub->AddFault({Kind::Silence, {}, 0, 0, {}});
    const auto start = Clock::now();
    tDeviceInfo info;
    EXPECT_FALSE(FDevice->GetInfo(info));
    // The empty command's 500 ms, then INFO's 500 ms.
    EXPECT_GE(MsSince(start), 950);
    EXPECT_LT(MsSince(start), 3000);
}

// --- The link protocol, hub --------------------------------------------------------------------

TEST_F(DeviceFixture, HubInfoAndListSkipEmptyPorts)
{
    OpenHub({"Q717", "NULL", "D357"});
    tDeviceInfo info;
    ASSERT_TRUE(FDevice->GetInfo(info));
    EXPECT_EQ(info.Name, "R-TanvoHub");
    EXPECT_EQ(info.PortCount, 3);
    EXPECT_EQ(FDevice->GetDeviceName(), "R-TanvoHub");
    EXPECT_EQ(FDevice->GetPortCount(), 3);
    EXPECT_EQ(FDevice->GetSpeed(), 0);

    FHub->ClearRecords();
    std::map<unsigned char, tInfo> list;
    ASSERT_TRUE(FDevice->GetList(info, list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, "Q717");
    EXPECT_EQ(list[0].SerialNumber, "00000001");
    EXPECT_EQ(list[1].Name, "NULL");
    EXPECT_EQ(list[2].Name, "D357");
    QList<QByteArray> requests;
    for (const QByteArray& r : Wire(*FHub))
        if (r != QByteArray(1, '\0'))
            requests << r;
    EXPECT_EQ(requests, (QList<QByteArray>{Z("LIST"), Z("ID 0"), Z("ID 2")}));
}

TEST_F(DeviceFixture, FailedIdKeepsThePortsReadBefore)
{
    OpenHub({"Q717", "Q717", "D357", "Q717"});
    FHub->AddFault({Kind::Drop, "ID 3", 0, 0, {}});
    tDeviceInfo info;
    ASSERT_TRUE(FDevice->GetInfo(info));
    std::map<unsigned char, tInfo> list;
    EXPECT_FALSE(FDevice->GetList(info, list));
    EXPECT_EQ(list[0].Version, "1.0");
    EXPECT_EQ(list[2].Name, "D357");
    EXPECT_EQ(list[2].Version, "1.0");
    EXPECT_TRUE(list[3].Version.isEmpty());
}

TEST_F(DeviceFixture, PortsBeyondTheIdDigitAreMarkedWithoutAsking)
{
    QList<QByteArray> models(10, "NULL");
    models << "Q717";
    OpenHub(models);
    tDeviceInfo info;
    ASSERT_TRUE(FDevice->GetInfo(info));
    ASSERT_EQ(info.PortCount, 11);
    std::map<unsigned char, tInfo> list;
    ASSERT_TRUE(FDevice->GetList(info, list));
    EXPECT_EQ(list.size(), 11u);
    EXPECT_EQ(list[9].Name, "NULL");
    EXPECT_EQ(list[10].Name, "ERROR");
    for (const QByteArray& r : Wire(*FHub))
        EXPECT_FALSE(r.startsWith("ID")) << r.constData();
}

TEST_F(DeviceFixture, HubConnectReplyModes)
{
    auto config = hubsim::MakeConfig({"Q717"});
    config.Ports[0].Params = {{"GAIN", "2.5"}};
    config.Ports[0].MinPeriod = 100;
    Open(config);
    struct Case {
        QByteArray Command;
        int Mode;
        bool Result;
        QByteArray Reply;
    };
    const Case cases[] = {
        {"MIN_FREQ=?", 39, true, "100"},               // length byte 3, then 39 bytes
        {"MIN_FREQ=?", 2, true, "10"},                 // a length above the room gives what was read
        {"GAIN=?", -1, true, "2.5"},                   // length-prefixed
        {"FREQ=1000", 0, true, "CONNECT: Ok."},        // the hub's answer itself
        {"NO_SUCH_KEY=?", 39, false, "CONNECT: Error."}, // the hub's refusal stays in reply
    };
    for (const Case& c : cases) {
        QByteArray reply;
        EXPECT_EQ(FDevice->Connect(0, c.Command, reply, c.Mode), c.Result) << c.Command.constData();
        EXPECT_EQ(c.Mode == 0 || !c.Result ? Trim(reply) : reply, c.Reply) << c.Command.constData() << " mode " << c.Mode;
    }
    EXPECT_EQ(FHub->Config().Ports[0].Period, 1000);
    EXPECT_TRUE(Wire(*FHub).contains(Z("CONNECT 0 9 FREQ=1000")));
}

TEST_F(DeviceFixture, HubShortRequestsAndRefusals)
{
    OpenHub({"Q717", "D357"});
    EXPECT_TRUE(FDevice->Reset());
    EXPECT_TRUE(FDevice->SetFreq(1, 2000));
    EXPECT_EQ(FHub->Config().Ports[1].Period, 2000);
    QByteArray reply;
    EXPECT_TRUE(FDevice->Boot(256, "0A0B", reply));
    EXPECT_EQ(Trim(reply), "BOOT: Ok.");
    EXPECT_EQ(FHub->Firmware().at(256), QByteArray::fromHex("0A0B"));

    FHub->AddFault({Kind::Refuse, "RESET", 0, 0, "RESET: Busy."});
    FHub->AddFault({Kind::Refuse, "FREQ", 0, 0, "FREQ: Error."});
    FHub->AddFault({Kind::Refuse, "BOOT", 0, 0, "BOOT: Error."});
    EXPECT_FALSE(FDevice->Reset());
    EXPECT_FALSE(FDevice->SetFreq(1, 3000));
    EXPECT_FALSE(FDevice->Boot(0, "00", reply));
    EXPECT_EQ(Trim(reply), "BOOT: Error.");
}

TEST_F(DeviceFixture, SerialNumberIsRightAlignedOrCut)
{
    OpenHub({"Q717"});
    FDevice->SetSerialNumber("123");
    EXPECT_EQ(FHub->SerialNumber(), "00000123");
    FDevice->SetSerialNumber("123456789");
    EXPECT_EQ(FHub->SerialNumber(), "12345678");
    EXPECT_TRUE(Wire(*FHub).contains(Z("N 12345678")));
}

TEST_F(DeviceFixture, LinkTestReportsEachWrongByte)
{
    OpenHub({"Q717"});
    EXPECT_EQ(FDevice->Test(), QString());
    FHub->AddFault({Kind::TestByte, "TEST", 0, 7, {}});
    EXPECT_EQ(FDevice->Test(), QStringLiteral("Ожидалось: 7 Получено: 8\r\n"));
}

TEST_F(DeviceFixture, RawRequestKeepsNulBytesAndLeavesReplyOnFailure)
{
    OpenHub({"Q717"});
    QByteArray reply;
    ASSERT_TRUE(FDevice->Request("INFO", 39, 500, reply));
    EXPECT_EQ(reply.size(), 39);
    EXPECT_TRUE(reply.startsWith("R-TanvoHub"));
    FHub->AddFault({Kind::Short, "INFO", 0, 5, {}});
    reply = "kept";
    EXPECT_FALSE(FDevice->Request("INFO", 39, 200, reply));
    EXPECT_EQ(reply, "kept");
}

// --- The link protocol, direct sensor ----------------------------------------------------------

TEST_F(DeviceFixture, DirectSensorInfoListAndPortCount)
{
    auto config = hubsim::MakeConfig({"D357"}, true);
    config.Speed = 38400;
    Open(config, true);
    tDeviceInfo info;
    ASSERT_TRUE(FDevice->GetInfo(info));
    EXPECT_EQ(info.Name, "D357");
    EXPECT_EQ(FDevice->GetSpeed(), 38400);
    EXPECT_EQ(FDevice->GetPortCount(), 1);
    std::map<unsigned char, tInfo> list;
    ASSERT_TRUE(FDevice->GetList(info, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, "D357");
    // No empty command before a direct sensor's requests.
    EXPECT_EQ(Wire(*FHub), (QList<QByteArray>{Z("I"), Z("I")}));
    EXPECT_THROW(FDevice->Test(), Exception);
}

TEST_F(DeviceFixture, DirectConnectStatuses)
{
    auto config = hubsim::MakeConfig({"D357"}, true);
    config.Ports[0].MinPeriod = 100;
    Open(config, true);
    QByteArray reply;
    EXPECT_TRUE(FDevice->Connect(0, "MIN_FREQ=?", reply, 39));
    EXPECT_EQ(reply, "100");
    EXPECT_TRUE(FDevice->Connect(0, "FREQ=5000", reply, 0));
    EXPECT_EQ(reply, "");
    // Mode 0 still reads what the announced length brings, so the next exchange starts clean.
    EXPECT_TRUE(FDevice->Connect(0, "MIN_FREQ=?", reply, 0));
    EXPECT_EQ(reply, "100");
    EXPECT_TRUE(FDevice->Connect(0, "MIN_FREQ=?", reply, -1));
    EXPECT_EQ(reply, "100");
    EXPECT_TRUE(Wire(*FHub).contains(Z("C 9 FREQ=5000")));

    FHub->AddFault({Kind::Refuse, "C ", 1, 5, {}});
    EXPECT_TRUE(FDevice->Connect(0, "MIN_FREQ=?", reply, 39));
    EXPECT_EQ(reply, PadAnswer("CONNECT: Error #18(005)"));

    FHub->AddFault({Kind::NoStatus, "C ", 0, 0, {}});
    reply.clear();
    EXPECT_FALSE(FDevice->Connect(0, "MIN_FREQ=?", reply, 39));
    EXPECT_EQ(reply, PadAnswer("CONNECT: Error #14"));
}

TEST_F(DeviceFixture, DirectShortRequests)
{
    OpenDirect("D357");
    EXPECT_TRUE(FDevice->Reset());
    EXPECT_TRUE(FDevice->SetFreq(3, 20000));
    EXPECT_EQ(FHub->Config().Ports[0].Period, 20000);
    QByteArray reply;
    EXPECT_TRUE(FDevice->Boot(16, "FF", reply));
    EXPECT_EQ(reply, PadAnswer("BOOT: Ok."));
    FDevice->SetSerialNumber("42");
    EXPECT_EQ(FHub->SerialNumber(), "00000042");
    EXPECT_EQ(Wire(*FHub), (QList<QByteArray>{Z("R"), Z("F 20000"), Z("B 16 FF"), Z("N 00000042")}));

    FHub->AddFault({Kind::Refuse, "", 0, 3, {}});
    EXPECT_FALSE(FDevice->Reset());
    EXPECT_FALSE(FDevice->SetFreq(0, 100));
    EXPECT_FALSE(FDevice->Boot(0, "00", reply));
    EXPECT_EQ(reply, PadAnswer("BOOT: Error #18(003)"));
}

// --- Identification, and devices left streaming ------------------------------------------------

namespace {

// A direct sensor streaming 1005 ("E1 00 5C") 2000 times a second: its stream holds NUL bytes,
// so a status byte 0 followed by a text can be read from it.
hubsim::tHubConfig FastDirectSensor()
{
    hubsim::tHubConfig config = ConstantDirectSensor(1005, 0, 500);
    config.FramePeriodMs = 5;
    config.StreamDelayMs = 5;
    return config;
}

// A hub framing every 5 ms, as real hubs do.
hubsim::tHubConfig FastHub()
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q717", "Q717"});
    config.FramePeriodMs = 5;
    return config;
}

int Count(const QList<QByteArray>& wire, const QByteArray& request)
{
    return static_cast<int>(wire.count(request));
}

} // namespace

TEST_F(DeviceFixture, AnswersThePartReadsAreTakenAsTheyReadWithoutAStop)
{
    struct tCase {
        QByteArray Answer; // 39 bytes
        QByteArray Name;
        int PortCount;
        QByteArray Speed;
    };
    const tCase cases[] = {
        {Z("R-TanvoHub,2.1,01.02.2020,4,7,0") + "\xFE\x01\xF0" "RESE", "R-TanvoHub", 4, "0"},
        {PadAnswer("R-TanvoHub,2.1,01.02.2020,,7,0"), "R-TanvoHub", 0, "0"},
        {PadAnswer("R-TanvoHub,2.1,01.02.2020,four,7,0"), "R-TanvoHub", 0, "0"},
        {PadAnswer("R-TanvoHub,2.1"), "R-TanvoHub", 0, ""},
        {PadAnswer("R-TanvoHub"), "R-TanvoHub", 0, ""},
        // A NUL the idle line put ahead of the text, alone or after a blank.
        {PadAnswer(Bytes("\0R-TanvoHub,2.1,01.02.2020,4,7,0")), "R-TanvoHub", 4, "0"},
        {PadAnswer(Bytes(" \0R-TanvoHub,2.1,01.02.2020,3,7,0")), "R-TanvoHub", 3, "0"},
        // Names whose Windows-1251 letters sit where a stream's frame marks do: "юрта", "сияющий",
        // "матчч".
        {PadAnswer("\xFE\xF0\xF2\xE0-1,2.1,01.02.2020,4,7,0"), "\xFE\xF0\xF2\xE0-1", 4, "0"},
        {PadAnswer("\xD1\xE8\xFF\xFE\xF9\xE8\xE9,2.1,01.02.2020,2,7,0"), "\xD1\xE8\xFF\xFE\xF9\xE8\xE9", 2, "0"},
        {Z("\xCC\xE0\xF2\xF7\xF7,2.1,01.02.2020,1,7,0").leftJustified(39, '\0'), "\xCC\xE0\xF2\xF7\xF7", 1, "0"},
    };
    OpenHub({"Q717"});
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Answer.toHex(' ').constData());
        ASSERT_EQ(c.Answer.size(), 39);
        FHub->ClearFaults();
        FHub->AddFault({Kind::Refuse, "INFO", 0, 0, c.Answer});
        FHub->ClearRecords();
        tDeviceInfo info;
        ASSERT_TRUE(FDevice->GetInfo(info));
        EXPECT_EQ(info.Name, c.Name);
        EXPECT_EQ(info.PortCount, c.PortCount);
        EXPECT_EQ(info.Speed, c.Speed);
        EXPECT_EQ(FDevice->GetPortCount(), c.PortCount);
        EXPECT_EQ(FDevice->CheckAnswers(), tDeviceAnswer::Answered);
        const QList<QByteArray> wire = Wire(*FHub);
        EXPECT_EQ(Count(wire, Z("INFO")), 2) << "asked once for each";
        EXPECT_EQ(Count(wire, QByteArray(1, '\xFF')), 0) << "never stopped";
    }

    // A direct sensor has its one port whatever its answer says, and its stale bytes are not read;
    // a NUL ahead of its text does not end it, nor do letters where a stream's marks would be.
    const struct {
        QByteArray Answer;
        QByteArray Name;
    } direct[] = {
        {"D357,1.0,x,abc,5,38400", "D357"},
        {QByteArray("D357,1.0,x,999,5,38400\0,,,1,5,0", 32), "D357"},
        {Bytes("\0D357,1.0,x,1,5,38400"), "D357"},
        {Bytes(" \0D357,1.0,x,1,5,38400"), "D357"},
        {"\xEA\xFE\xF0\xF2,1.0,x,1,5,38400", "\xEA\xFE\xF0\xF2"},
    };
    for (const auto& d : direct) {
        SCOPED_TRACE(d.Answer.toHex(' ').constData());
        auto config = hubsim::MakeConfig({"D357"}, true);
        config.Name = d.Answer;
        Open(config, true);
        tDeviceInfo info;
        ASSERT_TRUE(FDevice->GetInfo(info));
        EXPECT_EQ(info.Name, d.Name);
        EXPECT_EQ(info.PortCount, 1);
        EXPECT_EQ(FDevice->GetPortCount(), 1);
        EXPECT_EQ(FDevice->GetSpeed(), 38400);
        EXPECT_EQ(Wire(*FHub), QList<QByteArray>{Z("I")});
    }
}

TEST_F(DeviceFixture, ADeviceLeftStreamingIsStoppedDrainedAndAskedAgain)
{
    struct tCase {
        const char* Name;
        hubsim::tHubConfig Config;
        bool Direct;
        QByteArray Start, Stop, Ask;
    };
    const tCase cases[] = {
        {"hub", FastHub(), false, "START 3\r\n", QByteArray(1, '\xFF'), Z("INFO")},
        {"direct sensor", FastDirectSensor(), true, "S", Z("T"), Z("I")},
        // A byte every few hundred milliseconds: the request is answered by a stream byte that
        // looks like a refusal followed by quiet, or by nothing yet.
        {"direct sensor, a byte every 300 ms", SlowDirectSensor(300), true, "S", Z("T"), Z("I")},
        {"direct sensor, a byte every 500 ms", SlowDirectSensor(500), true, "S", Z("T"), Z("I")},
        {"direct sensor, a byte every second", SlowDirectSensor(1000), true, "S", Z("T"), Z("I")},
    };
    for (const tCase& c : cases) {
        for (const bool atStart : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (atStart ? ", at Start" : ", at discovery"));
            Open(c.Config, c.Direct);
            QByteArray reply;
            ASSERT_TRUE(FDevice->Request(c.Start, c.Direct ? 1 : 39, 500, reply));
            // Left streaming a while, by a run whose stop got lost or a program that ended mid-run.
            QThread::msleep(300);
            ASSERT_TRUE(FHub->IsStreaming());
            FHub->ClearRecords();
            const auto start = Clock::now();
            if (atStart) {
                EXPECT_EQ(FDevice->CheckAnswers(), tDeviceAnswer::Answered);
            } else {
                tDeviceInfo info;
                ASSERT_TRUE(FDevice->GetInfo(info));
                EXPECT_EQ(info.Name, FHub->Config().Name);
                EXPECT_EQ(FDevice->GetPortCount(), c.Direct ? 1 : 2);
            }
            EXPECT_LT(MsSince(start), 3000);
            EXPECT_FALSE(FHub->IsStreaming());
            const QList<QByteArray> wire = Wire(*FHub);
            EXPECT_EQ(Count(wire, c.Stop), 1);
            // The first question can be cut short on the wire by the purge that goes with the stop
            // when the peer is slow to read it; the one after the stop is whole and the last.
            ASSERT_FALSE(wire.isEmpty());
            EXPECT_EQ(wire.last(), c.Ask) << wire.join('|').toHex(' ').constData();
            EXPECT_LE(Count(wire, c.Ask), 2);
        }
    }
}

TEST_F(DeviceFixture, AStopLostSecondsAgoIsDrainedAtTheFirstQuestion)
{
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct sensor" : "hub");
        Open(direct ? FastDirectSensor() : FastHub(), direct);
        tDeviceInfo info;
        ASSERT_TRUE(FDevice->GetInfo(info));
        ASSERT_TRUE(FDevice->Start(1));
        // The run is under way: the hub streams and its frames reach the device. A loaded machine
        // can take long over the first frame; the wait ends as soon as it is there.
        ASSERT_TRUE(Eventually([this] { return FHub->IsStreaming() && FDevice->GetPacketCount() > 0; }, 30000));
        // Every stop request of the run's end gets lost: the stop gives up within its bound.
        FHub->AddFault({Kind::StopLost});
        const auto stop = Clock::now();
        EXPECT_TRUE(FDevice->Stop());
        EXPECT_LT(MsSince(stop), 3000);
        ASSERT_TRUE(FHub->IsStreaming());
        // Seconds of stream pile up unread before the device is asked again.
        QThread::msleep(3000);
        FHub->ClearFaults();
        FHub->ClearRecords();
        tDeviceAnswer answer = tDeviceAnswer::NotSent;
        bool streaming = true;
        bool identified = false;
        const QString logged = LoggedWhile(
            [&] {
                answer = FDevice->CheckAnswers();
                streaming = FHub->IsStreaming();
                return identified = FDevice->GetInfo(info);
            },
            identified);
        EXPECT_EQ(answer, tDeviceAnswer::Answered);
        EXPECT_FALSE(streaming);
        ASSERT_TRUE(identified);
        // Three questions: the first, which met the stream, then the one after the stop and
        // GetInfo's. The device's log says what it sent; the stop's purge drops what of the first
        // the hub had not read yet, and on a busy machine that can be all of it, so the hub's
        // record holds it whole, cut short or not at all, then the stop and two whole questions.
        const QByteArray ask = direct ? Z("I") : Z("INFO");
        const QByteArray stopRequest = direct ? Z("T") : QByteArray(1, '\xFF');
        QString askLine = QStringLiteral("SEND: HEX ");
        for (const char c : ask)
            askLine += QStringLiteral("0x") + QString::number(uint8_t(c), 16).toUpper().rightJustified(2, u'0') + u' ';
        QStringList sent;
        for (const QString& line : logged.split(QStringLiteral("\r\n"))) {
            if (line.endsWith(askLine))
                sent << QStringLiteral("question");
            else if (line.endsWith(QStringLiteral("SEND: request written")) && !sent.isEmpty() && sent.last() == QStringLiteral("question"))
                sent.last() = QStringLiteral("question written");
            else if (line.contains(QStringLiteral("sending the stop request and asking again")))
                sent << QStringLiteral("stop");
        }
        EXPECT_EQ(sent, (QStringList{"question written", "stop", "question written", "question written"})) << logged.toStdString();
        const QList<QByteArray> wire = Wire(*FHub);
        const qsizetype stopAt = wire.indexOf(stopRequest);
        ASSERT_GE(stopAt, 0) << wire.join('|').toHex(' ').constData();
        QList<QByteArray> before, after;
        for (qsizetype i = 0; i < wire.size(); ++i) {
            if (!wire[i].isEmpty() && ask.startsWith(wire[i]))
                (i < stopAt ? before : after) << wire[i];
        }
        EXPECT_LE(before.size(), 1) << wire.join('|').toHex(' ').constData();
        EXPECT_EQ(after, (QList<QByteArray>{ask, ask})) << wire.join('|').toHex(' ').constData();
    }
}

// A refusal looks like a slow stream's byte followed by quiet: the sensor is stopped and asked
// once more, and a refusal then stands.
TEST_F(DeviceFixture, ADirectSensorsRefusalStandsAfterOneStop)
{
    OpenDirect("D357");
    FHub->AddFault({Kind::Refuse, "I", 0, 3, {}});
    const auto start = Clock::now();
    EXPECT_EQ(FDevice->CheckAnswers(), tDeviceAnswer::Answered);
    tDeviceInfo info;
    EXPECT_FALSE(FDevice->GetInfo(info));
    EXPECT_LT(MsSince(start), 3000);
    EXPECT_EQ(Wire(*FHub), (QList<QByteArray>{Z("I"), Z("T"), Z("I"), Z("I"), Z("T"), Z("I")}));
}

} // namespace
