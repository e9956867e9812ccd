// Sensors the program does not name, on the simulated hub: opened from the sensor list in the
// generic calibrated window, plotting what the hub streams, read off and exported after the run.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/UnknownFM.h"
#include "windows/MarkerSet.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <qcustomplot.h>

namespace {
class UnknownHubTest : public tHubMainFixture {};
} // namespace

// The hub streams a ramp of 2 per sample, a sample every 20 ms, framed every 5 ms as real hubs
// do: each value must reach the window once, in order, at the middle of its sampling period.
TEST_F(UnknownHubTest, AnUnlistedSensorPlotsTheHubsStreamAndExportsTheMarkedPoint)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"X123"});
    config.FramePeriodMs = 5;
    hubsim::tPortConfig& port = config.Ports[0];
    port.Caption = QStringLiteral("Сила");
    port.Units = QStringLiteral("Н");
    port.Wave = {hubsim::eWave::Ramp, 0, 1000, 10.0};
    port.Period = port.MinPeriod = 20000;
    auto main = ConnectTo({config});
    ShowConnected(*main);
    auto* w = qobject_cast<TfmUnknown*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), QStringLiteral("0 : X123"));
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("Сила, Н"));

    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_TRUE(WaitUntil([&] { return w->Line0->count() >= 30; }, 15000, main.get()));
    main->acMeasureStop->Execute();
    const int count = w->Line0->count();
    ASSERT_GE(count, 30);
    for (int k = 0; k < count; ++k) {
        ASSERT_NEAR(w->Line0->x(k), (k + 0.5) * 0.02, 1e-9) << k;
        ASSERT_DOUBLE_EQ(w->Line0->y(k), 2.0 * k) << k;
    }

    // Between runs: a click puts the marker on the nearest point, the marker button keeps that
    // point for the export (no processing window is open), and Alt+E writes it.
    // Over the whole run the points lie less than a pixel apart, so which one is nearest to a
    // pixel would depend on the chart's width to the last fraction: the user zooms in first.
    w->Plot0->bottomAxis().setMinMax(0, 1);
    w->Plot0->replotNow();
    QWidget* plot = w->Plot0->customPlot();
    const chart::Axis& x = w->Line0->xAxis();
    const chart::Axis& y = w->Line0->yAxis();
    const QPoint at = QPoint(qRound(x.pixelOfValue(w->Line0->x(10))), qRound(y.pixelOfValue((y.min() + y.max()) / 2)));
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at - plot->pos());
    EXPECT_EQ(w->LineMarker0->tag(), 10);
    EXPECT_TRUE(w->Markers().LabelText().startsWith(QStringLiteral("Сила, Н = 20\r\nt, c = 0.21\r\n")));
    ASSERT_TRUE(w->bb0->isVisibleTo(w));
    QTest::mouseClick(w->bb0, Qt::LeftButton);

    const QString path = Home.Path(QStringLiteral("x123.txt"));
    Prompts.AnswerFile(path);
    w->activateWindow();
    w->setFocus();
    QTest::keyClick(w, Qt::Key_E, Qt::AltModifier);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QStringLiteral("t, c\tСила, Н\r\n0.21\t20\r\n").toUtf8());
}

// A multi-sensor device whose active hardware sensor is a code the program does not name: the
// replacement window is the generic one again, under the active sensor's code.
TEST_F(UnknownHubTest, AMultiSensorWithAnUnknownActiveSensorStaysOnTheGenericWindow)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"ZZ12"});
    config.Ports[0].HardwareSensors = {"X555", "Q717"};
    auto main = ConnectTo({config});
    TfmMeasureMDI* w = main->FindSensorWindow(0);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->metaObject()->className(), "TfmUnknown");
    EXPECT_EQ(w->Caption(), QStringLiteral("0 : X555"));
    EXPECT_FALSE(w->cbMultiSensor->isHidden());
    EXPECT_EQ(w->cbMultiSensor->currentText(), QStringLiteral("X555"));
}

// The sensors of the simulated hub that name neither quantity nor units get their axis by code.
TEST_F(UnknownHubTest, SensorsWithoutTextsAreNamedByCode)
{
    auto main = Connect({{"Q757", "V977", "V937", "V257"}, {"J957"}});
    struct tCase {
        int Row;
        const char* Left;
        bool MarkerButton;
        double XMax;
    } cases[] = {
        {0, "t, °C", false, 20},
        {1, "Активность хлорид-ионов", false, 20},
        {2, "Активность нитрат-ионов", false, 20},
        {3, "Y, м", true, 20},
        {4, "Величина", false, 5},
    };
    for (const tCase& c : cases) {
        auto* w = qobject_cast<TfmUnknown*>(main->FindSensorWindow(c.Row));
        ASSERT_NE(w, nullptr) << c.Row;
        EXPECT_EQ(w->Plot0->leftAxis().caption(), QString::fromUtf8(c.Left)) << c.Row;
        EXPECT_EQ(w->sbMarker->isHidden(), !c.MarkerButton) << c.Row;
        EXPECT_EQ(w->Line0->xAxis().max(), c.XMax) << c.Row;
    }
}
