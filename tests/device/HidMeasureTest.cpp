// The measurement thread's HID loop against the in-memory HID backend: the start handshake, one
// frame per input report with its carry, rejected reports, the failure rule and the stop wake.
#include "device/Device.h"
#include "device/MeasureThread.h"
#include "device/StreamFrame.h"
#include "support/FakeHid.h"
#include "support/UiFixture.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kPath = QStringLiteral("/dev/hidraw-run0");
// The device's answer to the start command: a report with one payload byte, the status 0. Another
// status, such as 5, ends the run as a failed start.
const QByteArray kStarted = HidInputReport(QByteArray(1, '\0'));

// Builds the array from numbers, so zero bytes are kept, which a plain C string would end at, and
// values above 0x7F keep their bits.
QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

class HidRun : public tUiFixture {
protected:
    HidRun()
    {
        Device = Backend->Add(kPath);
        Io = Backend->CreateIo();
    }
    ~HidRun() override
    {
        // A test left early by an ASSERT still has its thread running. It is ended here, while Io,
        // which it uses through a plain pointer, still exists.
        if (Thread) {
            Thread->RequestStop();
            Thread->WaitFor(5000);
        }
    }

    void Start(int speed, bool waitOut = false, bool open = true)
    {
        // With `open` false the handle is used as it stands; one test passes a closed one in this
        // way.
        if (open) {
            ASSERT_EQ(Io->Open(kPath), tHidOpenStatus::Ok);
        }
        tMeasureSetup setup;
        setup.ChannelMask = 1;
        setup.Speed = speed;
        setup.AccessType = ACCESS_HID;
        // Borrowed: Io must stay alive and must not be replaced until the thread has ended.
        setup.Hid = Io.get();
        setup.WaitOutFailedReads = waitOut;
        Thread = std::make_unique<tMeasureThread>(setup);
        Thread->Start();
    }
    // Waits until the thread has asked for `reads` reports (it then waits on an empty queue).
    bool WaitForReads(int reads, int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Asking for report n + 1 shows that the thread is done with report n, which makes the
        // read count a sign of progress.
        while (Device->Reads() < reads) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            QThread::msleep(2);
        }
        return true;
    }
    void StopThread()
    {
        Thread->RequestStop();
        ASSERT_TRUE(Thread->WaitFor(2000));
        // The thread posts its messages, so they reach the bus when events are delivered. Flushing
        // after the thread has ended leaves none outstanding.
        FlushPostedEvents();
    }
    // Takes the packets out of the thread's queue, so a second call finds it empty. The loop has
    // no step of its own; each GetPacket lowers the count.
    std::vector<std::vector<std::uint8_t>> Frames()
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (tPacket p; Thread->GetPacketCount() > 0;) {
            Thread->GetPacket(p);
            frames.push_back(p.Data);
        }
        return frames;
    }
    int Count(int msg, int wParam) const
    {
        int n = 0;
        // Each comparison adds 1 when both the message and its parameter match, else 0.
        for (const tAppMessage& m : Bus.Messages())
            n += m.Msg == msg && m.WParam == wParam;
        return n;
    }

    std::shared_ptr<tFakeHidBackend> Backend = std::make_shared<tFakeHidBackend>();
    std::shared_ptr<tFakeHidDevice> Device;
    std::unique_ptr<tHidIo> Io;
    // Declared after Io and Backend, so it is destroyed before what it reads from.
    std::unique_ptr<tMeasureThread> Thread;
};

} // namespace

TEST_F(HidRun, OneFramePerReportWithItsCarryAndRejectedReportsLeaveAGap)
{
    Device->QueueInput(kStarted);
    Device->QueueInput(HidInputReport(Bytes({0x12, 0x3C, 0x45})));  // 0x45 opens the next item
    Device->QueueInput(HidInputReport("x", 64, -1, 3));               // wrong id: dropped
    Device->QueueInput(HidInputReport(Bytes({0x0C})));                // closes 0x45
    Device->QueueInput(HidInputReport("abc", 64, 63));                // length past the report: dropped
    Device->QueueInput(HidInputReport(QByteArray(62, char(0xF4)), 64, 255));
    Start(38400);
    // Six queued reports and the seventh read, which waits on the empty queue.
    ASSERT_TRUE(WaitForReads(7));
    StopThread();

    ASSERT_EQ(Device->Written().size(), 1u);
    // The send id 2, the command letter and zero padding up to the full 64 bytes.
    EXPECT_EQ(Device->Written()[0], QByteArray("\x02S", 2) + QByteArray(62, '\0'));
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 3u);
    // trunc(38400 x 1.05 x 0.01)
    for (const auto& f : frames) {
        ASSERT_EQ(f.size(), 403u);
        EXPECT_EQ(f[0], 0xFE);
        EXPECT_EQ(f[2], 0xF0);
        EXPECT_EQ(f.back(), 0xFF);
    }
    // After the 0xFE come the frame counter 0, 0xF0, the payload and the closing 0xF7. The 0x45 is
    // missing here because it starts an item that this report does not finish.
    EXPECT_EQ(std::vector<std::uint8_t>(frames[0].begin() + 1, frames[0].begin() + 6),
              (std::vector<std::uint8_t>{0x00, 0xF0, 0x12, 0x3C, 0xF7}));
    // The counter is 2 because the rejected report used up number 1. The 0x45 held back from the
    // first report survived that rejection and now stands before its 0x0C.
    EXPECT_EQ(std::vector<std::uint8_t>(frames[1].begin() + 1, frames[1].begin() + 6),
              (std::vector<std::uint8_t>{0x02, 0xF0, 0x45, 0x0C, 0xF7}));
    // 255 is the report's 62 bytes.
    EXPECT_EQ(frames[2][1], 0x04);
    // The payload starts at index 3, so its 62 bytes fill 3 to 64 and the 0xF7 follows at 65.
    EXPECT_EQ(frames[2][3 + 61], 0xF4);
    EXPECT_EQ(frames[2][3 + 62], 0xF7);
    EXPECT_TRUE(LogText().contains("SEND: start report written."));
    EXPECT_TRUE(LogText().contains("First byte in report is 0x03"));
    EXPECT_TRUE(LogText().contains("Terminating..."));
    EXPECT_EQ(Count(WM_MEASURE_PACKET, 0), 3);
    // Single rejected reports are not announced with parameter 2; that takes a long unbroken row
    // of them.
    EXPECT_EQ(Count(WM_MEASURE_RECV_ERROR, 2), 0);
}

TEST_F(HidRun, AReportLongerThanTheFrameHasRoomForIsDropped)
{
    Device->QueueInput(kStarted);
    // The length byte 255 stands for all 62 payload bytes, more than the 48 that fit.
    Device->QueueInput(HidInputReport(QByteArray(62, char(0xF4)), 64, 255));
    Device->QueueInput(HidInputReport(Bytes({0xF4})));
    Start(5000); // frames of 52 bytes: room for 48
    ASSERT_TRUE(WaitForReads(4));
    StopThread();
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 52u);
    // The dropped report used counter 0, so the frame that follows carries 1.
    EXPECT_EQ(frames[0][1], 0x01);
    EXPECT_TRUE(LogText().contains("Too Many Data"));
}

TEST_F(HidRun, AStopEndsTheLongWaitAtOnceWithoutAFrame)
{
    Device->QueueInput(kStarted);
    Start(38400);
    // The first read took the start answer; the second is the wait that the stop has to break.
    ASSERT_TRUE(WaitForReads(2));
    QThread::msleep(20);
    const auto start = std::chrono::steady_clock::now();
    StopThread();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(Thread->GetPacketCount(), 0);
    EXPECT_TRUE(LogText().contains("Terminating..."));
    EXPECT_FALSE(LogText().contains("Invalid data recv"));
    EXPECT_TRUE(Bus.Messages().isEmpty());
}

TEST_F(HidRun, BadStartsEndTheThreadWithTheirMessage)
{
    struct Case {
        const char* Name;
        // Prepares the fresh device before the thread starts; null leaves it without an answer.
        std::function<void(tFakeHidDevice&)> Arrange;
        // Fixes the frame length as well: 400 x 1.05 x 0.01 is 4.2, cut to 4 bytes, too few for a
        // frame.
        int Speed;
        int Msg;
        // The "ERR in" lines show the answer's first bytes: for status 5 these are the id 1, the
        // length 1 and the status itself. Without an answer in[0] reads 0.
        QStringList Log;
    } cases[] = {
        {"status 5", [](tFakeHidDevice& d) { d.QueueInput(HidInputReport(QByteArray(1, '\x05'))); }, 38400,
         WM_MEASURE_RECV_ERROR, {"First read timeout :", "ERR Tranferred: 64", "ERR in[0]: 1", "ERR in[1]: 1", "ERR in[2]: 5"}},
        {"no answer", nullptr, 38400, WM_MEASURE_RECV_ERROR, {"Read Error: Timeout", "ERR Tranferred: 0", "ERR in[0]: 0"}},
        {"short answer", [](tFakeHidDevice& d) { d.QueueInput(Bytes({1, 1, 0})); }, 38400, WM_MEASURE_RECV_ERROR,
         {"ERR Tranferred: 3"}},
        {"start not written", [](tFakeHidDevice& d) { d.SetStallWrites(true); }, 38400, WM_MEASURE_SEND_ERROR,
         {"Write Error: Timeout"}},
        {"speed 0", [](tFakeHidDevice& d) { d.QueueInput(kStarted); }, 0, WM_MEASURE_RECV_ERROR, {}},
        {"speed too low for a frame", [](tFakeHidDevice& d) { d.QueueInput(kStarted); }, 400, WM_MEASURE_RECV_ERROR, {}},
    };
    for (const Case& c : cases) {
        // The old thread goes first, since it still points to the Io that is replaced below.
        Thread.reset();
        Backend = std::make_shared<tFakeHidBackend>();
        Device = Backend->Add(kPath);
        Io = Backend->CreateIo();
        if (c.Arrange)
            c.Arrange(*Device);
        Bus.Clear();
        Start(c.Speed);
        // No stop is requested: the thread must end by itself after a bad start.
        ASSERT_TRUE(Thread->WaitFor(3000)) << c.Name;
        FlushPostedEvents();
        ASSERT_EQ(Bus.Ids(), QList<int>{c.Msg}) << c.Name;
        if (c.Msg == WM_MEASURE_RECV_ERROR) {
            // Parameter 1 marks a failed start, in contrast to the 2 of a long row of failed
            // reads.
            EXPECT_EQ(Bus.Messages()[0].WParam, 1) << c.Name;
        }
        for (const QString& line : c.Log)
            EXPECT_TRUE(LogText().contains(line)) << c.Name << ": " << line.toStdString();
        EXPECT_EQ(Thread->GetPacketCount(), 0) << c.Name;
    }
    // A device that is not open cannot give its report lengths.
    Bus.Clear();
    Io->Close();
    Start(38400, false, false);
    ASSERT_TRUE(Thread->WaitFor(3000));
    FlushPostedEvents();
    EXPECT_EQ(Bus.Ids(), QList<int>{WM_MEASURE_RECV_ERROR});
}

TEST_F(HidRun, The300thFailureInARowIsReportedAndAGoodFrameStartsTheCountAgain)
{
    Device->QueueInput(kStarted);
    const QByteArray bad = HidInputReport("x", 64, -1, 0);
    // One short of the limit, so this row on its own must stay silent.
    for (int i = 0; i < 299; ++i)
        Device->QueueInput(bad);
    Device->QueueInput(HidInputReport(Bytes({0xF4})));
    for (int i = 0; i < 301; ++i)
        Device->QueueInput(bad);
    Start(38400);
    // Start answer, 299 bad, 1 good, 301 bad and the read left waiting: 603 in all.
    ASSERT_TRUE(WaitForReads(1 + 299 + 1 + 301 + 1, 20000));
    StopThread();
    // Both come from the second row, for its 300th and 301st failures. Had the good frame not
    // cleared the count, that row would have been reported from its first report on.
    EXPECT_EQ(Count(WM_MEASURE_RECV_ERROR, 2), 2);
    ASSERT_EQ(Thread->GetPacketCount(), 1);
    tPacket packet;
    Thread->GetPacket(packet);
    // The 299 bad reports took numbers 0 to 298. The good one is number 299, which the one-byte
    // counter holds as 43.
    EXPECT_EQ(packet.Data[1], 299 % 256); // the counter ran over the dropped frames
}

TEST_F(HidRun, AnUnpluggedDeviceIsAskedOncePerFramePeriod)
{
    Device->QueueInput(kStarted);
    Start(38400, true);
    ASSERT_TRUE(WaitForReads(2));
    Device->SetUnplugged(true);
    QThread::msleep(350);
    StopThread();
    // Two reads came before the unplugging; six more are allowed in the 350 ms. A read from a
    // missing device fails without waiting, so an unpaced loop would go far beyond this.
    EXPECT_LE(Device->Reads(), 2 + 6);
    EXPECT_TRUE(LogText().contains("Read Error: No such device"));
}
