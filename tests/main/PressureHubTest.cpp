// The pressure and flow sensors on the simulated hub: each opens its own window from the sensor
// list, and a relaxation the hub streams is plotted and fitted after the run.
#include "main/HubMainFixture.h"
#include "platform/Action.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/S357FM.h"
#include "windows/MarkerSet.h"

#include <QComboBox>
#include <QToolBar>
#include <cmath>

namespace {
class PressureHubTest : public tHubMainFixture {};
} // namespace

TEST_F(PressureHubTest, EachCodeOpensItsWindowNamedAsTheSensorOrItsCode)
{
    auto main = Connect({{"S357", "S657", "S757", "S853"}, {"S857", "S877", "S837"}});
    struct tCase {
        int Row;
        const char* Class;
        const char* Left;
        bool Range;
    } cases[] = {
        {0, "TfmS357", "Давление, кПа", false}, {1, "TfmS357", "Давление, кПа", false},
        {2, "TfmS357", "Давление, кПа", true},  {3, "TfmS853", "Давление, кПа", false},
        {4, "TfmS857", "Расход, л/с", false},   {5, "TfmS857", "P-P0, кПа", false},
        {6, "TfmS857", "Qv, см^3/с", false},
    };
    for (const tCase& c : cases) {
        auto* w = qobject_cast<TfmS357*>(main->FindSensorWindow(c.Row));
        ASSERT_NE(w, nullptr) << c.Row;
        EXPECT_STREQ(w->metaObject()->className(), c.Class) << c.Row;
        EXPECT_EQ(w->Plot0->leftAxis().caption(), QString::fromUtf8(c.Left)) << c.Row;
        EXPECT_EQ(w->cbRange->isHidden(), !c.Range) << c.Row;
    }
    // S757's ranges are its two tables: the user table measures 0..20 kPa.
    auto* s757 = qobject_cast<TfmS357*>(main->FindSensorWindow(2));
    ASSERT_NE(s757, nullptr);
    EXPECT_EQ(s757->Plot0->leftAxis().max(), 200);
    s757->cbRange->setCurrentIndex(1);
    emit s757->cbRange->activated(1);
    EXPECT_EQ(s757->Plot0->leftAxis().max(), 20);
    EXPECT_TRUE(s757->acTableUser->Checked());
}

// The hub's S357 lets a pressure of 150 kPa relax to 100 kPa with τ = 0.4 s, a sample every
// 20 ms, framed every 5 ms: the fit over the first second finds τ again.
TEST_F(PressureHubTest, TheFitRecoversTheRelaxationTheHubStreams)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"S357"});
    config.FramePeriodMs = 5;
    hubsim::tPortConfig& port = config.Ports[0];
    port.Wave = {hubsim::eWave::Relax, 100, 150, 0.4};
    port.Decimals = 3;
    port.Period = port.MinPeriod = 20000;
    auto main = ConnectTo({config});
    ShowConnected(*main);
    auto* w = qobject_cast<TfmS357*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    // 4 s: ten time constants, so the last point is the settled pressure.
    EXPECT_TRUE(WaitUntil([&] { return w->Line0->count() >= 200; }, 20000, main.get()));
    main->acMeasureStop->Execute();
    ASSERT_GE(w->Line0->count(), 200);
    EXPECT_NEAR(w->Line0->y(0), 150, 1.5);
    EXPECT_NEAR(w->Line0->y(w->Line0->count() - 1), 100, 0.01);
    EXPECT_FALSE(w->tlbCalc->isHidden());

    w->Markers().MoveLineMarkerTo(50, false);
    w->Markers().MoveStaticMarkerTo(0, false);
    ASSERT_TRUE(w->acToolsHyperbol->Execute());
    const QString legend = w->Line1->legend();
    ASSERT_TRUE(legend.startsWith(QStringLiteral("P = 100+"))) << legend.toStdString();
    const double tau = legend.mid(legend.indexOf(QStringLiteral("exp(-t/")) + 7).chopped(1).toDouble();
    EXPECT_NEAR(tau, 0.4, 0.01) << legend.toStdString();
    EXPECT_EQ(w->Line1->count(), 51);
}
