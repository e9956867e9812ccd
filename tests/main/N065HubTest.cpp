// The turbidity sensor against the simulated hub: opened from the sensor list, balanced to the
// ambient light, plotting a run, and refused a run while it reports itself not ready.
#include "main/HubMainFixture.h"
#include "hubsim/ModelTables.h"
#include "platform/Action.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/N065FM.h"

#include <QPushButton>
#include <QTest>

namespace {
class N065HubTest : public tHubMainFixture {};
} // namespace

// The balance is stepped by calling Tick directly, so the test depends on no timer; the loop is
// bounded, and a balance that never finished would fail the check after it instead of hanging.
TEST_F(N065HubTest, BalancesThenPlotsARun)
{
    auto main = Connect({{"N065"}});
    auto* w = qobject_cast<TfmN065*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);

    // Drops the commands exchanged while connecting, so that the list compared below holds only
    // what the balance sent.
    Hubs[0]->ClearRecords();
    QTest::mouseClick(w->bbSetup, Qt::LeftButton);
    ASSERT_TRUE(w->Balance->Running());
    // The hub's sensor adjusts twice, then is set up.
    for (int i = 0; i < 3 && w->Balance->Running(); ++i)
        w->Balance->Tick();
    EXPECT_FALSE(w->Balance->Running());
    EXPECT_EQ(w->Balance->Passes(), 3);
    // One BALANCE starts it, then each of the three passes asks READY once; the third answer ends
    // it.
    EXPECT_EQ(SensorCommands(), (QList<QByteArray>{"BALANCE", "READY=?", "READY=?", "READY=?"}));

    // Refreshes the actions' enabled states, which the next line relies on.
    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    // Balancing is barred during a run, and the button comes back once the run is stopped.
    EXPECT_FALSE(w->bbSetup->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return w->Line0->count() >= 5; }, 5000, main.get()));
    main->acMeasureStop->Execute();
    EXPECT_TRUE(w->bbSetup->isEnabled());
    ASSERT_GE(w->Line0->count(), 5);
    EXPECT_DOUBLE_EQ(w->Line0->x(0), 0.05);
}

TEST_F(N065HubTest, ARunIsRefusedWhileTheSensorAnswersZero)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"N065"});
    // The answer is put into the configuration before the hub starts, so the sensor reports 0 from
    // its first READY query on.
    ASSERT_TRUE(hubsim::AddKeyEntry(config.Ports[0], "READY", "0"));
    auto main = ConnectTo({config});
    auto* w = qobject_cast<TfmN065*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    // Queued before the start, because the refusal box is answered while Execute is still running.
    Prompts.AnswerMessage(mbOK);
    main->acMeasureStart->Execute();
    // No answer left over means the box did open, so there is a last message to read below.
    ASSERT_EQ(Prompts.Pending(), 0);
    EXPECT_EQ(Prompts.MessageTexts().back(),
              QStringLiteral("Внимание! Невозможно начать измерения.\r\nДатчик N065, подключенный к порту 0, не готов к "
                             "проведению измерений."));
    // Start was enabled, so the refusal came from the attempt itself; with Stop disabled and no
    // points, no run began.
    EXPECT_FALSE(main->acMeasureStop->Enabled());
    EXPECT_EQ(w->Line0->count(), 0);
}
