// The calibrated windows with set-up actions and the optical windows against the simulated hub:
// every code opens its own window from the sensor list, its set-up action reaches the sensor,
// and a run plots; D657 and N687 attached directly.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/D657FM.h"
#include "sensors/calibrated/G753FM.h"
#include "sensors/calibrated/N688FM.h"
#include "sensors/calibrated/Q857FM.h"
#include "sensors/calibrated/R657FM.h"
#include "sensors/calibrated/Z757FM.h"
#include "sensors/calibrated/Z973FM.h"
#include "services/StringTable.h"
#include "windows/GuiPause.h"

#include <QComboBox>
#include <QToolButton>
#include <algorithm>

namespace {

// Drives the main window against simulated hubs and checks three things: the commands that reached
// a sensor, what the window's controls then show, and what a run draws. A test connects through
// the base fixture or ConnectDirect, finds its window by row, works the window's own controls, and
// then reads the relayed commands with CommandsFrom or makes a run with Plots. Pauses the windows
// ask for are noted in Pauses through a hook held for the fixture's lifetime. Answers to prompts
// have to be scripted before the click that brings them.
class SetupWindowsHubTest : public tHubMainFixture {
protected:
    SetupWindowsHubTest() { SetGuiPauseHook([this](int ms) { Pauses.push_back(ms); }); }
    // The hook captures this fixture, so it is emptied here; left in place it would write into a
    // destroyed Pauses.
    ~SetupWindowsHubTest() override { SetGuiPauseHook({}); }

    // The commands hub `hub` relayed from the last `command` on.
    QList<QByteArray> CommandsFrom(const QByteArray& command, size_t hub = 0) const
    {
        const QList<QByteArray> all = SensorCommands(hub);
        // The last occurrence is taken because the same command may have been sent earlier in the
        // test. The result runs to the end of the log, so comparing it with a full list also
        // proves that nothing followed. A command never sent gives an empty list.
        const qsizetype at = all.lastIndexOf(command);
        return at < 0 ? QList<QByteArray>() : all.mid(at);
    }
    // A directly attached sensor of `code` (the pseudo-terminal has no carrier to wait for).
    std::unique_ptr<TfmMain> ConnectDirect(const QByteArray& code, int tuningMs = 2000)
    {
        Home.Write(QStringLiteral("veltrana.cfg"),
                   QByteArrayLiteral("UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nIgnoreCD=1\r\nTimeout=0\r\n"));
        hubsim::tHubConfig config = hubsim::MakeConfig({code}, true);
        config.TuningMs = tuningMs;
        // Period and least period are set together so that the period does not fall below its own
        // limit. At 100000 us a sensor gives ten samples a second.
        config.Ports[0].Period = config.Ports[0].MinPeriod = 100000;
        return ConnectTo({config});
    }
    static bool Plots(TfmMain& main, const std::vector<TfmCalibratedSensor*>& windows, int points)
    {
        main.alMain->UpdateAll();
        main.acMeasureStart->Execute();
        const bool plotted = WaitUntil([&] {
            return std::all_of(windows.begin(), windows.end(), [&](TfmCalibratedSensor* w) { return w->Line0->count() >= points; });
        }, 20000, &main);
        // The run is stopped on a timeout too, so a failed wait does not leave it going.
        main.acMeasureStop->Execute();
        return plotted;
    }

    // In milliseconds, in the order asked for; not cleared within a test, so counts add up over
    // its actions.
    std::vector<int> Pauses;
};

TEST_F(SetupWindowsHubTest, EveryCodeOpensItsWindowAndARunPlots)
{
    // The order of rows is the order of ports and windows: the fixed indices 2, 4, 5 and 10 below
    // depend on it and must move with any row inserted before them.
    const struct {
        const char* Code;
        const char* Class;
    } sensors[] = {
        {"G753", "TfmG753"}, {"L757", "TfmG753"}, {"Z757", "TfmZ757"}, {"R657", "TfmR657"},
        {"Q857", "TfmQ857"}, {"Z973", "TfmZ973"}, {"N687", "TfmN68X"}, {"N683", "TfmN68X"},
        {"N689", "TfmN68X"}, {"N686", "TfmN68X"}, {"N688", "TfmN688"}, {"N682", "TfmN682"},
    };
    QList<QByteArray> codes;
    for (const auto& sensor : sensors)
        codes << sensor.Code;
    auto main = ConnectTo(FourPortHubs(codes, 100000));
    ShowConnected(*main);
    const std::vector<TfmCalibratedSensor*> windows = WindowsOfRows<TfmCalibratedSensor>(*main, int(codes.size()));
    for (size_t i = 0; i < std::size(sensors); ++i) {
        SCOPED_TRACE(sensors[i].Code);
        ASSERT_NE(windows[i], nullptr);
        // Compares the exact class name; a cast would also accept a derived window.
        EXPECT_STREQ(windows[i]->metaObject()->className(), sensors[i].Class);
    }
    // What the sensors hold shows on the set-up controls.
    EXPECT_EQ(qobject_cast<TfmZ757*>(windows[2])->sbTemp->text(), QStringLiteral("T раствора,°C=20"));
    EXPECT_EQ(qobject_cast<TfmQ857*>(windows[4])->cbHeatMode->currentIndex(), 0);
    EXPECT_EQ(qobject_cast<TfmQ857*>(windows[4])->sbHigh->text(), QStringLiteral("Tmax = 30"));
    EXPECT_EQ(qobject_cast<TfmZ973*>(windows[5])->Concentration(), 400);
    EXPECT_EQ(qobject_cast<TfmN688*>(windows[10])->cbLedType->currentIndex(), 0);
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();

    // Not an assertion, so that after a timeout the loop below still names each code that fell
    // short.
    EXPECT_TRUE(Plots(*main, windows, 3));
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_GE(windows[i]->Line0->count(), 3) << sensors[i].Code;
}

TEST_F(SetupWindowsHubTest, SetUpActionsReachTheSensor)
{
    auto main = Connect({{"G753", "Z973", "N688", "R657"}});
    ShowConnected(*main);
    auto* g753 = qobject_cast<TfmG753*>(main->FindSensorWindow(0));
    auto* z973 = qobject_cast<TfmZ973*>(main->FindSensorWindow(1));
    auto* n688 = qobject_cast<TfmN688*>(main->FindSensorWindow(2));
    auto* r657 = qobject_cast<TfmR657*>(main->FindSensorWindow(3));
    ASSERT_TRUE(g753 && z973 && n688 && r657);

    g753->sbBalance->click();
    EXPECT_EQ(CommandsFrom("BALANCE"), QList<QByteArray>({"BALANCE"}));
    EXPECT_EQ(Pauses, std::vector<int>{3000});

    Prompts.AnswerInput(QStringLiteral("1200"));
    z973->sbCalibrate->click();
    EXPECT_EQ(CommandsFrom("Concentration(ppm)=1200"), QList<QByteArray>({"Concentration(ppm)=1200", "Calibr=1"}));
    // One pause from the balance above and 100 from this calibration.
    EXPECT_EQ(Pauses.size(), 101u);
    // The sensor keeps what it was told.
    z973->SendCommand("Concentration(ppm)=?", 39);
    EXPECT_EQ(z973->Concentration(), 1200);

    n688->cbLedType->setCurrentIndex(2);
    // Setting the index in code does not emit activated, which Qt keeps for a user's choice, so it
    // is emitted by hand.
    emit n688->cbLedType->activated(2);
    EXPECT_EQ(CommandsFrom("LED_SELECT=2"), QList<QByteArray>({"LED_SELECT=2"}));
    EXPECT_EQ(n688->cbLedType->currentIndex(), 2) << "the hub's acknowledgement keeps the choice";
    // Moved off the chosen item first, so that only the sensor's answer can bring back 2.
    n688->cbLedType->setCurrentIndex(0);
    n688->SendCommand("LED_SELECT=?", 39);
    EXPECT_EQ(n688->cbLedType->currentIndex(), 2);

    // A new length reads the sensor's range (0..57 mm) again in millilitres.
    Prompts.AnswerInput(QStringLiteral("114"));
    r657->btnL->click();
    EXPECT_EQ(CommandsFrom("MIN_VALUE=?"), QList<QByteArray>({"MIN_VALUE=?", "MAX_VALUE=?"}));
    // 57 mm of a 114 mm length is half of the 10 ml syringe: 5 ml.
    EXPECT_DOUBLE_EQ(r657->Plot0->leftAxis().max(), 5.0);
    EXPECT_EQ(Prompts.MessageTexts(), QStringList());
}

// The syringe's travel through the hub's stream: a constant 28.5 mm is 5 ml of a 10 ml syringe.
TEST_F(SetupWindowsHubTest, SyringeRunPlotsMillilitres)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"R657"});
    config.FramePeriodMs = 5;
    // Both wave values are 28.5, half of the 57 mm length: 28.5 / 57 * 10 = 5 ml.
    config.Ports[0].Wave = {hubsim::eWave::Constant, 28.5, 28.5, 1.0};
    config.Ports[0].Period = config.Ports[0].MinPeriod = 20000;
    auto main = ConnectTo({config});
    ShowConnected(*main);
    auto* w = qobject_cast<TfmR657*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Plots(*main, {w}, 10));
    // Every point is checked, the first included, so the conversion must already hold when the run
    // starts.
    for (int k = 0; k < w->Line0->count(); ++k)
        ASSERT_NEAR(w->Line0->y(k), 5.0, 1e-9) << k;
}

TEST_F(SetupWindowsHubTest, DirectD657IsAskedWhetherItIsReadyAndThenRuns)
{
    auto main = ConnectDirect("D657");
    ShowConnected(*main);
    auto* w = qobject_cast<TfmD657*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr) << "a D657 on a direct link opens its own window";
    EXPECT_TRUE(w->IsReady());
    EXPECT_TRUE(Plots(*main, {w}, 3));
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

TEST_F(SetupWindowsHubTest, DirectN687TunesItselfOnRequest)
{
    // Tuning is cut from the default 2000 ms to 300 ms, well inside the 10 s wait below.
    auto main = ConnectDirect("N687", 300);
    ShowConnected(*main);
    auto* w = qobject_cast<TfmN68X*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    Prompts.AnswerMessage(mbOK);
    w->bbSetup->click();
    EXPECT_TRUE(WaitUntil([&] { return !Prompts.Records().isEmpty(); }, 10000, main.get()));
    // Asserted, as the next line reads the first record.
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(15010));
}

} // namespace
