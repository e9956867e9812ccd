// The light gates against the simulated hub: opened from the sensor list, their period set at the
// hub port, the bit stream drawn as step lines at a real hub's frame rate, and the joint mode and
// the magnet switched through the sensor.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/R753FM.h"
#include "sensors/calibrated/R756FM.h"
#include "sensors/calibrated/R757FM.h"
#include "windows/GateChart.h"

#include <QToolBar>
#include <QToolButton>
#include <cmath>

namespace {

class PhotogateHubTest : public tHubMainFixture {
protected:
    // The times of a step line's edges: points whose level differs from the point before.
    static std::vector<double> EdgeTimes(const chart::Series& line)
    {
        std::vector<double> times;
        for (int i = 1; i < line.count(); ++i)
            if (line.y(i) != line.y(i - 1))
                times.push_back(line.x(i));
        return times;
    }
    // A step line of `input` drawn from the hub's stream stands where the hub's wave says: it
    // starts at the first sample's level, and each edge sits at the time of the last sample
    // before a change, the old level before it and the new one after; no change is missing.
    static void ExpectFollowsWave(const chart::Series& line, const hubsim::tPortConfig& port, int input)
    {
        SCOPED_TRACE(input);
        const double step = port.Period * 1e-6;
        const double mid = (port.Wave.Min + port.Wave.Max) / 2.0;
        const auto level = [&](int64_t n) { return port.Wave.Value(n, n * port.Period, input) > mid ? 1.0 : 0.0; };
        ASSERT_GT(line.count(), 2);
        EXPECT_EQ(line.y(0), level(0));
        int edges = 0;
        for (int i = 2; i < line.count(); ++i) {
            if (line.y(i) == line.y(i - 1))
                continue;
            const int64_t n = std::llround(line.x(i) / step);
            EXPECT_EQ(level(n), line.y(i - 1)) << line.x(i);
            EXPECT_EQ(level(n + 1), line.y(i)) << line.x(i);
            ++edges;
        }
        int changes = 0;
        for (int64_t n = 2; n <= std::llround(line.x(line.count() - 1) / step); ++n)
            changes += level(n) != level(n - 1);
        EXPECT_EQ(edges, changes);
    }
    // A config of one photogate whose inputs follow a square wave of `cycle` seconds.
    static hubsim::tHubConfig Gate(const QByteArray& model, int periodUs, double cycle)
    {
        hubsim::tHubConfig config = hubsim::MakeConfig({model});
        config.FramePeriodMs = 5;
        hubsim::tPortConfig& port = config.Ports[0];
        port.Wave.Wave = hubsim::eWave::Square;
        port.Wave.PeriodS = cycle;
        port.Period = periodUs;
        return config;
    }
    // Whether the hub was asked `text`, letting the main window handle its messages meanwhile.
    bool HubAsked(TfmMain& main, const QByteArray& text)
    {
        return WaitUntil(
            [&] {
                for (const auto& record : Hubs[0]->Records())
                    if (record.Text() == text)
                        return true;
                return false;
            },
            3000, &main);
    }
    void RunUntil(TfmMain& main, const std::function<bool()>& done)
    {
        main.alMain->UpdateAll();
        main.acMeasureStart->Execute();
        EXPECT_TRUE(WaitUntil(done, 15000, &main));
        main.acMeasureStop->Execute();
    }
};

// At 200 µs each byte carries three samples, oldest first: read in another order, or as one
// sample a byte, the edges would fall elsewhere.
TEST_F(PhotogateHubTest, TheSingleGatePlotsThreeSamplesABytePerItsPeriod)
{
    auto main = ConnectTo({Gate("R757", 200, 0.04)});
    ShowConnected(*main);
    auto* w = qobject_cast<TfmR757*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(HubAsked(*main, "FREQ 0 200"));

    RunUntil(*main, [&] { return EdgeTimes(*w->Line0).size() >= 6; });
    ExpectFollowsWave(*w->Line0, Hubs[0]->Config().Ports[0], 0);
    // Two points per edge, the first sample doubled at 0.
    EXPECT_EQ(w->Line0->count(), 2 * int(EdgeTimes(*w->Line0).size()) + 2);
}

// Pairs by bit 7: inputs 2 and 3 come from their own bytes. Each input runs a quarter cycle
// after the one before, so a pair read into the wrong inputs shows.
TEST_F(PhotogateHubTest, TheTimerPlotsEachInputAndSwitchesJointModeAndMagnet)
{
    auto main = ConnectTo({Gate("R756", 1000, 0.02)});
    ShowConnected(*main);
    auto* w = qobject_cast<TfmR756*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(HubAsked(*main, "FREQ 0 1000"));
    for (int i = 0; i < TfmR756::InputCount; ++i)
        EXPECT_FALSE(w->Gate(i).Plot->isHidden()) << i;
    EXPECT_TRUE(w->acPower->Checked()); // the sensor's magnet is on

    RunUntil(*main, [&] {
        for (int i = 0; i < TfmR756::InputCount; ++i)
            if (EdgeTimes(*w->Gate(i).Line).size() < 3)
                return false;
        return true;
    });
    EXPECT_FALSE(w->acPower->Checked()); // switched off for the run
    for (int i = 0; i < TfmR756::InputCount; ++i)
        ExpectFollowsWave(*w->Gate(i).Line, Hubs[0]->Config().Ports[0], i);

    // Joint mode through the sensor: input 0 alone, from bit 4.
    Hubs[0]->ClearRecords();
    w->tbCooperative->click();
    ASSERT_TRUE(w->tbCooperative->isChecked());
    EXPECT_TRUE(w->tbCharts->isHidden());
    RunUntil(*main, [&] { return EdgeTimes(*w->Gate(0).Line).size() >= 3; });
    for (int i = 1; i < TfmR756::InputCount; ++i)
        EXPECT_EQ(w->Gate(i).Line->count(), 0) << i;
    ExpectFollowsWave(*w->Gate(0).Line, Hubs[0]->Config().Ports[0], 0);

    // The magnet, and its state read back from the sensor.
    w->tbPower->click();
    EXPECT_TRUE(w->acPower->Checked());
    w->SendCommand("POWER=?", 1);
    EXPECT_TRUE(w->acPower->Checked());
    const QList<QByteArray> sent = SensorCommands();
    EXPECT_TRUE(sent.contains("COOPERATIVE=A"));
    EXPECT_TRUE(sent.contains("AUTO_POWER=0"));
    EXPECT_TRUE(sent.contains("POWER=1"));
}

TEST_F(PhotogateHubTest, TheTwoInputTimerShowsItsTwoInputs)
{
    auto main = ConnectTo({Gate("R753", 1000, 0.02)});
    ShowConnected(*main);
    auto* w = qobject_cast<TfmR753*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Gate(0).Plot->isHidden());
    EXPECT_FALSE(w->Gate(1).Plot->isHidden());
    EXPECT_TRUE(w->Gate(2).Plot->isHidden());
    EXPECT_TRUE(w->Gate(3).Plot->isHidden());
    RunUntil(*main, [&] { return EdgeTimes(*w->Gate(1).Line).size() >= 2; });
    EXPECT_EQ(w->Gate(2).Line->count(), 0);
    EXPECT_GT(w->Gate(0).Line->count(), 0);
}

} // namespace
