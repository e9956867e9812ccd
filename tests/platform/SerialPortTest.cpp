/*
 * Drives the serial port class through a pseudo-terminal, so that reading, writing, time limits,
 * interruption and hang-up can be checked without hardware. The fixture opens the slave side of a
 * PtyPair and sets 38400 baud before each of its tests; the test body then plays the device by
 * sending to and taking from the master. The stand-alone tests open the port themselves, because
 * they look at its state before SetLine or at paths it must refuse. Several tests measure elapsed
 * time beside the status, which tells a prompt return from a wait that ran to its limit.
 */
#include "platform/SerialPort.h"
#include "support/TestDir.h"

#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A pseudo-terminal whose master side the test drives; the port under test opens the slave.
class PtyPair {
public:
    PtyPair()
    {
        // The slave can be opened once grantpt and unlockpt have run on the master. O_NOCTTY keeps
        // the terminal from becoming the controlling one of the test process.
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::grantpt(FMaster);
        ::unlockpt(FMaster);
        FSlavePath = QString::fromLocal8Bit(::ptsname(FMaster));
    }
    ~PtyPair() { CloseMaster(); }
    void CloseMaster()
    {
        if (FMaster >= 0)
            ::close(FMaster);
        // Resetting the descriptor makes a second call harmless: a test that hangs up early is
        // followed by the destructor's call.
        FMaster = -1;
    }
    // ASSERT_EQ leaves just this function, so after a failed send the calling test is marked
    // failed but runs on.
    void Send(const QByteArray& bytes) { ASSERT_EQ(::write(FMaster, bytes.constData(), bytes.size()), bytes.size()); }
    // What arrived at the master within the time, at most max bytes.
    QByteArray Take(int max, int timeoutMs = 500)
    {
        QByteArray got;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < max && Clock::now() < deadline) {
            // Waiting in slices of 20 ms lets the loop look at the deadline again even when
            // nothing arrives.
            pollfd p{FMaster, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[256];
            // The read asks for no more than is still missing: with max 256 and 200 bytes
            // collected, at most 56, so surplus bytes stay queued for the next Take.
            const ssize_t n = ::read(FMaster, buf, std::min<int>(sizeof buf, max - got.size()));
            if (n > 0)
                got.append(buf, n);
        }
        return got;
    }
    const QString& SlavePath() const { return FSlavePath; }

private:
    int FMaster = -1;
    QString FSlavePath;
};

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FPort.Open(FPty.SlavePath())) << FPort.LastError().toStdString();
        ASSERT_TRUE(FPort.SetLine(38400));
    }
    // Declared before FPort, so it is destroyed after it and the master is still open while the
    // port goes away.
    PtyPair FPty;
    tSerialPort FPort;
};

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST_F(SerialPortTest, PseudoTerminalHasNoModemLinesAndTakesExactRates)
{
    // Starts nonzero so that the 0 below proves the call stored a result.
    unsigned status = 0xFFFF;
    ASSERT_TRUE(FPort.GetModemStatus(status));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(FPort.SetRts(false));
    EXPECT_TRUE(FPort.SetBreak(true));
    EXPECT_TRUE(FPort.SetBreak(false));
    // 250000 and 31250 have no termios speed constant, so reading them back shows that arbitrary
    // rates are set exactly.
    for (int rate : {921600, 38400, 250000, 31250}) {
        ASSERT_TRUE(FPort.SetLine(rate)) << rate;
        int readBack = 0;
        ASSERT_TRUE(FPort.GetBaudRate(readBack));
        EXPECT_EQ(readBack, rate);
    }
    EXPECT_FALSE(FPort.SetLine(0));
}

TEST_F(SerialPortTest, BytesTravelBothWaysUnchanged)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    ASSERT_TRUE(FPort.Write(reinterpret_cast<const uint8_t*>(all.constData()), all.size(), 500).Ok());
    EXPECT_EQ(FPty.Take(256), all);

    FPty.Send(all);
    uint8_t buf[256] = {};
    const tIoResult r = FPort.ReadExact(buf, 256, DeadlineAfter(1000));
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buf), 256), all);
}

TEST_F(SerialPortTest, ShortAnswerTimesOutWithWhatArrived)
{
    FPty.Send("abc");
    uint8_t buf[10] = {};
    const auto start = Clock::now();
    const tIoResult exact = FPort.ReadExact(buf, 10, DeadlineAfter(150));
    EXPECT_EQ(exact.Status, tIoStatus::Timeout);
    EXPECT_EQ(exact.Count, 3u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buf), 3), "abc");
    // The lower bound sits 10 ms under the limit of 150 ms; the upper one is wide to allow for a
    // busy machine.
    EXPECT_GE(MsSince(start), 140);
    EXPECT_LT(MsSince(start), 1500);

    FPty.Send("de");
    // Unlike ReadExact, ReadUpTo counts a short or even empty answer as success, so callers must
    // look at Count.
    const tIoResult upTo = FPort.ReadUpTo(buf, 10, 100);
    EXPECT_TRUE(upTo.Ok());
    EXPECT_EQ(upTo.Count, 2u);
    const tIoResult none = FPort.ReadUpTo(buf, 10, 50);
    EXPECT_TRUE(none.Ok());
    EXPECT_EQ(none.Count, 0u);
}

TEST_F(SerialPortTest, PurgeDropsWhatWasNotRead)
{
    FPty.Send("stale");
    // Gives the bytes time to reach the port's input queue; otherwise they could arrive after the
    // purge.
    QThread::msleep(50);
    ASSERT_TRUE(FPort.Purge(true, true));
    FPty.Send("X");
    uint8_t buf[1] = {};
    ASSERT_TRUE(FPort.ReadExact(buf, 1, DeadlineAfter(500)).Ok());
    EXPECT_EQ(buf[0], 'X');
}

TEST_F(SerialPortTest, InterruptWakesAWaitFromAnotherThreadUntilCleared)
{
    uint8_t buf[4] = {};
    const auto start = Clock::now();
    std::thread waker([this] {
        std::this_thread::sleep_for(50ms);
        FPort.Interrupt();
    });
    const tIoResult r = FPort.ReadExact(buf, 4, DeadlineAfter(5000));
    // Joined before any check, since destroying a thread that is still joinable ends the process.
    waker.join();
    EXPECT_EQ(r.Status, tIoStatus::Interrupted);
    EXPECT_LT(MsSince(start), 1000);
    // The interrupt stays in force: a later call on the port is refused too, until ClearInterrupt.
    EXPECT_EQ(FPort.Write(buf, 1, 500).Status, tIoStatus::Interrupted);

    FPort.ClearInterrupt();
    FPty.Send("ok");
    EXPECT_TRUE(FPort.ReadExact(buf, 2, DeadlineAfter(500)).Ok());
}

TEST_F(SerialPortTest, HangUpFailsAtOnceInsteadOfWaitingOut)
{
    FPty.CloseMaster();
    uint8_t buf[4] = {};
    const auto start = Clock::now();
    const tIoResult r = FPort.ReadExact(buf, 4, DeadlineAfter(3000));
    EXPECT_EQ(r.Status, tIoStatus::Failed);
    EXPECT_FALSE(FPort.LastError().isEmpty());
    EXPECT_LT(MsSince(start), 500);
    EXPECT_EQ(FPort.Write(buf, 4, 3000).Status, tIoStatus::Failed);
    EXPECT_LT(MsSince(start), 1000);
}

TEST_F(SerialPortTest, SecondOpenIsRefusedUntilTheFirstCloses)
{
    tSerialPort other;
    EXPECT_FALSE(other.Open(FPty.SlavePath()));
    EXPECT_FALSE(other.LastError().isEmpty());
    FPort.Close();
    EXPECT_TRUE(other.Open(FPty.SlavePath())) << other.LastError().toStdString();
}

TEST(SerialPortOpen, TheLineIsRawBeforeItIsSetUp)
{
    // A device that talks during the settle time, before SetLine, on a terminal in its default
    // (echoing, translating) mode.
    PtyPair pty;
    tSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath())) << port.LastError().toStdString();
    // In a terminal's default mode the carriage return would be translated, 0x03 would raise an
    // interrupt and 0x11 would be taken as flow control.
    const QByteArray talk("INFO\r\n\x03\x11\xFE", 9);
    pty.Send(talk);
    EXPECT_TRUE(pty.Take(64, 300).isEmpty()) << "the port echoed the device";
    uint8_t buf[16] = {};
    const tIoResult r = port.ReadExact(buf, talk.size(), DeadlineAfter(500));
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buf), talk.size()), talk) << "bytes were translated";
}

TEST(SerialPortOpen, RefusesWhatIsNoPortWithTheSystemsReason)
{
    TestDir dir;
    const QString plain = dir.Write("plain.txt", "x");
    tSerialPort port;
    for (const QString& path : {dir.Path("missing"), plain, QString()}) {
        EXPECT_FALSE(port.Open(path)) << path.toStdString();
        EXPECT_FALSE(port.LastError().isEmpty());
        EXPECT_FALSE(port.IsOpen());
    }
    uint8_t b = 0;
    // A port that is not open must fail the read at once; the status tells this from a timeout.
    EXPECT_EQ(port.ReadExact(&b, 1, DeadlineAfter(1000)).Status, tIoStatus::Failed);
    EXPECT_FALSE(port.SetLine(9600));
}

} // namespace
