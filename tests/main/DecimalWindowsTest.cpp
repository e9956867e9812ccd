#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Series.h"
#include "windows/DatChartMDIFM.h"
#include "windows/MarkerSet.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

namespace {
class DecimalWindowsTest : public tHubMainFixture {};
} // namespace

TEST_F(DecimalWindowsTest, ThermometersAndHumiditySensorsOpenTheirWindowsPlotARunAndExport)
{
    // At the hub's real rate: a frame every 5 ms.
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q717", "Q713", "D357", "D353"});
    config.FramePeriodMs = 5;
    auto window = ConnectTo({config});
    const char* classes[] = {"TfmQ717", "TfmQ713", "TfmD357", "TfmD357"};
    std::vector<TfmDatChartMDI*> sensors;
    for (int row = 0; row < 4; ++row) {
        auto* sensor = qobject_cast<TfmDatChartMDI*>(window->FindSensorWindow(row));
        ASSERT_NE(sensor, nullptr) << row;
        EXPECT_STREQ(sensor->metaObject()->className(), classes[row]);
        sensors.push_back(sensor);
    }
    window->alMain->UpdateAll();
    window->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] {
        for (TfmDatChartMDI* s : sensors)
            if (s->Line0->count() < 20)
                return false;
        return true;
    }, 15000, window.get()));
    window->acMeasureStop->Execute();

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
    std::vector<TfmDatChartMDI*> sensors;
    for (int row = 0; row < 6; ++row) {
        auto* sensor = qobject_cast<TfmDatChartMDI*>(window->FindSensorWindow(row));
        ASSERT_NE(sensor, nullptr) << row;
        EXPECT_STREQ(sensor->metaObject()->className(), "TfmDatAMeasureMDI");
        sensors.push_back(sensor);
    }
    // The linear mode ("MODE=L"): each window's Y range is its conversion's.
    EXPECT_EQ(sensors[4]->YCaption(), QStringLiteral("P, кПа"));
    EXPECT_EQ(sensors[4]->Line0->yAxis().min(), -100);
    EXPECT_EQ(sensors[0]->Line0->yAxis().max(), 1000);
}
