// The two-channel sensors on the simulated hub: opened from the sensor list, plotting a run, read
// off and exported.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/FQ57FM.h"

#include <QComboBox>
#include <QFile>
#include <QStackedWidget>
#include <algorithm>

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

// The pressure-temperature, pressure-pulsation and difference windows on one hub at its real
// rate: each opens from the sensor list as its own class, plots a run on both channels, reads
// out a clicked point and exports its table.
TEST_F(TwoChannelHubTest, E757S977AndQ753PlotReadOutAndExport)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"E757", "S977", "Q753"});
    config.FramePeriodMs = 5;
    for (auto& port : config.Ports)
        port.Period = port.MinPeriod = 20000;
    auto main = ConnectTo({config});
    const struct {
        const char* Class;
        const char* Header;
        const char* LabelStart;
    } windows[] = {
        {"TfmE757", "t, с\tP, кПа\tt, °C\r", "P, кПа = "},
        {"TfmS977", "t, с\tP, мм рт. ст.\tДавление\r", "P, мм рт. ст. = "},
        {"TfmQ753", "t, с\tУгол, °\tУгол, °\r", "1) Угол, ° = "},
    };
    std::vector<TfmTwoChannelMDI*> opened;
    for (int i = 0; i < 3; ++i) {
        auto* w = qobject_cast<TfmTwoChannelMDI*>(main->FindSensorWindow(i));
        ASSERT_NE(w, nullptr) << i;
        EXPECT_STREQ(w->metaObject()->className(), windows[i].Class);
        EXPECT_EQ(w->SubChannel(), 1) << windows[i].Class;
        opened.push_back(w);
    }

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(opened.begin(), opened.end(), [](TfmTwoChannelMDI* w) { return w->Line1->count() >= 10; });
    }, 15000, main.get()));
    main->acMeasureStop->Execute();
    for (int i = 0; i < 3; ++i) {
        TfmTwoChannelMDI* w = opened[size_t(i)];
        SCOPED_TRACE(windows[i].Class);
        const int count = w->Line0->count();
        ASSERT_GE(count, 10);
        EXPECT_EQ(w->Line1->count(), count);
        // Each channel stays inside its sub-channel's range.
        const hubsim::tSubChannel sub = hubsim::SubChannelState(Hubs[0]->Config().Ports[size_t(i)], 1);
        for (int k = 0; k < count; ++k) {
            ASSERT_GE(w->Line1->y(k), sub.Min);
            ASSERT_LE(w->Line1->y(k), sub.Max);
        }
        w->PlotClick(*w->Plot0, Qt::LeftButton, w->Line0->x(2), 0);
        EXPECT_TRUE(w->LabelText().startsWith(QString::fromUtf8(windows[i].LabelStart))) << w->LabelText().toStdString();

        const QString path = Home.Path(QStringLiteral("export%1.txt").arg(i));
        Prompts.AnswerFile(path);
        w->acToolsExport->Execute();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        EXPECT_EQ(lines[0], QByteArray(windows[i].Header));
        EXPECT_EQ(lines.size(), count + 2); // the header, the points, the empty end
    }
}
