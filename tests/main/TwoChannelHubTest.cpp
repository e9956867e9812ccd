// The two-channel force and displacement sensor on the simulated hub: opened from the sensor
// list, plotting force over displacement and both over time in a run, read off and exported.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/FQ57FM.h"

#include <QComboBox>
#include <QFile>
#include <QStackedWidget>

namespace {
class TwoChannelHubTest : public tHubMainFixture {};
} // namespace

TEST_F(TwoChannelHubTest, FQ57PlotsARunOnBothPagesReadsOutAndExports)
{
    // At the hub's real rate: a frame every 5 ms.
    hubsim::tHubConfig config = hubsim::MakeConfig({"FQ57"});
    config.FramePeriodMs = 5;
    config.Ports[0].Period = config.Ports[0].MinPeriod = 20000;
    auto main = ConnectTo({config});
    auto* w = qobject_cast<TfmFQ57*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cbChannel->currentText(), QStringLiteral("Перемещение"));
    EXPECT_EQ(w->PlotXY->bottomAxis().max(), 15);
    EXPECT_EQ(w->PlotXY->leftAxis().max(), 100);

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] { return w->Line0->count() >= 20; }, 15000, main.get()));
    main->acMeasureStop->Execute();
    const int count = w->Line0->count();
    ASSERT_GE(count, 20);
    EXPECT_EQ(w->LineXY->count(), count);
    EXPECT_EQ(w->Line1->count(), count);
    for (int k = 0; k < count; ++k) {
        ASSERT_NEAR(w->Line0->x(k), k * 0.02, 1e-9);
        ASSERT_EQ(w->LineXY->x(k), w->Line1->y(k));
        ASSERT_EQ(w->LineXY->y(k), w->Line0->y(k));
        ASSERT_GE(w->Line1->y(k), 0);
        ASSERT_LE(w->Line1->y(k), 15);
    }

    // The time page, a click on the displacement plot, the export of every point.
    w->cbView->setCurrentIndex(1);
    emit w->cbView->activated(1);
    EXPECT_EQ(w->nb->currentIndex(), 1);
    w->PlotClick(*w->Plot1, Qt::LeftButton, w->Line1->x(3), 0);
    EXPECT_TRUE(w->LabelText().startsWith(QStringLiteral("F, Н = ")));
    EXPECT_TRUE(w->LabelText().endsWith(QStringLiteral("t, с = 0.06")));

    const QString path = Home.Path(QStringLiteral("fq57.txt"));
    Prompts.AnswerFile(path);
    w->acToolsExport->Execute();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[0], QStringLiteral("t, с\tF, Н\tX, мм\r").toUtf8());
    EXPECT_EQ(lines.size(), count + 2); // the header, the points, the empty end
}
