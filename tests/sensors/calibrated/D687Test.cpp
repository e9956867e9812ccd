// The volume and temperature window, opened by its class name as the factory opens it.
#include "sensors/calibrated/D687FM.h"
#include "hubsim/Encoding.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/FakeProcessWindow.h"
#include "support/SensorWindowHarness.h"
#include "services/FormatFloat.h"
#include "windows/MySensor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Fixture for the volume and temperature window. The relay's answers are installed in the
// constructor, before a test opens a window, because the window asks for both ranges while it
// opens. Tests then feed values per sub-channel and read the result back from the series: LineF
// holds volume over time, LineX temperature over time, and LineFX volume over temperature.
class D687Test : public tSensorWindowHarness {
protected:
    D687Test()
    {
        AnswerCalibrated(Main.Relay);
        // Volume 0..700 мл on sub-channel 0, temperature 0..100 °C on sub-channel 1.
        AnswerSubChannels(Main.Relay, "SRC_CHANNEL", Selected, {"0", "0"}, {"700", "100"});
        // The answer is looked up when the question arrives, so a test can change ReadyAnswer
        // after the window is open and the next question sees the new value.
        Main.Relay.Answer("READY=?", [this](const QByteArray&, int) { return ReadyAnswer; });
    }

    // The class name stays the same whatever the code, so one window class serves each sensor code
    // the tests pass. Callers check the result for null before using it.
    TfmD687* Open(const QString& code = QStringLiteral("D637"))
    {
        return OpenClass<TfmD687>(QStringLiteral("TfmD687"), 0, code);
    }

    // Keeps the values in point order and drops the x coordinates, for checks where the times
    // don't matter.
    static std::vector<double> Ys(const TfmD687* w, const QString& series)
    {
        std::vector<double> ys;
        for (const QPointF& p : Points(w, series))
            ys.push_back(p.y());
        return ys;
    }

    int Selected = 0;
    QByteArray ReadyAnswer = "Y";
};

TEST_F(D687Test, TheTimePageShowsFirstAndInitReadsBothSubChannels)
{
    TfmD687* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->nb->currentIndex(), 1);
    EXPECT_EQ(w->cbView->currentText(), QStringLiteral("V(t); T(t)"));
    EXPECT_EQ(w->cbChannel->currentText(), QStringLiteral("Температура"));
    EXPECT_EQ(w->Channel1Max(), 100);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("V, мл"));
    // The captions are compared exactly: the time plot has two spaces before the degree sign, the
    // X-Y plot below has one.
    EXPECT_EQ(w->Plot1->leftAxis().caption(), QStringLiteral("T,  °C"));
    EXPECT_EQ(w->PlotXY->bottomAxis().caption(), QStringLiteral("T, °C"));
    EXPECT_EQ(w->Plot0->leftAxis().max(), 700);
    EXPECT_EQ(w->Plot1->leftAxis().max(), 100);
    EXPECT_EQ(w->nb->currentIndex(), 1) << "the range answers leave the time page up";
    EXPECT_FALSE(Main.Relay.Requests().contains("READY=?")) << "asked before a run only";
}

TEST_F(D687Test, OnlyD687HasNoZeroButton)
{
    for (const char* code : {"D687", "D637", "D683", "D677"}) {
        TfmD687* w = Open(QString::fromLatin1(code));
        ASSERT_NE(w, nullptr);
        // isHidden() tells whether the button itself was hidden, so the check does not depend on
        // its parent being on screen.
        EXPECT_EQ(w->sbZero->isHidden(), QByteArray(code) == "D687") << code;
        w->close();
    }
}

TEST_F(D687Test, TheZeroButtonMakesTheFirstVolumeOfARunItsZero)
{
    TfmD687* w = Open();
    ASSERT_NE(w, nullptr);
    w->sbZero->click();
    ASSERT_TRUE(w->sbZero->isChecked());
    // Block means 12.5, 12.75 and 12.25 ml over two values each.
    w->edAVG->setText(QStringLiteral("2"));
    StartRun(w);
    EXPECT_FALSE(w->sbZero->isEnabled()) << "the zero is chosen between runs";
    // With two values to a block the means are (12+13)/2 = 12.5, then 12.75 and 12.25. Subtracting
    // the first gives 0, 0.25 and -0.25. All volumes arrive before the first temperature, so
    // blocks pair by their order and not by arrival time.
    FeedValues(w, {12, 13, 12.5, 13, 12, 12.5}, 0);
    FeedValues(w, {20, 22, 30, 32, 40, 42}, 1);
    StopRun(w);
    EXPECT_TRUE(w->sbZero->isEnabled());
    // Quarters are exact in binary, so the doubles can be compared without a tolerance.
    EXPECT_EQ(Ys(w, QStringLiteral("LineF")), (std::vector<double>{0, 0.25, -0.25}));
    EXPECT_EQ(Ys(w, QStringLiteral("LineX")), (std::vector<double>{21, 31, 41}));
    EXPECT_EQ(Points(w, QStringLiteral("LineFX")), (std::vector<QPointF>{{21, 0}, {31, 0.25}, {41, -0.25}}));

    // The next run takes its own first volume; without the button the volumes stay.
    w->edAVG->setText(QStringLiteral("1"));
    // The button is still checked, so 5 becomes the new zero and 6 gives 1. Had the 12.5 of the
    // previous run been kept, the volumes would be negative.
    RunPairs(w, {5, 6}, {1, 2});
    EXPECT_EQ(Ys(w, QStringLiteral("LineF")), (std::vector<double>{0, 1}));
    // The second click releases the button, and the same pairs now come out unshifted.
    w->sbZero->click();
    RunPairs(w, {5, 6}, {1, 2});
    EXPECT_EQ(Ys(w, QStringLiteral("LineF")), (std::vector<double>{5, 6}));
}

TEST_F(D687Test, OnlyAnAnswerBeginningWithYIsReadyAndNoAnswerIsNotReadyAtOnce)
{
    TfmD687* w = Open();
    ASSERT_NE(w, nullptr);
    struct tCase {
        QByteArray Answer;
        bool Device;
        bool Ready;
    } cases[] = {
        {"Y", true, true},         {"Yes", true, true}, {"N", true, false}, {"y", true, false},
        {"", true, false},         {tFakeRelay::Error(), true, false},      {"Y", false, false},
    };
    // The answer is matched by its first letter and by case: "Yes" passes, "y" does not. The last
    // case answers "Y" with the device absent and must still be not ready.
    for (const tCase& c : cases) {
        ReadyAnswer = c.Answer;
        Main.Relay.SetDevice(c.Device);
        // The error answer brings up a message, so its OK has to be queued before the question is
        // asked.
        if (c.Answer.startsWith("CONNECT: Error"))
            Prompts.AnswerMessage(mbOK);
        Main.Relay.ClearTranscript();
        // Nothing waits for an answer that never comes: no event runs inside the question.
        bool pumped = false;
        // A zero timer fires as soon as events are processed, so pumped turns true if IsReady()
        // runs an event loop while it waits.
        QTimer::singleShot(0, [&pumped] { pumped = true; });
        EXPECT_EQ(w->IsReady(), c.Ready) << c.Answer.constData() << " device " << c.Device;
        EXPECT_FALSE(pumped);
        // Exactly one question goes out in each case, even with no device, so a failed answer is
        // not retried.
        EXPECT_EQ(Main.Relay.Transcript(), (std::vector<tFakeRelay::tExchange>{{"READY=?", 1}}));
        EXPECT_EQ(Prompts.Pending(), 0);
        // The timer's callback holds pumped by reference and must run before this pass of the loop
        // ends and the variable is gone.
        FlushPostedEvents();
    }
    Main.Relay.SetDevice(true);
}

// Points at 0, 0.5, 1.0 and 1.5 s for the markers to find.
class D687SyncTest : public D687Test {
protected:
    TfmD687* Measured()
    {
        TfmD687* w = Open();
        w->resize(800, 600);
        w->show();
        // The period is in microseconds, giving the 0.5 s step, and is set before the run because
        // the points' times come from it.
        w->SetFreqValue(500000);
        RunPairs(w, {100, 110, 120, 130}, {20, 21, 22, 23});
        // Drops what opening and measuring put on the bus, so later checks see only what the
        // marker calls send.
        Bus.Clear();
        return w;
    }
};

TEST_F(D687SyncTest, AnotherWindowsMarkerTakesTheEarlierOfTwoEquallyNearPoints)
{
    TfmD687* w = Measured();
    ASSERT_NE(w, nullptr);
    // 1.25 lies 0.25 from both point 2 at 1.0 s and point 3 at 1.5 s; the tie goes to point 2. The
    // tag holds the point's index, and the X-Y marker stands at that point's temperature, 22.
    w->SyncStaticMarker({5, 1.25, 0});
    for (const char* name : {"StaticMarkerF", "StaticMarkerX", "StaticMarkerFX"}) {
        const chart::LineMarker* m = MarkerOf(w, QString::fromLatin1(name));
        EXPECT_TRUE(m->visible()) << name;
        EXPECT_EQ(m->tag(), 2) << name;
    }
    EXPECT_EQ(MarkerOf(w, QStringLiteral("StaticMarkerF"))->position(), 1.0);
    EXPECT_EQ(MarkerOf(w, QStringLiteral("StaticMarkerFX"))->position(), 22.0);
    // The hidden moving markers come onto the first point.
    EXPECT_EQ(MarkerOf(w, QStringLiteral("LineMarkerF"))->tag(), 0);
    EXPECT_TRUE(MarkerOf(w, QStringLiteral("LineMarkerX"))->visible());
    // The values are those of the marker just moved; the time is the moving marker's minus the
    // static one's, 0 - 1.0 = -1.0.
    EXPECT_EQ(w->LabelText(), QStringLiteral("V, мл = 120\r\nT,  °C = 22.0\r\nt, с = -1.0"));

    // 1.4 is nearest to point 3 at 1.5 s, so the difference becomes 1.5 - 1.0 = 0.5.
    w->SyncLineMarker({5, 1.4, 0});
    EXPECT_EQ(MarkerOf(w, QStringLiteral("LineMarkerX"))->position(), 1.5);
    EXPECT_EQ(MarkerOf(w, QStringLiteral("LineMarkerFX"))->tag(), 3);
    EXPECT_EQ(w->LabelText(), QStringLiteral("V, мл = 130\r\nT,  °C = 23.0\r\nt, с = 0.5"));
    // Posted messages have to be delivered first, or the empty bus would prove nothing.
    FlushPostedEvents();
    EXPECT_TRUE(Bus.Messages().isEmpty()) << "a followed marker is not told again";
}

TEST_F(D687SyncTest, AnEmptyRunLeavesTheMarkersAlone)
{
    TfmD687* w = Open();
    ASSERT_NE(w, nullptr);
    // A run without pairs leaves no point to find, so both sync calls must return with the markers
    // hidden and the read-out empty.
    RunPairs(w, {}, {});
    w->SyncStaticMarker({5, 1.25, 0});
    w->SyncLineMarker({5, 1.25, 0});
    for (const char* name : {"StaticMarkerF", "LineMarkerF", "LineMarkerFX"})
        EXPECT_FALSE(MarkerOf(w, QString::fromLatin1(name))->visible()) << name;
    EXPECT_TRUE(w->LabelText().isEmpty());
}

TEST_F(D687SyncTest, AnotherWindowsMarkerButtonWritesTheReadingWithoutAskingAgain)
{
    TfmD687* w = Measured();
    ASSERT_NE(w, nullptr);
    tFakeProcessWindow process(tProcessKind::Plain, {QStringLiteral("_T_D637"), QStringLiteral("_D637")});
    process.Mode = int(tTableWriteMode::Append);
    Main.Process = &process;
    // 0.5 s is point 1, hence the 21 and 110 expected in the table.
    w->SyncLineMarker({5, 0.5, 0});
    w->SyncMarkerButton();
    // During a run the button is away and nothing is written.
    StartRun(w);
    w->SyncMarkerButton();
    Main.Measuring = false;
    FlushPostedEvents();
    // The process window is local to this test, so the pointer is cleared before it goes out of
    // scope.
    Main.Process = nullptr;
    tMemTable& table = process.Table();
    // One record shows that the first button call wrote and the one during the run did not.
    ASSERT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("_T_D637")).AsFloat(), 21.0);
    EXPECT_EQ(table.FieldByName(QStringLiteral("_D637")).AsFloat(), 110.0);
    EXPECT_FALSE(Bus.Ids().contains(WM_MARKERS_SYNC));
}

// MinX and MaxX set the time axes, while the temperature range comes from the X_MIN and X_MAX
// parameters. A decimal comma is accepted, so "-5,5" gives -5.5. Missing, empty or unreadable
// limits fall back to 0..15, not to the sensor's own 0..100.
TEST_F(D687Test, AnExperimentsTemperatureLimitsBecomeTheTemperatureRange)
{
    struct tCase {
        QStringList Params;
        double Low, High;
        int Page;
        QString Format;
    } cases[] = {
        {{}, 0, 15, 0, QStringLiteral("0.0#")},
        {{QStringLiteral("X_MIN=-5,5"), QStringLiteral("X_MAX=80"), QStringLiteral("Page=1"),
          QStringLiteral("FormatY1=0.000")},
         -5.5, 80, 1, QStringLiteral("0.000")},
        {{QStringLiteral("X_MIN=?"), QStringLiteral("X_MAX=")}, 0, 15, 0, QStringLiteral("0.0#")},
    };
    for (const tCase& c : cases) {
        TfmD687* w = Open();
        ASSERT_NE(w, nullptr);
        tMySensor sensor;
        sensor.Name = QStringLiteral("D637");
        sensor.MinX = 2;
        sensor.MaxX = 12;
        sensor.Max = 500;
        sensor.Params = c.Params;
        w->InitExperiment(sensor);
        EXPECT_EQ(w->Channel1Min(), c.Low);
        EXPECT_EQ(w->Channel1Max(), c.High);
        EXPECT_EQ(w->PlotXY->bottomAxis().min(), c.Low);
        EXPECT_EQ(w->PlotXY->bottomAxis().max(), c.High);
        EXPECT_EQ(w->Plot1->leftAxis().max(), c.High);
        EXPECT_EQ(w->Plot0->bottomAxis().min(), 2) << "the experiment's time range on the time plots";
        EXPECT_EQ(w->Plot1->bottomAxis().max(), 12);
        EXPECT_EQ(w->Plot0->leftAxis().max(), 500);
        EXPECT_EQ(w->nb->currentIndex(), c.Page);
        // The range stays for the runs; the temperatures take the format.
        RunPairs(w, {1}, {10.25});
        EXPECT_EQ(w->PlotXY->bottomAxis().max(), c.High);
        QStringList lines;
        w->ExportData(lines);
        EXPECT_EQ(lines.value(1).section(QLatin1Char('\t'), 2), FormatFloat(c.Format, 10.25));
        w->close();
    }
}

// The simulated hub's D687 family: both sub-channels read, the readiness asked of the sensor, and
// the stream's bytes as points.
TEST_F(D687Test, OnTheHubTheSensorAnswersReadinessAndStreamsVolumeAndTemperature)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"D683"});
    UseHub(config);
    TfmD687* w = Open(QStringLiteral("D683"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cbChannel->currentIndex(), 1);
    EXPECT_EQ(w->Channel1Max(), 100);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 700);
    EXPECT_TRUE(w->IsReady());

    // A sensor that says "N", says nothing, or whose question the hub refuses is not ready.
    for (const QByteArray& value : {QByteArray("N"), QByteArray()}) {
        // The sensor keeps one readiness whatever sub-channel is selected.
        hubsim::tPortConfig port = Hub().Config().Ports[0];
        port.Keys["READY"].Value = value;
        for (hubsim::tSubChannel& sub : port.SubChannels)
            sub.Keys["READY"].Value = value;
        // port is a copy, so the changed readiness reaches the hub only through this call.
        Hub().SetPort(0, port);
        EXPECT_FALSE(w->IsReady()) << value.constData();
    }
    Hub().AddFault({hubsim::tFault::eKind::Refuse, "CONNECT 0 1 READY"});
    EXPECT_FALSE(w->IsReady());

    StartRun(w);
    using hubsim::EncodeDecimal;
    // 260.5 arrives without its temperature and waits; 22.5 in the next feed completes the second
    // pair.
    FeedBytes(w, EncodeDecimal(250, 2, 0) + EncodeDecimal(21.25, 2, 1) + EncodeDecimal(260.5, 2, 0));
    FeedBytes(w, EncodeDecimal(22.5, 2, 1) + "\xF7");
    StopRun(w);
    EXPECT_EQ(Points(w, QStringLiteral("LineFX")), (std::vector<QPointF>{{21.25, 250}, {22.5, 260.5}}));
    EXPECT_EQ(Points(w, QStringLiteral("LineX")), (std::vector<QPointF>{{0, 21.25}, {0.1, 22.5}}));
    EXPECT_EQ(StatusText(w), QStringLiteral("V, мл = 260.5\tT,  °C = 22.5"));
}

} // namespace
