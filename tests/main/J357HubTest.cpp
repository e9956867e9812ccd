// The motorised position sensor against the simulated hub: opened from the sensor list, stepped
// and zeroed between runs, plotting a run, and refusing a run while the sensor is not ready.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/J357FM.h"

#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
class J357HubTest : public tHubMainFixture {};
} // namespace

TEST_F(J357HubTest, OpensFromTheListStepsZeroesAndPlotsARun)
{
    auto main = Connect({{"J357"}});
    auto* motor = qobject_cast<TfmJ357*>(main->FindSensorWindow(0));
    ASSERT_NE(motor, nullptr);

    // Drops the requests made while the window opened, so the list compared below holds only what
    // the buttons and ticks send.
    Hubs[0]->ClearRecords();
    QTest::mouseClick(motor->ToolButton3, Qt::LeftButton);
    ASSERT_TRUE(motor->ToolButton3->isChecked());
    // The timer's handler is called directly, which gives a known number of steps without waiting
    // for tm: two calls, two STEP=+ commands.
    motor->tmTimer();
    motor->tmTimer();
    EXPECT_TRUE(motor->ToolButton3->isChecked()) << "acknowledged steps go on";
    QTest::mouseClick(motor->ToolButton1, Qt::LeftButton);
    EXPECT_FALSE(motor->ToolButton3->isChecked());
    EXPECT_FALSE(motor->tm->isActive());
    // Both buttons ask READY=? before acting: the first query precedes the steps, the second
    // precedes ZERO.
    EXPECT_EQ(SensorCommands(), (QList<QByteArray>{"READY=?", "STEP=+", "STEP=+", "READY=?", "ZERO"}));

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    // Stepping by hand is locked while a run is on and given back once Stop has been executed.
    EXPECT_FALSE(motor->ToolButton3->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return motor->Line0->count() >= 5; }, 5000, main.get()));
    main->acMeasureStop->Execute();
    // The wait above only records a failure, so that the run is still stopped; this check then
    // guards the access to the first point.
    ASSERT_GE(motor->Line0->count(), 5);
    EXPECT_DOUBLE_EQ(motor->Line0->x(0), 0.05);
    EXPECT_TRUE(motor->ToolButton3->isEnabled());
    EXPECT_EQ(SensorCommands().back(), QByteArray("ZERO"));
}

TEST_F(J357HubTest, ARunIsRefusedWhileTheSensorIsNotReady)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"J357"});
    // The simulated sensor will answer READY=? with N. This has to be set before ConnectTo, which
    // builds the hub from the configuration.
    config.Ports[0].Keys["READY"].Value = "N";
    auto main = ConnectTo({config});
    auto* motor = qobject_cast<TfmJ357*>(main->FindSensorWindow(0));
    ASSERT_NE(motor, nullptr);

    QTest::mouseClick(motor->ToolButton3, Qt::LeftButton);
    EXPECT_FALSE(motor->ToolButton3->isChecked()) << "the button springs back";

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    // The answer is queued beforehand because the message appears while Start executes. Nothing
    // left pending afterwards proves that it was shown.
    Prompts.AnswerMessage(mbOK);
    main->acMeasureStart->Execute();
    EXPECT_EQ(Prompts.Pending(), 0) << "the run's refusal was shown";
    EXPECT_FALSE(main->acMeasureStop->Enabled());
    EXPECT_EQ(motor->Line0->count(), 0);
}
