// Start after a hub failed: a start that cannot succeed leaves the windows' data of the last run
// as it was; a start on a hub that answers clears them and runs.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "services/StringTable.h"
#include "windows/DatChartMDIFM.h"

#include <QComboBox>
#include <functional>

namespace {

class StartAfterHubFailureTest : public tHubMainFixture {
public:
    // The cases' fault steps reach the hubs and the window through the fixture.
    using tHubMainFixture::Hubs;
    using tHubMainFixture::Prompts;

protected:
    // A thermometer on a hub framing every 5 ms, as real hubs do.
    TfmDatChartMDI* ConnectThermometer()
    {
        hubsim::tHubConfig config = hubsim::MakeConfig({"Q717"});
        config.FramePeriodMs = 5;
        Main = ConnectTo({config});
        auto* sensor = qobject_cast<TfmDatChartMDI*>(Main->FindSensorWindow(0));
        EXPECT_NE(sensor, nullptr);
        return sensor;
    }
    void Start()
    {
        Main->alMain->UpdateAll();
        ASSERT_TRUE(Main->acMeasureStart->Enabled());
        Main->acMeasureStart->Execute();
    }
    // Starts a run and waits until the window has drawn `points` points.
    bool RunUntil(TfmDatChartMDI& sensor, int points)
    {
        Start();
        return WaitUntil([&] { return sensor.Line0->count() >= points; }, 15000, Main.get());
    }

public:
    std::unique_ptr<TfmMain> Main;
};

} // namespace

TEST_F(StartAfterHubFailureTest, AStartOnAHubThatDoesNotAnswerKeepsTheDataAndSaysWhy)
{
    struct tCase {
        const char* Name;
        std::function<void(StartAfterHubFailureTest&)> Fail; // with the run on
        int Message;
    };
    const tCase cases[] = {
        // The hub is gone mid-run: the run stops by itself with its own message, and the port can
        // no longer be written.
        {"a hub killed during the run",
         [](StartAfterHubFailureTest& t) {
             t.Prompts.AnswerMessage(mbOK);
             t.Hubs[0]->Stop();
             EXPECT_TRUE(WaitUntil([&] { return !t.Main->acMeasureStop->Enabled() && t.Prompts.Pending() == 0; },
                                   5000, t.Main.get()));
         },
         10003},
        // The hub froze after the run was stopped: the request goes out, nothing comes back.
        {"a hub silent after the stop",
         [](StartAfterHubFailureTest& t) {
             t.Main->acMeasureStop->Execute();
             t.Hubs[0]->AddFault({hubsim::tFault::eKind::Silence});
         },
         10002},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Main.reset();
        Hubs.clear();
        TfmDatChartMDI* sensor = ConnectThermometer();
        ASSERT_NE(sensor, nullptr);
        ASSERT_TRUE(RunUntil(*sensor, 20));
        c.Fail(*this);
        ASSERT_FALSE(Main->acMeasureStop->Enabled());
        const int points = sensor->Line0->count();
        Prompts.Clear();
        Prompts.AnswerMessage(mbOK);

        Start();
        EXPECT_FALSE(Main->acMeasureStop->Enabled());
        EXPECT_TRUE(Main->acMeasureStart->Enabled());
        EXPECT_TRUE(Main->cbMode->isEnabled());
        EXPECT_EQ(sensor->Line0->count(), points);
        ASSERT_EQ(Prompts.Records().size(), 1);
        EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
        EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(c.Message));
    }
}

TEST_F(StartAfterHubFailureTest, AStartOnAHubThatAnswersClearsTheWindowsAndRuns)
{
    TfmDatChartMDI* sensor = ConnectThermometer();
    ASSERT_NE(sensor, nullptr);
    ASSERT_TRUE(RunUntil(*sensor, 20));
    Main->acMeasureStop->Execute();
    const int points = sensor->Line0->count();

    Start();
    EXPECT_TRUE(Main->acMeasureStop->Enabled());
    EXPECT_LT(sensor->Line0->count(), points);
    EXPECT_TRUE(WaitUntil([&] { return sensor->Line0->count() >= 20; }, 15000, Main.get()));
    Main->acMeasureStop->Execute();
    EXPECT_TRUE(Prompts.Records().isEmpty());
}
