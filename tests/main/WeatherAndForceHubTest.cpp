// The weather station and the sixteen-line force sensor on the simulated hub at its real rate:
// opened from the sensor list, plotting a run, the station keeping its log, the force lines
// exported.
#include "main/HubMainFixture.h"
#include "platform/TextFile.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/H755FM.h"
#include "sensors/calibrated/J057FM.h"

#include <QToolButton>
#include <algorithm>

namespace {
class WeatherAndForceHubTest : public tHubMainFixture {};
} // namespace

TEST_F(WeatherAndForceHubTest, J057KeepsItsLogAndH755ExportsSixteenLines)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"J057", "H755"});
    config.FramePeriodMs = 5;
    // A Period of 20000 gives a sample every 20 ms, the 0.02 s step that the time check below
    // counts on.
    for (auto& port : config.Ports)
        port.Period = port.MinPeriod = 20000;
    auto main = ConnectTo({config});
    auto* station = qobject_cast<TfmJ057*>(main->FindSensorWindow(0));
    auto* force = qobject_cast<TfmH755*>(main->FindSensorWindow(1));
    ASSERT_NE(station, nullptr);
    ASSERT_NE(force, nullptr);
    EXPECT_EQ(station->Sensor(1).Plot->leftAxis().caption(), QStringLiteral("Влажность, %"));
    EXPECT_EQ(force->Plot0->leftAxis().caption(), QStringLiteral("F, Н"));

    const QString path = Home.Path(QStringLiteral("weather.txt"));
    // The answer is queued before the click that asks for a file, and the log is chosen before the
    // start so that it covers the run from its first step.
    Prompts.AnswerFile(path);
    station->sbFile->click();
    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] { return station->Sensor(5).Line->count() >= 10 && force->Line(15)->count() >= 10; },
                          15000, main.get()));
    main->acMeasureStop->Execute();

    // One log row per time step all six charts reached, each value within its sub-channel's range.
    int rows = station->Sensor(0).Line->count();
    for (int c = 0; c < TfmJ057::ChannelCount; ++c) {
        const TfmJ057::SensorInfo& s = station->Sensor(c);
        rows = std::min(rows, s.Line->count());
        for (int i = 0; i < s.Line->count(); ++i) {
            // A point stands at the middle of its step: point 0 at 0.01 s, point 1 at 0.03 s.
            ASSERT_NEAR(s.Line->x(i), (i + 0.5) * 0.02, 1e-9) << c;
            ASSERT_GE(s.Line->y(i), s.MinY) << c;
            ASSERT_LE(s.Line->y(i), s.MaxY) << c;
        }
    }
    const QStringList log = ReadTextFile(path);
    // The header and the complete steps: with 11 points on the shortest chart and 12 on the
    // others, the file has 12 lines.
    ASSERT_EQ(log.size(), rows + 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("t, c\tТемпература, °C\tВлажность, %")));
    for (const QString& row : log)
        ASSERT_EQ(row.count(QLatin1Char('\t')), 6) << row.toStdString();

    QStringList lines;
    force->ExportData(lines);
    int longest = 0;
    for (int i = 0; i < TfmH755::LineCount; ++i)
        longest = std::max(longest, force->Line(i)->count());
    // The export goes by the longest line, not the shortest as the log does, so a row past the end
    // of a shorter line must still have its 16 tabs.
    ASSERT_EQ(lines.size(), longest + 1);
    for (const QString& line : lines)
        ASSERT_EQ(line.count(QLatin1Char('\t')), 16) << line.toStdString();
    // A line that is not shown still collects its points during the run, and it keeps its column
    // in the export.
    EXPECT_GT(force->Line(14)->count(), 0);
    EXPECT_FALSE(force->Line(14)->shown());
}
