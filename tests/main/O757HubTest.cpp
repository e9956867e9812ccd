// The voltage oscilloscope against the simulated hub: opened from the sensor list, sweeping in a
// run, and its sweep dialog's requests reaching the sensor in order.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/O757FM.h"
#include "sensors/decimal/O757_ParamsFM.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

class O757HubTest : public tHubMainFixture {};

} // namespace

TEST_F(O757HubTest, OpensFromTheListSweepsInARunAndSendsItsSettings)
{
    auto main = Connect({{"O757"}});
    auto* scope = qobject_cast<TfmO757*>(main->FindSensorWindow(0));
    ASSERT_NE(scope, nullptr);
    // The hub's ranges: 0, 1, 4 and 7 answer, the others say "None.".
    EXPECT_EQ(scope->cbScope->count(), 4);
    EXPECT_EQ(scope->cbScope->currentIndex(), 0);
    EXPECT_EQ(scope->Params()->edLevel->text(), QStringLiteral("1.5"));

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] { return scope->Line0->count() == 101; }, 5000, main.get()));
    main->acMeasureStop->Execute();
    ASSERT_EQ(scope->Line0->count(), 101);
    EXPECT_EQ(scope->Line0->x(0), 0);

    // At a real hub's rate (a frame every 5 ms) the sweeps come whole too.
    Hubs[0]->ClearRecords();
    main.reset();
    Hubs.clear();
    hubsim::tHubConfig fast = hubsim::MakeConfig({"O757"});
    fast.FramePeriodMs = 5;
    main = ConnectTo({fast});
    scope = qobject_cast<TfmO757*>(main->FindSensorWindow(0));
    ASSERT_NE(scope, nullptr);
    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] { return scope->Line0->count() == 101; }, 5000, main.get()));
    main->acMeasureStop->Execute();
    ASSERT_EQ(scope->Line0->count(), 101);
    EXPECT_DOUBLE_EQ(scope->Line0->x(100), 100 * scope->Line0->x(1));

    Hubs[0]->ClearRecords();
    Prompts.AnswerDialog([](QDialog& d) {
        auto& fm = static_cast<TfmO757_Params&>(d);
        fm.cbVoltPerDiv->setCurrentIndex(1);
        fm.cbFreq->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    scope->acSetParams->Execute();
    QList<QByteArray> expected{"MODE=?", "THRESHOLD=?", "DIRECTION=?", "SAMPLE=?", "HISTORY=?", "SCOPE=?", "FREQ=?",
                               "SCOPE=1", "MIN_VALUE=?", "MAX_VALUE=?", "MODE=N"};
    for (int r = 0; r <= 7; ++r)
        expected << "MINMAX " + QByteArray::number(r);
    expected << "SCOPE=?" << "DIRECTION=U" << "SAMPLE=100" << "SAMPLE=100" << "SAMPLE=?" << "FREQ=100"
             << "THRESHOLD=1.5" << "HISTORY=10";
    EXPECT_EQ(SensorCommands(), expected);
    // 100 samples of 100 µs.
    EXPECT_EQ(scope->Line0->xAxis().max(), 10);
}
