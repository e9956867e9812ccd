// The pressure and temperature window, opened by its class name as the factory opens it.
#include "sensors/calibrated/E757FM.h"
#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/FakeProcessWindow.h"
#include "support/SensorWindowHarness.h"
#include "support/TwoChannelSensor.h"
#include "windows/MySensor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

class E757Test : public tSensorWindowHarness {
protected:
    E757Test()
    {
        AnswerCalibrated(Main.Relay);
        // Pressure 0..150 кПа on sub-channel 0, temperature -10..60.5 °C on sub-channel 1.
        Sensor.Word = "SUBCHANNEL";
        Sensor.Max[0] = "150";
        Sensor.Min[1] = "-10";
        Sensor.Max[1] = "60,5";
        Sensor.Install(Main.Relay);
        Main.Relay.Answer("DS_MODE=?", "1");
    }

    TfmE757* Open() { return OpenClass<TfmE757>(QStringLiteral("TfmE757"), 0, QStringLiteral("E757")); }

    // A run of a block per pair of a pressure and a temperature, averaging 1.
    void Measure(TfmE757* w, const std::vector<double>& pressure, const std::vector<double>& temperature)
    {
        StartRun(w);
        for (size_t i = 0; i < pressure.size() && i < temperature.size(); ++i) {
            FeedValues(w, {pressure[i]}, 0);
            FeedValues(w, {temperature[i]}, 1);
        }
        StopRun(w);
    }
    static void ChooseView(TfmE757* w, int page)
    {
        w->cbView->setCurrentIndex(page);
        emit w->cbView->activated(page);
    }

    tTwoChannelSensor Sensor;
};

TEST_F(E757Test, InitReadsBothRangesOnceAndNeverTheInterpolation)
{
    TfmE757* w = Open();
    ASSERT_NE(w, nullptr);
    using X = tFakeRelay::tExchange;
    const std::vector<X> expected = {
        {"ADC_REF", 39},       {"ADC_DROP", 39},     {"TABLE=?", 1},       {"DS_MODE=?", 1},
        {"SUBCHANNEL=?", 1},   {"SUBCHANNEL=0", 0},  {"MIN_VALUE=?", 39},  {"MAX_VALUE=?", 39},
        {"SUBCHANNEL=1", 0},   {"MIN_VALUE=?", 39},  {"MAX_VALUE=?", 39},
    };
    const std::vector<X>& all = Main.Relay.Transcript();
    ASSERT_GE(all.size(), expected.size());
    EXPECT_EQ(all[all.size() - expected.size() - 1], (X{"FREQ=1000", 0})); // the framework's last
    EXPECT_EQ(std::vector<X>(all.end() - qsizetype(expected.size()), all.end()), expected);
    for (const X& x : all)
        EXPECT_FALSE(x.Request.startsWith("MODE")) << x.Request.constData();
    EXPECT_EQ(w->SubChannel(), 1);
    EXPECT_EQ(w->cbChannel, nullptr);
    EXPECT_TRUE(w->cbInterpol->isHidden());
    EXPECT_EQ(w->cbBits->currentText(), QStringLiteral("10 бит"));
    // Pressure on the value axes, temperature on the X-Y plot's X axis and its own time plot.
    EXPECT_EQ(w->PlotXY->leftAxis().max(), 150);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 150);
    EXPECT_EQ(w->PlotXY->bottomAxis().max(), 60.5);
    EXPECT_EQ(w->Plot1->leftAxis().min(), -10);
    EXPECT_EQ(w->nb->currentIndex(), 0);
    EXPECT_EQ(w->cbView->currentText(), QStringLiteral("P(T)"));
    EXPECT_TRUE(Prompts.Records().isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("TfmE757::Init Stop")));
}

TEST_F(E757Test, TheResolutionFollowsTheSensorAndIsSentWhenChosen)
{
    TfmE757* w = Open();
    ASSERT_NE(w, nullptr);
    // The answer picks the item and sends nothing; not an integer raises through the relay's
    // guard and keeps the item; an integer past the items leaves none.
    struct tCase {
        QByteArray Answer;
        int Item;
        bool Error;
    } cases[] = {{"2", 2, false}, {"x", 2, true}, {"7", -1, false}, {"0", 0, false}};
    for (const tCase& c : cases) {
        Prompts.Clear();
        if (c.Error)
            Prompts.AnswerMessage(mbOK);
        Main.Relay.Answer("DS_MODE=?", c.Answer);
        Main.Relay.ClearTranscript();
        w->SendCommand("DS_MODE=?", 1);
        EXPECT_EQ(w->cbBits->currentIndex(), c.Item) << c.Answer.constData();
        EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>{"DS_MODE=?"}) << c.Answer.constData();
        EXPECT_EQ(Prompts.MessageTexts().size(), c.Error ? 1 : 0) << c.Answer.constData();
        if (c.Error) {
            EXPECT_TRUE(Prompts.MessageTexts().value(0).contains(QStringLiteral("'x'")));
        }
    }
    EXPECT_EQ(w->cbBits->currentText(), QStringLiteral("9 бит"));

    Main.Relay.ClearTranscript();
    w->cbBits->setCurrentIndex(3);
    emit w->cbBits->activated(3);
    w->cbBits->setCurrentIndex(0);
    emit w->cbBits->activated(0);
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<tFakeRelay::tExchange>{{"DS_MODE=3", 0}, {"DS_MODE=0", 0}}));

    // Locked while measuring.
    StartRun(w);
    EXPECT_FALSE(w->cbBits->isEnabled());
    StopRun(w);
    EXPECT_TRUE(w->cbBits->isEnabled());
}

TEST_F(E757Test, ReadOutExportAndMarkerButtonInTheWindowsCaptionsAndFormats)
{
    TfmE757* w = Open();
    ASSERT_NE(w, nullptr);
    w->resize(800, 600);
    w->show();
    tFakeProcessWindow process(tProcessKind::Plain, {QStringLiteral("_T_E757"), QStringLiteral("_E757")});
    process.Mode = int(tTableWriteMode::Append);
    Main.Process = &process;
    Measure(w, {101.23456, 99}, {21.06251, 22});
    EXPECT_EQ(StatusText(w), QStringLiteral("P, кПа = 99\tt, °C = 22"));
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("t, с\tP, кПа\tt, °C"), QStringLiteral("0.0\t101.235\t21.063"),
                                  QStringLiteral("0.001\t99\t22")}));

    // A click on the X-Y plot near (21, 101): the read-out of point 0; nothing is told to the
    // others, neither by the click nor by the button, which writes P at T.
    Bus.Clear();
    w->PlotClick(*w->PlotXY, Qt::LeftButton, 21, 101);
    EXPECT_EQ(w->LabelText(), QStringLiteral("P, кПа = 101.235\r\nt, °C = 21.063\r\nt, с = 0.0"));
    ASSERT_TRUE(w->bb0->isVisible());
    QTest::mouseClick(w->bb0, Qt::LeftButton);
    FlushPostedEvents();
    Main.Process = nullptr;
    EXPECT_TRUE(Bus.Ids().isEmpty());
    tMemTable& table = process.Table();
    ASSERT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_DOUBLE_EQ(table.FieldByName(QStringLiteral("_T_E757")).AsFloat(), 21.06251);
    EXPECT_DOUBLE_EQ(table.FieldByName(QStringLiteral("_E757")).AsFloat(), 101.23456);
}

TEST_F(E757Test, AnExperimentPutsItsTemperatureLimitsOnTheAxesOnly)
{
    struct tCase {
        int PageBefore;
        QStringList Params;
        double Low, High;
        int Page;
    } cases[] = {
        {0, {}, -55, 120, 0},
        {1, {}, -55, 120, 0},
        {1, {QStringLiteral("T_MIN=-20,5"), QStringLiteral("T_MAX=x"), QStringLiteral("Page=1")}, -20.5, 120, 1},
    };
    for (const tCase& c : cases) {
        TfmE757* w = Open();
        ASSERT_NE(w, nullptr);
        ChooseView(w, c.PageBefore);
        tMySensor sensor;
        sensor.Name = QStringLiteral("E757");
        sensor.MinX = 2;
        sensor.MaxX = 12;
        sensor.Min = 80;
        sensor.Max = 120;
        sensor.Params = c.Params;
        w->InitExperiment(sensor);
        EXPECT_EQ(w->PlotXY->bottomAxis().min(), c.Low);
        EXPECT_EQ(w->PlotXY->bottomAxis().max(), c.High);
        EXPECT_EQ(w->Plot1->leftAxis().min(), c.Low);
        EXPECT_EQ(w->Plot1->leftAxis().max(), c.High);
        EXPECT_EQ(w->Plot0->bottomAxis().min(), 2) << "the experiment's time range on the time plots";
        EXPECT_EQ(w->Plot1->bottomAxis().max(), 12);
        EXPECT_EQ(w->Plot0->leftAxis().max(), 120);
        EXPECT_EQ(w->nb->currentIndex(), c.Page);
        EXPECT_EQ(w->NotebookTag(), 0);
        EXPECT_EQ(w->Channel1Min(), -10) << "the sensor's range stays";
        // A later range answer leaves the page the experiment chose; the next run puts the
        // sensor's temperature range back on the temperature axes.
        w->SendCommand("MAX_VALUE=?", 39);
        EXPECT_EQ(w->nb->currentIndex(), c.Page);
        StartRun(w);
        EXPECT_EQ(w->PlotXY->bottomAxis().min(), -10);
        EXPECT_EQ(w->Plot1->leftAxis().max(), 60.5);
        StopRun(w);
        w->close();
    }
}

TEST_F(E757Test, TheYAxisToolsOnTheXYPageFollowItsPoints)
{
    TfmE757* w = Open();
    ASSERT_NE(w, nullptr);
    // No X-Y points yet: on.
    EXPECT_TRUE(w->acChangeYLimits->Enabled());
    Measure(w, {100}, {20});
    // A run with points: off on the X-Y page until the view changes.
    EXPECT_FALSE(w->acChangeYLimits->Enabled());
    EXPECT_FALSE(w->acFixMinY->Enabled());
    ChooseView(w, 0);
    EXPECT_TRUE(w->acChangeYLimits->Enabled());
    ChooseView(w, 1);
    EXPECT_FALSE(w->acChangeYLimits->Enabled());
}

// The simulated hub's E757 answers Init per sub-channel and with its resolution; its stream's
// bytes pair by their place in the queues: N = 2, a block of 5 pressures and 3 temperatures
// makes one point of 3 each, the next of 4 each takes the 2 waiting pressures and 2 new ones.
TEST_F(E757Test, OnTheHubValuesPairByTheirPlaceInTheQueues)
{
    UseHub(QList<QByteArray>{"E757"});
    TfmE757* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cbBits->currentText(), QStringLiteral("12 бит"));
    EXPECT_EQ(w->SubChannel(), 1);
    EXPECT_EQ(Hub().Config().Ports[0].SubChannel, 1);
    EXPECT_EQ(w->PlotXY->leftAxis().min(), 90);
    EXPECT_EQ(w->PlotXY->bottomAxis().max(), 35);

    w->edAVG->setText(QStringLiteral("2"));
    StartRun(w);
    using hubsim::EncodeDecimal;
    QByteArray first;
    for (double p : {100.0, 102.0, 104.0, 106.0, 108.0})
        first += EncodeDecimal(p, 2, 0);
    for (double t : {20.0, 21.0, 22.0})
        first += EncodeDecimal(t, 2, 1);
    FeedBytes(w, first + "\xF7");
    EXPECT_EQ(w->Waiting(0), 2u);
    QByteArray second;
    for (double p : {90.0, 92.0})
        second += EncodeDecimal(p, 2, 0);
    for (double t : {30.0, 31.0, 32.0, 33.0})
        second += EncodeDecimal(t, 2, 1);
    for (double p : {94.0, 96.0})
        second += EncodeDecimal(p, 2, 0);
    FeedBytes(w, second + "\xF7");
    // Pressures alone make no point: they wait.
    FeedBytes(w, EncodeDecimal(50, 2, 0) + EncodeDecimal(51, 2, 0) + "\xF7");
    StopRun(w);
    const double t = 0.1 * 2; // the hub's period times N, whatever a point averaged
    EXPECT_EQ(Points(w, QStringLiteral("LinePT")), (std::vector<QPointF>{{21, 102}, {31.5, 99}}));
    EXPECT_EQ(Points(w, QStringLiteral("LineP")), (std::vector<QPointF>{{0, 102}, {t, 99}}));
    EXPECT_EQ(Points(w, QStringLiteral("LineT")), (std::vector<QPointF>{{0, 21}, {t, 31.5}}));
    EXPECT_EQ(w->Waiting(0), 4u);
    EXPECT_EQ(StatusText(w), QStringLiteral("P, кПа = 99\tt, °C = 31.5"));
}

} // namespace
