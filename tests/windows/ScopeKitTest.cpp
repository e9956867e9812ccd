/*
 * Checks how an oscilloscope time setting becomes a sampling period and a number of points per
 * division, and how the incoming codes are cut into sweeps. ScopeSweep picks the two numbers from
 * the list index, the channel count and the mode, and derives the packet and history lengths from
 * them. tSweepFramer is given a sweep length, collects codes per channel through Append and hands
 * out whole sweeps through Next, or packets of one channel through NextPacket. Its active channels
 * and single-shot state decide which codes it keeps.
 */
#include "platform/Exception.h"
#include "support/SeparatorScope.h"
#include "windows/ScopeSweep.h"
#include "windows/SweepFramer.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <numeric>

namespace {

// The order must match the rows of SweepTable, since one index selects from both.
const QStringList SweepItems{"0.1", "0.2", "0.5", "1", "2", "5", "10", "20", "50", "100"};

struct tSweepRow {
    int Period, Points;
};

// The oscilloscopes' sweep table: per item, both channels in the repeating modes, both in the
// single shot, one channel repeating, one channel single shot.
const tSweepRow SweepTable[10][4] = {
    {{10, 10}, {10, 10}, {10, 10}, {10, 10}},
    {{10, 20}, {10, 20}, {10, 20}, {10, 20}},
    {{10, 50}, {10, 50}, {20, 25}, {10, 50}},
    {{50, 20}, {10, 100}, {50, 20}, {10, 125}},
    {{100, 20}, {20, 100}, {100, 20}, {20, 100}},
    {{200, 25}, {50, 100}, {200, 25}, {50, 100}},
    {{500, 20}, {100, 100}, {500, 20}, {100, 100}},
    {{1000, 20}, {200, 100}, {1000, 20}, {200, 100}},
    {{2000, 25}, {500, 100}, {2000, 25}, {500, 100}},
    {{5000, 20}, {1000, 100}, {5000, 20}, {1000, 100}},
};

TEST(ScopeSweep, EveryItemForBothChannelCountsAndEveryMode)
{
    for (int index = 0; index < 10; ++index)
        for (bool both : {true, false})
            for (int mode : {0, 1, 2, -1}) {
                // The column is 0 or 1 for both channels and 2 or 3 for one, the odd one being the
                // single shot. Mode -1, no selection, counts as repeating. Item "1" with one
                // channel in single shot gives column 3, the pair 10 and 125.
                const tSweepRow& row = SweepTable[index][(both ? 0 : 2) + (mode == ScopeSingleShotMode ? 1 : 0)];
                const tScopeSweep s = ScopeSweep(index, SweepItems[index], both, mode);
                EXPECT_EQ(s.Period, row.Period) << index << " both " << both << " mode " << mode;
                EXPECT_EQ(s.PointsPerDivision, row.Points) << index << " both " << both << " mode " << mode;
            }
}

TEST(ScopeSweep, PacketAndHistoryFollowThePointsPerDivision)
{
    const tScopeSweep oneShot = ScopeSweep(3, QStringLiteral("1"), false, ScopeSingleShotMode);
    // A packet spans ten divisions plus one closing point: 125 * 10 + 1 = 1251, and 20 * 10 + 1 =
    // 201 in the repeating case below.
    EXPECT_EQ(oneShot.PacketSize(), 1251);
    // The history is the argument times the points per division: 3 * 125 = 375.
    EXPECT_EQ(oneShot.History(3), 375);
    EXPECT_EQ(ScopeSweep(3, QStringLiteral("1"), true, 0).PacketSize(), 201);
    EXPECT_EQ(ScopeSweep(6, QStringLiteral("10"), true, 1).History(9), 180);
}

TEST(ScopeSweep, OutsideTheListThePeriodIs20AndTheTextCounts)
{
    tSeparatorScope comma(QLatin1Char(','));
    const tScopeSweep s = ScopeSweep(-1, QStringLiteral("0.5"), true, 0);
    EXPECT_EQ(s.Period, 20);
    // With no list item the points come from the text: 0.5 * 1000 / 20 = 25, and " 3 " gives 150
    // with its spaces ignored.
    EXPECT_EQ(s.PointsPerDivision, 25) << "either separator";
    EXPECT_EQ(ScopeSweep(10, QStringLiteral(" 3 "), false, 2).PointsPerDivision, 150);
    // Empty, non-numeric, far too large and negative texts all raise the conversion error instead
    // of yielding a sweep.
    for (const char* bad : {"", "abc", "1e300", "-4"})
        EXPECT_THROW(ScopeSweep(-1, QString::fromLatin1(bad), true, 0), EConvertError) << bad;
}

// Makes consecutive numbers, so a lost, repeated or misplaced code shows up as a mismatch.
std::vector<double> Codes(size_t n, double first = 0)
{
    std::vector<double> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(SweepFramer, BothChannelsWaitForAWholeSweepOnEach)
{
    tSweepFramer f;
    f.SetSweepLength(201);
    tSweepFramer::tSweep sweep;
    f.Append(0, Codes(150));
    f.Append(1, Codes(250, 1000));
    // Channel 1 has enough codes but channel 0 holds only 150 of 201. A refused Next must consume
    // nothing, as the sweep below starts at 0 and 1000.
    EXPECT_FALSE(f.Next(sweep));
    f.Append(0, Codes(60, 150));
    ASSERT_TRUE(f.Next(sweep));
    EXPECT_EQ(sweep.Codes[0], Codes(201));
    EXPECT_EQ(sweep.Codes[1], Codes(201, 1000));
    EXPECT_FALSE(f.Next(sweep));
    // 150 + 60 - 201 = 9 codes stay on channel 0 and 250 - 201 = 49 on channel 1.
    EXPECT_EQ(f.Waiting(0), 9u);
    EXPECT_EQ(f.Waiting(1), 49u);
    // The rest starts the next sweep in order.
    f.Append(0, Codes(192, 210));
    f.Append(1, Codes(152, 1250));
    ASSERT_TRUE(f.Next(sweep));
    EXPECT_EQ(sweep.Codes[0], Codes(201, 201));
    EXPECT_EQ(sweep.Codes[1], Codes(201, 1201));
}

TEST(SweepFramer, ManyBlocksAndSweepsKeepTheOrder)
{
    // Blocks of odd sizes through many sweeps: every code comes out once, in order.
    tSweepFramer f;
    f.SetSweepLength(7);
    f.SetActive(true, false);
    tSweepFramer::tSweep sweep;
    double next = 0, expected = 0;
    for (int block = 0; block < 500; ++block) {
        // Block sizes run from 0 to 12, so empty blocks, partial sweeps and blocks holding more
        // than one sweep of 7 all occur.
        const size_t n = size_t(block % 13);
        f.Append(0, Codes(n, next));
        next += double(n);
        while (f.Next(sweep)) {
            EXPECT_TRUE(sweep.Codes[1].empty());
            ASSERT_EQ(sweep.Codes[0], Codes(7, expected));
            expected += 7;
        }
    }
    EXPECT_EQ(double(f.Waiting(0)), next - expected);
}

TEST(SweepFramer, OneActiveChannelAloneMakesTheSweeps)
{
    tSweepFramer f;
    f.SetSweepLength(3);
    f.SetActive(false, true);
    tSweepFramer::tSweep sweep;
    f.Append(0, Codes(10));
    f.Append(1, Codes(4, 100));
    ASSERT_TRUE(f.Next(sweep));
    EXPECT_TRUE(sweep.Codes[0].empty());
    EXPECT_EQ(sweep.Codes[1], Codes(3, 100));
    EXPECT_EQ(f.Waiting(0), 0u) << "an inactive channel's codes are not kept";
    EXPECT_EQ(f.Waiting(1), 1u);
}

TEST(SweepFramer, NothingIsKeptWithoutAnActiveChannel)
{
    tSweepFramer f;
    f.SetSweepLength(2);
    f.Append(0, Codes(5));
    f.Append(1, Codes(1));
    // A channel number outside the framer's two must be ignored, not used as an index.
    f.Append(7, Codes(5)); // another decoder channel
    f.SetActive(false, false);
    tSweepFramer::tSweep sweep;
    EXPECT_EQ(f.Waiting(0) + f.Waiting(1), 0u) << "turning a channel off forgets its codes";
    f.Append(0, Codes(5));
    f.Append(1, Codes(5));
    EXPECT_FALSE(f.Next(sweep));
    EXPECT_EQ(f.Waiting(0) + f.Waiting(1), 0u);
}

TEST(SweepFramer, TheSingleShotShowsTheFirstSweepOfARunOnly)
{
    tSweepFramer f;
    f.SetSweepLength(4);
    f.SetSingleShot(true);
    tSweepFramer::tSweep sweep;
    // Two sweeps arrive at once: only the first is shown, the rest is dropped with what follows.
    f.Append(0, Codes(9));
    f.Append(1, Codes(9, 50));
    ASSERT_TRUE(f.Next(sweep));
    EXPECT_EQ(sweep.Codes[0], Codes(4));
    // Five codes per channel were left, enough for another sweep of 4, yet the single shot refuses
    // it until Restart.
    EXPECT_FALSE(f.Next(sweep));
    EXPECT_TRUE(f.SingleShotDone());
    f.Append(0, Codes(8));
    f.Append(1, Codes(8));
    EXPECT_FALSE(f.Next(sweep));
    EXPECT_EQ(f.Waiting(0) + f.Waiting(1), 0u);
    // The next run shows a sweep again.
    f.Restart();
    f.Append(0, Codes(4, 10));
    f.Append(1, Codes(4, 20));
    ASSERT_TRUE(f.Next(sweep));
    EXPECT_EQ(sweep.Codes[1], Codes(4, 20));

    // Repeating modes go on sweeping.
    tSweepFramer repeating;
    repeating.SetSweepLength(4);
    repeating.Append(0, Codes(8));
    repeating.Append(1, Codes(8));
    EXPECT_TRUE(repeating.Next(sweep));
    EXPECT_TRUE(repeating.Next(sweep));
}

TEST(SweepFramer, PacketsOfOneChannel)
{
    tSweepFramer f;
    f.SetSweepLength(3);
    std::vector<double> packet;
    f.Append(1, Codes(7));
    // Packets do not wait for the other channel: channel 0 is empty while the 7 codes of channel 1
    // give two packets of 3, with one code left over.
    EXPECT_FALSE(f.NextPacket(0, packet));
    ASSERT_TRUE(f.NextPacket(1, packet));
    EXPECT_EQ(packet, Codes(3));
    ASSERT_TRUE(f.NextPacket(1, packet));
    EXPECT_EQ(packet, Codes(3, 3));
    EXPECT_FALSE(f.NextPacket(1, packet));
    EXPECT_FALSE(f.NextPacket(5, packet));
}

} // namespace
