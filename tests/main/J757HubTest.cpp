// The syringe pump against the simulated hub: opened from the sensor list, driven by its buttons
// between runs and plotting a run.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/J757FM.h"

#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
class J757HubTest : public tHubMainFixture {};
} // namespace

TEST_F(J757HubTest, OpensFromTheListDrivesThePumpAndPlotsARun)
{
    auto main = Connect({{"J757"}});
    auto* pump = qobject_cast<TfmJ757*>(main->FindSensorWindow(0));
    ASSERT_NE(pump, nullptr);

    Hubs[0]->ClearRecords();
    // The diameter is asked for while the click is handled, so the answer must already be waiting.
    Prompts.AnswerInput(QStringLiteral("12.5"));
    QTest::mouseClick(pump->ToolButton4, Qt::LeftButton);
    QTest::mouseClick(pump->ToolButton2, Qt::LeftButton);
    pump->tmTimer();
    // Goes from one direction straight to the other without releasing ToolButton2 first. The
    // second click on ToolButton3 below ends the movement and adds no command: the list has one
    // DOWN and one UP.
    QTest::mouseClick(pump->ToolButton3, Qt::LeftButton);
    pump->tmTimer();
    QTest::mouseClick(pump->ToolButton3, Qt::LeftButton);
    QTest::mouseClick(pump->ToolButton1, Qt::LeftButton);
    EXPECT_EQ(SensorCommands(), (QList<QByteArray>{"DIAMETER=12.5", "DOWN", "UP", "ZERO"}));
    EXPECT_FALSE(pump->tm->isActive());

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] { return pump->Line0->count() >= 10; }, 5000, main.get()));
    main->acMeasureStop->Execute();
    // Guards the reads of points 8 and 9 below, since a failed wait does not end the test.
    ASSERT_GE(pump->Line0->count(), 10);
    // The plot starts at 0 here, with x growing from point to point.
    EXPECT_EQ(pump->Line0->x(0), 0);
    EXPECT_GT(pump->Line0->x(9), pump->Line0->x(8));
}
