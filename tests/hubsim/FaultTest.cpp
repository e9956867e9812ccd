/*
 * Checks the misbehaviour that can be injected into the simulated hub engine, and its four-port
 * limit on streaming. A test queues a fault with AddFault, sends requests through a tDriver and
 * compares the output bytes, the recorded requests and the engine's state. A fault has to be added
 * before the request or frame it is to hit. Time is the driver's own counter, moved only by Ask
 * and Pass, so nothing sleeps and limits such as 699 against 700 ms are exact.
 */
#include "HubTestSupport.h"

#include <gtest/gtest.h>

using namespace hubsim;
using namespace hubsim::test;
using K = tFault::eKind;

TEST(HubFaults, AnswerFaultsChangeOnlyTheMatchingRequest)
{
    const QByteArray info = Pad39("R-TanvoHub,1.0,01.09.2020,1,00000001,0");
    QByteArray corrupt = info;
    // Inverts all eight bits of the 'T' (0x54 becomes 0xAB), so the expected answer differs from
    // the true one only at index 2, the value the Corrupt case passes.
    corrupt[2] = char(~uint8_t(corrupt[2]));
    struct tCase {
        tFault Fault;
        QByteArray Answer;
    };
    const tCase cases[] = {
        {{K::Drop, "INFO"}, ""},
        {{K::Short, "INFO", 0, 10}, info.left(10)},
        {{K::Corrupt, "INFO", 0, 2}, corrupt},
        {{K::Refuse, "INFO", 0, 0, "BUSY"}, Pad39("BUSY")},
        {{K::Drop, "RESET"}, info},   // another request: untouched
    };
    for (const tCase& c : cases) {
        // A new hub per case keeps one case's fault and record out of the next, which the count of
        // 1 below relies on.
        tDriver hub;
        hub.Engine.AddFault(c.Fault);
        EXPECT_EQ(hub.Ask(Req("INFO")), c.Answer) << int(c.Fault.Kind);
        EXPECT_EQ(hub.Engine.Records().size(), 1u);   // recorded whatever the answer
    }
}

TEST(HubFaults, LateAnswerAndNthTime)
{
    tDriver hub;
    hub.Engine.AddFault({K::Late, "RESET", 0, 700});
    // At 699 ms the answer is still held back with its due time at 700; Pass(1) then reaches
    // exactly that time.
    EXPECT_TRUE(hub.Ask(Req("RESET"), 699).isEmpty());
    EXPECT_EQ(hub.Engine.NextDueMs(), std::optional<int64_t>(700));
    EXPECT_EQ(hub.Pass(1), Pad39("RESET: Ok."));

    tDriver second;
    // The 2 picks the second matching request, so the first and third INFO are answered.
    second.Engine.AddFault({K::Drop, "INFO", 2});
    EXPECT_FALSE(second.Ask(Req("INFO")).isEmpty());
    EXPECT_TRUE(second.Ask(Req("INFO")).isEmpty());
    EXPECT_FALSE(second.Ask(Req("INFO")).isEmpty());
}

// A hub stopped and continued (SIGSTOP, SIGCONT): the request it stopped before and those that
// came meanwhile are read, taken and answered in order when it goes on, not before; requests
// after that are answered at once again.
TEST(HubFaults, APausedHubTakesWhatCameMeanwhileWhenItGoesOn)
{
    tDriver hub;
    const QByteArray setting = "CONNECT 0 9 FREQ=2000";
    hub.Engine.AddFault({K::Pause, setting, 1, 1500});
    EXPECT_TRUE(hub.Ask(Req(setting.constData()), 200).isEmpty());
    // This arrives at 200 and the wait ends at 1200, before the pause is over at 1500. Neither
    // request has been taken yet, so there are no records and the period is unchanged.
    EXPECT_TRUE(hub.Ask(Req("CONNECT 0 6 FREQ=?"), 1000).isEmpty());
    EXPECT_TRUE(hub.Engine.Records().empty());
    EXPECT_EQ(hub.Engine.Config().Ports[0].Period, 35000);
    EXPECT_EQ(hub.Engine.NextDueMs(), std::optional<int64_t>(1500));
    // A pause under way outlives the fault.
    hub.Engine.ClearFaults();

    // 1200 + 300 brings the clock to 1500, the end of the pause, and both answers come out
    // together: bytes 0-38 and 39-77 are the two statuses, 78 is the length byte and 79 starts the
    // value. Reading 2000 rather than 35000 shows the setting was applied before the query.
    const QByteArray answers = hub.Pass(300);
    EXPECT_EQ(answers.left(39), Pad39("CONNECT: Ok."));
    EXPECT_EQ(answers.mid(39, 39), Pad39("CONNECT: Ok."));
    EXPECT_EQ(answers.mid(79, 4), "2000");
    ASSERT_EQ(hub.Engine.Records().size(), 2u);
    EXPECT_EQ(hub.Engine.Records()[0].Text(), setting);
    // The record carries the time the request was taken, not time 0 when it was written.
    EXPECT_EQ(hub.Engine.Records()[0].TimeMs, 1500);
    EXPECT_EQ(hub.Engine.Config().Ports[0].Period, 2000);
    EXPECT_EQ(hub.ConnectValue("FREQ=?"), "2000");
}

TEST(HubFaults, SilenceAnswersNothingButRecordsAll)
{
    tDriver hub;
    hub.Engine.AddFault({K::Silence});
    // The lone zero byte counts as a request of its own, hence three records from one write.
    EXPECT_TRUE(hub.Ask(QByteArray(1, '\0') + Req("INFO") + Req("TEST"), 1000).isEmpty());
    EXPECT_EQ(hub.Engine.Records().size(), 3u);
    hub.Engine.ClearFaults();
    EXPECT_EQ(hub.Ask(Req("INFO")).size(), 39);
}

TEST(HubFaults, DirectRefusalAndMissingStatus)
{
    tDriver sensor(MakeConfig({"Q717"}, true));
    // In direct mode the refusal is a single byte, taken from the fault's value: 5 gives '\5'.
    sensor.Engine.AddFault({K::Refuse, "C ", 0, 5});
    EXPECT_EQ(sensor.Ask(Req("C 6 FREQ=?")), QByteArray(1, '\5'));
    sensor.Engine.ClearFaults();
    sensor.Engine.AddFault({K::NoStatus, "I"});
    EXPECT_TRUE(sensor.Ask(Req("I"), 2000).isEmpty());
    // The fault matches only "I", so "R" still gets its one-byte zero status.
    EXPECT_EQ(sensor.Ask(Req("R")), QByteArray(1, '\0'));
}

TEST(HubFaults, WrongTestByte)
{
    tDriver hub;
    // The value 7 is the index of the byte to spoil; the others must still equal their own index.
    hub.Engine.AddFault({K::TestByte, "TEST", 0, 7});
    const QByteArray bytes = hub.Ask(Req("TEST"));
    ASSERT_EQ(bytes.size(), 256);
    for (int i = 0; i < 256; ++i)
        if (i == 7)
            EXPECT_NE(uint8_t(bytes[i]), 7);
        else
            EXPECT_EQ(uint8_t(bytes[i]), i);
}

TEST(HubFaults, StartAnswerFaults)
{
    struct tCase {
        K Kind;
        QByteArray Answer;
        bool Streams;
    };
    const tCase cases[] = {
        {K::PacketSizeMissing, "START: Ok.", false},
        {K::PacketSizeZero, "PACKET_SIZE=0", false},
        {K::PacketSizeHuge, "PACKET_SIZE=1000000", true},
    };
    for (const tCase& c : cases) {
        tDriver hub;
        hub.Engine.AddFault({c.Kind, "START"});
        EXPECT_EQ(hub.Ask("START 1\r\n"), Pad39(c.Answer));
        EXPECT_EQ(hub.Engine.IsStreaming(), c.Streams);
    }
}

TEST(HubFaults, FrameFaults)
{
    tDriver hub;
    // Frame faults name no request, and their third field counts frames: the first is unplugged,
    // the second has no head, the third no tail.
    hub.Engine.AddFault({K::FrameNoHead, "", 2});
    hub.Engine.AddFault({K::FrameNoTail, "", 3});
    hub.Engine.AddFault({K::Unplug, "", 1, 0});
    // Ask takes out the start answer without moving the clock, so Pass returns frames only.
    hub.Ask("START 1\r\n");
    const QByteArray frames = hub.Pass(300);
    ASSERT_EQ(frames.size(), 3 * 128);
    EXPECT_EQ(DecodeDecimal(PortData(frames.left(128), 0)).Unplugged, 1);
    // The second frame spans bytes 128-255 and the third 256-383. Each has 0x00 at the faulted end
    // and keeps its normal 0xFE head or 0xFF tail at the other.
    EXPECT_EQ(uint8_t(frames[128]), 0x00);
    EXPECT_EQ(uint8_t(frames[128 + 127]), 0xFF);
    EXPECT_EQ(uint8_t(frames[256]), 0xFE);
    EXPECT_EQ(uint8_t(frames[256 + 127]), 0x00);
}

TEST(HubFaults, ALostStopLeavesTheStreamRunningUntilAStopIsTaken)
{
    // The second stop request gets through: a hub's stop byte, a direct sensor's "T".
    struct tCase {
        bool Direct;
        QByteArray Start, Stop;
    };
    const tCase cases[] = {{false, "START 1\r\n", QByteArray(1, '\xFF')}, {true, Req("S"), Req("T")}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Direct ? "direct sensor" : "hub");
        tDriver device(MakeConfig({"Q717"}, c.Direct));
        // The 1 loses the first stop only; the same request sent again must end the stream.
        device.Engine.AddFault({K::StopLost, {}, 1});
        device.Ask(c.Start, 300);
        device.Ask(c.Stop);
        EXPECT_TRUE(device.Engine.IsStreaming());
        EXPECT_FALSE(device.Pass(300).isEmpty());
        device.Ask(c.Stop);
        EXPECT_FALSE(device.Engine.IsStreaming());
        EXPECT_TRUE(device.Pass(300).isEmpty());
    }
}

TEST(HubFaults, MoreThanFourPortsAreListedButNeverStreamed)
{
    tDriver hub(MakeConfig({"Q717", "Q717", "Q717", "Q717", "Q717", "Q717"}));
    EXPECT_EQ(hub.Ask(Req("LIST")).size(), 6 * 39);
    hub.Ask("START 63\r\n");
    const QByteArray frame = hub.Pass(100);
    // Port markers start at 0xF0, so 0xF4 and 0xF5 would announce ports 4 and 5, which START 63
    // (six bits set) also asks for. The check on port 3 afterwards proves the frame held data,
    // since this loop would also pass on an empty one.
    for (char b : frame)
        EXPECT_FALSE(uint8_t(b) == 0xF4 || uint8_t(b) == 0xF5);
    EXPECT_FALSE(PortData(frame, 3).isEmpty());
}
