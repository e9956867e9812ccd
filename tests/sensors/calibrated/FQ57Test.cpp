// The force and displacement window, opened by its class name as the factory opens it.
#include "sensors/calibrated/FQ57FM.h"
#include "hubsim/Encoding.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/FakeProcessWindow.h"
#include "support/SensorWindowHarness.h"
#include "support/TwoChannelSensor.h"
#include "windows/MySensor.h"

#include <QComboBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the force and displacement window through whole sessions and compares the exact requests
// it sends with what it then shows, exports and writes to a table. The constructor prepares the
// relay's answers, and they must be in place before Open, because the window queries the sensor
// while it opens. Measure feeds a finished run of paired values, from which the status line,
// label, export and marker tests read their results. The last test uses the simulated hub instead
// and feeds encoded bytes.
class FQ57Test : public tSensorWindowHarness {
protected:
    FQ57Test()
    {
        AnswerCalibrated(Main.Relay);
        // Force 0..15000 Н on sub-channel 0, displacement -15..15 мм on sub-channel 1.
        Sensor.Max[0] = "15000";
        // The installed answers follow Sensor as it is when a query arrives, so a test can change
        // Sensor.Max later and the next MAX_VALUE=? brings the new limit.
        Sensor.Install(Main.Relay);
    }

    TfmFQ57* Open() { return OpenClass<TfmFQ57>(QStringLiteral("TfmFQ57"), 0, QStringLiteral("FQ57")); }

    // A run of one block: force and displacement values, averaging 1.
    void Measure(TfmFQ57* w, std::vector<double> force, std::vector<double> displacement)
    {
        StartRun(w);
        // The last argument is the sub-channel. The window pairs the two lists by position: {10,
        // 20, 30} and {1, 2, 3} become the points (1, 10), (2, 20) and (3, 30) of force over
        // displacement.
        FeedValues(w, force, 0);
        FeedValues(w, displacement, 1);
        StopRun(w);
    }

    tTwoChannelSensor Sensor;
};

TEST_F(FQ57Test, InitReadsBothSubChannelsAndEndsOnTheDisplacement)
{
    TfmFQ57* w = Open();
    ASSERT_NE(w, nullptr);
    using X = tFakeRelay::tExchange;
    // Each entry is a request with the answer length the window asks for. The selection matters
    // for every query after it: the first TABLE=? reads the force table, the second, after
    // SRC_CHANNEL=1, the displacement table.
    const std::vector<X> expected = {
        {"ADC_REF", 39},       {"ADC_DROP", 39},      {"SRC_CHANNEL=0", 0}, {"MODE=?", 1},
        {"SRC_CHANNEL=1", 0},  {"MIN_VALUE=?", 39},   {"MAX_VALUE=?", 39},  {"SRC_CHANNEL=0", 0},
        {"MIN_VALUE=?", 39},   {"MAX_VALUE=?", 39},   {"MIN_FREQ=?", 39},   {"MAX_FREQ=?", 39},
        {"FREQ=?", 39},        {"MIN_VALUE=?", 39},   {"MAX_VALUE=?", 39},  {"TABLE=?", 1},
        {"SRC_CHANNEL=1", 0},  {"MODE=?", 1},         {"SRC_CHANNEL=0", 0}, {"MIN_VALUE=?", 39},
        {"MAX_VALUE=?", 39},   {"SRC_CHANNEL=1", 0},  {"MIN_VALUE=?", 39},  {"MAX_VALUE=?", 39},
        {"MIN_FREQ=?", 39},    {"MAX_FREQ=?", 39},    {"FREQ=?", 39},       {"MIN_VALUE=?", 39},
        {"MAX_VALUE=?", 39},   {"TABLE=?", 1},
    };
    const std::vector<X>& all = Main.Relay.Transcript();
    ASSERT_GE(all.size(), expected.size());
    // After the framework's own queries, which end with the period.
    EXPECT_EQ(all[all.size() - expected.size() - 1], (X{"FREQ=1000", 0}));
    // Only the tail is compared, because the framework sends its own queries first.
    EXPECT_EQ(std::vector<X>(all.end() - qsizetype(expected.size()), all.end()), expected);
    EXPECT_EQ(w->cbChannel->currentText(), QStringLiteral("Перемещение"));
    EXPECT_EQ(w->cbInterpol->currentText(), QStringLiteral("АЦП"));
    EXPECT_EQ(w->nb->currentIndex(), 0);
    EXPECT_EQ(w->cbView->currentText(), QStringLiteral("F(X)"));
    EXPECT_EQ(w->PlotXY->objectName(), QStringLiteral("PlotFX"));
    // Each range went to its own axis: reading the displacement last did not overwrite the force
    // limits on Plot0.
    EXPECT_EQ(w->PlotXY->bottomAxis().min(), -15);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 15000);
    EXPECT_TRUE(LogText().contains(QStringLiteral("TfmFQ57::Init Stop")));
}

TEST_F(FQ57Test, TheChannelAndInterpolationCombosAddressTheShownSubChannel)
{
    TfmFQ57* w = Open();
    ASSERT_NE(w, nullptr);
    // "Усилие": its selection, range and table; the force axes take the range, the
    // interpolation combo keeps what it showed.
    Sensor.Max[0] = "2000,5";
    Main.Relay.ClearTranscript();
    w->cbChannel->setCurrentIndex(0);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // by hand.
    emit w->cbChannel->activated(0);
    // No MODE=? is among these requests, so there is no new answer from which the interpolation
    // combo could change.
    EXPECT_EQ(Main.Relay.Requests(), (QList<QByteArray>{"SRC_CHANNEL=0", "MIN_VALUE=?", "MAX_VALUE=?", "TABLE=?"}));
    EXPECT_EQ(w->Plot0->leftAxis().max(), 2000.5);
    EXPECT_EQ(w->PlotXY->leftAxis().max(), 2000.5);
    EXPECT_EQ(w->cbInterpol->currentText(), QStringLiteral("АЦП"));

    // "Сплайн" with "Усилие" shown: the framework's setting, then the displacement range, the
    // force range, and the force sub-channel selected at the end.
    Main.Relay.ClearTranscript();
    w->cbInterpol->setCurrentIndex(1);
    emit w->cbInterpol->activated(1);
    EXPECT_EQ(Main.Relay.Requests(),
              (QList<QByteArray>{"MODE=S", "SRC_CHANNEL=1", "MIN_VALUE=?", "MAX_VALUE=?", "SRC_CHANNEL=0", "MIN_VALUE=?",
                                 "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?", "FREQ=?"}));
    // The sensor's own selection and the window's idea of it must agree, or later answers would be
    // taken for the wrong quantity.
    EXPECT_EQ(Sensor.Selected, 0);
    EXPECT_EQ(w->SubChannel(), 0);
    EXPECT_EQ(w->cbInterpol->currentText(), QStringLiteral("Сплайн"));
    // No dialog came up, so neither the setting nor any of the queries was treated as failed.
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(FQ57Test, DisplacementsInTheGeneralFormatForcesInTheirPattern)
{
    TfmFQ57* w = Open();
    ASSERT_NE(w, nullptr);
    w->resize(800, 600);
    w->show();
    Measure(w, {12.3456, 20}, {2.5, 0.1});
    EXPECT_EQ(StatusText(w), QStringLiteral("F, Н = 20\tX, мм = 0.1"));
    // The click at (2.4, 12) only has to be near a point: the label shows the recorded pair, with
    // the force 12.3456 rounded to 12.346.
    w->PlotClick(*w->PlotXY, Qt::LeftButton, 2.4, 12);
    EXPECT_EQ(w->LabelText(), QStringLiteral("F, Н = 12.346\r\nX, мм = 2.5\r\nt, с = 0.0"));
    QStringList lines;
    w->ExportData(lines);
    // The period of 1000 microseconds puts the second row at 0.001 s. The first point stands at 0,
    // not in the middle of its sample.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("t, с\tF, Н\tX, мм"), QStringLiteral("0.0\t12.346\t2.5"),
                                  QStringLiteral("0.001\t20\t0.1")}));
}

TEST_F(FQ57Test, TheMarkerButtonWritesTheForceAtItsDisplacementAndAsksTheOthers)
{
    TfmFQ57* w = Open();
    ASSERT_NE(w, nullptr);
    w->resize(800, 600);
    w->show();
    tFakeProcessWindow process(tProcessKind::Plain, {QStringLiteral("_T_FQ57"), QStringLiteral("_FQ57")});
    process.Mode = int(tTableWriteMode::Append);
    // The window reaches the process only through this pointer to a local object, so it has to be
    // reset before the test ends.
    Main.Process = &process;
    Measure(w, {10, 20, 30}, {1, 2, 3});
    Bus.Clear();
    // The nearest recorded point is displacement 2 with force 20. The values written below must be
    // these, not the clicked 2.1 and 19.
    w->PlotClick(*w->PlotXY, Qt::LeftButton, 2.1, 19);
    FlushPostedEvents();
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);
    // Cleared again so that the list of messages checked below holds only what the button causes.
    Bus.Clear();
    ASSERT_TRUE(w->bb0->isVisible());
    QTest::mouseClick(w->bb0, Qt::LeftButton);
    FlushPostedEvents();
    Main.Process = nullptr;
    tMemTable& table = process.Table();
    ASSERT_EQ(table.RecordCount(), 1);
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("_T_FQ57")).AsFloat(), 2.0);
    EXPECT_EQ(table.FieldByName(QStringLiteral("_FQ57")).AsFloat(), 20.0);
    EXPECT_EQ(Bus.Ids(), QList<int>({WM_MARKERS_SYNC}));
    // The chart's fixed marker stays where it was.
    EXPECT_EQ(MarkerOf(w, QStringLiteral("StaticMarkerFX"))->position(), 20);
}

TEST_F(FQ57Test, AnExperimentPutsItsDisplacementLimitsOnTheAxesOnly)
{
    // Without X_MIN and X_MAX the displacement axes show 0..15, not the sensor's -15..15. Limits
    // may use a decimal comma, and text that is no number counts as if the parameter were absent,
    // for Page as well.
    struct tCase {
        QStringList Params;
        double Low, High;
        int Page;
    } cases[] = {
        {{}, 0, 15, 0},
        {{QStringLiteral("X_MIN=-2,5"), QStringLiteral("X_MAX=5"), QStringLiteral("Page=1")}, -2.5, 5, 1},
        {{QStringLiteral("X_MIN=a"), QStringLiteral("Page=x")}, 0, 15, 0},
    };
    for (const tCase& c : cases) {
        TfmFQ57* w = Open();
        ASSERT_NE(w, nullptr);
        // The window leaves its opening view first, so the page and tag below are checked from a
        // changed state.
        w->cbView->setCurrentIndex(1);
        emit w->cbView->activated(1);
        tMySensor sensor;
        sensor.Name = QStringLiteral("FQ57");
        // MinX and MaxX are times, while Min and Max are forces. The displacement limits come only
        // through Params.
        sensor.MinX = 1;
        sensor.MaxX = 11;
        sensor.Min = -5;
        sensor.Max = 50;
        sensor.Params = c.Params;
        w->InitExperiment(sensor);
        EXPECT_EQ(w->PlotXY->bottomAxis().min(), c.Low);
        EXPECT_EQ(w->PlotXY->bottomAxis().max(), c.High);
        EXPECT_EQ(w->Plot1->leftAxis().max(), c.High);
        EXPECT_EQ(w->Plot0->bottomAxis().min(), 1) << "the experiment's time range on the time plots";
        EXPECT_EQ(w->Plot1->bottomAxis().max(), 11);
        EXPECT_EQ(w->PlotXY->leftAxis().max(), 50);
        EXPECT_EQ(w->nb->currentIndex(), c.Page);
        EXPECT_EQ(w->NotebookTag(), 0);
        EXPECT_EQ(w->Channel1Max(), 15) << "the sensor's range stays";
        // The next run puts the sensor's range back on the displacement axes.
        StartRun(w);
        EXPECT_EQ(w->PlotXY->bottomAxis().min(), -15);
        StopRun(w);
        // Each case opens a window at the same index 0, so this one is closed first.
        w->close();
    }
}

// The simulated hub's FQ57 answers Init per sub-channel; its stream's bytes become points on
// all three series.
TEST_F(FQ57Test, OnTheHubTheStreamBecomesForceOverDisplacementAndOverTime)
{
    // The hub must be in place before Open, whose queries it answers.
    UseHub(QList<QByteArray>{"FQ57"});
    TfmFQ57* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cbChannel->currentIndex(), 1);
    EXPECT_EQ(w->Channel1Max(), 15);
    EXPECT_EQ(w->PlotXY->leftAxis().max(), 100);
    EXPECT_EQ(Hub().Config().Ports[0].SubChannel, 1);

    StartRun(w);
    using hubsim::EncodeDecimal;
    // The force 40 arrives in this piece and its displacement 7.5 in the next, so pairing has to
    // carry over from one piece of the stream to another.
    FeedBytes(w, EncodeDecimal(12.5, 2, 0) + EncodeDecimal(3.25, 2, 1) + EncodeDecimal(40, 2, 0));
    FeedBytes(w, EncodeDecimal(7.5, 2, 1) + "\xF7");
    StopRun(w);
    const double p = 0.1; // the hub's sampling period
    EXPECT_EQ(Points(w, QStringLiteral("LineFX")), (std::vector<QPointF>{{3.25, 12.5}, {7.5, 40}}));
    EXPECT_EQ(Points(w, QStringLiteral("LineF")), (std::vector<QPointF>{{0, 12.5}, {p, 40}}));
    EXPECT_EQ(Points(w, QStringLiteral("LineX")), (std::vector<QPointF>{{0, 3.25}, {p, 7.5}}));
    EXPECT_EQ(StatusText(w), QStringLiteral("F, Н = 40\tX, мм = 7.5"));
}

} // namespace
