// The three-axis motion windows against the simulated hub: the accelerometers (N757, N759), the
// accelerometer-gyroscopes (N777, N779) and the gyroscope (N756) opened from the sensor list, a run at a real hub's rate drawing the axes, their
// sum and the signal level, and the zero levels set against each sensor's model.
#include "main/HubMainFixture.h"
#include "platform/Gauge.h"
#include "platform/ValueListEditor.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/N756FM.h"
#include "sensors/decimal/N757FM.h"
#include "sensors/decimal/N777FM.h"
#include "windows/SetZeroFM.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>

namespace {
class ThreeAxisHubTest : public tHubMainFixture {
protected:
    // The sensor's zero levels read into the dialog with its present readings, the present Z
    // reading taken as Z's zero, and the rows written back on OK. The sensor answers its zero
    // settings with an echo that the OK sends do not read, so nothing else is asked of this hub
    // afterwards.
    void SetZeroLevels(const char* code, const QStringList& readings)
    {
        auto main = Connect({{code}});
        auto* w = qobject_cast<TfmThreeAxisMDI*>(main->FindSensorWindow(0));
        ASSERT_NE(w, nullptr);
        Hubs[0]->ClearRecords();
        QStringList rows, shown;
        Prompts.AnswerDialog([&](QDialog& d) {
            auto& fm = static_cast<TfmSetZero&>(d);
            rows = fm.vleData->Strings();
            shown = {fm.ZERO_X->text(), fm.ZERO_Y->text(), fm.ZERO_Z->text()};
            QTest::mouseDClick(fm.ZERO_Z, Qt::LeftButton);
            return int(QDialog::Accepted);
        });
        w->acToolsSetZero->Execute();
        EXPECT_EQ(rows, QStringList({"ZERO_X=2048", "ZERO_Y=2048", "ZERO_Z=2048"}));
        EXPECT_EQ(shown, readings);
        // The hub takes the last writes on its own thread, which a busy machine may run late.
        WaitUntil([this] { return SensorCommands().size() >= 12; }, 5000);
        const QList<QByteArray> sent = SensorCommands();
        ASSERT_GE(sent.size(), 12);
        EXPECT_EQ(sent.mid(0, 9), (QList<QByteArray>{"ZERO_X=?", "ZERO_Y=?", "ZERO_Z=?", "ZERO_X=2048", "ZERO_Y=2048",
                                                     "ZERO_Z=2048", "CURRENT_X=?", "CURRENT_Y=?", "CURRENT_Z=?"}));
        EXPECT_EQ(sent.mid(sent.size() - 3),
                  (QList<QByteArray>{"ZERO_X=2048", "ZERO_Y=2048", "ZERO_Z=" + readings[2].toLatin1()}));
    }
};
} // namespace

TEST_F(ThreeAxisHubTest, EachCodeOpensItsWindowAndARunDrawsFourCurvesAndTheGauge)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"N757", "N759", "N756"});
    config.FramePeriodMs = 5;
    auto main = ConnectTo({config});
    auto* first = qobject_cast<TfmN757*>(main->FindSensorWindow(0));
    auto* second = qobject_cast<TfmN757*>(main->FindSensorWindow(1));
    auto* gyro = qobject_cast<TfmN756*>(main->FindSensorWindow(2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(gyro, nullptr);
    // The accelerometer's range 0 and mode N; the gyroscope's mode N and its own value range.
    EXPECT_EQ(first->cbRange->currentIndex(), 0);
    EXPECT_EQ(first->cbMode->currentIndex(), 0);
    EXPECT_EQ(first->AdcRef(), 3.3);
    EXPECT_EQ(gyro->cbMode->currentText(), QStringLiteral("Угл. скорость"));
    EXPECT_EQ(gyro->Line0->yAxis().max(), 160);

    const std::vector<TfmThreeAxisMDI*> windows{first, second, gyro};
    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil(
        [&] { return std::all_of(windows.begin(), windows.end(), [](auto* w) { return w->Line3->count() >= 20; }); },
        8000, main.get()));
    EXPECT_FALSE(gyro->cgSignal->isHidden());
    EXPECT_EQ(gyro->cgSignal->Progress(), 85); // the sensor's 85.9
    main->acMeasureStop->Execute();
    for (TfmThreeAxisMDI* w : windows) {
        ASSERT_GE(w->Line3->count(), 20) << w->GetModelCode().toStdString();
        EXPECT_LE(w->Line3->count(), std::min({w->Line0->count(), w->Line1->count(), w->Line2->count()}));
        EXPECT_EQ(w->Line0->x(0), 0);
        EXPECT_DOUBLE_EQ(w->Line1->x(10), 10 * 0.01); // the sensors' 10 ms period
        EXPECT_TRUE(w->cgSignal->isHidden());
        EXPECT_FALSE(w->bb0->isHidden());
    }
}

TEST_F(ThreeAxisHubTest, AccelerometerZeroLevelsAreReadShownAndWrittenBack)
{
    SetZeroLevels("N757", {"2050", "2047", "2790"});
}

TEST_F(ThreeAxisHubTest, GyroscopeZeroLevelsAreReadShownAndWrittenBack)
{
    SetZeroLevels("N756", {"2052", "2044", "2049"});
}

TEST_F(ThreeAxisHubTest, AccelerometerGyroscopesReadTheirLimitsAndDrawRatesAndAngles)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"N777", "N779"});
    config.FramePeriodMs = 5;
    auto main = ConnectTo({config});
    std::vector<TfmN777*> windows;
    for (int i = 0; i < 2; ++i) {
        auto* w = qobject_cast<TfmN777*>(main->FindSensorWindow(i));
        ASSERT_NE(w, nullptr) << i;
        EXPECT_EQ(w->GyroThreshold(), 1.0);
        EXPECT_EQ(w->GyroNoise(), 0.5);
        windows.push_back(w);
    }
    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return std::all_of(windows.begin(), windows.end(),
                               [](auto* w) { return w->IntLine2->count() >= 20 && w->Line3->count() >= 20; });
        },
        8000, main.get()));
    main->acMeasureStop->Execute();
    for (TfmN777* w : windows) {
        ASSERT_GE(w->IntLine2->count(), 20) << w->GetModelCode().toStdString();
        EXPECT_EQ(w->IntLine0->y(0), 0);
        EXPECT_DOUBLE_EQ(w->Line_1->x(10), 10 * 0.01);
        EXPECT_EQ(w->IntLine1->count(), w->Line_1->count());
        QStringList lines;
        w->ExportData(lines);
        EXPECT_GE(lines.size(), 21);
    }
}
