/*
 * Feeds hand-written byte blocks to the decimal and bit stream decoders and compares values, log
 * lines and unplug counts with fixed answers. The decimal stream is read nibble by nibble, high
 * one first: 0-9 are digits, A minus, B the point, C the end of a number, E plus. Decode files
 * numbers by channel and hands the current channel on through its reference argument, while
 * DecodeOnce makes one list. tAveraging is fed last, turning runs of values into means.
 */
#include "windows/StreamDecoders.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;
using Values = std::vector<double>;

struct DecimalCase {
    const char* name;
    Bytes block;
    int channelIn;
    int channel;          // channel whose values are checked
    Values expected;
    int channelOut;
    QStringList log;
    int disconnects;
};

TEST(DecimalStreamDecoder, Table)
{
    // A high nibble D selects the channel in the low nibble, so D1 23 B4 5C is channel 1, then 2 3
    // . 4 5 and the end: 23.45. As a low nibble D is only logged, and 9D 1C still gives 91. An end
    // without digits gives 0.
    const DecimalCase cases[] = {
        {"channel byte then number", {0xD1, 0x23, 0xB4, 0x5C}, 0, 1, {23.45}, 1, {}, 0},
        {"minus sign", {0xA1, 0x2C}, 3, 3, {-12}, 3, {}, 0},
        {"end as high nibble skips the low one", {0x7C, 0xC9}, 0, 0, {7, 0}, 0, {}, 0},
        {"channel 5", {0xD5, 0x12, 0x3C}, 0, 5, {123}, 5, {}, 0},
        {"minus after the digits", {0x3B, 0x1A, 0x5C}, 0, 0, {-3.15}, 0, {}, 0},
        {"plus then digit", {0x12, 0xE0, 0xC0}, 0, 0, {120}, 0, {}, 0},
        {"error nibble D", {0x9D, 0x1C}, 0, 0, {91}, 0, {"Data parser error: Unknown data symbol (0xD)."}, 0},
        {"unknown marker, filler, unplug, end", {0xF2, 0x1C, 0xF4, 0xF6, 0x2C, 0xF7, 0x3C}, 0, 0, {1, 2}, 0,
         {"Data parser error: Unknown data symbol (0xF2)."}, 1},
        {"frame markers inside a block are unknown", {0xF0, 0xF3, 0x4C}, 2, 2, {4}, 2,
         {"Data parser error: Unknown data symbol (0xF0).", "Data parser error: Unknown data symbol (0xF3)."}, 0},
        {"channel byte discards a half-built number", {0x12, 0xD2, 0x3C}, 0, 2, {3}, 2, {}, 0},
        {"second point changes nothing", {0x1B, 0x2B, 0x3C}, 0, 0, {1.23}, 0, {}, 0},
        {"25 digits saturate instead of overflowing", {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x5C}, 0, 0,
         {static_cast<double>(INT64_MAX)}, 0, {}, 0},
        {"long fraction keeps 18 digits", {0x0B, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1C}, 0, 0, {0.111111111111111111}, 0, {}, 0},
    };
    for (const auto& c : cases) {
        int channel = c.channelIn;
        const tDecodedBlock out = tDecimalStreamDecoder::Decode(c.block, channel);
        // A list exists for each channel a nibble can name, filled or not. A failed ASSERT ends
        // the whole test, so later cases do not run.
        ASSERT_EQ(out.Values.size(), 16u) << c.name;
        ASSERT_EQ(out.Values[c.channel].size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_DOUBLE_EQ(out.Values[c.channel][i], c.expected[i]) << c.name;
        EXPECT_EQ(channel, c.channelOut) << c.name;
        EXPECT_EQ(out.LogLines, c.log) << c.name;
        EXPECT_EQ(out.Disconnects, c.disconnects) << c.name;
    }
}

TEST(DecimalStreamDecoder, NumberCutByBlockEndIsLostAndChannelCarries)
{
    // 12 has no end nibble, so the next block's 3C gives 3, not 123. Only the channel outlives a
    // call, in this variable, so the calls must share it.
    int channel = 0;
    auto first = tDecimalStreamDecoder::Decode(Bytes{0xD4, 0x12}, channel);
    EXPECT_TRUE(first.Values[4].empty());
    auto second = tDecimalStreamDecoder::Decode(Bytes{0x3C}, channel);
    EXPECT_EQ(second.Values[4], Values{3});
    auto empty = tDecimalStreamDecoder::Decode(Bytes{}, channel);
    EXPECT_EQ(empty.Values.size(), 16u);
    EXPECT_EQ(channel, 4);
}

// The periodic table reads one frame's bytes of a device as one list of numbers.
TEST(DecimalStreamDecoder, OnceTable)
{
    // D selects nothing here: D1 2C logs the D and reads 12. F7 stops the reading, so the 5C after
    // it adds no number.
    const struct {
        const char* name;
        Bytes block;
        Values expected;
        QStringList log;
    } cases[] = {
        {"12.5", {0x12, 0xB5, 0xC0}, {12.5}, {}},
        {"minus before the digits", {0xA1, 0x2B, 0x5C}, {-12.5}, {}},
        {"several numbers in order", {0x1C, 0x2C, 0x3C}, {1, 2, 3}, {}},
        {"no channel select: D is an unknown nibble, its partner is read",
         {0xD1, 0x2C}, {12}, {"Data parser error: Unknown data symbol (0xD)."}},
        {"filler and unplug skipped, unknown marker logged", {0xF4, 0x1C, 0xF6, 0xF9, 0x2C}, {1, 2},
         {"Data parser error: Unknown data symbol (0xF9)."}},
        {"F7 ends the bytes", {0x4C, 0xF7, 0x5C}, {4}, {}},
        {"20 digits saturate in 64 bits", {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0xC0},
         {static_cast<double>(INT64_MAX)}, {}},
        {"an unfinished number gives nothing", {0x12, 0x3B}, {}, {}},
    };
    for (const auto& c : cases) {
        const tDecodedBlock out = tDecimalStreamDecoder::DecodeOnce(c.block);
        ASSERT_EQ(out.Values.size(), 1u) << c.name;
        ASSERT_EQ(out.Values[0].size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_DOUBLE_EQ(out.Values[0][i], c.expected[i]) << c.name;
        EXPECT_EQ(out.LogLines, c.log) << c.name;
    }
}

TEST(BitStreamDecoder, BaseRule)
{
    // Bits 4 and 5 hold the two values, and bit 6 moves them from channels 0 and 1 to 2 and 3. The
    // high nibble of 5C is 0101, so channel 2 gets 1 and channel 3 gets 0. Bit 7 is ignored.
    const struct {
        uint8_t byte;
        int ch;
        double a, b; // values on ch and ch+1
    } data[] = {{0x0C, 0, 0, 0}, {0x1C, 0, 1, 0}, {0x2C, 0, 0, 1}, {0x4C, 2, 0, 0},
                {0x7C, 2, 1, 1}, {0x5C, 2, 1, 0}, {0x5E, 2, 1, 0}, {0xDF, 2, 1, 0}, {0xFC, 2, 1, 1}};
    for (const auto& d : data) {
        const auto out = tBitStreamDecoder::Decode(Bytes{d.byte});
        ASSERT_EQ(out.Values[d.ch].size(), 1u) << int(d.byte);
        EXPECT_EQ(out.Values[d.ch][0], d.a) << int(d.byte);
        EXPECT_EQ(out.Values[d.ch + 1][0], d.b) << int(d.byte);
        EXPECT_TRUE(out.Values[2 - d.ch].empty()) << int(d.byte);
    }
    const auto bad = tBitStreamDecoder::Decode(Bytes{0x10, 0xF4, 0xF6});
    EXPECT_EQ(bad.LogLines, QStringList{"Binary parser error: Unknown data symbol (0x10)."});
    EXPECT_EQ(bad.Disconnects, 1);

    // F7 stops the block: reading on to 2C would put a second value on channels 0 and 1.
    const auto block = tBitStreamDecoder::Decode(Bytes{0x1C, 0x4C, 0xF7, 0x2C});
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(block.Values[ch].size(), 1u);
    EXPECT_EQ(tBitStreamDecoder::Decode(Bytes{}).Values.size(), 4u);
}

TEST(BitStreamDecoder, Variants)
{
    using Mode = tBitStreamDecoder::tMode;
    // The second option names the bit that picks the pair. With 7, BC (1011) fills channels 2 and
    // 3.
    const auto bit7 = tBitStreamDecoder::Decode(Bytes{0xBC, 0x1C, 0x5C}, {Mode::Pairs, 7, 0});
    EXPECT_EQ(bit7.Values[2], Values{1});
    EXPECT_EQ(bit7.Values[3], Values{1});
    EXPECT_EQ(bit7.Values[0], (Values{1, 1})); // bit 6 does not select here
    EXPECT_EQ(bit7.Values[1], (Values{0, 0}));

    // Joint makes one value per byte on channel 0: BC has bits 4 and 5 set and gives 1, 2C has
    // only bit 5 of the two and gives 0.
    const auto joint = tBitStreamDecoder::Decode(Bytes{0xBC, 0x2C}, {Mode::Joint, 7, 0});
    EXPECT_EQ(joint.Values[0], (Values{1, 0}));
    EXPECT_TRUE(joint.Values[1].empty() && joint.Values[2].empty() && joint.Values[3].empty());

    for (int period : {100, 200})
        EXPECT_EQ(tBitStreamDecoder::Decode(Bytes{0x5C}, {Mode::OneInput, 6, period}).Values[0], (Values{1, 0, 1}));
    EXPECT_EQ(tBitStreamDecoder::Decode(Bytes{0x5C}, {Mode::OneInput, 6, 500}).Values[0], Values{1});
}

TEST(Averaging, GroupsMeansAndReloadedCount)
{
    tAveraging avg;
    avg.Start(2);
    double mean = 0;
    // Start sets the size of the first group, (1 + 3) / 2 = 2; the callback gives the next one, (1
    // + 1 + 4) / 3 = 2. Keeping size 2 would close the second group a value too early.
    int next = 3;
    EXPECT_FALSE(avg.Feed(1, mean, [&] { return next; }));
    EXPECT_TRUE(avg.Feed(3, mean, [&] { return next; }));
    EXPECT_DOUBLE_EQ(mean, 2);
    EXPECT_FALSE(avg.Feed(1, mean, [&] { return next; }));
    EXPECT_FALSE(avg.Feed(1, mean, [&] { return next; }));
    EXPECT_TRUE(avg.Feed(4, mean, [&] { return next; }));
    EXPECT_DOUBLE_EQ(mean, 2);
    EXPECT_EQ(avg.Groups(), 2);

    avg.Start(0);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(avg.Feed(1, mean));
}

} // namespace
