// Measurement runs and single frames of a device against the simulated hub and a simulated
// directly attached sensor.
#include "device/Device.h"
#include "device/MeasureThread.h"
#include "hubsim/PtyHub.h"
#include "services/AppParams.h"
#include "services/Settings.h"
#include "support/ConstantSensor.h"
#include "support/UiFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

using hubsim::tFault;
using Kind = tFault::eKind;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The data bytes of a frame: from byte 2 up to the fill, without channel markers and the
// no-data mark.
QByteArray DataOf(const tPacket& packet)
{
    // F7 ends the scan, so a data byte of that value would cut the result short; the simulated
    // item E1 2B 5C holds none of the three special values. The last byte, FF, is left out by the
    // loop bound.
    QByteArray data;
    for (int i = 2; i < packet.Size() - 1; ++i) {
        const std::uint8_t b = packet.Data[static_cast<std::size_t>(i)];
        if (b == 0xF7)
            break;
        if (b != 0xF0 && b != 0xF4)
            data.append(static_cast<char>(b));
    }
    return data;
}

// Members are destroyed in reverse order, so the device goes before the hub whose path it opened
// and before the settings it points to. A test that swaps devices keeps the same order by
// resetting Device, then Hub.
class MeasureRun : public tUiFixture {
protected:
    void Open(const hubsim::tHubConfig& config, bool direct)
    {
        Hub = std::make_unique<hubsim::tPtyHub>(config);
        QString error;
        ASSERT_TRUE(Hub->Start(&error)) << error.toStdString();
        Settings.SetSettingByName("Timeout", "0");
        if (direct)
            Settings.SetSettingByName("IgnoreCD", "1");
        Device = std::make_unique<tDevice>(Hub->SlavePath(), ACCESS_COM, &Settings);
        ASSERT_TRUE(Device->Init(error)) << error.toStdString();
        tDeviceInfo info;
        ASSERT_TRUE(Device->GetInfo(info)); // the stream mode follows its Speed
        // The records of Init and GetInfo are dropped here, so the tests can compare Texts() from
        // its first entry on.
        Hub->ClearRecords();
    }
    void OpenHub(int packetSize = 64, int framePeriodMs = 20)
    {
        hubsim::tHubConfig config = hubsim::MakeConfig({"Q717", "NULL", "Q717"});
        config.PacketSize = packetSize;
        config.FramePeriodMs = framePeriodMs;
        Open(config, false);
    }
    // A direct sensor streaming the constant 12.5 ("E1 2B 5C") 2000 times a second, so that
    // every burst is larger than a frame and items are cut by the reads.
    void OpenDirect()
    {
        Open(ConstantDirectSensor(12.5, 2, 500), true);
    }
    // Counts the messages posted on the bus, not the frames still queued, so it does not fall when
    // frames are taken.
    int Packets() const { return static_cast<int>(Bus.Ids().count(WM_MEASURE_PACKET)); }
    QList<QByteArray> Texts() const
    {
        QList<QByteArray> out;
        for (const hubsim::tRecord& r : Hub->Records())
            out << r.Bytes;
        return out;
    }
    std::vector<tPacket> TakeAll()
    {
        std::vector<tPacket> out;
        while (Device->GetPacketCount() > 0) {
            tPacket p;
            Device->GetPacket(p);
            out.push_back(std::move(p));
        }
        return out;
    }
    int Baud() const
    {
        int rate = 0;
        EXPECT_TRUE(Device->Port()->GetBaudRate(rate));
        return rate;
    }

    tSettings Settings;
    std::unique_ptr<hubsim::tPtyHub> Hub;
    std::unique_ptr<tDevice> Device;
};

TEST_F(MeasureRun, HubPacketFramesAreQueuedAndStopEndsTheRun)
{
    OpenHub();
    // 0x105 & 0xFF = 5, which the hub must see as START 5.
    ASSERT_TRUE(Device->Start(0x105)); // the mask's low byte
    EXPECT_TRUE(Device->IsMeasuring());
    EXPECT_FALSE(Device->Start(1));    // one run at a time
    ASSERT_TRUE(PumpEventsUntil([this] { return Packets() >= 5; }, 5000));
    const std::vector<tPacket> frames = TakeAll();
    ASSERT_GE(frames.size(), 5u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].Size(), 64);
        EXPECT_EQ(frames[i].Data.front(), 0xFE);
        EXPECT_EQ(frames[i].Data.back(), 0xFF);
        // The expected counter is cast back to a byte, so a run that starts near 255 still
        // compares right after the wrap: 254 + 3 = 257 becomes 1.
        EXPECT_EQ(frames[i].Data[1], static_cast<std::uint8_t>(frames[0].Data[1] + i));
    }
    EXPECT_EQ(Bus.Messages().first().WParam, 0); // a path is no number
    EXPECT_FALSE(Bus.Ids().contains(WM_MEASURE_RECV_ERROR));
    EXPECT_EQ(Texts().mid(0, 2), (QList<QByteArray>{QByteArray(1, '\0'), "START 5\r\n"}));

    Hub->ClearRecords();
    const auto start = Clock::now();
    EXPECT_TRUE(Device->Stop());
    EXPECT_LT(MsSince(start), 1500);
    EXPECT_FALSE(Device->IsMeasuring());
    EXPECT_EQ(Device->GetPacketCount(), 0); // frames left over went with the thread
    EXPECT_TRUE(Texts().endsWith(QByteArray(1, '\xFF')));
    EXPECT_FALSE(Hub->IsStreaming());
    // The link answers requests again.
    tDeviceInfo info;
    EXPECT_TRUE(Device->GetInfo(info));
}

TEST_F(MeasureRun, BadStartAnswersOfAHubEndTheThread)
{
    OpenHub();
    const Kind faults[] = {Kind::PacketSizeMissing, Kind::PacketSizeZero, Kind::PacketSizeHuge, Kind::Drop};
    for (const Kind fault : faults) {
        // Both the bus and the fault list start empty, so each pass sees one fault and its own
        // message.
        Bus.Clear();
        Hub->ClearFaults();
        Hub->AddFault({fault, "START"});
        ASSERT_TRUE(Device->Start(1));
        ASSERT_TRUE(PumpEventsUntil([this] { return !Bus.Messages().isEmpty(); }, 5000)) << int(fault);
        EXPECT_EQ(Bus.Messages().first().Msg, WM_MEASURE_RECV_ERROR);
        // 1 marks a failed start; a frame that fails later in a run posts 2.
        EXPECT_EQ(Bus.Messages().first().WParam, 1);
        // Ended by itself, the run still counts until it is stopped.
        EXPECT_TRUE(Device->IsMeasuring());
        EXPECT_TRUE(Device->Stop());
        FlushPostedEvents();
        // After the flush the list must still hold one entry: stopping a run that has already
        // ended posts nothing more.
        EXPECT_EQ(Bus.Ids(), QList<int>{WM_MEASURE_RECV_ERROR}) << int(fault);
    }
}

TEST_F(MeasureRun, DirectSensorRawFramesKeepItemsWholeAcrossReads)
{
    OpenDirect();
    ASSERT_TRUE(Device->Start(1));
    ASSERT_TRUE(PumpEventsUntil([this] { return Packets() >= 6; }, 5000));
    const auto start = Clock::now();
    EXPECT_TRUE(Device->Stop());
    EXPECT_LT(MsSince(start), 1000);
    const std::vector<tPacket> frames = TakeAll();
    // Stop discards the queue with its thread, so the frames themselves are checked in the next
    // test, on a thread it owns.
    EXPECT_TRUE(frames.empty());

    // The length is given because the literal would otherwise end at its NUL byte.
    EXPECT_EQ(Texts().first(), QByteArray("S\0", 2));
    EXPECT_EQ(Texts().last(), QByteArray("T\0", 2));
    EXPECT_EQ(Baud(), DIRECT_BAUD_RATE);
}

TEST_F(MeasureRun, RawFramesCarryTheCutItemToTheNextFrame)
{
    OpenDirect();
    // The frames are read from the thread directly, so none are lost to the stop.
    tMeasureSetup setup;
    setup.Speed = Device->GetSpeed();
    setup.Port = Device->Port();
    ASSERT_EQ(setup.Speed, 38400);
    tMeasureThread thread(setup);
    thread.Start();
    ASSERT_TRUE(PumpEventsUntil([this] { return Packets() >= 8; }, 5000));
    thread.RequestStop();
    ASSERT_TRUE(thread.WaitFor(1000));

    const QByteArray item("\xE1\x2B\x5C", 3);
    QByteArray all;
    int fullFrames = 0;
    tPacket packet;
    // GetPacket hands back an empty packet once the queue is used up, which ends the loop. The
    // queue outlives the run, so it can be read after WaitFor.
    for (thread.GetPacket(packet); !packet.IsEmpty(); thread.GetPacket(packet)) {
        ASSERT_EQ(packet.Size(), 403);
        const QByteArray data = DataOf(packet);
        EXPECT_EQ(data.size() % 3, 0) << "a frame ends inside an item";
        // 403 - 4 leaves 399 data bytes, or 133 items of three; 396 is 132 items, so a frame one
        // item short still counts as full.
        fullFrames += data.size() >= 396;
        all += data;
    }
    EXPECT_GT(fullFrames, 0) << "no burst was cut by a read";
    // Joining the frames shows the seams: a byte lost, doubled or out of place where a carry meets
    // the next read would break the repeated pattern.
    EXPECT_EQ(all, item.repeated(all.size() / 3));
    EXPECT_GE(all.size(), 600);
}

TEST_F(MeasureRun, StopWakesAPacketReadAtOnce)
{
    // With 10 s between frames no data is due while the read waits, and the 200 ms limit is well
    // under the 1000 ms read time-out, so a pass shows that the stop itself woke the read.
    OpenHub(64, 10000);
    tMeasureSetup setup;
    setup.ChannelMask = 1;
    setup.Port = Device->Port();
    tMeasureThread thread(setup);
    thread.Start();
    ASSERT_TRUE(Hub->WaitForRecords(2, 3000)); // the empty command and START
    QThread::msleep(50);                         // the thread now waits for the first frame
    const auto start = Clock::now();
    thread.RequestStop();
    ASSERT_TRUE(thread.WaitFor(500));
    EXPECT_LT(MsSince(start), 200);
    FlushPostedEvents();
    EXPECT_TRUE(Bus.Messages().isEmpty()); // a stop is no read error
}

TEST_F(MeasureRun, UnpluggedHubIsReportedPerFailedFrameWithoutABusyLoop)
{
    OpenHub();
    ASSERT_TRUE(Device->Start(1));
    ASSERT_TRUE(PumpEventsUntil([this] { return Packets() >= 2; }, 5000));
    Hub->Stop();
    Bus.Clear();
    QElapsedTimer timer;
    timer.start();
    // A condition that is never met makes this a plain 1500 ms of event pumping. A loop without a
    // pause would post far more than three errors in that time.
    PumpEventsUntil([] { return false; }, 1500);
    const int errors = static_cast<int>(Bus.Ids().count(WM_MEASURE_RECV_ERROR));
    EXPECT_GE(errors, 1);
    EXPECT_LE(errors, 3); // one per read time-out of 1000 ms
    const auto start = Clock::now();
    // False reports the unsent request, yet the run is still torn down: IsMeasuring is false
    // afterwards.
    EXPECT_FALSE(Device->Stop()); // the stop request cannot go out any more
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_FALSE(Device->IsMeasuring());
}

TEST_F(MeasureRun, SingleFrameOfAHubAndOfADirectSensor)
{
    OpenHub();
    tPacket packet;
    ASSERT_TRUE(Device->MeasureOnce(3, packet));
    ASSERT_EQ(packet.Size(), 64);
    EXPECT_EQ(packet.Data.front(), 0xFE);
    EXPECT_EQ(packet.Data.back(), 0xFF);
    EXPECT_EQ(Texts(), (QList<QByteArray>{QByteArray(1, '\0'), "O 3\r\n"}));

    Hub->AddFault({Kind::PacketSizeZero, "O "});
    EXPECT_FALSE(Device->MeasureOnce(3, packet));
    // The packet still held the first frame when this call was made, so the failed call must have
    // emptied it.
    EXPECT_TRUE(packet.IsEmpty());
    EXPECT_TRUE(LogText().contains("ONCE: Invalid first response :PACKET_SIZE=0"));

    Device.reset();
    Hub.reset();
    OpenDirect();
    ASSERT_TRUE(Device->MeasureOnce(1, packet));
    ASSERT_EQ(packet.Size(), 403);
    EXPECT_EQ(packet.Data[0], 0xFE);
    // A single frame is built as the first of its own sequence, so its counter is 0.
    EXPECT_EQ(packet.Data[1], 0x00);
    const QByteArray data = DataOf(packet);
    EXPECT_FALSE(data.isEmpty());
    EXPECT_EQ(data.size() % 3, 0);
    EXPECT_EQ(Texts().first(), QByteArray("O\0", 2));
    EXPECT_EQ(Baud(), DIRECT_BAUD_RATE);
    EXPECT_FALSE(Device->IsMeasuring());
}

} // namespace
