// Marker readings of sensor windows reaching the second table of the processing window's
// variants, the way the sensor-window framework routes them.
#include "platform/MemTable.h"
#include "processing/ProcessExtFM.h"
#include "processing/ProcessSpringFM.h"
#include "support/WindowProbe.h"
#include "windows/MarkerReadout.h"
#include "windows/MyExperiment.h"

#include <QTabWidget>

#include <memory>

namespace {

// A curve of 12 points: X = 0.5 i, Y = 10 i.
tVectorSeriesView Curve()
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 12; ++i) {
        xs.push_back(0.5 * i);
        ys.push_back(10.0 * i);
    }
    return tVectorSeriesView(xs, ys, 0);
}

class ProcessTable2RoutingTest : public tWindowTest {
protected:
    // A variant set up with every table page, the first table holding the probe's columns too.
    template <class Variant>
    std::unique_ptr<Variant> Make(const QString& mode, const QString& code)
    {
        tMyExperiment e;
        e.Process = {"tsTable.TabVisible=true", "tsTable2.TabVisible=true", "tsTable.Mode=" + mode};
        e.Table = {"FieldCount=2",
                   "Field0_Name=_T_" + code, "Field0_Type=FLOAT", "Field0_Visible=true",
                   "Field1_Name=_" + code, "Field1_Type=FLOAT", "Field1_Visible=true"};
        auto window = std::make_unique<Variant>(&Main, nullptr);
        window->InitExperiment(e);
        Main.Process = window.get();
        return window;
    }
    static std::vector<double> Column(tMemTable& table, const QString& field)
    {
        std::vector<double> values;
        const tTableWalkGuard walk(table);
        for (table.First(); !table.Eof(); table.Next())
            values.push_back(table.FieldByName(field).AsFloat());
        return values;
    }
    ~ProcessTable2RoutingTest() override { Main.Process = nullptr; }
};

TEST_F(ProcessTable2RoutingTest, AnR757WindowInRewriteMultiWritesTheExtSecondTable)
{
    auto ext = Make<TfmProcessExt>("Rewrite_Multi", "R757");
    tProbeWindow* gate = Open(2, QStringLiteral("R757"));
    ASSERT_TRUE(gate->Caption().contains("R757"));
    gate->WriteMarkerReadings({5, 2.5}, {1, 0.5, true}, Curve(), true);
    gate->WriteMarkerReadings({7, 3.5}, {1, 0.5, true}, Curve(), true);
    EXPECT_EQ(Column(ext->jvmdTable1, "_T_R757_1"), (std::vector<double>{2.0, 3.0}));
    EXPECT_EQ(ext->jvmdTable.RecordCount(), 0);
    EXPECT_EQ(ext->pcProcess->currentWidget(), ext->tsTable2);

    // Another sensor in the same mode writes into the first table and shows it.
    tProbeWindow* other = Open(3, QStringLiteral("Q717"));
    other->WriteMarkerReadings({5, 2.5}, {1, 0.5, true}, Curve(), true);
    EXPECT_EQ(ext->jvmdTable1.RecordCount(), 2);
    EXPECT_EQ(ext->pcProcess->currentWidget(), ext->tsTable);
}

TEST_F(ProcessTable2RoutingTest, AnL757WindowInAppendWritesTheSpringSecondTableBehindAStaticMarker)
{
    auto spring = Make<TfmProcessSpring>("Append", "L757");
    tProbeWindow* w = Open(1, QStringLiteral("L757"));
    w->WriteMarkerReadings({6, 3.0}, {2, 1.0, true}, Curve(), true);
    EXPECT_EQ(Column(spring->jvmdTable1, "_T_L757"), std::vector<double>{2.0});
    EXPECT_EQ(spring->jvmdTable.RecordCount(), 0);
    EXPECT_EQ(spring->pcProcess->currentWidget(), spring->tsTable2);

    // The user types n, and the row gets its period; the next reading appends a row.
    spring->jvmdTable1.Edit();
    spring->jvmdTable1.FieldByName("K").SetValue(4);
    spring->jvmdTable1.Post();
    w->WriteMarkerReadings({8, 4.0}, {2, 1.0, true}, Curve(), true);
    EXPECT_EQ(Column(spring->jvmdTable1, "_T_L757"), (std::vector<double>{2.0, 3.0}));
    EXPECT_EQ(Column(spring->jvmdTable1, ":_T_L757/:K"), (std::vector<double>{0.5, 0}));

    // A hidden static marker, or one at index 0, writes into the first table.
    for (const tMarkerValue& fixed : {tMarkerValue{2, 1.0, false}, tMarkerValue{0, 0, true}}) {
        w->WriteMarkerReadings({6, 3.0}, fixed, Curve(), true);
        EXPECT_EQ(spring->pcProcess->currentWidget(), spring->tsTable);
    }
    EXPECT_EQ(spring->jvmdTable.RecordCount(), 2);
    EXPECT_EQ(spring->jvmdTable1.RecordCount(), 2);
}

} // namespace
