/*
 * Splits literal hub frames into byte lists keyed by sensor index, with no hub or window involved.
 * A valid frame opens with 0xFE and closes with 0xFF, and the byte after the opening one reaches
 * no list. Successive calls add to the same result, so a caller wanting a single frame passes an
 * empty one.
 */
#include "main/FrameSplit.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(FrameSplit, ChecksAndSplitsByPort)
{
    // From first index 4, marker 0xF0 gives 4 + 0 = 4 and 0xF2 gives 4 + 2 = 6; 0xF7 and the 0x99
    // after it land in neither list.
    const Bytes frame = {0xFE, 0x07, 0xF0, 0x31, 0x32, 0xF2, 0x41, 0xF7, 0x99, 0xFF};
    ASSERT_TRUE(FrameIsValid(frame.data(), frame.size()));
    tSensorBytes split;
    SplitFrame(frame.data(), frame.size(), 4, split);
    EXPECT_EQ(split, (tSensorBytes{{4, {0x31, 0x32}}, {6, {0x41}}}));

    // A second frame of the same tick appends in arrival order; 0xF4 and 0xF6 go to the window.
    const Bytes next = {0xFE, 0x08, 0x33, 0xF4, 0xF6, 0xFF};
    SplitFrame(next.data(), next.size(), 4, split);
    EXPECT_EQ(split[4], (Bytes{0x31, 0x32, 0x33, 0xF4, 0xF6}));

    // The index is one byte.
    tSensorBytes wrap;
    const Bytes high = {0xFE, 0x00, 0xF3, 0x01, 0xFF};
    // 254 + 3 = 257, which wraps to index 1.
    SplitFrame(high.data(), high.size(), 254, wrap);
    EXPECT_EQ(wrap, (tSensorBytes{{1, {0x01}}}));
}

TEST(FrameSplit, Validity)
{
    const struct {
        Bytes frame;
        bool valid;
    } cases[] = {{{0xFE, 0xFF}, true}, {{0xFE, 0x01, 0xFE}, false}, {{0x00, 0x01, 0xFF}, false}, {{0xFE}, false}, {{}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameIsValid(c.frame.data(), c.frame.size()), c.valid);
    tSensorBytes split;
    SplitFrame(cases[0].frame.data(), 2, 0, split);
    EXPECT_TRUE(split.empty());
    const Bytes dump = {0xFE, 0x0A};
    const auto text = FrameHexDump(dump.data(), dump.size());
    EXPECT_EQ(std::string(text.begin(), text.end()), "0xFE 0x0A ");
}

} // namespace
