/*
 * Checks the functions that frame measurement data, with plain byte tables and no port or thread.
 * A start answer is parsed into a packet size, which a separate bounds check then judges; in raw
 * mode the line speed gives the read time-out, and both together give the frame size.
 * BuildRawFrame cuts a read after its last complete item and hands the rest on as the carry, which
 * tRawFramer feeds into its next frame along with a running counter.
 */
#include "device/MeasureThread.h"
#include "device/StreamFrame.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// FE, counter, F0, data, F7 fill, FF in a frame of `size`.
Bytes Frame(int size, std::uint8_t counter, const Bytes& data)
{
    // The fill goes in first, so bytes after the data stay F7. The size has to be at least
    // data.size() + 4, or the copy would run into the closing FF.
    Bytes frame(static_cast<std::size_t>(size), 0xF7);
    frame[0] = 0xFE;
    frame[1] = counter;
    frame[2] = 0xF0;
    std::copy(data.begin(), data.end(), frame.begin() + 3);
    frame.back() = 0xFF;
    return frame;
}

TEST(PacketSize, StartAnswerTable)
{
    const auto padded = [](QByteArray text) {
        text.append(39 - text.size(), '\0');
        return text;
    };
    // Size 0 means no usable number. Leading spaces and control bytes do not count toward the
    // position, so 01 02 PACKET gives 128 while XXPACKET gives 0.
    struct Case {
        QByteArray Answer;
        int Size;
    } cases[] = {
        {padded(" PACKET_SIZE=64"), 64},
        {padded("\x01\x02PACKET_SIZE=128  "), 128},
        {padded("xACKET_SIZE=64"), 64},          // any first character
        {padded("PACKET_SIZE="), 0},             // no number
        {padded("PACKET_SIZE=abc"), 0},
        {padded("PACKET_SIZE=64abc"), 0},
        {padded("PACKET_SIZE=0"), 0},
        {padded("PACKET_SIZE=2000000000"), 2000000000},
        {padded("PACKET_SIZE=-64"), -64},
        {padded("ACKET_SIZE=64"), 0},            // not at the second character
        {padded("XXPACKET_SIZE=64"), 0},
        {padded("START: Ok."), 0},
        {QByteArray(39, '\0'), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePacketSize(c.Answer), c.Size) << c.Answer.toStdString();
}

TEST(PacketSize, OnlySizesThatFitMemoryAreTaken)
{
    EXPECT_FALSE(PacketSizeAcceptable(0));
    EXPECT_FALSE(PacketSizeAcceptable(-64));
    EXPECT_TRUE(PacketSizeAcceptable(2));
    EXPECT_TRUE(PacketSizeAcceptable(65536));
    EXPECT_FALSE(PacketSizeAcceptable(65537));
    EXPECT_FALSE(PacketSizeAcceptable(2000000000));
}

TEST(RawFrameSize, FollowsTheSpeedAndItsReadTimeOut)
{
    // The sizes fit speed * 1.05 / time-out, cut toward zero: 38400 * 1.05 / 100 = 403.2 gives
    // 403, and 476 gives 4.998, so 4.
    struct Case {
        int Speed;
        int TimeoutMs;
        long long Size;
        bool Acceptable;
    } cases[] = {
        {38400, 100, 403, true},
        {921600, 25, 38707, true},
        {115200, 100, 1209, true},
        {477, 100, 5, true},
        {476, 100, 4, false},  // no room for the frame layout
        {-38400, 100, -403, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RawReadTimeoutMs(c.Speed), c.TimeoutMs) << c.Speed;
        const long long size = RawFrameSize(c.Speed, RawReadTimeoutMs(c.Speed));
        EXPECT_EQ(size, c.Size) << c.Speed;
        EXPECT_EQ(RawSizeAcceptable(static_cast<int>(size)), c.Acceptable) << c.Speed;
    }
}

TEST(RawFrame, BuilderTable)
{
    // With neither read nor carry the data is the mark F4, which counts as one data byte; a
    // waiting carry leaves the data empty instead.
    struct Case {
        const char* Name;
        Bytes CarryIn;
        Bytes Read;
        Bytes Data;
        Bytes CarryOut;
    } cases[] = {
        {"nothing read", {}, {}, {0xF4}, {}},
        {"incomplete last item carried", {}, {0x12, 0x3C, 0x45}, {0x12, 0x3C}, {0x45}},
        {"no item end: all carried", {}, {0x12, 0x45}, {}, {0x12, 0x45}},
        {"carry completed by this read", {0x45}, {0x67, 0x3C}, {0x45, 0x67, 0x3C}, {}},
        {"carry alone is carried again", {0x45}, {}, {}, {0x45}},
        {"markers end items", {}, {0x01, 0xF6, 0x02}, {0x01, 0xF6}, {0x02}},
    };
    for (const Case& c : cases) {
        const tRawFrame f = BuildRawFrame(16, 7, c.CarryIn, c.Read.data(), c.Read.size());
        EXPECT_EQ(f.Bytes, Frame(16, 7, c.Data)) << c.Name;
        EXPECT_EQ(f.Carry, c.CarryOut) << c.Name;
        EXPECT_EQ(f.DataCount, static_cast<int>(c.Data.size())) << c.Name;
        EXPECT_EQ(f.Dropped, 0) << c.Name;
    }
}

TEST(RawFrame, CarryNeverExceedsItsByteCountNorFillsTheNextFrame)
{
    // 300 bytes without an item end: the newest 255 are carried, the rest dropped.
    Bytes read(300);
    // % binds before &, and 0x33 clears bits 2 and 3, which item ends such as 1C, 3C and 5C have
    // set, so the buffer holds no item end.
    for (std::size_t i = 0; i < read.size(); ++i)
        read[i] = static_cast<std::uint8_t>(i % 0x40 & 0x33);
    tRawFrame f = BuildRawFrame(403, 0, {}, read.data(), read.size());
    EXPECT_EQ(f.Carry, Bytes(read.end() - 255, read.end()));
    EXPECT_EQ(f.Dropped, 45);
    EXPECT_EQ(f.Bytes, Frame(403, 0, {}));

    // A small frame keeps room for at least one new byte.
    f = BuildRawFrame(8, 0, {}, read.data(), 4);
    // Of the 8 bytes, 4 are layout; a carry of 3 leaves 8 - 4 - 3 = 1 byte to read into.
    EXPECT_EQ(f.Carry.size(), 3u);
    EXPECT_EQ(f.Dropped, 1);
}

TEST(RawFrame, CounterWrapsAndAdvancesOverEveryAttempt)
{
    tRawFramer framer(403);
    EXPECT_EQ(framer.Room(), 399u);
    const Bytes part = {0x1C, 0x45};
    tRawFrame f = framer.Next(part.data(), part.size());
    EXPECT_EQ(f.Bytes[1], 0);
    EXPECT_EQ(framer.Room(), 398u); // one byte carried
    // Empty attempts use up the counter values 1 to 255 and keep the carry, so the next frame
    // wraps to 0.
    for (int i = 1; i < 256; ++i)
        f = framer.Next(nullptr, 0);
    EXPECT_EQ(f.Bytes[1], 255);
    EXPECT_EQ(framer.Carry(), Bytes{0x45});
    const Bytes end = {0x3C};
    f = framer.Next(end.data(), end.size());
    EXPECT_EQ(f.Bytes, Frame(403, 0, {0x45, 0x3C}));
    EXPECT_TRUE(framer.Carry().empty());
}

TEST(StartText, MaskInDecimalWithCrLf)
{
    EXPECT_EQ(StartText(5), QByteArray("START 5\r\n"));
    EXPECT_EQ(StartText(255), QByteArray("START 255\r\n"));
}

} // namespace
