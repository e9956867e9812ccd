// Real sensor windows feeding the real processing windows with a second table: the bytes of a run
// through the window's own decoder, the markers set by clicks, the marker button pressed.
#include "platform/MemTable.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "hubsim/Encoding.h"
#include "processing/ProcessExtFM.h"
#include "processing/ProcessSpringFM.h"
#include "sensors/calibrated/G753FM.h"
#include "sensors/calibrated/R757FM.h"
#include "support/SensorWindowHarness.h"
#include "windows/GateChart.h"
#include "windows/MyExperiment.h"

#include <QStringEncoder>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

namespace {

class ProcessTable2FeedTest : public tSensorWindowHarness {
protected:
    ProcessTable2FeedTest()
    {
        QStringEncoder cp1251("windows-1251");
        Main.Relay.Answer("CAPTION=?", tFakeRelay::Padded(cp1251(QStringLiteral("Состояние"))))
            .Answer("UNITS=?", tFakeRelay::Padded(""));
    }
    ~ProcessTable2FeedTest() override { Main.Process = nullptr; }
};

TEST_F(ProcessTable2FeedTest, AnR757RunMarkedInRewriteMultiFillsTheExtSecondTable)
{
    tMyExperiment e;
    e.Process = {"tsTable.TabVisible=true", "tsTable2.TabVisible=true", "tsTable.Mode=Rewrite_Multi"};
    e.Table = {"FieldCount=1", "Field0_Name=X", "Field0_Type=FLOAT", "Field0_Visible=true"};
    auto ext = std::make_unique<TfmProcessExt>(&Main, nullptr);
    ext->InitExperiment(e);
    Main.Process = ext.get();

    auto* gate = OpenClass<TfmR757>(QStringLiteral("TfmR757"), 2, QStringLiteral("R757"));
    ASSERT_NE(gate, nullptr);
    // One sample a byte at 1 ms, bit 4 the level: 0 0 0 1 1 0, so the points are
    // (0,0) (0.002,0) (0.002,1) (0.004,1) (0.004,0) (0.005,0).
    gate->SetFreqValue(1000);
    StartRun(gate);
    FeedBytes(gate, QByteArray("\x0C\x0C\x0C\x1C\x1C\x0C", 6));
    StopRun(gate);
    ASSERT_EQ(gate->Line0->count(), 6);

    gate->Gate().HandleClick(Qt::RightButton, 0.0021); // the fixed marker on point 1
    gate->Gate().HandleClick(Qt::LeftButton, 0.0039);  // the moving one on point 3
    gate->bb0->click();
    gate->Gate().HandleClick(Qt::LeftButton, 0.0049);  // point 5
    gate->bb0->click();

    tMemTable& table = ext->jvmdTable1;
    ASSERT_EQ(table.RecordCount(), 2);
    table.First();
    EXPECT_NEAR(table.FieldByName("_T_R757_1").AsFloat(), 0.002, 1e-12);
    EXPECT_EQ(table.FieldByName("N").AsInteger(), 1);
    table.Next();
    EXPECT_NEAR(table.FieldByName("_T_R757_1").AsFloat(), 0.003, 1e-12);
    EXPECT_EQ(ext->jvmdTable.RecordCount(), 0);
    EXPECT_EQ(ext->pcProcess->currentWidget(), ext->tsTable2);
}

// A spring's oscillation timed on a force sensor L757: the span between the two markers goes into
// the second table as one row whose period the table computes.
TEST_F(ProcessTable2FeedTest, AnL757RunMarkedInAppendFillsTheSpringSecondTable)
{
    tMyExperiment e;
    e.Process = {"tsTable.TabVisible=true", "tsTable2.TabVisible=true", "tsTable.Mode=Append"};
    e.Table = {"FieldCount=1", "Field0_Name=X", "Field0_Type=FLOAT", "Field0_Visible=true"};
    auto spring = std::make_unique<TfmProcessSpring>(&Main, nullptr);
    spring->InitExperiment(e);
    Main.Process = spring.get();

    AnswerCalibrated(Main.Relay);
    auto* force = OpenClass<TfmG753>(QStringLiteral("TfmG753"), 1, QStringLiteral("L757"));
    ASSERT_NE(force, nullptr);
    // A sample every 0.1 s, each its own point at the middle of its period: 0.05, 0.15, ...
    force->SetFreqValue(100000);
    StartRun(force);
    using hubsim::EncodeDecimal;
    FeedBytes(force, EncodeDecimal(1.5, 2) + EncodeDecimal(2.5, 2) + "\xF7");
    FeedBytes(force, EncodeDecimal(1.25, 2) + EncodeDecimal(0.5, 2) + "\xF7");
    StopRun(force);
    ASSERT_EQ(force->Line0->count(), 4);

    force->Markers().HandlePlotClick(Qt::RightButton, 0.16, 0); // the fixed marker on point 1
    force->Markers().HandlePlotClick(Qt::LeftButton, 0.34, 0);  // the moving one on point 3
    force->bb0->click();

    tMemTable& table = spring->jvmdTable1;
    ASSERT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_NEAR(table.FieldByName("_T_L757").AsFloat(), 0.2, 1e-12);
    EXPECT_EQ(table.FieldByName("N").AsInteger(), 1);
    EXPECT_EQ(spring->jvmdTable.RecordCount(), 0);
    EXPECT_EQ(spring->pcProcess->currentWidget(), spring->tsTable2);
}

} // namespace
