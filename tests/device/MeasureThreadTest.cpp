// The measurement thread over a scripted port: start handshakes, write granularity, failure
// counting and the stop wake, without a device and without waiting out real time-outs.
#include "device/Device.h"
#include "device/MeasureThread.h"
#include "services/AppParams.h"
#include "support/UiFixture.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// A port that answers reads from a script. When the script is used up a read blocks until
// Interrupt(), as a silent device's read would until its time-out.
class tScriptPort : public tCommPort {
public:
    // Bytes and status go together, so one step can deliver part of an answer and still report a
    // time-out.
    struct tStep {
        QByteArray Bytes;
        tIoStatus Status = tIoStatus::Ok;
    };

    // Adds without taking the lock, so the script has to be complete before a thread starts
    // reading.
    void Add(QByteArray bytes, tIoStatus status = tIoStatus::Ok) { FScript.push_back({std::move(bytes), status}); }
    void AddFailures(int count)
    {
        for (int i = 0; i < count; ++i)
            Add({}, tIoStatus::Failed);
    }
    QList<QByteArray> Writes() const
    {
        std::lock_guard lock(FMutex);
        return FWrites;
    }
    int Reads() const
    {
        std::lock_guard lock(FMutex);
        return FReads;
    }
    // True once a read is waiting with the script used up.
    bool WaitUntilIdle(int timeoutMs)
    {
        // FIdle is not reset, so a port serves one run. False means the thread did not reach the
        // end of the script in time.
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FIdle; });
    }

    QString Name() const override { return QStringLiteral("script"); }
    bool IsOpen() const override { return true; }
    void Close() noexcept override {}
    bool SetRts(bool) override { return true; }
    bool SetBreak(bool) override { return true; }
    bool GetModemStatus(unsigned& status) override
    {
        status = 0;
        return true;
    }
    bool SetLine(int baudRate) override
    {
        std::lock_guard lock(FMutex);
        FBaud = baudRate;
        return true;
    }
    bool GetBaudRate(int& baudRate) override
    {
        std::lock_guard lock(FMutex);
        baudRate = FBaud;
        return true;
    }
    bool Purge(bool, bool) override { return true; }
    tIoResult Write(const std::uint8_t* data, std::size_t count, int) override
    {
        std::lock_guard lock(FMutex);
        // One list entry per call, which is how the tests tell one write of nine bytes from nine
        // writes of one.
        FWrites << QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        return {count, tIoStatus::Ok};
    }
    // Both reads draw from the same script and ignore their deadline or time-out, so a scripted
    // time-out costs no waiting.
    tIoResult ReadExact(std::uint8_t* data, std::size_t count, Clock::time_point) override { return Read(data, count); }
    tIoResult ReadUpTo(std::uint8_t* data, std::size_t count, int) override { return Read(data, count); }
    void Interrupt() noexcept override
    {
        std::lock_guard lock(FMutex);
        // The flag stays set until ClearInterrupt, so a stop that comes before the read starts to
        // wait is not lost.
        FInterrupted = true;
        FChanged.notify_all();
    }
    void ClearInterrupt() noexcept override
    {
        std::lock_guard lock(FMutex);
        FInterrupted = false;
    }
    QString LastError() const override { return QStringLiteral("scripted failure"); }

private:
    tIoResult Read(std::uint8_t* data, std::size_t count)
    {
        std::unique_lock lock(FMutex);
        ++FReads;
        // Scripted steps are served first even after an interrupt; the flag matters once the
        // script is empty. FIdle is set under the lock before waiting, so WaitUntilIdle cannot
        // miss it.
        if (FScript.empty()) {
            FIdle = true;
            FChanged.notify_all();
            FChanged.wait(lock, [this] { return FInterrupted; });
            return {0, tIoStatus::Interrupted};
        }
        const tStep step = FScript.front();
        FScript.pop_front();
        // Bytes beyond count are dropped with the step, not kept for the next read: a step of 6
        // bytes read with count 4 gives 4 and loses 2. One step therefore answers one read.
        const std::size_t n = std::min(count, static_cast<std::size_t>(step.Bytes.size()));
        std::copy_n(step.Bytes.constData(), n, reinterpret_cast<char*>(data));
        return {n, step.Status};
    }

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<tStep> FScript;
    QList<QByteArray> FWrites;
    int FReads = 0;
    int FBaud = 0;
    bool FIdle = false;
    bool FInterrupted = false;
};

// Port is declared before Thread and so outlives it, since the thread works on a pointer to it.
// Thread is kept after the run so its queue can still be read.
class ScriptedThread : public tUiFixture {
protected:
    // Runs a thread over the port until the script is used up, then stops it.
    void Run(int speed, unsigned char mask = 5, bool waitOut = false)
    {
        tMeasureSetup setup;
        setup.ChannelMask = mask;
        setup.Speed = speed;
        setup.AccessType = ACCESS_COM;
        setup.DeviceId = 7;
        setup.Port = &Port;
        // Off by default here, because waiting out the 609 failures of the raw failure test at 100
        // ms each would take about 61 s, well past the 10 s wait below.
        setup.WaitOutFailedReads = waitOut;
        Thread = std::make_unique<tMeasureThread>(setup);
        Thread->Start();
        Port.WaitUntilIdle(10000);
        Thread->RequestStop();
        ASSERT_TRUE(Thread->WaitFor(2000));
        // Posted messages reach the bus through the event loop, so without this the counts could
        // come up short.
        FlushPostedEvents();
    }
    int Count(int msg, int wParam) const
    {
        int n = 0;
        for (const tAppMessage& m : Bus.Messages())
            n += m.Msg == msg && m.WParam == wParam;
        return n;
    }

    tScriptPort Port;
    std::unique_ptr<tMeasureThread> Thread;
};

QByteArray StartAnswer(const QByteArray& text)
{
    QByteArray answer = text;
    // The start answer is read as 39 bytes, so the text must not be longer than that. Spaces after
    // the number do not disturb the parser.
    answer.append(39 - answer.size(), ' ');
    return answer;
}

TEST_F(ScriptedThread, StartRequestIsWrittenWholeOrByteByByte)
{
    struct Case {
        bool ByBytes;
        int Speed;
        QList<QByteArray> Writes;
    } cases[] = {
        {false, 0, {QByteArray(1, '\0'), "START 5\r\n"}},
        {true, 0, {QByteArray(1, '\0'), "S", "T", "A", "R", "T", " ", "5", "\r", "\n"}},
        {false, 38400, {QByteArray("S\0", 2)}},
        {true, 38400, {"S", QByteArray(1, '\0')}},
    };
    // The command line is set anew in each pass, so the by-bytes switch of one case does not leak
    // into the next. With an empty script the first read blocks until the stop.
    for (const Case& c : cases) {
        SetCommandLine(c.ByBytes ? QStringList{"/start_by_bytes"} : QStringList{});
        tScriptPort port;
        tMeasureSetup setup;
        setup.ChannelMask = 5;
        setup.Speed = c.Speed;
        setup.Port = &port;
        tMeasureThread thread(setup);
        thread.Start();
        port.WaitUntilIdle(5000);
        thread.RequestStop();
        ASSERT_TRUE(thread.WaitFor(2000));
        EXPECT_EQ(port.Writes(), c.Writes) << c.ByBytes << " " << c.Speed;
    }
}

TEST_F(ScriptedThread, PacketFramesAreQueuedInOrderAndEachPosted)
{
    Port.Add("?"); // the empty command's answer, ignored
    Port.Add(StartAnswer(" PACKET_SIZE=4"));
    Port.Add(QByteArray("\xFE\x00\xF7\xFF", 4));
    Port.Add(QByteArray("\xFE\x01", 2), tIoStatus::Timeout); // a short frame
    Port.Add(QByteArray("\xFE\x02\xF7\xFF", 4));
    Run(0);
    // The short frame is dropped and reported but does not end the run. The read that the stop
    // interrupts adds no fourth message.
    EXPECT_EQ(Bus.Ids(), (QList<int>{WM_MEASURE_PACKET, WM_MEASURE_RECV_ERROR, WM_MEASURE_PACKET}));
    EXPECT_EQ(Bus.Messages().first().WParam, 7);
    EXPECT_EQ(Count(WM_MEASURE_RECV_ERROR, 2), 1);
    ASSERT_EQ(Thread->GetPacketCount(), 2);
    tPacket packet;
    Thread->GetPacket(packet);
    EXPECT_EQ(packet.Data, (std::vector<std::uint8_t>{0xFE, 0x00, 0xF7, 0xFF}));
    Thread->GetPacket(packet);
    EXPECT_EQ(packet.Data[1], 0x02);
    Thread->GetPacket(packet);
    EXPECT_TRUE(packet.IsEmpty());
    EXPECT_TRUE(LogText().contains("RECV START: PACKET_SIZE=4"));
    EXPECT_TRUE(LogText().contains("RECV PACKET :size=4\r\nFE 00 F7 FF "));
    EXPECT_TRUE(LogText().contains("RECV PACKET: ReadTimeout"));
}

TEST_F(ScriptedThread, BadStartAnswersEndTheThreadWithRecvError1)
{
    // An answer that comes back timed out is refused even if its text holds a size. Speed 300
    // gives 300 * 1.05 / 100 = 3.15, so 3 bytes, fewer than the 5 a raw frame needs.
    struct Case {
        const char* Name;
        int Speed;
        QByteArray Answer;
        tIoStatus Status;
        const char* Log;
    } cases[] = {
        {"missing", 0, {}, tIoStatus::Timeout, "First read timeout :"},
        {"short", 0, "PACKET_SIZE=64", tIoStatus::Timeout, "First read timeout :PACKET_SIZE=64"},
        {"no size text", 0, StartAnswer("START: Ok."), tIoStatus::Ok, "Invalid first response :START: Ok."},
        {"no number", 0, StartAnswer("PACKET_SIZE=x"), tIoStatus::Ok, "Invalid first response :"},
        {"zero", 0, StartAnswer("PACKET_SIZE=0"), tIoStatus::Ok, "Invalid first response :"},
        {"huge", 0, StartAnswer("PACKET_SIZE=2000000000"), tIoStatus::Ok, "Frame size 2000000000 refused"},
        {"raw status not 0", 38400, QByteArray(1, '\x01'), tIoStatus::Ok, "First read timeout :\x01"},
        {"raw frame too small", 300, QByteArray(1, '\0'), tIoStatus::Ok, "Invalid first response :"},
    };
    for (const Case& c : cases) {
        Bus.Clear();
        tScriptPort port;
        // The empty command belongs to the packet mode, so the raw cases have no answer to skip
        // before the start answer.
        if (c.Speed == 0)
            port.Add("?");
        port.Add(c.Answer, c.Status);
        tMeasureSetup setup;
        setup.Speed = c.Speed;
        setup.Port = &port;
        tMeasureThread thread(setup);
        thread.Start();
        // The thread ends by itself, without a stop.
        ASSERT_TRUE(thread.WaitFor(5000)) << c.Name;
        FlushPostedEvents();
        EXPECT_EQ(Bus.Ids(), QList<int>{WM_MEASURE_RECV_ERROR}) << c.Name;
        EXPECT_EQ(Count(WM_MEASURE_RECV_ERROR, 1), 1) << c.Name;
        EXPECT_TRUE(LogText().contains(QString::fromLatin1(c.Log))) << c.Name;
        EXPECT_EQ(thread.GetPacketCount(), 0) << c.Name;
    }
}

TEST_F(ScriptedThread, RawFailuresAreReportedFromThe300thInARow)
{
    Port.Add(QByteArray(1, '\0'));
    Port.AddFailures(299);
    Port.Add(QByteArray("\x12\x3C\x45", 3)); // a good read starts the count again
    // 310 - 299 = 11 reports. The first 299 failures stay one short of the limit, and without the
    // reset by the good read this second series would be reported from its first failure.
    Port.AddFailures(310);
    Port.Add(QByteArray("\x3C", 1));
    Run(38400);
    // 310 failures in a row: reported at the 300th and at every further one.
    EXPECT_EQ(Count(WM_MEASURE_RECV_ERROR, 2), 11);
    // The two good frames and the frame cut short by the stop.
    EXPECT_EQ(Count(WM_MEASURE_PACKET, 7), 3);
    ASSERT_EQ(Thread->GetPacketCount(), 3);
    tPacket packet;
    Thread->GetPacket(packet);
    ASSERT_EQ(packet.Size(), 403);
    // The 299 failures used the counters 0 to 298, so this byte is 299 - 256 = 43.
    EXPECT_EQ(packet.Data[1], static_cast<std::uint8_t>(299)); // dropped frames leave a gap in the counter
    EXPECT_EQ(packet.Data[3], 0x12);
    EXPECT_EQ(packet.Data[4], 0x3C);
    EXPECT_EQ(packet.Data[5], 0xF7);
    Thread->GetPacket(packet);
    // One good frame and two series of failures came before: 299 + 1 + 310 = 610, and 610 - 512 =
    // 98.
    EXPECT_EQ(packet.Data[1], static_cast<std::uint8_t>(299 + 1 + 310));
    EXPECT_EQ(packet.Data[3], 0x45); // the carry outlived the dropped frames
    EXPECT_EQ(packet.Data[4], 0x3C);
    EXPECT_EQ(Port.Writes().last(), QByteArray("S\0", 2));
    int baud = 0;
    Port.GetBaudRate(baud);
    EXPECT_EQ(baud, 38400);
}

TEST_F(ScriptedThread, FailingPortWaitsOutEachReadTimeOut)
{
    Port.Add(QByteArray(1, '\0'));
    // Far more failures than the run can use, so the script does not run out and block the reads.
    Port.AddFailures(100000);
    tMeasureSetup setup;
    setup.Speed = 38400;
    setup.Port = &Port;
    tMeasureThread thread(setup);
    const auto start = Clock::now();
    thread.Start();
    QThread::msleep(350);
    thread.RequestStop();
    ASSERT_TRUE(thread.WaitFor(1000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000)); // the stop ends the pause
    // About one read per 100 ms, not a busy loop.
    EXPECT_GE(Port.Reads(), 3);
    // At 38400 a read time-out is 100 ms: the status read plus reads at about 0, 100, 200 and 300
    // ms make 5 within the 350 ms, and the limits leave room for timing.
    EXPECT_LE(Port.Reads(), 6);
}

TEST_F(ScriptedThread, LogMeasureDumpsRawFramesAndTheirCarry)
{
    SetCommandLine({"-LOG_MEASURE"});
    Port.Add(QByteArray(1, '\0'));
    Port.Add(QByteArray("\x12\x3C\x45", 3));
    Run(38400);
    const QString log = LogText();
    // transfer_size counts the bytes just read, before the split: 12 3C 45 is 3. footer_size is
    // the carry coming in, and _footer_size the carry going out, here the unfinished 45.
    EXPECT_TRUE(log.contains("\r\ntransfer_size=3\r\nfooter_size=0\r\nsize=403\r\n0x12 0x3C 0x45 \r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("_footer_size=1\r\n0x45\r\n"));
    EXPECT_TRUE(log.contains("GetCommState: "));
    EXPECT_TRUE(log.contains("SetCommState: "));
}

TEST_F(ScriptedThread, UnknownAccessTypeEndsWithoutAMessage)
{
    tMeasureSetup setup;
    setup.AccessType = 9;
    setup.Port = &Port;
    tMeasureThread thread(setup);
    thread.Start();
    // No RequestStop comes first: the thread has to end by itself, before its first write.
    ASSERT_TRUE(thread.WaitFor(2000));
    FlushPostedEvents();
    EXPECT_TRUE(Bus.Messages().isEmpty());
    EXPECT_TRUE(LogText().contains("tMeasureThread::Execute: Unknown device type"));
    EXPECT_TRUE(Port.Writes().isEmpty());
}

} // namespace
