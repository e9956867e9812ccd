// The dependency windows against the simulated hub: with experiment 9 the induction plot draws
// the D959 window's B against the J357 window's r, and two Q757 thermometers fill the
// two-thermometer window, whose marker button writes and rewrites the processing table.
#include "main/ExperimentKit.h"
#include "platform/MemTable.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "processing/ProcessFM.h"
#include "scenarios/BxFM.h"
#include "scenarios/TtFM.h"
#include "sensors/calibrated/MagnetSensorFM.h"
#include "sensors/decimal/J357FM.h"
#include "windows/CalibratedSensorFM.h"

#include <QTest>
#include <QToolButton>
#include <algorithm>

namespace {

class DependencyHubTest : public tMainHubFixture {
protected:
    static bool Holds(const chart::Series& line, double y)
    {
        for (int i = 0; i < line.count(); ++i)
            if (line.y(i) == y)
                return true;
        return false;
    }
    static QPoint At(chart::Plot& plot, double x)
    {
        plot.replotNow();
        return QPoint(int(std::lround(plot.bottomAxis().pixelOfValue(x))), plot.fieldRect().center().y());
    }
};

TEST_F(DependencyHubTest, ExperimentNineAsksForZAndPlotsBAgainstR)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"J357", "D959"});
    config.FramePeriodMs = 5;
    config.Ports[0].Wave = {hubsim::eWave::Ramp, 0, 20, 2.0};
    config.Ports[1].Wave = {hubsim::eWave::Ramp, -4, 4, 3.0};
    config.Ports[1].Period = config.Ports[1].MinPeriod = 20000;
    StartHubs({config});
    auto main = Make();
    main->acMeasureConnect->Execute();
    ShowConnected(*main);
    auto* motor = qobject_cast<TfmJ357*>(main->FindSensorWindow(0));
    auto* magnet = qobject_cast<TfmMagnetSensor*>(main->FindSensorWindow(1));
    ASSERT_NE(motor, nullptr);
    ASSERT_NE(magnet, nullptr);

    TfmMain::SetDependencyCreator([](TfmMain& owner) -> IDependencyWindow* { return new TfmBX(&owner, &owner); });
    main->FExperimentID = 9;
    main->acDataPreProcessExecute(nullptr);
    auto* bx = qobject_cast<TfmBX*>(main->FPreProcessForm.data());
    ASSERT_NE(bx, nullptr);
    EXPECT_EQ(bx->Tag(), -2);
    EXPECT_TRUE(bx->isVisible());

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    Prompts.AnswerInput(QStringLiteral("12,5"));
    main->acMeasureStart->Execute();
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите Z-коодинату датчика:"));
    EXPECT_FALSE(bx->tbClearLines->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return bx->Line0->count() >= 8; }, 15000, main.get()));
    main->acMeasureStop->Execute();
    EXPECT_TRUE(bx->tbClearLines->isEnabled());

    // Every point pairs a position the motor window plotted with a value the magnet window
    // plotted, on the form's own red curve, labelled with the Z entered.
    const chart::Series& curve = *bx->Line0;
    ASSERT_GE(curve.count(), 8);
    EXPECT_EQ(bx->Plot0->seriesList().size(), 1u);
    EXPECT_EQ(curve.legend(), QStringLiteral("Z=12.5"));
    for (int i = 0; i < curve.count(); ++i) {
        EXPECT_TRUE(Holds(*motor->Line0, curve.x(i))) << i;
        EXPECT_TRUE(Holds(*magnet->Line0, curve.y(i))) << i;
    }
    EXPECT_LE(curve.count(), std::min(motor->Line0->count(), magnet->Line0->count()));
}

TEST_F(DependencyHubTest, TwoThermometersFillTheirWindowWhoseButtonWritesTheTable)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q757", "Q757"});
    config.FramePeriodMs = 5;
    config.Ports[0].Wave = {hubsim::eWave::Ramp, 20, 80, 2.0};
    config.Ports[1].Wave = {hubsim::eWave::Ramp, 60, 30, 2.0};
    for (auto& port : config.Ports)
        port.Period = port.MinPeriod = 20000;
    StartHubs({config});
    auto main = Make();
    main->acMeasureConnect->Execute();
    ShowConnected(*main);

    tMyExperiment& e = DataModule.Experiments()[9];
    e.ID = 9;
    e.Process = {"tsTable.TabVisible=true", "tsTable.Mode=Rewrite"};
    e.Table = {"FieldCount=7"};
    const QStringList names = {"N", "_T_Q757", "_Q757_1", "_Q757_2", "dT", "d1", "d2"};
    for (int i = 0; i < names.size(); ++i)
        e.Table << QStringLiteral("Field%1_Name=%2").arg(i).arg(names[i])
                << QStringLiteral("Field%1_Type=FLOAT").arg(i) << QStringLiteral("Field%1_Visible=true").arg(i);
    TfmMain::SetProcessCreator(
        [](TfmMain& owner, const tMyExperiment& x) { return CreateProcessWindow(&owner, &owner, x); });
    TfmMain::SetDependencyCreator([](TfmMain& owner) -> IDependencyWindow* { return new TfmTT(&owner, &owner); });
    TfmMain::SetExperimentChooser([](TfmMain&) { return 9; });
    main->acMeasureChooseExperimentExecute(nullptr);
    auto* tt = qobject_cast<TfmTT*>(main->FPreProcessForm.data());
    ASSERT_NE(tt, nullptr);
    ASSERT_NE(main->ProcessWindow(), nullptr);
    auto* t1 = qobject_cast<TfmCalibratedSensor*>(main->FindSensorWindow(0));
    auto* t2 = qobject_cast<TfmCalibratedSensor*>(main->FindSensorWindow(1));
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acMeasureStart->Enabled());
    main->acMeasureStart->Execute();
    EXPECT_FALSE(tt->bb0->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return tt->Line0->count() >= 6 && tt->Line1->count() >= 6; }, 15000, main.get()));
    main->acMeasureStop->Execute();

    // The curves are the thermometers' own points; their buttons give way to this window's.
    ASSERT_EQ(tt->Line0->count(), t1->Line0->count());
    ASSERT_EQ(tt->Line1->count(), t2->Line0->count());
    for (int i = 0; i < tt->Line0->count(); ++i)
        ASSERT_DOUBLE_EQ(tt->Line0->y(i), t1->Line0->y(i)) << i;
    EXPECT_TRUE(tt->bb0->isVisible());
    EXPECT_TRUE(t1->bb0->isHidden());
    EXPECT_TRUE(t2->bb0->isHidden());

    // Points 1 to 3 marked on the plot (spread over its width); the thermometers follow.
    tt->Plot0->bottomAxis().setMinMax(0, tt->Line0->x(5));
    tt->Plot0MouseUp(Qt::RightButton, At(*tt->Plot0, tt->Line0->x(1)));
    tt->Plot0MouseUp(Qt::LeftButton, At(*tt->Plot0, tt->Line0->x(3)));
    ASSERT_EQ(tt->LineMarker0->tag(), 3);
    ASSERT_EQ(tt->StaticMarker0->tag(), 1);
    EXPECT_EQ(t2->LineMarker0->tag(), 3);
    EXPECT_EQ(t1->StaticMarker0->tag(), 1);

    QTest::mouseClick(tt->bb0, Qt::LeftButton);
    IProcessWindow* process = main->ProcessWindow();
    tMemTable& table = process->Table();
    ASSERT_EQ(table.RecordCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const double a = t1->Line0->y(1 + row), b = t2->Line0->y(1 + row);
        EXPECT_DOUBLE_EQ(table.RowValue(row, 2).toDouble(), std::min(a, b)) << row;
        EXPECT_DOUBLE_EQ(table.RowValue(row, 3).toDouble(), std::max(a, b)) << row;
        EXPECT_DOUBLE_EQ(table.RowValue(row, 4).toDouble(), std::abs(a - b)) << row;
    }
    EXPECT_TRUE(table.RowValue(0, 5).isNull());
    EXPECT_DOUBLE_EQ(table.RowValue(2, 6).toDouble(),
                     std::max(t1->Line0->y(3), t2->Line0->y(3)) - std::max(t1->Line0->y(2), t2->Line0->y(2)));
    EXPECT_EQ(process->WriteMode(), int(tTableWriteMode::Rewrite));
}

} // namespace
