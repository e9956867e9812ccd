// The breathing-rate and pulse-rate windows: their ranges, the signal path they share with the
// calibrated window, the rates of a run on the lower chart and the read-outs of both charts.
#include "hubsim/Encoding.h"
#include "platform/chart/Axis.h"
#include "sensors/calibrated/J657FM.h"
#include "sensors/calibrated/Q657FM.h"
#include "services/AppBus.h"
#include "services/FormatFloat.h"
#include "support/SensorWindowHarness.h"
#include "windows/DatCMeasureMDIFM.h"
#include "windows/MarkerSet.h"
#include "windows/TableSensor.h"
#include "windows/WindowMessages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>
#include <cmath>

namespace {

// Fixture for the two rate windows. The constructor puts a table sensor behind the fake relay, and
// the tests open windows by class name and feed samples between StartRun and StopRun. The signal
// ends up on Line0 and the rates derived from it on Line1, so most tests read those two curves and
// the two status panels. FeedSignal supplies raw values from a time function, with t counted from
// zero on each call.
class RateWindowTest : public tSensorWindowHarness {
protected:
    RateWindowTest()
    {
        // The pause is a static member shared by all windows, so it outlives the fixture; the
        // destructor sets 1000 so that a test run later in the same process does not inherit the
        // zero.
        TfmDatCMeasureMDI::CopyPauseMs = 0;
        // Samples every 20 ms; the table maps codes 1000..2000 onto 10..20.
        Sensor.Install(Main.Relay);
    }
    ~RateWindowTest() override { TfmDatCMeasureMDI::CopyPauseMs = 1000; }

    template <class W>
    W* Open(const char* className, const char* code, int index = 0)
    {
        // A test that keeps several windows open gives each its own index; a test that closes its
        // window in the loop can use 0 again.
        return OpenClass<W>(QLatin1String(className), index, QLatin1String(code));
    }
    static void Choose(QComboBox* combo, int item)
    {
        // In Qt a change of index from code does not emit activated, which belongs to the user's
        // choice, so the signal is sent by hand after the index is in place.
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    // `seconds` of y(t) sampled every 20 ms, fed in blocks of 50 samples.
    static void FeedSignal(TfmMeasureMDI* w, double seconds, const std::function<double(double)>& y)
    {
        std::vector<double> block;
        // Rounding matters because 0.02 has no exact binary form: a quotient just under a whole
        // number would lose a sample if truncated. 60 s give 3000 samples, 12 s give 600.
        const int n = int(std::lround(seconds / 0.02));
        for (int k = 0; k < n; ++k) {
            block.push_back(y(k * 0.02));
            // The second condition sends a last block shorter than 50. When n is a multiple of 50
            // both conditions hold on the last sample, and the block still goes out once.
            if (block.size() == 50 || k == n - 1) {
                FeedValues(w, block);
                block.clear();
            }
        }
    }
    static QString Panel(const TfmRateSensor* w, int i) { return (i == 0 ? w->stbPanel0 : w->stbPanel1)->text(); }

    tTableSensor Sensor;
};

const double pi = std::acos(-1.0);

} // namespace

// The answers go straight to OnAnswer, so the relay plays no part in the expected range. Q657
// keeps 16..24 whatever is answered; J657 keeps 0..1 except in item 2, where it takes the answered
// numbers, with a comma or a point as the decimal sign.
TEST_F(RateWindowTest, TheSignalRangeFollowsEachWindowsRule)
{
    struct tCase {
        const char* Class;
        const char* Code;
        int Mode; // cbInterpol's item when the range is answered
        const char* MinAnswer;
        const char* MaxAnswer;
        double Min, Max;
    } cases[] = {
        {"TfmQ657", "Q657", 0, "-5", "50", 16, 24},      {"TfmQ657", "Q657", 2, "100", "4000", 16, 24},
        {"TfmJ657", "J657", 0, "-5", "50", 0, 1},        {"TfmJ657", "J657", 3, "-5", "50", 0, 1},
        {"TfmJ657", "J657", 2, "100", "4000", 100, 4000}, {"TfmJ657", "J657", 2, "0,25", "0.75", 0.25, 0.75},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(std::string(c.Class) + " " + c.MaxAnswer + " in item " + std::to_string(c.Mode));
        auto* w = Open<TfmRateSensor>(c.Class, c.Code);
        ASSERT_NE(w, nullptr);
        // The item has to be set before the two answers: nothing after them triggers another look
        // at the range.
        w->cbInterpol->setCurrentIndex(c.Mode);
        w->OnAnswer("MIN_VALUE=?", tFakeRelay::Padded(c.MinAnswer), true);
        w->OnAnswer("MAX_VALUE=?", tFakeRelay::Padded(c.MaxAnswer), true);
        EXPECT_EQ(w->Line0->yAxis().min(), c.Min);
        EXPECT_EQ(w->Line0->yAxis().max(), c.Max);
        w->close();
    }
    // Answers that the window does not use for its range are passed over without a message box.
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

// Opens both forms side by side and compares what sets them apart: captions, the averaging box,
// the start ranges. Index 0 and 1 keep the two windows apart.
TEST_F(RateWindowTest, TheFormsDifferByTheirTable)
{
    auto* q = Open<TfmQ657>("TfmQ657", "Q657", 0);
    auto* j = Open<TfmJ657>("TfmJ657", "J657", 1);
    ASSERT_TRUE(q && j);
    EXPECT_EQ(q->Plot0->leftAxis().caption(), QStringLiteral("dT, °C"));
    EXPECT_EQ(j->Plot0->leftAxis().caption(), QStringLiteral("Значение"));
    EXPECT_EQ(q->Plot1->leftAxis().caption(), QStringLiteral("Частота дыхания"));
    EXPECT_EQ(j->Plot1->leftAxis().caption(), QStringLiteral("Частота пульса, уд./мин"));
    EXPECT_EQ(q->edAVG->text(), QStringLiteral("2"));
    EXPECT_TRUE(q->edAVG->isHidden());
    EXPECT_FALSE(j->edAVG->isHidden());
    EXPECT_EQ(j->Plot0->bottomAxis().max(), 5);
    EXPECT_EQ(q->slV->widget(0), q->Plot0);
    EXPECT_EQ(q->slV->widget(1), q->Plot1);

    // A run starts the lower chart on the table's ranges, whatever the user zoomed to before.
    q->Plot1->bottomAxis().setMinMax(0, 1);
    j->Plot1->leftAxis().setMinMax(50, 60);
    // Only one axis of each chart was moved above, yet both axes are checked below: 25..225 and
    // 5..205 are both 200 s wide and differ in where they begin.
    StartRun(q);
    StartRun(j);
    EXPECT_EQ(q->Plot1->bottomAxis().min(), 25);
    EXPECT_EQ(q->Plot1->bottomAxis().max(), 225);
    EXPECT_EQ(q->Plot1->leftAxis().max(), 30);
    EXPECT_EQ(j->Plot1->bottomAxis().min(), 5);
    EXPECT_EQ(j->Plot1->bottomAxis().max(), 205);
    EXPECT_EQ(j->Plot1->leftAxis().min(), 0);
    EXPECT_EQ(j->Plot1->leftAxis().max(), 120);
    // Zooming is off while the run lasts and comes back with StopRun, as the last check of the
    // test shows.
    EXPECT_EQ(q->Plot1->zoom(), chart::ZoomPan::None);
    // The breathing chart centres on the first raw value of the run.
    FeedValues(q, {21.5, 21.5});
    // 21.5 - 4 = 17.5 and 21.5 + 4 = 25.5: the axis keeps the width of 8 that 16..24 has and only
    // its centre moves.
    EXPECT_EQ(q->Plot0->leftAxis().min(), 17.5);
    EXPECT_EQ(q->Plot0->leftAxis().max(), 25.5);
    // Other channels are not the window's.
    FeedValues(j, {0.5, 0.5}, 1);
    EXPECT_EQ(j->Line0->count(), 0);
    StopRun(q);
    StopRun(j);
    EXPECT_EQ(q->Plot1->zoom(), chart::ZoomPan::Both);
}

// Item 3 forms the points by the calibrated window's packet rule, and shows no status message.
TEST_F(RateWindowTest, ConvertedCodesFollowThePacketRuleWithoutTheStatusMessage)
{
    auto* q = Open<TfmQ657>("TfmQ657", "Q657", 0);
    auto* plain = Open<TfmCalibratedSensor>("TfmCalibratedSensor", "X123", 1);
    ASSERT_TRUE(q && plain);
    std::vector<double> codes;
    // Twenty codes climb from 1200 to 1219, then twenty stay at 1800. Cutting the list at 25 puts
    // the jump inside the first block and leaves 15 equal codes for the second.
    for (int k = 0; k < 40; ++k)
        codes.push_back(k < 20 ? 1200 + k : 1800);
    // A braced list in a range-for needs one element type, hence the cast of q to the base class
    // that plain already has.
    for (TfmCalibratedSensor* w : {static_cast<TfmCalibratedSensor*>(q), plain}) {
        Choose(w->cbInterpol, 3);
        StartRun(w);
        FeedValues(w, std::vector<double>(codes.begin(), codes.begin() + 25));
        FeedValues(w, std::vector<double>(codes.begin() + 25, codes.end()));
    }
    // Without this check the comparison below would also pass on two empty curves. Neither run has
    // been stopped yet, so points, status and panel are read as they stand during a run.
    EXPECT_FALSE(Points(q).empty());
    EXPECT_EQ(Points(q), Points(plain));
    EXPECT_TRUE(StatusText(q).isEmpty());
    EXPECT_FALSE(StatusText(plain).isEmpty());
    EXPECT_EQ(Panel(q, 0), QStringLiteral("dT, °C = ") + FormatFloat(QStringLiteral("0.###"), q->Line0->y(q->Line0->count() - 1)));
}

TEST_F(RateWindowTest, ARunPlotsTheRatesOnTheLowerChart)
{
    // Rate is 60 divided by the period: 60 / 4 = 15 and 60 / 0.8 = 75. Spacing is the time between
    // plotted rates, two breaths (8 s) or one beat (0.8 s). StartTime is the earliest time at
    // which a rate may appear.
    struct tCase {
        const char* Class;
        const char* Code;
        double Seconds;
        std::function<double(double)> Signal;
        double Rate, Spacing, StartTime;
        const char* Caption;
    } cases[] = {
        // A breath every 4 s in points of two samples: every second breath measured.
        {"TfmQ657", "Q657", 60, [](double t) { return 25 + std::cos(2 * pi * t / 4); }, 15, 8, 25, "Частота дыхания"},
        // A beat every 0.8 s: each beat from the second.
        {"TfmJ657", "J657", 12, [](double t) { return 0.5 + 0.5 * std::cos(2 * pi * t / 0.8); }, 75, 0.8, 5.3,
         "Частота пульса, уд./мин"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Class);
        auto* w = Open<TfmRateSensor>(c.Class, c.Code);
        ASSERT_NE(w, nullptr);
        StartRun(w);
        FeedSignal(w, c.Seconds, c.Signal);
        StopRun(w);
        const std::vector<QPointF> rates = Points(w, QStringLiteral("Line1"));
        // Three points give two gaps to compare. The signals are long enough: breathing rates
        // starting at the latest allowed time, just before 33 s, still fit 8 s apart into 60 s.
        ASSERT_GE(rates.size(), 3u);
        // The first rate has to fall within one spacing of the start time: 25 to 33 s for
        // breathing, 5.3 to 6.1 s for the pulse.
        EXPECT_GE(rates.front().x(), c.StartTime);
        EXPECT_LT(rates.front().x(), c.StartTime + c.Spacing);
        for (size_t i = 0; i < rates.size(); ++i) {
            EXPECT_NEAR(rates[i].y(), c.Rate, 1e-6) << i;
            if (i > 0) {
                EXPECT_NEAR(rates[i].x() - rates[i - 1].x(), c.Spacing, 1e-6) << i;
            }
        }
        EXPECT_EQ(Panel(w, 1), QString::fromUtf8(c.Caption) + QStringLiteral(" = ") +
                                   FormatFloat(QStringLiteral("0.###"), rates.back().y()));
        // A new run starts afresh.
        StartRun(w);
        // The old rates were still readable after StopRun, so it is the start of a run that clears
        // the curve and the detector, not its end.
        EXPECT_EQ(w->Line1->count(), 0);
        EXPECT_EQ(w->Detector().T1(), -1);
        StopRun(w);
        w->close();
    }
}

TEST_F(RateWindowTest, BothChartsReadOutTheirPointsBetweenRuns)
{
    auto* w = Open<TfmQ657>("TfmQ657", "Q657");
    ASSERT_NE(w, nullptr);
    StartRun(w);
    FeedSignal(w, 60, [](double t) { return 25 + std::cos(2 * pi * t / 4); });
    // During a run the charts read nothing.
    w->Plot1Click(Qt::LeftButton, 30);
    w->Plot0Click(Qt::LeftButton, 30);
    EXPECT_FALSE(w->LineMarker1->visible());
    EXPECT_FALSE(w->LineMarker0->visible());
    StopRun(w);
    ASSERT_GE(w->Line1->count(), 2);
    // Drops the messages of the run, so that the counts further down belong to the clicks alone.
    Bus.Clear();

    const double x0 = w->Line1->x(0), x1 = w->Line1->x(1);
    // The rates are about 8 s apart, so a click 0.1 s beside one picks that one. The marker's tag
    // holds the index of the point; the right button moves the static marker, the left one the
    // line marker.
    w->Plot1Click(Qt::RightButton, x0 + 0.1);
    EXPECT_TRUE(w->StaticMarker1->visible());
    EXPECT_EQ(w->StaticMarker1->tag(), 0);
    EXPECT_FALSE(w->lbData1->isHidden());
    w->Plot1Click(Qt::LeftButton, x1 - 0.1);
    EXPECT_EQ(w->LineMarker1->tag(), 1);
    // The marker snaps to the point's own time and does not stay at x1 - 0.1, where the click was.
    EXPECT_EQ(w->LineMarker1->position(), x1);
    const QString y1 = FormatFloat(QStringLiteral("0.###"), w->Line1->y(1));
    EXPECT_EQ(w->Markers().LabelText(), QStringLiteral("Частота дыхания = ") + y1 + QStringLiteral("\r\nt, c = ") +
                                            FormatFloat(QStringLiteral("0.0###"), x1) + QStringLiteral("\r\ndt, c = ") +
                                            FormatFloat(QStringLiteral("0.0###"), x1 - x0));
    EXPECT_EQ(Panel(w, 1), QStringLiteral("Частота дыхания = ") + y1);
    // The marker messages are posted, so they reach the bus only once the events have been
    // processed.
    FlushPostedEvents();
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 1);
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);

    // The signal chart: the nearest point, its value in panel 0.
    w->Plot0Click(Qt::LeftButton, 10.001);
    const int k = w->LineMarker0->tag();
    // Points of two samples stand 0.04 s apart, so the nearest is at most 0.02 s from the click at
    // 10.001, which is at most 0.021 s from 10.
    EXPECT_NEAR(w->Line0->x(k), 10, 0.021);
    EXPECT_EQ(Panel(w, 0), QStringLiteral("dT, °C = ") + FormatFloat(QStringLiteral("0.###"), w->Line0->y(k)));
    EXPECT_TRUE(w->Markers().LabelText().startsWith(QStringLiteral("dT, °C = ")));

    // A double click takes back the zoom of the lower chart.
    const double oldMin = w->Plot1->bottomAxis().min();
    // The range is pushed before it is changed; this gives the double click a range to return to.
    w->PushAxisRange(&w->Plot1->bottomAxis());
    w->Plot1->bottomAxis().setMinMax(40, 50);
    w->Plot1DblClick();
    EXPECT_EQ(w->Plot1->bottomAxis().min(), oldMin);
}

// Both rate windows read the hub's bytes, spread over two frames, as the values they encode.
TEST_F(RateWindowTest, TheHubsBytesReachTheSignalCurve)
{
    int index = 0;
    for (const char* cls : {"TfmQ657", "TfmJ657"}) {
        SCOPED_TRACE(cls);
        // cls + 3 skips the letters Tfm and leaves the code, Q657 or J657. No window is closed in
        // the loop, so the four take the indices 0 to 3.
        auto* w = Open<TfmRateSensor>(cls, cls + 3, index++);
        auto* plain = Open<TfmRateSensor>(cls, cls + 3, index++);
        ASSERT_TRUE(w && plain);
        QByteArray first, second;
        std::vector<double> values;
        for (int k = 0; k < 6; ++k) {
            values.push_back(12.5 + k);
            (k < 3 ? first : second) += hubsim::EncodeDecimal(values.back(), 1);
        }
        StartRun(w);
        FeedBytes(w, first);
        // The F7 byte follows the second half only, so the first three values arrive without it.
        FeedBytes(w, second + "\xF7");
        StopRun(w);
        // The second window gets the same six numbers, 12.5 to 17.5, already decoded; equal curves
        // then prove the decoding.
        Run(plain, values);
        EXPECT_FALSE(Points(w).empty());
        EXPECT_EQ(Points(w), Points(plain));
    }
}

// The rates come from the signal over time, so the signal is plotted over time in every measuring
// mode, and none of it goes to a dependency plot.
TEST_F(RateWindowTest, TheSignalIsPlottedOverTimeInEveryMeasuringMode)
{
    // A dependency window is present and Abscissa is set, so the signal would have somewhere else
    // to go; DependencyY must still be empty after the run.
    Main.HasDependencyWindow = true;
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        Main.Mode = mode;
        Main.Abscissa = 7;
        auto* w = Open<TfmJ657>("TfmJ657", "J657");
        ASSERT_NE(w, nullptr);
        w->edAVG->setText(QStringLiteral("2"));
        StartRun(w);
        FeedSignal(w, 12, [](double t) { return 0.5 + 0.5 * std::cos(2 * pi * t / 0.8); });
        StopRun(w);
        const std::vector<QPointF> signal = Points(w);
        ASSERT_EQ(signal.size(), 300u);
        // 600 samples in pairs give 300 points, and each carries the time of the second sample of
        // its pair: point 0 stands at 0.02 s, point 1 at 0.06 s, point 37 at 1.5 s. Every 37th
        // point is checked.
        for (size_t k = 0; k < signal.size(); k += 37)
            EXPECT_NEAR(signal[k].x(), k * 2 * 0.02 + 0.02, 1e-9) << k;
        const std::vector<QPointF> rates = Points(w, QStringLiteral("Line1"));
        ASSERT_GE(rates.size(), 3u);
        EXPECT_NEAR(rates.back().y(), 75, 1e-6);
        EXPECT_TRUE(Main.DependencyY.isEmpty());
        w->close();
    }
}
