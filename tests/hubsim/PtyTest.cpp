/*
 * Runs the simulated hub behind a real pseudo-terminal, first inside the test process through
 * tPtyHub, then as the command-line program through QProcess. A tPtyClient opens the device path
 * the hub reports and plays the program that talks to it. The hub works while the test waits, so
 * these tests run on real time: they read exact byte counts against a deadline and wait for
 * records before looking at them. A read that expects silence uses up its whole timeout.
 */
#include "HubTestSupport.h"

#include "hubsim/PtyHub.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace hubsim;
using namespace hubsim::test;

TEST(PtyHub, ServesAProgramThatOpensAndReopensThePort)
{
    tPtyHub hub(MakeConfig({"Q717", "NULL", "D357"}));
    ASSERT_TRUE(hub.Start());
    ASSERT_TRUE(hub.SlavePath().startsWith("/dev/"));
    {
        tPtyClient port(hub.SlavePath());
        ASSERT_TRUE(port.IsOpen());
        // A single zero byte is answered with a 39-byte status, which has to be read here or it
        // would be taken for the start of the INFO answer.
        port.Write(QByteArray(1, '\0'));
        EXPECT_EQ(port.Read(39, 1000).size(), 39);
        port.Write(Req("INFO"));
        EXPECT_TRUE(port.Read(39, 1000).startsWith("R-TanvoHub,1.0,01.09.2020,3,"));
    }
    // The program closed the port; the hub is still there for the next open.
    tPtyClient again(hub.SlavePath());
    again.Write("START 1\r\n");
    EXPECT_TRUE(again.Read(39, 1000).startsWith("PACKET_SIZE=128"));
    const QByteArray frame = again.Read(128, 1000);
    ASSERT_EQ(frame.size(), 128);
    EXPECT_EQ(uint8_t(frame[0]), 0xFE);
    again.Write(QByteArray(1, '\xFF'));
    // The stop byte has no answer to wait for, so its record is awaited instead. The four are the
    // zero byte, INFO, START 1 and the stop byte, which makes records[2] and records[3] below
    // valid.
    ASSERT_TRUE(hub.WaitForRecords(4, 1000));
    EXPECT_TRUE(hub.WaitForRequest("INFO", 0));
    EXPECT_FALSE(hub.WaitForRequest("LIST", 0));
    const auto records = hub.Records();
    EXPECT_EQ(records[2].Text(), "START 1");
    EXPECT_EQ(records[3].Bytes, QByteArray(1, '\xFF'));
    hub.Stop();
    EXPECT_FALSE(hub.IsRunning());
}

TEST(PtyHub, ReconfiguresAndInjectsFaultsWhileRunning)
{
    tPtyHub hub;
    ASSERT_TRUE(hub.Start());
    tPtyClient port(hub.SlavePath());
    // The port stays open across the change; the direct-style answer to "I" shows that the new
    // configuration is in force.
    hub.Configure(MakeConfig({"Q717"}, true));
    port.Write(Req("I"));
    // One byte comes before the text of a direct answer, so the name starts at index 1.
    EXPECT_EQ(port.Read(40, 1000).mid(1, 5), "Q717,");
    hub.AddFault({tFault::eKind::NoStatus, "R"});
    port.Write(Req("R"));
    EXPECT_TRUE(port.Read(1, 200).isEmpty());
}

TEST(PtyHub, CommandLineProgramPrintsThePathAndServesIt)
{
    QProcess process;
    process.start(QStringLiteral(HUBSIM_EXECUTABLE), {"Q717", "NULL", "D357:ramp"});
    ASSERT_TRUE(process.waitForStarted(2000));
    ASSERT_TRUE(process.waitForReadyRead(2000));
    // The program's first output line is the device path, so it must be read before a client can
    // open anything.
    const QString path = QString::fromLocal8Bit(process.readLine()).trimmed();
    ASSERT_TRUE(path.startsWith("/dev/")) << path.toStdString();
    {
        tPtyClient port(path);
        ASSERT_TRUE(port.IsOpen());
        port.Write(QByteArray(1, '\0') + Req("INFO"));
        // Two requests went out in one write, so two 39-byte answers come back: the zero byte's
        // first, then INFO from index 39.
        const QByteArray answer = port.Read(78, 2000);
        ASSERT_EQ(answer.size(), 78);
        EXPECT_TRUE(answer.mid(39).startsWith("R-TanvoHub,1.0,01.09.2020,3,"));
    }
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(2000));
    // terminate() sends SIGTERM, which would count as a crash exit if the program left it to its
    // default action. A normal exit with code 0 means it shuts down by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(PtyHub, CommandLineRejectsBadArgumentsAndAnswersHelp)
{
    const struct {
        QStringList Args;
        int Code;
        const char* Says; // on the error output for a refusal, else on the output
    } cases[] = {
        {{"Q717:zigzag"}, 2, "Q717:zigzag"},
        // Ports past the stream's markers would be listed and never streamed.
        {{"Q717", "NULL", "NULL", "NULL", "N757"}, 2, "4 ports at most"},
        {{"Q717", "--unanswered"}, 2, "--unanswered needs"},
        {{"--help"}, 0, "usage: veltrana-hubsim"},
        {{"--help"}, 0, "--refuse-outside-limits"},
        {{"--help"}, 0, "--period-moves-on KEY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        QProcess process;
        process.start(QStringLiteral(HUBSIM_EXECUTABLE), c.Args);
        ASSERT_TRUE(process.waitForFinished(2000));
        EXPECT_EQ(process.exitCode(), c.Code);
        // Refusals exit with 2 and explain themselves on the error output; help exits with 0 and
        // goes to the standard output.
        const QByteArray said = c.Code == 0 ? process.readAllStandardOutput() : process.readAllStandardError();
        EXPECT_TRUE(said.contains(c.Says)) << said.toStdString();
    }
}

// The sensor options as run-demo passes them in HUBSIM_SENSORS: the program's period question
// gets nothing, a period below the sensor's limits is refused, the rest is answered.
TEST(PtyHub, CommandLineSensorsRefuseOutsideTheirLimitsAndLeaveACommandUnanswered)
{
    QProcess process;
    process.start(QStringLiteral(HUBSIM_EXECUTABLE),
                  {"--frame-period", "5", "--unanswered", "FREQ=?", "--refuse-outside-limits", "Q717", "D357"});
    ASSERT_TRUE(process.waitForReadyRead(2000));
    const QString path = QString::fromLocal8Bit(process.readLine()).trimmed();
    {
        tPtyClient port(path);
        ASSERT_TRUE(port.IsOpen());
        // Asking twice shows that the command stays unanswered, not just the first time. Not even
        // the 39-byte status may come, or the next read would start with it.
        for (int i = 0; i < 2; ++i) {
            port.Write(Req("CONNECT 1 6 FREQ=?"));
            EXPECT_TRUE(port.Read(1, 300).isEmpty()) << i;
        }
        // Port 1 is the D357, which refuses 50000; port 0, the Q717, accepts the same period just
        // below.
        port.Write(Req("CONNECT 1 10 FREQ=50000"));
        EXPECT_EQ(port.Read(39, 2000), Pad39("CONNECT: Error."));
        port.Write(Req("FREQ 0 50000"));
        EXPECT_EQ(port.Read(39, 2000), Pad39("FREQ: Ok."));
        port.Write(Req("CONNECT 0 10 MAX_FREQ=?"));
        // After the 39-byte status come the length byte 7 and the seven digits. The literal is
        // split because a hex escape takes in every hex digit that follows it, so "\x071000000"
        // would be one oversized character.
        EXPECT_EQ(port.Read(79, 2000).mid(39, 8), QByteArray("\x07" "1000000"));
    }
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(2000));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(PtyHub, CommandLineServesADirectSensorAndLogsRequests)
{
    // The process id keeps test runs going on at the same time from sharing a log file.
    const QString logFile = QStringLiteral("/tmp/hubsim-test-%1.log").arg(QCoreApplication::applicationPid());
    QFile::remove(logFile);
    QProcess process;
    process.start(QStringLiteral(HUBSIM_EXECUTABLE), {"--direct", "--log", logFile, "D757"});
    ASSERT_TRUE(process.waitForReadyRead(2000));
    const QString path = QString::fromLocal8Bit(process.readLine()).trimmed();
    {
        tPtyClient port(path);
        port.Write(Req("I"));
        EXPECT_EQ(port.Read(40, 2000).mid(1, 5), "D757,");
    }
    process.terminate();
    // The log is read only after the program has ended, so that everything it wrote is in the
    // file.
    ASSERT_TRUE(process.waitForFinished(2000));
    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The request is logged as hex and as text: 49 is 'I', and 00 is the terminator added by Req,
    // shown as a dot.
    EXPECT_TRUE(log.readAll().contains("49 00 'I.'"));
    log.close();
    QFile::remove(logFile);
}

TEST(PtyHub, SurvivesAProgramVanishingMidStream)
{
    tHubConfig cfg = MakeConfig({"Q717"});
    cfg.FramePeriodMs = 10;
    tPtyHub hub(cfg);
    ASSERT_TRUE(hub.Start());
    {
        tPtyClient port(hub.SlavePath());
        port.Write("START 1\r\n");
        EXPECT_EQ(port.Read(39 + 128, 1000).size(), 39 + 128);
    }   // gone without a stop byte; frames pile up unread
    // At 10 ms a frame, about ten frames of 128 bytes are produced here with nobody reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tPtyClient next(hub.SlavePath());
    next.Write(QByteArray(1, '\xFF'));
    ASSERT_TRUE(hub.WaitForRecords(2, 1000));
    // Frames sent before the stop was taken may still be queued. The pause lets the last of them
    // arrive and Purge drops them, so that the next bytes read are the INFO answer; purging
    // earlier could leave a frame in front of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    next.Purge();
    next.Write(Req("INFO"));
    EXPECT_TRUE(next.Read(39, 1000).startsWith("R-TanvoHub"));
}

TEST(PtyHub, AStreamWithAnEndHasEndedOnlyOnceTheProgramHasReadItsLastSample)
{
    tHubConfig cfg = MakeConfig({"Q717"});
    // 300 ms of stream at one sample per 100 ms gives the three values counted below.
    cfg.StreamLimitMs = 300;
    cfg.FramePeriodMs = 20;
    cfg.Ports[0].Period = 100000;   // three samples
    tPtyHub hub(cfg);
    ASSERT_TRUE(hub.Start());
    tPtyClient port(hub.SlavePath());
    port.Write("START 1\r\n");
    // The hub has given everything out, but the program has read nothing yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(hub.StreamEnded());
    EXPECT_TRUE(port.Read(39, 1000).startsWith("PACKET_SIZE=128"));
    size_t values = 0;
    // The limit of 200 frames makes a stream that never ends fail the test instead of hanging it.
    // StreamEnded is asked before each read, so the loop stops as soon as the last sample has been
    // read.
    for (int frames = 0; frames < 200 && !hub.StreamEnded(); ++frames) {
        const QByteArray frame = port.Read(128, 1000);
        ASSERT_EQ(frame.size(), 128);
        values += DecodeDecimal(PortData(frame, 0)).Values.size();
    }
    EXPECT_TRUE(hub.StreamEnded());
    EXPECT_EQ(values, 3u);
    // Empty frames go on coming and the stream stays ended.
    EXPECT_EQ(port.Read(128, 1000).size(), 128);
    EXPECT_TRUE(hub.StreamEnded());
}
