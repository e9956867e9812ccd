// The two-channel window with the difference read-out, opened by its class name as the factory
// opens it.
#include "sensors/calibrated/Q753FM.h"
#include "hubsim/Encoding.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/FakeProcessWindow.h"
#include "support/SensorWindowHarness.h"
#include "support/TwoChannelSensor.h"
#include "windows/WindowSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

class Q753Test : public tSensorWindowHarness {
protected:
    Q753Test()
    {
        AnswerCalibrated(Main.Relay);
        // Channel 1 (sub-channel 0) 0..100, channel 2 (sub-channel 1) -50..50.
        Sensor.Word = "SUBCHANNEL";
        Sensor.Min[1] = "-50";
        Sensor.Max[1] = "50";
        Sensor.Install(Main.Relay);
    }

    TfmQ753* Open() { return OpenClass<TfmQ753>(QStringLiteral("TfmQ753"), 0, QStringLiteral("Q753")); }
    // A run of one block per channel.
    void Measure(TfmQ753* w, std::vector<double> a, std::vector<double> b)
    {
        StartRun(w);
        FeedValues(w, a, 0);
        FeedValues(w, b, 1);
        StopRun(w);
    }
    static std::pair<double, double> Range(const chart::Axis& axis) { return {axis.min(), axis.max()}; }

    tTwoChannelSensor Sensor;
};

TEST_F(Q753Test, InitWidensTheValueAxisOverBothChannels)
{
    TfmQ753* w = Open();
    ASSERT_NE(w, nullptr);
    // The calibrated base's step comes first; its "MODE=?" finds no channel shown and reads none.
    QList<QByteArray> requests = Main.Relay.Requests();
    const qsizetype first = requests.indexOf("SUBCHANNEL=0");
    ASSERT_GT(first, 0);
    EXPECT_EQ(requests.mid(first - 9, 9), (QList<QByteArray>{"ADC_REF", "ADC_DROP", "MODE=?", "MIN_FREQ=?", "MAX_FREQ=?",
                                                            "FREQ=?", "TABLE=?", "ADC_REF", "ADC_DROP"}));
    EXPECT_EQ(requests.mid(first + 1, 2), (QList<QByteArray>{"MODE=?", "SUBCHANNEL=1"}));
    EXPECT_EQ(w->cbChannel->currentText(), QStringLiteral("Канал 2"));
    EXPECT_EQ(Sensor.Selected, 1);
    EXPECT_EQ(Range(w->Plot0->leftAxis()), (std::pair{-50.0, 100.0}));
    // The sensor's quantity names the one plot's axis.
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("T, °C"));
    EXPECT_EQ(w->Line0->pen().color(), QColor(Qt::red));
    EXPECT_EQ(w->Line1->pen().color(), QColor(Qt::blue));

    // A later channel-1 minimum of 10 keeps the wider -50.
    w->cbChannel->setCurrentIndex(0);
    emit w->cbChannel->activated(0);
    Sensor.Min[0] = "10";
    w->SendCommand("MIN_VALUE=?", 39);
    EXPECT_EQ(w->Plot0->leftAxis().min(), -50);
}

TEST_F(Q753Test, AnInterpolationAnswerClearsTheReceivedBounds)
{
    TfmQ753* w = Open();
    ASSERT_NE(w, nullptr);
    // With no channel shown the answer reads no range: the flags stay cleared.
    w->cbChannel->setCurrentIndex(-1);
    w->SendCommand("MODE=?", 1);
    for (int c : {0, 1})
        EXPECT_FALSE(w->MinReceived(c) || w->MaxReceived(c)) << c;
    // Channel 2's minimum alone does not widen; once channel 1's comes, it does.
    Sensor.Min[1] = "-80";
    w->SendCommand("MIN_VALUE=?", 39);
    EXPECT_TRUE(w->MinReceived(1));
    EXPECT_EQ(w->Plot0->leftAxis().min(), -50);
    Main.Relay.Answer("SUBCHANNEL=?", "0");
    w->SendCommand("SUBCHANNEL=?", 1);
    Sensor.Min[0] = "5";
    w->SendCommand("MIN_VALUE=?", 39);
    EXPECT_EQ(w->Plot0->leftAxis().min(), -80);

    // Answers that set no flag: an error answer, a non-number (its box answered); a sub-channel
    // other than 0 or 1 counts as channel 2 and shows no item.
    w->cbChannel->setCurrentIndex(-1);
    w->SendCommand("MODE=?", 1);
    struct tCase {
        QByteArray Answer;
        bool Received0, Received1;
    } cases[] = {{"CONNECT: Error 3", false, false}, {"abc", false, false}};
    for (const tCase& c : cases) {
        Prompts.AnswerMessage(mbOK);
        Main.Relay.Answer("MIN_VALUE=?", c.Answer);
        w->SendCommand("MIN_VALUE=?", 39);
        EXPECT_EQ(w->MinReceived(0), c.Received0) << c.Answer.constData();
        EXPECT_EQ(w->MinReceived(1), c.Received1) << c.Answer.constData();
    }
    Main.Relay.Answer("SUBCHANNEL=?", "5");
    w->SendCommand("SUBCHANNEL=?", 1);
    EXPECT_EQ(w->cbChannel->currentIndex(), -1);
    Main.Relay.Answer("MIN_VALUE=?", tFakeRelay::Padded("-7"));
    w->SendCommand("MIN_VALUE=?", 39);
    EXPECT_FALSE(w->MinReceived(0));
    EXPECT_TRUE(w->MinReceived(1));
    EXPECT_EQ(w->Channel1Min(), -7);
}

TEST_F(Q753Test, WithoutAveragingAPointIsTheBlockSumInTheMiddleOfItsBlock)
{
    const QString name = QFileInfo(tWindowSettings::FileName()).fileName();
    for (int average : {0, 1}) {
        Home.Write(name, QStringLiteral("[Q753_00000001]\r\nIsAverage=%1\r\nAverage=4\r\n").arg(average).toUtf8());
        TfmQ753* w = Open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->chAVG->isChecked(), average == 1);
        Measure(w, std::vector<double>(4, 1.0), std::vector<double>(4, 1.0));
        const double t = 0.001 * 4 / 2;
        const double v = average ? 1.0 : 4.0;
        EXPECT_EQ(Points(w, QStringLiteral("Line0")), (std::vector<QPointF>{{t, v}})) << average;
        EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{t, v}})) << average;
        w->close();
    }
}

TEST_F(Q753Test, TheDifferenceInTheStatusLineAndTheMarkerReadOut)
{
    TfmQ753* w = Open();
    ASSERT_NE(w, nullptr);
    w->resize(800, 600);
    w->show();
    Measure(w, {3, 2.5}, {1.25, 1});
    EXPECT_EQ(StatusText(w), QStringLiteral("1) T, °C = 2.5\t2) T, °C = 1\t(1) - (2)=1.5        "));

    // A right click on the second point: the fixed marker there, the moving one at the first,
    // the time counted from the fixed marker's own point: 0.
    Bus.Clear();
    w->PlotClick(*w->Plot0, Qt::RightButton, w->Line0->x(1), 0);
    EXPECT_EQ(MarkerOf(w, QStringLiteral("StaticMarker0"))->tag(), 1);
    EXPECT_EQ(MarkerOf(w, QStringLiteral("LineMarker0"))->tag(), 0);
    EXPECT_EQ(w->LabelText(), QStringLiteral("1) T, °C = 2.5\r\n2) T, °C = 1\r\n(1) - (2)=1.5\r\nt, c = 0.0"));
    EXPECT_EQ(StatusText(w), QStringLiteral("1) T, °C = 2.5\t2) T, °C = 1\t(1) - (2)=1.5\tt, c = 0.0"));
    w->PlotClick(*w->Plot0, Qt::LeftButton, 0, 0);
    EXPECT_EQ(w->LabelText(), QStringLiteral("1) T, °C = 3\r\n2) T, °C = 1.25\r\n(1) - (2)=1.75\r\nt, c = -0.001"));
    FlushPostedEvents();
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 1);
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);

    // bb1 sits 5 pixels inside the plot's top right corner, bb0 5 pixels left of it.
    const QRect plot(w->Plot0->mapTo(w, QPoint(0, 0)), w->Plot0->size());
    EXPECT_EQ(w->bb1->geometry().topRight(), QPoint(plot.right() - 5, plot.top() + 5));
    EXPECT_EQ(w->bb0->geometry().right() + 1 + 5, w->bb1->x());
    EXPECT_EQ(w->bb0->y(), w->bb1->y());
}

TEST_F(Q753Test, EachMarkerButtonWritesItsOwnChannelAndAsksTheOthers)
{
    TfmQ753* w = Open();
    ASSERT_NE(w, nullptr);
    w->resize(800, 600);
    w->show();
    tFakeProcessWindow process(tProcessKind::Plain, {QStringLiteral("_T_Q753"), QStringLiteral("_Q753")});
    process.Mode = int(tTableWriteMode::Append);
    Main.Process = &process;
    Measure(w, {3, 2.5}, {1.25, 1});
    w->PlotClick(*w->Plot0, Qt::LeftButton, w->Line0->x(1), 0);
    FlushPostedEvents();
    tMemTable& table = process.Table();
    for (QToolButton* button : {w->bb0, w->bb1}) {
        Bus.Clear();
        QTest::mouseClick(button, Qt::LeftButton);
        FlushPostedEvents();
        EXPECT_EQ(Bus.Ids(), QList<int>({WM_MARKERS_SYNC}));
    }
    Main.Process = nullptr;
    ASSERT_EQ(table.RecordCount(), 2);
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("_Q753")).AsFloat(), 2.5);
    table.Next();
    EXPECT_EQ(table.FieldByName(QStringLiteral("_Q753")).AsFloat(), 1.0);
}

TEST_F(Q753Test, TheExportStopsAtTheShorterLine)
{
    TfmQ753* w = Open();
    ASSERT_NE(w, nullptr);
    Measure(w, {3, 2.5}, {1.25, 1});
    w->Line0->addXY(0.0025, 9);
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("t, с\tT, °C\tT, °C"), QStringLiteral("0.0005\t3\t1.25"),
                                  QStringLiteral("0.0015\t2.5\t1")}));
}

// The simulated hub's Q753 names its quantity and gives each sub-channel its range; its stream
// becomes both lines.
TEST_F(Q753Test, OnTheHubBothChannelsShareTheNamedAxis)
{
    UseHub(QList<QByteArray>{"Q753"});
    TfmQ753* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cbChannel->currentIndex(), 1);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("Угол, °"));
    EXPECT_EQ(Range(w->Plot0->leftAxis()), (std::pair{-180.0, 360.0}));

    w->edAVG->setText(QStringLiteral("2"));
    StartRun(w);
    using hubsim::EncodeDecimal;
    FeedBytes(w, EncodeDecimal(10, 2, 0) + EncodeDecimal(-20, 2, 1) + EncodeDecimal(12, 2, 0) + EncodeDecimal(-22, 2, 1)
                     + EncodeDecimal(14, 2, 0) + "\xF7");
    StopRun(w);
    EXPECT_EQ(Points(w, QStringLiteral("Line0")), (std::vector<QPointF>{{0.1, 11}}));
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{0.1, -21}}));
    EXPECT_EQ(w->Waiting(0), 1u);
    EXPECT_EQ(StatusText(w), QStringLiteral("1) Угол, ° = 11\t2) Угол, ° = -21\t(1) - (2)=32        "));
}

} // namespace
