// The detectors against the simulated hub: opened from the sensor list, the dose-rate meter and
// the pulse counter plot the hub's pulse train, and the counter ends the whole run by itself.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/R057FM.h"
#include "sensors/calibrated/R077FM.h"

#include <QToolButton>

namespace {

class PulseCounterHubTest : public tHubMainFixture {};

// The counter's stop runs the main window's, which stops every window; made after the tick, it
// leaves the other windows their blocks and the run ends with N counts.
TEST_F(PulseCounterHubTest, TheCounterEndsTheRunOfAllWindowsAfterNPeriods)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"R077", "R057"});
    config.FramePeriodMs = 5;
    auto main = ConnectTo({config});
    ShowConnected(*main);
    auto* counter = qobject_cast<TfmR077*>(main->FindSensorWindow(0));
    auto* dose = qobject_cast<TfmR057*>(main->FindSensorWindow(1));
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(dose, nullptr);
    Prompts.AnswerInput(QStringLiteral("1"));
    counter->sbEditPeriod->click();
    Prompts.AnswerInput(QStringLiteral("2"));
    counter->sbCount->click();

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    ASSERT_TRUE(main->acMeasureStop->Enabled());
    EXPECT_TRUE(WaitUntil([&] { return !main->acMeasureStop->Enabled(); }, 15000, main.get()));
    EXPECT_EQ(counter->Line1->count(), 2);
    // Two pulses a second; the run's first sample may fall on the first one's high level.
    EXPECT_GE(counter->Line1->y(1), 2);
    EXPECT_TRUE(counter->sbEditPeriod->isEnabled());
    // The other window ran until the same stop and took it too.
    EXPECT_GT(dose->Line0->count(), 4);
    EXPECT_TRUE(dose->acToolsExport->isEnabled());
    EXPECT_FALSE(main->acMeasureStop->Enabled());
}

} // namespace
