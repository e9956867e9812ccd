// The blood-pressure window: its fixed set-up, the cuff pressure relative to the run's first
// reading, the pulsation curve that lags it, the three-column export and the pulsation read-out.
#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "sensors/calibrated/S957FM.h"
#include "services/FormatFloat.h"
#include "support/SensorWindowHarness.h"
#include "windows/DatCMeasureMDIFM.h"
#include "windows/MarkerSet.h"
#include "windows/TableSensor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <qcustomplot.h>
#include <cmath>

namespace {

class BloodPressureTest : public tSensorWindowHarness {
protected:
    BloodPressureTest()
    {
        TfmDatCMeasureMDI::CopyPauseMs = 0;
        // The table maps codes 1000..2000 onto 10..20 mm Hg.
        Sensor.Install(Main.Relay);
        Main.Relay.Answer("CAPTION=?", tFakeRelay::Padded("P"))
            .Answer("UNITS=?", tFakeRelay::Padded(hubsim::ToCp1251(QStringLiteral("мм рт. ст."))));
    }
    ~BloodPressureTest() override { TfmDatCMeasureMDI::CopyPauseMs = 1000; }

    TfmS957* Open() { return OpenClass<TfmS957>(QStringLiteral("TfmS957"), 0, QStringLiteral("S957")); }

    // Codes of a pressure p(t) (mm Hg, 10..20) sampled every millisecond.
    static std::vector<double> Codes(int n, double (*p)(double))
    {
        std::vector<double> codes;
        for (int i = 0; i < n; ++i)
            codes.push_back(1000 + 100 * (p(i * 0.001) - 10));
        return codes;
    }
    static double Falling(double t) { return 19 - 0.3 * t + 0.5 * std::sin(2 * M_PI * t / 0.8); }

    tTableSensor Sensor;
};

} // namespace

TEST_F(BloodPressureTest, InitSwitchesTheFilterOffCopiesTheTableAndSamplesEveryMillisecond)
{
    TfmS957* w = Open();
    ASSERT_NE(w, nullptr);
    const QList<QByteArray> sent = Main.Relay.Requests();
    const qsizetype filter = sent.indexOf("FILTER=0");
    ASSERT_GE(filter, 0);
    // The inherited queries come first; the table's copy runs between the filter and the period.
    EXPECT_LT(sent.indexOf("TABLE=?"), filter);
    EXPECT_EQ(sent.value(filter + 1), QByteArray("MODE=A"));
    EXPECT_TRUE(sent.mid(filter).contains("OPEN B"));
    EXPECT_EQ(sent.back(), QByteArray("FREQ=1000"));
    EXPECT_EQ(Main.Relay.Transcript().back().AnswerLength, 0);
    EXPECT_EQ(w->GetFreqValue(), 1000);
    EXPECT_EQ(w->cbInterpol->currentIndex(), 3);
    EXPECT_DOUBLE_EQ(w->Calibrate(1500), 15);
    // The sensor's range (-10..10, the table's 0..50) never reaches the chart.
    EXPECT_EQ(w->Plot0->leftAxis().min(), -30);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 180);
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("P, мм рт. ст."));
    EXPECT_TRUE(Prompts.Records().isEmpty());

    // Neither the period, nor the fit, nor the averaging, nor the mode is the user's, before a
    // run or after it.
    const auto checkHidden = [w] {
        EXPECT_FALSE(w->acToolsFreq->Visible());
        EXPECT_FALSE(w->acToolsFreq->Enabled());
        EXPECT_FALSE(w->acToolsHyperbol->Visible());
        EXPECT_FALSE(w->acToolsHyperbol->Enabled());
        EXPECT_TRUE(w->tlbCalc->isHidden());
        EXPECT_TRUE(w->edAVG->isHidden());
        EXPECT_TRUE(w->cbInterpol->isHidden());
        EXPECT_EQ(w->edAVG->text(), QStringLiteral("20"));
    };
    checkHidden();
    Run(w, Codes(100, Falling));
    checkHidden();
}

TEST_F(BloodPressureTest, TheRangeAnswersGoToTheOpenDialogOnlyAndTheChartKeepsItsRange)
{
    TfmS957* w = Open();
    ASSERT_NE(w, nullptr);
    for (const char* answer : {"-10", "500", "abc", ""}) {
        SCOPED_TRACE(answer);
        w->OnAnswer("MIN_VALUE=?", tFakeRelay::Padded(answer), true);
        w->OnAnswer("MAX_VALUE=?", tFakeRelay::Padded(answer), true);
        EXPECT_EQ(w->Plot0->leftAxis().min(), -30);
        EXPECT_EQ(w->Plot0->leftAxis().max(), 180);
    }
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(BloodPressureTest, ThePressureStartsAtZeroAndThePulsationLagsItFromTenSeconds)
{
    TfmS957* w = Open();
    ASSERT_NE(w, nullptr);
    const std::vector<double> codes = Codes(20 * 520, Falling);
    StartRun(w);
    // 499 points of 20 ms: the next one would still lie before 10 s.
    FeedValues(w, std::vector<double>(codes.begin(), codes.begin() + 20 * 499));
    ASSERT_EQ(w->Line0->count(), 499);
    EXPECT_EQ(w->Line0->y(0), 0);
    EXPECT_NEAR(w->Line0->x(0), 0.01, 1e-12);
    EXPECT_NEAR(w->Line0->x(498), 498 * 0.02 + 0.01, 1e-9);
    EXPECT_EQ(w->Line1->count(), 0);
    // The first group's mean is the zero: codes are converted before it is taken.
    double first = 0;
    for (int i = 0; i < 20; ++i)
        first += codes[size_t(i)];
    const double zero = w->Calibrate(first / 20);
    double sum = 0;
    for (int i = 20 * 100; i < 20 * 101; ++i)
        sum += codes[size_t(i)];
    EXPECT_NEAR(w->Line0->y(100), w->Calibrate(sum / 20) - zero, 1e-9);

    // Split in the middle of a group: the group goes on in the next block.
    FeedValues(w, std::vector<double>(codes.begin() + 20 * 499, codes.begin() + 20 * 499 + 7));
    EXPECT_EQ(w->Line1->count(), 0);
    FeedValues(w, std::vector<double>(codes.begin() + 20 * 499 + 7, codes.end()));
    StopRun(w);
    ASSERT_EQ(w->Line0->count(), 520);
    ASSERT_EQ(w->Line1->count(), 21);
    for (int k = 0; k < 21; ++k) {
        // Added with point 500 + k: point 475 + k against the mean of the last 50.
        double mean = 0;
        for (int i = 450 + k; i < 500 + k; ++i)
            mean += w->Line0->y(i) / 50;
        EXPECT_DOUBLE_EQ(w->Line1->x(k), w->Line0->x(475 + k)) << k;
        EXPECT_NEAR(w->Line1->y(k), (w->Line0->y(475 + k) - mean) * 10, 1e-9) << k;
    }
    EXPECT_EQ(w->LineMarker0->tag(), 519);
    EXPECT_TRUE(w->stbData->currentMessage().startsWith(QStringLiteral("P, мм рт. ст. = ")));

    // A second run takes its own zero and starts its pulsation afresh.
    Run(w, Codes(100, [](double) { return 12.0; }));
    EXPECT_EQ(w->Line0->y(0), 0);
    EXPECT_EQ(w->Line1->count(), 0);
}

// Large groups reach 10 s with fewer than 50 points: the mean and the lag take the points there
// are, and the window reads nothing outside its curve.
TEST_F(BloodPressureTest, LargeGroupsTakeThePulsationFromThePointsPresent)
{
    TfmS957* w = Open();
    ASSERT_NE(w, nullptr);
    w->edAVG->setText(QStringLiteral("500"));
    Run(w, Codes(500 * 21, Falling));
    ASSERT_EQ(w->Line0->count(), 21);
    // Point 20 at 10.25 s comes with point 0 (20 − 25 below 0) over a mean of 20 points; point 21
    // with point 0 again over 21.
    ASSERT_EQ(w->Line1->count(), 2);
    for (int k = 0; k < 2; ++k) {
        double mean = 0;
        for (int i = 0; i < 20 + k; ++i)
            mean += w->Line0->y(i) / (20 + k);
        EXPECT_DOUBLE_EQ(w->Line1->x(k), w->Line0->x(0));
        EXPECT_NEAR(w->Line1->y(k), (w->Line0->y(0) - mean) * 10, 1e-9);
    }
}

TEST_F(BloodPressureTest, ExportWritesThePulsationBesideThePressureOfTheSameTime)
{
    TfmS957* w = Open();
    ASSERT_NE(w, nullptr);
    // Under 10 s: every line ends with a tab after the pressure.
    Run(w, Codes(20 * 10, Falling));
    QStringList lines;
    w->ExportData(lines);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("t, с\tP, мм рт. ст.\tdP, мм рт. ст."));
    EXPECT_EQ(lines[1], FormatFloat(QStringLiteral("0.0###"), 0.01) + QStringLiteral("\t0\t"));
    for (const QString& line : lines.mid(1))
        EXPECT_TRUE(line.endsWith(QLatin1Char('\t'))) << line.toStdString();

    // Every point is written, the markers notwithstanding; the pulsation from point 475 on.
    Run(w, Codes(20 * 510, Falling));
    w->Markers().MoveLineMarkerTo(3, false);
    lines.clear();
    w->ExportData(lines);
    ASSERT_EQ(lines.size(), 511);
    EXPECT_TRUE(lines[475].endsWith(QLatin1Char('\t')));
    for (int j = 475; j < 486; ++j)
        EXPECT_EQ(lines[j + 1].section(QLatin1Char('\t'), 2), FormatFloat(QStringLiteral("0.###"), w->Line1->y(j - 475)))
            << j;
    EXPECT_TRUE(lines[487].endsWith(QLatin1Char('\t')));
}

TEST_F(BloodPressureTest, AClickReadsThePulsationInFrontOfThePressureBetweenRunsOnly)
{
    TfmS957* w = Open();
    ASSERT_NE(w, nullptr);
    w->resize(800, 600);
    w->show();
    StartRun(w);
    FeedValues(w, Codes(20 * 600, Falling));
    // During a run a click reads nothing.
    w->PulsationReadout(Qt::LeftButton, 10);
    EXPECT_TRUE(w->lbData->isHidden());
    StopRun(w);
    ASSERT_EQ(w->Line1->count(), 101);

    // A click in the middle of the chart: the pressure read-out of the nearest point, with the
    // nearest pulsation in front of it.
    w->Plot0->replotNow();
    QWidget* plot = w->Plot0->customPlot();
    const QPoint at = w->Plot0->fieldRect().center() - plot->pos();
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at);
    const QString label = w->Markers().LabelText();
    const QString pulsation = label.section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_TRUE(pulsation.startsWith(QStringLiteral("dP, мм рт. ст. = "))) << label.toStdString();
    EXPECT_TRUE(label.section(QStringLiteral("\r\n"), 1).startsWith(QStringLiteral("P, мм рт. ст. = ")))
        << label.toStdString();
    EXPECT_EQ(w->stbData->currentMessage(), pulsation);
    EXPECT_TRUE(w->LineMarker0->visible());

    // The read-out of a chosen time: the first of the nearest points.
    w->PulsationReadout(Qt::LeftButton, w->Line1->x(40) + 0.001);
    EXPECT_EQ(w->stbData->currentMessage(),
              QStringLiteral("dP, мм рт. ст. = ") + FormatFloat(QStringLiteral("0.###"), w->Line1->y(40)));
    // The right button leaves the pulsation alone.
    w->PulsationReadout(Qt::RightButton, w->Line1->x(10));
    EXPECT_EQ(w->stbData->currentMessage(),
              QStringLiteral("dP, мм рт. ст. = ") + FormatFloat(QStringLiteral("0.###"), w->Line1->y(40)));
}

// The hub's bytes of a run, split between frames inside a group, make the same points as the
// values would.
TEST_F(BloodPressureTest, TheHubsBytesMakeThePressureCurve)
{
    TfmS957* w = Open();
    ASSERT_NE(w, nullptr);
    QByteArray first, second;
    for (int k = 0; k < 40; ++k)
        (k < 7 ? first : second) += hubsim::EncodeDecimal(k < 20 ? 1200 : 1500, 0);
    StartRun(w);
    FeedBytes(w, first);
    FeedBytes(w, second + "\xF7");
    StopRun(w);
    const double rise = w->Calibrate(1500) - w->Calibrate(1200);
    ASSERT_GT(rise, 0);
    EXPECT_EQ(Points(w), (std::vector<QPointF>{{0.01, 0}, {0.03, rise}}));
}
