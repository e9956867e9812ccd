// The five-quantity sensor on the simulated hub: opened from the sensor list, plotting a run of all
// five sub-channels at the hub's real rate, exported.
#include "main/HubMainFixture.h"
#include "platform/Action.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/W757FM.h"

#include <QFile>
#include <QLabel>
#include <algorithm>

namespace {
class MultiQuantityHubTest : public tHubMainFixture {};
} // namespace

TEST_F(MultiQuantityHubTest, W757PlotsItsFiveQuantitiesInTheirRangesAndExportsThem)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"W757"});
    config.FramePeriodMs = 5;
    config.Ports[0].Period = config.Ports[0].MinPeriod = 20000;
    auto main = ConnectTo({config});
    auto* w = qobject_cast<TfmW757*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SubChannel(), 4);

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    const std::vector<tMultiSensorInfo>& records = w->Records();
    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(records.begin(), records.end(), [](const tMultiSensorInfo& r) { return r.Line->count() >= 10; });
    }, 15000, main.get()));
    main->acMeasureStop->Execute();
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const tMultiSensorInfo& r = records[i];
        const hubsim::tSubChannel sub = hubsim::SubChannelState(Hubs[0]->Config().Ports[0], int(i));
        EXPECT_EQ(r.Max, sub.Max);
        ASSERT_GE(r.Line->count(), 10);
        for (int k = 0; k < r.Line->count(); ++k) {
            ASSERT_NEAR(r.Line->x(k), (k + 0.5) * 0.02, 1e-9);
            // The hub's wave stays in the range; its values come back from percent.
            const double v = r.FromPercent(r.Line->y(k));
            ASSERT_GE(v, sub.Min - 1e-6 * std::max(1.0, sub.Max));
            ASSERT_LE(v, sub.Max + 1e-6 * std::max(1.0, sub.Max));
        }
        EXPECT_TRUE(r.Label->text().startsWith(r.Quantity() + QLatin1Char('='))) << r.Label->text().toStdString();
    }

    const QString path = Home.Path(QStringLiteral("w757.txt"));
    Prompts.AnswerFile(path);
    w->acToolsExport->Execute();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[0], QStringLiteral("t, c\tt, °C\tP, кПа\tpH\tE, лк\th, %\r").toUtf8());
    EXPECT_EQ(lines.size(), records[0].Line->count() + 2); // the header, the points, the empty end
}
