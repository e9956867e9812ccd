// The volume-temperature and current-voltage windows against the simulated hub, from the
// sensor list: a run plots V(T) and I(U); a volume sensor that is not ready keeps the run from
// starting and says which sensor it is.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/D687FM.h"
#include "sensors/calibrated/V333FM.h"

#include <QToolButton>

namespace {
class VolumeAndIvHubTest : public tHubMainFixture {};
} // namespace

TEST_F(VolumeAndIvHubTest, BothWindowsOpenFromTheListAndPlotARun)
{
    // At the hub's real rate: a frame every 5 ms.
    hubsim::tHubConfig config = hubsim::MakeConfig({"V333", "D677"});
    config.FramePeriodMs = 5;
    for (hubsim::tPortConfig& port : config.Ports)
        port.Period = port.MinPeriod = 20000;
    auto main = ConnectTo({config});
    auto* iv = qobject_cast<TfmV333*>(main->FindSensorWindow(0));
    auto* volume = qobject_cast<TfmD687*>(main->FindSensorWindow(1));
    ASSERT_NE(iv, nullptr);
    ASSERT_NE(volume, nullptr);
    EXPECT_FALSE(volume->sbZero->isHidden());

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] { return iv->LineXY->count() >= 10 && volume->LineXY->count() >= 10; }, 15000,
                          main.get()));
    main->acMeasureStop->Execute();
    EXPECT_EQ(SensorCommands().count(QByteArray("READY=?")), 1) << "asked once, before the start";
    for (TfmTwoChannelMDI* w : std::initializer_list<TfmTwoChannelMDI*>{iv, volume}) {
        ASSERT_GE(w->LineXY->count(), 10);
        for (int k = 0; k < w->LineXY->count(); ++k) {
            ASSERT_EQ(w->LineXY->x(k), w->Line1->y(k));
            ASSERT_EQ(w->LineXY->y(k), w->Line0->y(k));
        }
    }
}

TEST_F(VolumeAndIvHubTest, AVolumeSensorThatIsNotReadyKeepsTheRunFromStarting)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"D687"});
    // The sensor keeps one readiness whatever sub-channel is selected.
    config.Ports[0].Keys["READY"].Value = "N";
    for (hubsim::tSubChannel& sub : config.Ports[0].SubChannels)
        sub.Keys["READY"].Value = "N";
    auto main = ConnectTo({config});
    auto* w = qobject_cast<TfmD687*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->sbZero->isHidden());

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    Prompts.AnswerMessage(mbOK);
    main->acMeasureStart->Execute();
    EXPECT_EQ(Prompts.Pending(), 0);
    ASSERT_FALSE(Prompts.MessageTexts().isEmpty());
    EXPECT_TRUE(Prompts.MessageTexts().last().contains(QStringLiteral("Датчик D687")));
    EXPECT_FALSE(main->acMeasureStop->Enabled());
    EXPECT_FALSE(Hubs[0]->IsStreaming());
}
