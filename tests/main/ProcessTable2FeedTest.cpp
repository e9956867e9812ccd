// A real light-gate window feeding the real processing window with a second table: the bytes of
// a run through the window's own decoder, the markers set by clicks, the marker button pressed.
#include "platform/MemTable.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Series.h"
#include "processing/ProcessExtFM.h"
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

} // namespace
