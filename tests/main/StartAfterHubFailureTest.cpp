// Start after a hub failed: a start that cannot succeed leaves the windows' data of the last run
// as it was; a start on a hub that answers clears them and runs.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "services/StringTable.h"
#include "windows/DatChartMDIFM.h"

#include <QComboBox>
#include <QLineEdit>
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
    // The same thermometer attached directly, streaming its raw decimal bytes.
    TfmDatChartMDI* ConnectDirectThermometer()
    {
        Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nIgnoreCD=1\r\nTimeout=0\r\n"));
        hubsim::tHubConfig config = hubsim::MakeConfig({"Q717"}, true);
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
    // Runs until the window has drawn 21 points and stops the run; with `stopLost` every stop
    // request of that stop gets lost, and the device streams on.
    void RunAndStop(TfmDatChartMDI& sensor, bool stopLost)
    {
        ASSERT_TRUE(RunUntil(sensor, 21));
        if (stopLost)
            Hubs[0]->AddFault({hubsim::tFault::eKind::StopLost});
        Main->acMeasureStop->Execute();
        ASSERT_EQ(Hubs[0]->IsStreaming(), stopLost);
        Hubs[0]->ClearFaults();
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
        EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(c.Message) + QStringLiteral("\r\nПорт: ") + Hubs[0]->SlavePath());
    }
}

TEST_F(StartAfterHubFailureTest, AStartOnAHubThatAnswersClearsTheWindowsAndRuns)
{
    // A hub that went on streaming after its stop answers the start's question with its frames,
    // and a directly attached sensor with a first byte that looks like a refusal: it is sent the
    // stop request and drained first, and then answers.
    for (const bool direct : {false, true}) {
    for (const bool stopLost : {false, true}) {
        SCOPED_TRACE(std::string(direct ? "direct sensor, " : "hub, ") + (stopLost ? "the stop lost on the line" : "stopped"));
        Main.reset();
        Hubs.clear();
        TfmDatChartMDI* sensor = direct ? ConnectDirectThermometer() : ConnectThermometer();
        ASSERT_NE(sensor, nullptr);
        // Every stop request of the run's end is lost; the line carries them again later.
        ASSERT_NO_FATAL_FAILURE(RunAndStop(*sensor, stopLost));
        const int points = sensor->Line0->count();

        Start();
        EXPECT_TRUE(Main->acMeasureStop->Enabled());
        EXPECT_LT(sensor->Line0->count(), points);
        EXPECT_TRUE(WaitUntil([&] { return sensor->Line0->count() >= 20; }, 15000, Main.get()));
        Main->acMeasureStop->Execute();
        EXPECT_FALSE(Hubs[0]->IsStreaming());
        EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
    }
    }
}

TEST_F(StartAfterHubFailureTest, ACountThatRefusesTheStartLeavesEveryWindowsData)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q717", "Q717"});
    config.FramePeriodMs = 5;
    Main = ConnectTo({config});
    const std::vector<TfmDatChartMDI*> windows = WindowsOfRows<TfmDatChartMDI>(*Main, 2);
    ASSERT_TRUE(windows[0] && windows[1]);
    Start();
    ASSERT_TRUE(WaitUntil([&] { return windows[0]->Line0->count() >= 21 && windows[1]->Line0->count() >= 21; }, 15000,
                          Main.get()));
    Main->acMeasureStop->Execute();
    const int points[] = {windows[0]->Line0->count(), windows[1]->Line0->count()};

    // Typed in either window: the other one is asked as well before anything is cleared.
    const struct {
        size_t Window;
        const char* Typed;
    } cases[] = {{0, "0"}, {1, "0"}, {0, "2000000000"}, {1, "10001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        windows[c.Window]->edAVG->setText(QString::fromLatin1(c.Typed));
        Prompts.Clear();
        Prompts.AnswerMessage(mbOK);
        Start();
        EXPECT_FALSE(Main->acMeasureStop->Enabled());
        EXPECT_TRUE(Main->cbMode->isEnabled());
        EXPECT_TRUE(windows[0]->edAVG->isEnabled());
        EXPECT_EQ(windows[0]->Line0->count(), points[0]);
        EXPECT_EQ(windows[1]->Line0->count(), points[1]);
        ASSERT_EQ(Prompts.Records().size(), 1);
        EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("'%1' не является допустимым числом усреднений.\r\n"
                                                            "Введите целое число от 1 до 10000.")
                                                 .arg(QString::fromLatin1(c.Typed)));
        windows[c.Window]->edAVG->setText(QStringLiteral("1"));
    }
    EXPECT_FALSE(Hubs[0]->IsStreaming());
}

TEST_F(StartAfterHubFailureTest, AHubLeftStreamingByAProgramThatEndedMidRunIsFoundAndResets)
{
    // A directly attached sensor too: its first byte to the question looks like a refusal.
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct sensor" : "hub");
        Main.reset();
        Hubs.clear();
        Prompts.Clear();
        TfmDatChartMDI* sensor = direct ? ConnectDirectThermometer() : ConnectThermometer();
        ASSERT_NE(sensor, nullptr);
        ASSERT_TRUE(RunUntil(*sensor, 20));
        // The program ends mid-run without a stop byte reaching the hub.
        Hubs[0]->AddFault({hubsim::tFault::eKind::StopLost});
        Main.reset();
        ASSERT_TRUE(Hubs[0]->IsStreaming());
        Hubs[0]->ClearFaults();

        Main = std::make_unique<TfmMain>(&DataModule);
        Main->alMain->UpdateAll();
        Main->acMeasureConnect->Execute();
        // One row for the hub's one port, with the sensor's name: not a garbage name and no port.
        EXPECT_EQ(Column(*Main, 1), QStringList{QStringLiteral("Q717")});
        EXPECT_FALSE(Hubs[0]->IsStreaming());

        Prompts.AnswerMessage(mbYes).AnswerMessage(mbOK);
        Main->acMeasureReset->Execute();
        ASSERT_EQ(Prompts.Records().size(), 2);
        EXPECT_EQ(Prompts.Records()[1].Text, LoadStr(15002));
    }
}

TEST_F(StartAfterHubFailureTest, AResetOfAHubLeftStreamingStopsItFirstAndAFailedOneKeepsTheWindows)
{
    TfmDatChartMDI* sensor = ConnectThermometer();
    ASSERT_NE(sensor, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunAndStop(*sensor, true));
    const int points = sensor->Line0->count();

    // A reset that fails leaves the list, the window and its points as they were.
    Hubs[0]->AddFault({hubsim::tFault::eKind::Refuse, "RESET", 1, 0, "RESET: Error."});
    Prompts.AnswerMessage(mbYes).AnswerMessage(mbOK);
    Main->acMeasureReset->Execute();
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[1].Text, LoadStr(15003));
    EXPECT_FALSE(Hubs[0]->IsStreaming());
    EXPECT_EQ(Main->FindSensorWindow(0), sensor);
    EXPECT_EQ(sensor->Line0->count(), points);
    EXPECT_EQ(Column(*Main, 1), QStringList{QStringLiteral("Q717")});

    // Left streaming again, the hub takes its reset: the list is made afresh.
    ASSERT_NO_FATAL_FAILURE(RunAndStop(*sensor, true));
    Prompts.Clear();
    Prompts.AnswerMessage(mbYes).AnswerMessage(mbOK);
    Main->acMeasureReset->Execute();
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[1].Text, LoadStr(15002));
    EXPECT_FALSE(Hubs[0]->IsStreaming());
    EXPECT_EQ(Column(*Main, 1), QStringList{QStringLiteral("Q717")});
    EXPECT_NE(Main->FindSensorWindow(0), nullptr);
}

TEST_F(StartAfterHubFailureTest, AStartWithOneOfThreeHubsGoneNamesItsPort)
{
    Main = Connect({{"Q717"}, {"Q717"}, {"Q717"}});
    ASSERT_EQ(Column(*Main, 1), QStringList({"Q717", "Q717", "Q717"}));
    Hubs[1]->Stop();
    Prompts.AnswerMessage(mbOK);
    Start();
    EXPECT_FALSE(Main->acMeasureStop->Enabled());
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(10003) + QStringLiteral("\r\nПорт: ") + Hubs[1]->SlavePath());
    EXPECT_FALSE(Hubs[0]->IsStreaming());
    EXPECT_FALSE(Hubs[2]->IsStreaming());
}
