// The accelerometer against the simulated hub: opened from the sensor list for both codes, a run
// at a real hub's rate drawing the axes, their sum and the signal level, and the zero levels set
// against the sensor's model.
#include "main/HubMainFixture.h"
#include "platform/Gauge.h"
#include "platform/ValueListEditor.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/N757FM.h"
#include "windows/SetZeroFM.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {
class N757HubTest : public tHubMainFixture {};
} // namespace

TEST_F(N757HubTest, BothCodesOpenTheWindowARunDrawsFourCurvesAndTheGauge)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"N757", "N759"});
    config.FramePeriodMs = 5;
    auto main = ConnectTo({config});
    auto* first = qobject_cast<TfmN757*>(main->FindSensorWindow(0));
    auto* second = qobject_cast<TfmN757*>(main->FindSensorWindow(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The sensor's range 0 and mode N.
    EXPECT_EQ(first->cbRange->currentIndex(), 0);
    EXPECT_EQ(first->cbMode->currentIndex(), 0);
    EXPECT_EQ(first->AdcRef(), 3.3);

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] { return first->Line3->count() >= 20 && second->Line3->count() >= 20; }, 8000,
                          main.get()));
    EXPECT_FALSE(first->cgSignal->isHidden());
    EXPECT_EQ(first->cgSignal->Progress(), 85); // the sensor's 85.9
    main->acMeasureStop->Execute();
    for (TfmN757* w : {first, second}) {
        ASSERT_GE(w->Line3->count(), 20);
        EXPECT_LE(w->Line3->count(), std::min({w->Line0->count(), w->Line1->count(), w->Line2->count()}));
        EXPECT_EQ(w->Line0->x(0), 0);
        EXPECT_DOUBLE_EQ(w->Line1->x(10), 10 * 0.01); // the sensor's 10 ms period
        EXPECT_TRUE(w->cgSignal->isHidden());
    }
}

TEST_F(N757HubTest, ZeroLevelsAreReadShownAndWrittenBack)
{
    auto main = Connect({{"N757"}});
    auto* w = qobject_cast<TfmN757*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    Hubs[0]->ClearRecords();
    QStringList rows, readings;
    Prompts.AnswerDialog([&](QDialog& d) {
        auto& fm = static_cast<TfmSetZero&>(d);
        rows = fm.vleData->Strings();
        readings = {fm.ZERO_X->text(), fm.ZERO_Y->text(), fm.ZERO_Z->text()};
        // The present Z reading becomes Z's zero.
        QTest::mouseDClick(fm.ZERO_Z, Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    w->acToolsSetZero->Execute();
    EXPECT_EQ(rows, QStringList({"ZERO_X=2048", "ZERO_Y=2048", "ZERO_Z=2048"}));
    EXPECT_EQ(readings, QStringList({"2050", "2047", "2790"}));
    const QList<QByteArray> sent = SensorCommands();
    ASSERT_GE(sent.size(), 12);
    EXPECT_EQ(sent.mid(0, 9), (QList<QByteArray>{"ZERO_X=?", "ZERO_Y=?", "ZERO_Z=?", "ZERO_X=2048", "ZERO_Y=2048",
                                                 "ZERO_Z=2048", "CURRENT_X=?", "CURRENT_Y=?", "CURRENT_Z=?"}));
    EXPECT_EQ(sent.mid(sent.size() - 3), (QList<QByteArray>{"ZERO_X=2048", "ZERO_Y=2048", "ZERO_Z=2790"}));
}
