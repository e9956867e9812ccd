// The two-channel oscilloscope against the simulated hub: opened from the sensor list, its set-up
// reaching the sensor in order, frames of both channels in a run.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/J853FM.h"

namespace {

class J853HubTest : public tHubMainFixture {};

} // namespace

TEST_F(J853HubTest, OpensFromTheListSetsUpTheSensorAndDrawsFramesOfBothChannels)
{
    // Both model codes must open the same window class and send the same set-up.
    for (const QByteArray code : {"J853", "J873"}) {
        // ConnectTo appends to Hubs, while SensorCommands reads hub 0 by default. Without
        // clearing, the second pass would check the commands of the first pass's hub and offer
        // that hub's port again.
        Hubs.clear();
        hubsim::tHubConfig config = hubsim::MakeConfig({code});
        config.FramePeriodMs = 5;
        auto main = ConnectTo({config});
        auto* scope = qobject_cast<TfmJ853*>(main->FindSensorWindow(0));
        ASSERT_NE(scope, nullptr) << code.constData();

        const QList<QByteArray> sent = SensorCommands();
        // The set-up is sent twice in a row: four commands first, then five, the second time with
        // FREQ=10 after CHANNELS=3.
        const QList<QByteArray> setUp{"CHANNELS=3", "PACKET_SIZE=101", "START_CHANNEL=N", "HISTORY_SIZE=0",
                                      "CHANNELS=3", "FREQ=10", "PACKET_SIZE=101", "START_CHANNEL=N", "HISTORY_SIZE=0"};
        ASSERT_GE(sent.size(), setUp.size());
        EXPECT_EQ(sent.first(), QByteArray("PACKET_SIZE=?"));
        // Only the tail is compared, because queries such as PACKET_SIZE=? come before the set-up.
        // The size check above keeps the start of the slice from going negative.
        EXPECT_EQ(sent.mid(sent.size() - setUp.size()), setUp);
        EXPECT_EQ(scope->GetFreqValue(), 10);

        main->alMain->UpdateAll();
        ASSERT_TRUE(main->acMeasureStart->Enabled());
        main->acMeasureStart->Execute();
        // 101 points on each line match the PACKET_SIZE=101 sent during the set-up.
        EXPECT_TRUE(WaitUntil([&] { return scope->Line0->count() == 101 && scope->Line1->count() == 101; }, 5000,
                              main.get()));
        main->acMeasureStop->Execute();
        ASSERT_EQ(scope->Line1->count(), 101);
        // Codes 0..4095 lie on the screen about the zero lines in the middle.
        for (chart::Series* line : {scope->Line0, scope->Line1})
            for (int i = 0; i < line->count(); ++i)
                ASSERT_TRUE(line->y(i) >= -0.5 && line->y(i) <= 0.5) << line->y(i);
        // Point 100 at 10 µs per point lies at 1000 µs, shown as 1.0 on a millisecond axis.
        EXPECT_DOUBLE_EQ(scope->Line0->x(100), 1.0);
        EXPECT_TRUE(scope->StaticMarker0->visible());
        main.reset();
    }
}

TEST_F(J853HubTest, DrawsOnTheSecondPortBesideAnotherStreamingSensor)
{
    struct tCase {
        QList<QByteArray> Models;
        int FramePeriodMs;
    };
    // Varies the neighbour on the first port and the frame period: Q717 at 100 ms, then another
    // J853 at 100 ms and at 5 ms. The scope has to pick its own bytes out of frames that carry
    // both sensors.
    for (const tCase& c : {tCase{{"Q717", "J853"}, 100}, tCase{{"J853", "J853"}, 100}, tCase{{"J853", "J853"}, 5}}) {
        const QList<QByteArray>& models = c.Models;
        Hubs.clear();
        hubsim::tHubConfig config = hubsim::MakeConfig(models);
        config.FramePeriodMs = c.FramePeriodMs;
        auto main = ConnectTo({config});
        // Row 1 is the sensor on the second port, the last one in each list of models.
        auto* scope = qobject_cast<TfmJ853*>(main->FindSensorWindow(1));
        ASSERT_NE(scope, nullptr) << models.join(' ').constData();

        main->alMain->UpdateAll();
        ASSERT_TRUE(main->acMeasureStart->Enabled());
        main->acMeasureStart->Execute();
        // A timeout is recorded without leaving the test, so the run is still stopped and the
        // remaining cases are tried; the message names the models and the frame period.
        EXPECT_TRUE(WaitUntil([&] { return scope->Line0->count() == 101 && scope->Line1->count() == 101; }, 5000,
                              main.get()))
            << models.join(' ').constData() << ' ' << c.FramePeriodMs;
        main->acMeasureStop->Execute();
        main.reset();
    }
}
