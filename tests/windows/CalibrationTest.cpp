/*
 * Checks the two calculations behind calibrated readings without opening a window. Calibrate turns
 * a raw code into a value through a table and a range; tPacketState gathers values into packets
 * and emits the points to draw. The Feed helper passes values through Add one by one and hands
 * back the time of the last point, so that each new point continues the curve.
 */
#include "windows/Calibration.h"

#include <gtest/gtest.h>
#include <climits>

TEST(Calibrate, InterpolatesAndKeepsTheTableRange)
{
    const tCalibrationTable table{{1000, 10}, {2000, 20}, {3000, 40}};
    struct tCase {
        double raw, min, max, expected;
    };
    // Codes outside the table follow the line of the nearest pair and are then held to the range.
    // 500 gives 10 - 5 = 5, raised to 8 when min is 8; 4000 gives 40 + 20 = 60, cut to 50 when max
    // is 50. 2500 lies halfway between 20 and 40.
    const tCase cases[] = {
        {2500, 0, 100, 30}, {500, 0, 100, 5}, {500, 8, 100, 8},     {4000, 0, 100, 60},
        {4000, 0, 50, 50},  {2000, 0, 100, 20}, {1000, 0, 100, 10}, {3000, 0, 100, 40},
    };
    for (const tCase& c : cases)
        EXPECT_DOUBLE_EQ(Calibrate(table, c.raw, c.min, c.max), c.expected) << c.raw;
    // 1234 is above the maximum of 100 but comes back unchanged, so the range is not applied when
    // there is nothing to interpolate.
    EXPECT_EQ(Calibrate({}, 1234, 0, 100), 1234) << "no table: the raw code";
    EXPECT_EQ(Calibrate({{5, 1}}, 1234, 0, 100), 1234) << "one point cannot interpolate";
}

TEST(Calibrate, CodesAtTheEndsOfTheIntRangeInterpolate)
{
    // A table file's codes of -1e300 and 1e300 come to the table as the int range's ends.
    const tCalibrationTable table{{INT_MIN, -100}, {INT_MAX, 100}};
    // The distance between the two codes does not fit in an int, so it must be computed in a wider
    // type. The exact middle is -0.5, hence the tolerance.
    EXPECT_NEAR(Calibrate(table, 0, -1000, 1000), 0, 1e-6);
    EXPECT_DOUBLE_EQ(Calibrate(table, 1e300, -1000, 1000), 1000);
    EXPECT_DOUBLE_EQ(Calibrate(table, -1e300, -50, 1000), -50);
}

namespace {

std::vector<QPointF> Feed(tPacketState& state, const tPacketSettings& settings, const std::vector<double>& values,
                          std::vector<QPointF> curve = {})
{
    for (double v : values) {
        std::vector<QPointF> points;
        // An empty curve passes no last time, and the first point then lands at 0.
        state.Add(v, settings, curve.empty() ? std::nullopt : std::optional<double>(curve.back().x()), points);
        curve.insert(curve.end(), points.begin(), points.end());
    }
    return curve;
}

} // namespace

TEST(PacketMode, EachValueIsAPacketAtTheDefaults)
{
    tPacketState state;
    // Restart comes before the first Add and takes the same packet count as the settings.
    state.Restart(1);
    const std::vector<QPointF> curve = Feed(state, {}, {1, 2, 3});
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_DOUBLE_EQ(curve[0].x(), 0.0);
    EXPECT_DOUBLE_EQ(curve[2].x(), 0.04);
    EXPECT_DOUBLE_EQ(curve[2].y(), 3.0);
}

TEST(PacketMode, AJumpShowsTheNextPacketsInDetail)
{
    tPacketSettings settings;
    settings.Timeout = 0.1;
    settings.PacketCount = 2;
    settings.Deflection = 5;
    tPacketState state;
    state.Restart(settings.PacketCount);

    std::vector<QPointF> curve = Feed(state, settings, {1, 1, 1, 1, 1});
    ASSERT_EQ(curve.size(), 1u) << "a run begins with mean points; a packet is five values";
    EXPECT_NEAR(curve[0].x(), 0.0, 1e-12);

    // The jump comes inside a packet: that packet and the next are drawn value by value.
    curve = Feed(state, settings, {1, 1, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, curve);
    // The earlier mean, two packets of five drawn singly, and one mean for the last five values.
    ASSERT_EQ(curve.size(), 1u + 10u + 1u);
    EXPECT_NEAR(curve[1].x(), 0.02, 1e-12);
    EXPECT_NEAR(curve[10].x(), 0.2, 1e-12);
    EXPECT_NEAR(curve[11].x(), 0.3, 1e-12) << "then one mean point per packet, 0.1 s apart";
    EXPECT_DOUBLE_EQ(curve[11].y(), 10.0);
}

TEST(PacketMode, APacketNeverPassesTheBuffer)
{
    tPacketSettings settings;
    // At 0.02 s a value this asks for 50000 values, so a packet has to close at Capacity instead.
    // Twice Capacity therefore closes two and leaves nothing over.
    settings.Timeout = 1000; // far beyond 2000 periods
    tPacketState state;
    state.Restart(1);
    std::vector<QPointF> points;
    int closed = 0;
    for (int i = 0; i < tPacketState::Capacity * 2; ++i)
        closed += state.Add(1.0, settings, std::nullopt, points) ? 1 : 0;
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(state.Length(), 0);
}
