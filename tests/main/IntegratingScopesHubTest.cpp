// The integrating oscilloscopes J857 and J833 against the simulated hub: opened from the sensor
// list, they draw sweeps of codes, switch the sensor into its integrating mode and plot levels.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/J833FM.h"
#include "sensors/decimal/J857V2FM.h"

#include <QToolButton>

namespace {

class IntegratingScopesHubTest : public tHubMainFixture {
protected:
    std::unique_ptr<TfmMain> Open(const QByteArray& code)
    {
        hubsim::tHubConfig config = hubsim::MakeConfig({code});
        config.FramePeriodMs = 5;
        return ConnectTo({config});
    }
    // One run until `done`, stopped whatever happened.
    static bool Run(TfmMain& main, const std::function<bool()>& done)
    {
        // Start's enabled state is only current after UpdateAll. A disabled Start returns false at
        // once, so the caller's assertion fails without a wait.
        main.alMain->UpdateAll();
        if (!main.acMeasureStart->Enabled())
            return false;
        main.acMeasureStart->Execute();
        // The result is kept rather than returned here, so that Stop is executed after a timeout
        // as well and the next run finds the window idle.
        const bool ok = WaitUntil(done, 5000, &main);
        main.acMeasureStop->Execute();
        return ok;
    }
    // Both bounds are inclusive. A line without points gives false, so a run that drew nothing
    // cannot pass as being within the range.
    static bool Within(const chart::Series& line, double low, double high)
    {
        for (int i = 0; i < line.count(); ++i)
            if (line.y(i) < low || line.y(i) > high)
                return false;
        return line.count() > 0;
    }
};

} // namespace

TEST_F(IntegratingScopesHubTest, TheRecorderDrawsSweepsThenLevels)
{
    auto main = Open("J857");
    auto* w = qobject_cast<TfmJ857V2*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PacketSize(), 1000);
    EXPECT_FALSE(w->Integrating());
    // 1000 codes × 10 µs = 10000 µs, so the axis ends at 10.0 and counts milliseconds. The last
    // code has number 999 and lies at 999 × 0.01 = 9.99.
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 10.0) << "1000 codes at 10 µs";

    ASSERT_TRUE(Run(*main, [&] { return w->Line0->count() == 1000; }));
    EXPECT_TRUE(Within(*w->Line0, -0.5, 0.5));
    EXPECT_NEAR(w->Line0->x(999), 9.99, 1e-9);

    w->sbLevel->click();
    EXPECT_TRUE(w->Integrating());
    // The period is in microseconds: 100000 µs is 0.1 s. The level plot counts seconds, which puts
    // the second level, x(1), at 0.1.
    EXPECT_EQ(w->GetFreqValue(), 100000) << "the sensor's level period";
    EXPECT_EQ(w->Plot0->leftAxis().min(), 20.0);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 110.0);
    ASSERT_TRUE(Run(*main, [&] { return w->Line0->count() >= 3; }));
    EXPECT_TRUE(Within(*w->Line0, 20, 110));
    EXPECT_NEAR(w->Line0->x(1), 0.1, 1e-9);

    // Back to sweeps: the sensor's own period for them again.
    w->sbLevel->click();
    // The same button switches both ways, so the second click has to undo the period and the axis
    // range that the first one changed.
    EXPECT_FALSE(w->Integrating());
    EXPECT_EQ(w->GetFreqValue(), 10);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 10.0);
    main.reset();
}

TEST_F(IntegratingScopesHubTest, TheTwoChannelScopeDrawsFramesThenLevelsOfBothChannels)
{
    auto main = Open("J833");
    auto* w = qobject_cast<TfmJ833*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    // A full frame is 101 points on each line. Waiting for both counts avoids stopping between the
    // two channels.
    ASSERT_TRUE(Run(*main, [&] { return w->Line0->count() == 101 && w->Line1->count() == 101; }));
    EXPECT_TRUE(Within(*w->Line1, -0.5, 0.5));

    w->sbLevel->click();
    EXPECT_TRUE(w->Integrating());
    ASSERT_TRUE(Run(*main, [&] { return w->Line0->count() >= 3 && w->Line1->count() >= 3; }));
    EXPECT_TRUE(Within(*w->Line0, 20, 110));
    EXPECT_TRUE(Within(*w->Line1, 20, 110));
    EXPECT_NEAR(w->Line1->x(0), 0.05, 1e-9);
    EXPECT_EQ(w->Plot0->leftAxis().min(), 20.0) << "the run keeps the level range";

    w->sbLevel->click();
    const QList<QByteArray> sent = SensorCommands();
    // The last LEVEL=0 is taken because an earlier one may stand in the list, and only the one
    // from this click is followed by the set-up under test.
    const qsizetype release = sent.lastIndexOf("LEVEL=0");
    // Without a match the index is -1, and the slice below would start at 3 and compare unrelated
    // commands.
    ASSERT_GE(release, 0);
    // Three other commands come between LEVEL=0 and this pair, hence the offset of 4; they are
    // left unchecked.
    EXPECT_EQ(sent.mid(release + 4, 2), (QList<QByteArray>{"CHANNELS=3", "FREQ=10"})) << "the oscilloscope's set-up";
    // A further run on the same window shows that the sensor really is back to sweeps: 101 points
    // again, near zero instead of between 20 and 110.
    ASSERT_TRUE(Run(*main, [&] { return w->Line0->count() == 101; }));
    EXPECT_TRUE(Within(*w->Line0, -0.5, 0.5));
    main.reset();
}
