#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "windows/DatChartMDIFM.h"
#include "windows/MarkerSet.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

namespace {
class DecimalWindowsTest : public tHubMainFixture {
protected:
    // The chart windows of rows 0, 1, ..., one per class name, each of its class; empty when one
    // is missing.
    static std::vector<TfmDatChartMDI*> Windows(TfmMain& main, const std::vector<const char*>& classes)
    {
        std::vector<TfmDatChartMDI*> sensors;
        for (int row = 0; row < int(classes.size()); ++row) {
            auto* sensor = qobject_cast<TfmDatChartMDI*>(main.FindSensorWindow(row));
            if (!sensor) {
                ADD_FAILURE() << "no chart window in row " << row;
                return {};
            }
            EXPECT_STREQ(sensor->metaObject()->className(), classes[size_t(row)]);
            sensors.push_back(sensor);
        }
        return sensors;
    }
    // Starts a run and stops it when every window has 20 points; false when that took too long.
    static bool RunUntilPlotted(TfmMain& main, const std::vector<TfmDatChartMDI*>& sensors)
    {
        main.alMain->UpdateAll();
        main.acMeasureStart->Execute();
        const bool plotted = WaitUntil([&] {
            for (TfmDatChartMDI* s : sensors)
                if (s->Line0->count() < 20)
                    return false;
            return true;
        }, 15000, &main);
        main.acMeasureStop->Execute();
        return plotted;
    }
};
} // namespace

TEST_F(DecimalWindowsTest, ThermometersAndHumiditySensorsOpenTheirWindowsPlotARunAndExport)
{
    // At the hub's real rate: a frame every 5 ms.
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q717", "Q713", "D357", "D353"});
    config.FramePeriodMs = 5;
    auto window = ConnectTo({config});
    const std::vector<TfmDatChartMDI*> sensors = Windows(*window, {"TfmQ717", "TfmQ713", "TfmD357", "TfmD357"});
    ASSERT_EQ(sensors.size(), 4u);
    EXPECT_TRUE(RunUntilPlotted(*window, sensors));

    // Between runs a click reads the point off the chart (the humidity window's own form).
    TfmDatChartMDI* humidity = sensors[2];
    EXPECT_TRUE(humidity->Markers->bb0->isVisibleTo(humidity));
    humidity->Markers->MoveLineMarkerTo(1, true);
    EXPECT_TRUE(humidity->Markers->LabelText().startsWith(humidity->YCaption() + QStringLiteral(" = ")));

    const QString path = Home.Path(QStringLiteral("rh.txt"));
    Prompts.AnswerFile(path);
    humidity->acToolsExport->Execute();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[0], (QStringLiteral("t, с\t") + humidity->YCaption() + QLatin1Char('\r')).toUtf8());
    EXPECT_GE(lines.size(), 3);
}

TEST_F(DecimalWindowsTest, HubAnalogSensorsOpenTheirWindowWithTheConversionsRange)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"D687-1", "D687-2", "D6871", "D6872", "S353", "D657"});
    config.FramePeriodMs = 5;
    auto window = ConnectTo({config});
    const std::vector<TfmDatChartMDI*> sensors = Windows(*window, std::vector<const char*>(6, "TfmDatAMeasureMDI"));
    ASSERT_EQ(sensors.size(), 6u);
    // The linear mode ("MODE=L"): each window's Y range is its conversion's.
    EXPECT_EQ(sensors[4]->YCaption(), QStringLiteral("P, кПа"));
    EXPECT_EQ(sensors[4]->Line0->yAxis().min(), -100);
    EXPECT_EQ(sensors[0]->Line0->yAxis().max(), 1000);
}

TEST_F(DecimalWindowsTest, ValueMassAndRangeWindowsOpenPlotARunAndTheRangeSensorSwitches)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"V253", "R973", "L357"});
    config.FramePeriodMs = 5;
    auto window = ConnectTo({config});
    const std::vector<TfmDatChartMDI*> sensors = Windows(*window, {"TfmDatSensor", "TfmR973", "TfmL357"});
    ASSERT_EQ(sensors.size(), 3u);
    EXPECT_EQ(sensors[2]->YCaption(), QStringLiteral("Масса, г"));
    EXPECT_EQ(sensors[2]->Line0->yAxis().max(), 200);

    // The hub's ranges, the active one selected, its limits on the Y axis.
    auto* ranges = sensors[1]->findChild<QComboBox*>(QStringLiteral("cbRange"));
    ASSERT_NE(ranges, nullptr);
    ASSERT_EQ(ranges->count(), 3);
    EXPECT_EQ(ranges->itemText(2), QStringLiteral("0..100"));
    EXPECT_EQ(ranges->currentIndex(), 1);
    EXPECT_EQ(sensors[1]->Line0->yAxis().min(), -10);

    EXPECT_TRUE(RunUntilPlotted(*window, sensors));
    EXPECT_TRUE(ranges->isEnabled()) << "after the run, with its ranges";

    ranges->setCurrentIndex(2);
    emit ranges->activated(2);
    EXPECT_EQ(sensors[1]->Line0->yAxis().min(), 0);
    EXPECT_EQ(sensors[1]->Line0->yAxis().max(), 100);
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(DecimalWindowsTest, TheRotationSensorOpensItsWindowAndPlotsARun)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"R357"});
    config.FramePeriodMs = 5;
    auto window = ConnectTo({config});
    const std::vector<TfmDatChartMDI*> sensors = Windows(*window, {"TfmR357"});
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0]->Plot0->leftAxis().caption(), QStringLiteral("n, 1/с"));
    EXPECT_TRUE(RunUntilPlotted(*window, sensors));
}

// A hub's frames name ports 0 to 3 only (markers F0..F3), so the six codes stream from two hubs:
// the second hub's sensors also check that its base index is added to the frame's channel.
TEST_F(DecimalWindowsTest, HubAnalogSensorsPlotARun)
{
    hubsim::tHubConfig first = hubsim::MakeConfig({"S353", "D657", "D687-2", "D6871"});
    hubsim::tHubConfig second = hubsim::MakeConfig({"D687-1", "D6872"});
    first.FramePeriodMs = second.FramePeriodMs = 5;
    auto window = ConnectTo({first, second});
    const std::vector<TfmDatChartMDI*> sensors =
        Windows(*window, std::vector<const char*>(6, "TfmDatAMeasureMDI"));
    ASSERT_EQ(sensors.size(), 6u);
    EXPECT_TRUE(RunUntilPlotted(*window, sensors));
}
