/*
 * Exercises the helpers of a measuring run: turning sensor rows into one channel mask per hub,
 * writing the elapsed time, and draining queued packets into bytes per port. The drain runs on
 * fake devices that hand out frames from a queue, so no hardware or event loop takes part. Ports
 * are numbered on across the devices, in the order in which the devices are listed.
 */
#include "main/MeasureRun.h"

#include <deque>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

struct FakeDevice {
    int Ports = 4;
    bool Measuring = true;
    std::deque<Bytes> Frames;
    bool IsMeasuring() const { return Measuring; }
    int GetPortCount() const { return Ports; }
    int GetPacketCount() const { return static_cast<int>(Frames.size()); }
    void GetPacket(tPacket& p)
    {
        p.Data = Frames.front();
        Frames.pop_front();
    }
};

TEST(MeasureRun, ChannelMasks)
{
    // A four-port hub with sensors on ports 0 and 2, a second hub with one on its port 1 (row 5).
    EXPECT_EQ(BuildChannelMasks({4, 4}, {0, 2, 5}), (std::vector<int>{5, 2}));
    // The first hub has one port, so row 0 fills it and the second hub still gets its mask, 0.
    EXPECT_EQ(BuildChannelMasks({1, 4}, {0}), (std::vector<int>{1, 0}));
    // Rows 7 and -1 lie outside the four ports and set no bit.
    EXPECT_EQ(BuildChannelMasks({4}, {7, -1}), (std::vector<int>{0}));
}

TEST(MeasureRun, ElapsedText)
{
    EXPECT_EQ(FormatElapsed(0), "00:00.0");
    // The count is in tenths of a second: 653 is 65.3 s, one minute and 5.3 s.
    EXPECT_EQ(FormatElapsed(653), "01:05.3");
    // Minutes run on past 59 instead of turning into hours.
    EXPECT_EQ(FormatElapsed(36000), "60:00.0");
}

TEST(MeasureRun, DrainSplitsAllFramesOfATickByDevice)
{
    FakeDevice first, second, idle;
    idle.Measuring = false;
    first.Frames = {{0xFE, 0x01, 0x11, 0xFF}, {0xFE, 0x02, 0x12, 0xFF}};
    // Here 0xF0 and 0xF2 lead the bytes of ports 0 and 2, which land at 8 + 0 and 8 + 2; 0xF7 has
    // no bytes after it and adds no entry. The second, empty packet is the one counted in empties.
    second.Frames = {{0xFE, 0x07, 0xF0, 0x31, 0x32, 0xF2, 0x41, 0xF7, 0xFF}, {}};
    std::vector<FakeDevice*> devices{&first, &idle, &second};
    int empties = 0;
    tSensorBytes split;
    const bool done = DrainDevices(devices, split, {[] { return true; }, [&] { ++empties; }, {}, {}});
    EXPECT_TRUE(done);
    EXPECT_EQ(empties, 1);
    // The idle hub still counts its ports: the second hub's ports start at 8.
    EXPECT_EQ(split, (tSensorBytes{{0, {0x11, 0x12}}, {8, {0x31, 0x32}}, {10, {0x41}}}));
}

TEST(MeasureRun, BadFrameOrStopEndsTheDrain)
{
    FakeDevice device;
    // The middle frame ends in 0xFE instead of 0xFF. It goes to the bad-packet callback and the
    // third frame stays queued.
    device.Frames = {{0xFE, 0x01, 0x11, 0xFF}, {0xFE, 0x02, 0x12, 0xFE}, {0xFE, 0x03, 0x13, 0xFF}};
    std::vector<FakeDevice*> devices{&device};
    Bytes bad;
    tSensorBytes split;
    EXPECT_FALSE(DrainDevices(devices, split, {[] { return true; }, {}, [&](const tPacket& p) { bad = p.Data; }, {}}));
    EXPECT_EQ(bad, (Bytes{0xFE, 0x02, 0x12, 0xFE}));
    EXPECT_EQ(device.Frames.size(), 1u);

    int asked = 0;
    tSensorBytes none;
    // The callback agrees once and refuses the second time, which ends the drain before the frame
    // still queued gives any bytes.
    EXPECT_FALSE(DrainDevices(devices, none, {[&] { return ++asked < 2; }, {}, {}, {}}));
    EXPECT_TRUE(none.empty());
}

} // namespace
