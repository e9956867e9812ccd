// The HID transport of tDevice against the in-memory HID backend: opening, requests cut into
// output reports, answers put together from input reports with the read-ahead, the drain after a
// stop.
#include "device/Device.h"
#include "services/Settings.h"
#include "support/FakeHid.h"
#include "support/UiFixture.h"

#include <gtest/gtest.h>

namespace {

const QString kPath = QStringLiteral("/dev/hidraw-test0");

// Output reports go out at full length, and the tests expect zeros behind the request's last byte.
QByteArray Zeros(int n) { return QByteArray(n, '\0'); }

// The member Device is the simulated end, where tests queue input reports and look at what was
// written. A local `device` is the tDevice under test, which reaches that end through the backend.
class HidTransport : public tUiFixture {
protected:
    HidTransport()
    {
        Settings.SetSettingByName(QStringLiteral("Timeout"), QStringLiteral("0"));
        Device = Backend->Add(kPath);
    }

    // A device object opened on kPath; fails the test when it does not open.
    std::unique_ptr<tDevice> Open()
    {
        auto device = std::make_unique<tDevice>(kPath, ACCESS_HID, &Settings);
        QString error;
        EXPECT_TRUE(device->Init(error)) << error.toStdString();
        return device;
    }
    static bool Send(tDevice& device, const QByteArray& request, unsigned readLength, QByteArray& answer,
                     int timeoutMs = 200)
    {
        // Filled with 0x55 so that a failed request shows which bytes were placed and which were
        // left alone.
        answer = QByteArray(static_cast<qsizetype>(readLength), '\x55');
        return device.SendRequest(reinterpret_cast<const std::uint8_t*>(request.constData()),
                                  static_cast<unsigned>(request.size()), timeoutMs, readLength,
                                  reinterpret_cast<std::uint8_t*>(answer.data()));
    }

    tSettings Settings;
    std::shared_ptr<tFakeHidBackend> Backend = std::make_shared<tFakeHidBackend>();
    // Built from Backend, so it has to be declared after it, and it is destroyed before it.
    tFakeHidScope Scope{Backend};
    std::shared_ptr<tFakeHidDevice> Device;
};

} // namespace

TEST_F(HidTransport, OpenFailuresGiveTheirTextsAndLeaveTheDeviceClosed)
{
    struct Case {
        const char* Name;
        QString Path;
        std::function<void(tFakeHidDevice&)> Arrange;
        QString Error;
    } cases[] = {
        {"no such node", QStringLiteral("/dev/hidraw-none"), nullptr,
         QStringLiteral("Невозможно открыть устройство '/dev/hidraw-none'.\r\nСистема сообщает: No such file or directory")},
        {"no descriptor", kPath, [](tFakeHidDevice& d) { d.DescriptorReadable = false; },
         QStringLiteral("Unable to get HID preparsed data.")},
        {"truncated descriptor", kPath, [](tFakeHidDevice& d) { d.Descriptor.chop(2); },
         QStringLiteral("Unable to get HID Device Capabilities")},
        {"output report of 1 byte", kPath, [](tFakeHidDevice& d) { d.Descriptor = VendorHidDescriptor(64, 1); },
         QStringLiteral("Unable to get HID Device Capabilities")},
    };
    for (const Case& c : cases) {
        // The cases damage the one shared device. The descriptor is saved here and restored at the
        // end of the pass, so each case starts from a readable one.
        const QByteArray descriptor = Device->Descriptor;
        if (c.Arrange)
            c.Arrange(*Device);
        tDevice device(c.Path, ACCESS_HID, &Settings);
        QString error;
        EXPECT_FALSE(device.Init(error)) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
        EXPECT_EQ(device.Hid(), nullptr) << c.Name;
        // Init has to close the node again on its way out; a node left open would make the next
        // case fail as busy instead of with its own text.
        EXPECT_FALSE(Device->IsOpen()) << c.Name;
        QByteArray answer;
        // A request on a device that failed to open returns false although the simulated node
        // itself exists.
        EXPECT_FALSE(Send(device, QByteArray("I\0", 2), 1, answer)) << c.Name;
        Device->Descriptor = descriptor;
        Device->DescriptorReadable = true;
    }
}

TEST_F(HidTransport, ANodeHeldByAnotherOpenerIsRefusedAndEachOpenTakesTheNextNumber)
{
    auto first = Open();
    ASSERT_TRUE(first->Hid());
    EXPECT_FALSE(first->IsHub());
    EXPECT_EQ(first->GetPortCount(), 1);
    // The name is made from the number, not from the path; the log line checked next ties the two
    // together.
    EXPECT_EQ(first->GetPortName(), QStringLiteral("HID%1").arg(first->HidNumber()));
    EXPECT_TRUE(LogText().contains(QStringLiteral("HID%1: %2").arg(first->HidNumber()).arg(kPath)));

    tDevice second(kPath, ACCESS_HID, &Settings);
    QString error;
    EXPECT_FALSE(second.Init(error));
    EXPECT_TRUE(error.contains(QStringLiteral("Device or resource busy"))) << error.toStdString();
    // A device opened again after the first let go gets a new number, never the old one.
    EXPECT_EQ(second.HidNumber(), first->HidNumber() + 1);
    // Destroying the device closes the node, which is what lets the third open succeed.
    first.reset();
    EXPECT_FALSE(Device->IsOpen());
    auto third = Open();
    // If the first device had number 4, the refused one took 5 and this one gets 6.
    EXPECT_EQ(third->HidNumber(), second.HidNumber() + 1);
}

TEST_F(HidTransport, RequestsAreCutIntoOutputReportsOfTheSendId)
{
    auto device = Open();
    QByteArray hundred;
    // A running alphabet instead of one repeated letter, so a cut at the wrong place or a swapped
    // report changes the bytes.
    for (int i = 0; i < 100; ++i)
        hundred.append(char('A' + i % 26));
    // The id takes the first of a report's 64 bytes and leaves 63 for the request, so 64 bytes
    // need a second report that carries a single one.
    const QByteArray sixtyFour = hundred.left(64);
    struct Case {
        const char* Name;
        QByteArray Request;
        QList<QByteArray> Reports;
    } cases[] = {
        {"2 bytes", QByteArray("I\0", 2), {QByteArray("\x02I", 2) + Zeros(62)}},
        {"100 bytes: 63 and 37", hundred, {'\x02' + hundred.left(63), '\x02' + hundred.mid(63) + Zeros(26)}},
        {"as long as the report: 63 and 1", sixtyFour, {'\x02' + sixtyFour.left(63), '\x02' + sixtyFour.mid(63) + Zeros(62)}},
        {"nothing to write", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        // The record of written reports grows over the cases; the comparison starts at this case's
        // first one.
        const std::size_t before = Device->Written().size();
        QByteArray answer;
        EXPECT_TRUE(Send(*device, c.Request, 0, answer)) << c.Name;
        const std::vector<QByteArray> written = Device->Written();
        EXPECT_EQ(QList<QByteArray>(written.begin() + static_cast<std::ptrdiff_t>(before), written.end()), c.Reports) << c.Name;
    }
    // A request that expects no answer must not read a report, which could take bytes meant for a
    // later one.
    EXPECT_EQ(Device->Reads(), 0);
    EXPECT_TRUE(LogText().contains("SEND: write report 63"));
    EXPECT_TRUE(LogText().contains("SEND: report 63 written."));

    // The send id is read from the settings.
    Settings.SetSettingByName(QStringLiteral("HID_SendReportID"), QStringLiteral("7"));
    QByteArray answer;
    // The device was opened before the setting changed, so the id is looked up again for the
    // request and not kept from Init.
    EXPECT_TRUE(Send(*device, QByteArray("R\0", 2), 0, answer));
    EXPECT_EQ(Device->Written().back().left(3), QByteArray("\x07R\0", 3));
}

TEST_F(HidTransport, AnswerBytesBeyondARequestWaitForTheNext)
{
    auto device = Open();
    QByteArray forty;
    // The values 0 to 39 differ from each other, so a lost or repeated byte would show in the
    // comparison.
    for (int i = 0; i < 40; ++i)
        forty.append(char(i));
    Device->QueueInput(HidInputReport(forty));
    QByteArray answer;
    // One byte is asked for, but the report brings 40; the other 39 go to the read-ahead.
    ASSERT_TRUE(Send(*device, QByteArray("I\0", 2), 1, answer));
    EXPECT_EQ(answer, QByteArray(1, '\0'));
    EXPECT_EQ(Device->Reads(), 1);
    EXPECT_TRUE(LogText().contains("RECV: Bytes to buffer 39"));

    // The next 39 bytes come from the read-ahead without a report read.
    ASSERT_TRUE(Send(*device, QByteArray(), 39, answer));
    EXPECT_EQ(answer, forty.mid(1));
    EXPECT_EQ(Device->Reads(), 1);
    EXPECT_TRUE(LogText().contains("RECV: Read from buffer size39"));

    // 255 is the whole rest of the report.
    QByteArray full;
    for (int i = 0; i < 62; ++i)
        full.append(char(100 + i));
    Device->QueueInput(HidInputReport(full, 64, 255));
    ASSERT_TRUE(Send(*device, QByteArray(), 62, answer));
    EXPECT_EQ(answer, full);

    // An answer spread over reports is put together in order.
    Device->QueueInput(HidInputReport("ab"));
    Device->QueueInput(HidInputReport("cdef"));
    // Takes "ab" from the first report and "cde" from the second; the "f" is left for the request
    // after it.
    ASSERT_TRUE(Send(*device, QByteArray(), 5, answer));
    EXPECT_EQ(answer, QByteArray("abcde"));
    ASSERT_TRUE(Send(*device, QByteArray(), 1, answer));
    EXPECT_EQ(answer, QByteArray("f"));

    // The receive id is read from the settings.
    Settings.SetSettingByName(QStringLiteral("HID_RecvReportID"), QStringLiteral("9"));
    // The report carries id 9, which would have been refused under the setting used until now.
    Device->QueueInput(HidInputReport("z", 64, -1, 9));
    ASSERT_TRUE(Send(*device, QByteArray(), 1, answer));
    EXPECT_EQ(answer, QByteArray("z"));
}

TEST_F(HidTransport, ABadReportFailsTheRequestAndKeepsWhatWasPlacedAndTheReadAhead)
{
    auto device = Open();
    // Three ways to refuse a report: an id other than the expected one, fewer bytes than a full
    // report, and a length byte of 63 where 62 payload bytes fit.
    struct Case {
        const char* Name;
        QByteArray Report;
        const char* Log;
    } cases[] = {
        {"wrong id", HidInputReport("xyz", 64, -1, 4), "RECV: report refused: 64 bytes of 64, id 4"},
        {"short report", HidInputReport("xyz", 20), "RECV: report refused: 20 bytes of 64"},
        {"length byte past the report", HidInputReport("xyz", 64, 63), "length 63 above the report's 62 payload bytes"},
    };
    for (const Case& c : cases) {
        // 10 bytes in one report for a 4-byte request: 6 wait in the read-ahead.
        Device->QueueInput(HidInputReport("0123456789"));
        QByteArray answer;
        // Takes "0123" and leaves "456789" waiting.
        ASSERT_TRUE(Send(*device, QByteArray(), 4, answer)) << c.Name;
        // 6 from the read-ahead, 2 from the next report, then the bad one.
        Device->QueueInput(HidInputReport("AB"));
        Device->QueueInput(c.Report);
        // Twelve bytes are wanted and eight can be had before the bad report, which ends the
        // request although time is left.
        EXPECT_FALSE(Send(*device, QByteArray(), 12, answer)) << c.Name;
        // On the second and third pass this also shows that nothing of an earlier bad report
        // stayed in the read-ahead, as its bytes would come first.
        EXPECT_EQ(answer.left(8), QByteArray("456789AB")) << c.Name;
        // The last four bytes still hold the filling: the refused report's payload is not copied
        // into the answer.
        EXPECT_EQ(answer.mid(8), QByteArray(4, '\x55')) << c.Name;
        EXPECT_TRUE(LogText().contains(QLatin1String(c.Log))) << c.Name;
    }
    // The device goes on answering after a bad report.
    QByteArray answer;
    Device->QueueInput(HidInputReport("Z"));
    EXPECT_TRUE(Send(*device, QByteArray(), 1, answer));
    EXPECT_EQ(answer, QByteArray("Z"));
}

TEST_F(HidTransport, TimeOutsAndAnUnpluggedDeviceFailTheRequest)
{
    auto device = Open();
    QByteArray answer;
    // The command is written and no report is queued, so the 30 ms run out in the read.
    EXPECT_FALSE(Send(*device, QByteArray("I\0", 2), 1, answer, 30));
    EXPECT_TRUE(LogText().contains("Read Error: Timeout"));

    Device->SetStallWrites(true);
    const auto start = std::chrono::steady_clock::now();
    // Now the write itself stalls, so the request fails before an answer is awaited.
    EXPECT_FALSE(Send(*device, QByteArray("I\0", 2), 1, answer));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(LogText().contains("Write Error: Timeout"));
    EXPECT_EQ(LogText().count("SEND: request written"), 1); // the first request's only
    Device->SetStallWrites(false);

    Device->SetUnplugged(true);
    EXPECT_FALSE(Send(*device, QByteArray("I\0", 2), 1, answer, 5000));
    EXPECT_TRUE(LogText().contains("Write Error: No such device"));
    // With nothing to write the request gets as far as the read, whose error text differs from the
    // write's.
    EXPECT_FALSE(Send(*device, QByteArray(), 1, answer, 5000));
    EXPECT_TRUE(LogText().contains("Read Error: No such device"));
}

TEST_F(HidTransport, StopDrainsAnEndlessDeviceAtMaxPacketsThenFlushes)
{
    // Caps the reads of the drain, which would otherwise have no end with a device that keeps
    // sending.
    Settings.SetSettingByName(QStringLiteral("MaxPackets"), QStringLiteral("5"));
    auto device = Open();
    Device->SetEndless(HidInputReport("data", 64, 255));
    // Reaching the cap does not make the stop fail; it is noted in the log.
    EXPECT_TRUE(device->Stop());
    EXPECT_EQ(Device->Written().front().left(3), QByteArray("\x02T\0", 3));
    // Five reads, numbered from 0 in the log, hence the "#4" of the last one.
    EXPECT_EQ(Device->Reads(), 5);
    EXPECT_TRUE(LogText().contains("HID Read After Stop #4"));
    EXPECT_TRUE(LogText().contains("Too many HID Read After Stop.  MaxPackets=5 Counter=5"));
    EXPECT_EQ(Device->Flushes(), 1);

    // A quiet device ends the drain at its first empty read.
    Device->SetEndless(QByteArray());
    Device->QueueInput(HidInputReport("late"));
    EXPECT_TRUE(device->Stop());
    // The five reads from before, one for the late report and one that comes back empty and ends
    // the drain.
    EXPECT_EQ(Device->Reads(), 5 + 2);
    // The flush follows the drain in both cases, whether the cap or an empty read ended it.
    EXPECT_EQ(Device->Flushes(), 2);
}
