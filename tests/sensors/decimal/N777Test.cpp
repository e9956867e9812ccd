/*
 * Drives the N777 window through a fake relay and checks how angular rates become angle lines.
 * Channels 0 to 2 carry accelerations and 3 to 5 carry rates. The fixture queues relay answers
 * before a window opens, because the window asks for its limits while opening; tests then start a
 * run, feed blocks by channel and read lines, axes, legends and the export back. NextAngle and
 * LegendName are also called directly. The threshold of 1.0 and the noise limit of 0.5 set in the
 * fixture decide whether a rate moves the angle, so many expected numbers depend on them.
 */
#include "ThreeAxisWindowTest.h"
#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/Gauge.h"
#include "platform/ValueListEditor.h"
#include "sensors/decimal/N777FM.h"
#include "windows/CorrectorFM.h"

#include <QComboBox>

namespace {

// Republishes members of the window so that tests can read the two fix flags and dispatch to its
// handlers without the relay. The inherited constructors let Open build it like the window itself.
class tN777Probe : public TfmN777 {
public:
    using TfmN777::TfmN777;
    using TfmN777::FFixMaxY;
    using TfmN777::Handlers;
    using TfmN777::FFixMinY;
};

// GoogleTest builds a new fixture for each test, so limits changed in one test do not reach the
// next.
class N777Test : public tThreeAxisWindowTest {
protected:
    N777Test()
    {
        // These must be in place before Window() runs, since opening the form already sends
        // GYRO_THRESHOLD=? and GYRO_NOISE=?.
        Main.Relay.Answer("MIN_VALUE=?", tFakeRelay::Padded("-19.6"))
            .Answer("MAX_VALUE=?", tFakeRelay::Padded("19.6"))
            .Answer("RANGE=?", QByteArray("0"))
            .Answer("GYRO_THRESHOLD=?", tFakeRelay::Padded("1.0"))
            .Answer("GYRO_NOISE=?", tFakeRelay::Padded("0.5"));
    }
    tN777Probe* Window()
    {
        tN777Probe* w = Open<tN777Probe>(3, QStringLiteral("N777"));
        // Gives the plot a definite size before a test clicks on it at axis coordinates.
        w->resize(800, 500);
        w->show();
        return w;
    }
    // A run of the rates on channel 3 (X) at the sensor's 10 ms period.
    tN777Probe* Rates(const std::vector<double>& rates, bool adc = false)
    {
        tN777Probe* w = Window();
        // The mode is chosen before OnStart so that the whole run counts as physical rates (index
        // 0) or as raw codes (index 1), which have no dead band.
        w->cbMode->setCurrentIndex(adc ? 1 : 0);
        w->OnStart();
        Feed(w, rates, 3);
        return w;
    }
};

} // namespace

TEST_F(N777Test, FormAddsRateAndAngleLinesOnTheRightAxisWithAutomaticLimits)
{
    tN777Probe* w = Window();
    const std::vector<chart::Series*> added{w->Line_0, w->Line_1, w->Line_2, w->IntLine0, w->IntLine1, w->IntLine2};
    QStringList legends;
    for (chart::Series* s : added) {
        legends << s->legend();
        EXPECT_EQ(s->yAxisId(), chart::AxisId::Right);
        EXPECT_EQ(s->pen().style(), Qt::DotLine);
    }
    EXPECT_EQ(legends, QStringList({"Отклонение X", "Отклонение Y", "Отклонение Z", "Угол X", "Угол Y", "Угол Z"}));
    EXPECT_EQ(w->IntLine0->pen().width(), 2);
    EXPECT_EQ(w->IntLine2->pen().color(), QColor(0, 0, 128));
    EXPECT_EQ(w->Plot0->rightAxis().caption(), QStringLiteral("Отклонение"));
    EXPECT_EQ(w->Plot0->rightAxis().max(), 180);
    EXPECT_TRUE(w->acFixMinY->isChecked() && w->acFixMaxY->isChecked());
    EXPECT_TRUE(w->FFixMinY && w->FFixMaxY);
    // Init asks the two limits after the accelerometer's queries.
    const auto& t = Main.Relay.Transcript();
    // Stops the test on a shorter transcript, where t[t.size() - 2] would read before the start.
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[t.size() - 2], (tFakeRelay::tExchange{"GYRO_THRESHOLD=?", 39}));
    EXPECT_EQ(t.back(), (tFakeRelay::tExchange{"GYRO_NOISE=?", 39}));
}

// NextAngle adds the mean of the two rates times the time step: from 1.0, rates 0.1 and 0.9 over
// 0.01 give 1.0 + 0.5 * 0.01 = 1.005. The old angle is held when the rates lie within the
// threshold and their difference within the noise limit; passing one of the two is enough to
// integrate.
TEST_F(N777Test, NextAngleHoldsInsideTheDeadBandAndIntegratesOutsideIt)
{
    struct tCase {
        double W0, W1;
        bool Adc;
        double Expected;
    } cases[] = {
        {0.2, 0.3, false, 1.0},         // small and steady: held
        {2.0, 2.0, false, 1.02},        // above the threshold
        {0.2, 0.3, true, 1.0025},       // raw codes have no dead band
        {0.1, 0.9, false, 1.005},       // a step wider than the noise limit
        {-1.0, -1.0, false, 1.0},       // the threshold itself is inside
        {-1.5, -0.9, false, 1.0 - 0.012}, // steady enough, but the step exceeds the noise
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.W1);
        // After the time step come the noise limit and then the threshold. Both are plain doubles,
        // so swapping them would still compile.
        EXPECT_NEAR(TfmN777::NextAngle(1.0, c.W0, c.W1, 0.01, 0.5, 1.0, c.Adc), c.Expected, 1e-12);
    }
}

// The first sample of a run has no predecessor, so its angle is 0, and later ones add a trapezoid.
// Raw codes 0.2, 0.3, 0.25 add 0.0025 and then 0.00275, which gives 0.00525; as physical rates the
// same values stay in the dead band.
TEST_F(N777Test, AngleLineStartsAtZeroAndFollowsTheDeadBand)
{
    struct tCase {
        std::vector<double> Rates;
        bool Adc;
        std::vector<double> Angles;
    } cases[] = {
        {{0.2, 0.3, 0.25}, false, {0, 0, 0}},
        {{2.0, 2.0}, false, {0, 0.02}},
        {{0.2, 0.3, 0.25}, true, {0, 0.0025, 0.00525}},
        {{0.1, 0.9}, false, {0, 0.005}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Rates.size() * 10 + c.Adc);
        tN777Probe* w = Rates(c.Rates, c.Adc);
        EXPECT_EQ(Ys(w->Line_0), c.Rates);
        const std::vector<double> angles = Ys(w->IntLine0);
        // Must stop the test on a mismatch, because the loop below indexes both vectors with one
        // counter.
        ASSERT_EQ(angles.size(), c.Angles.size());
        for (size_t i = 0; i < angles.size(); ++i)
            EXPECT_NEAR(angles[i], c.Angles[i], 1e-12) << i;
        // The 10 ms period appears in seconds on the x axis.
        EXPECT_DOUBLE_EQ(w->IntLine0->x(1), 0.01);
        // The marker rests on the newest sample, so three rates leave the tag at 2.
        EXPECT_EQ(w->LineMarker0->tag(), int(c.Rates.size()) - 1);
        EXPECT_EQ(w->Line0->count(), 0) << "the accelerations are untouched";
        w->OnStop();
        w->close();
    }
}

// The last rate and angle outlive a block: one sample of 2.0 and then two more give 0, 0.02 and
// 0.04. If the second block started anew, its last point would be 0.02.
TEST_F(N777Test, AngleGoesOnAcrossBlocksAndStartsAgainWithTheNextRun)
{
    tN777Probe* w = Rates({2.0});
    Feed(w, {2.0, 2.0}, 3);
    EXPECT_NEAR(w->IntLine0->y(2), 0.04, 1e-12);
    w->OnStop();
    // A narrower range is set by hand to show that the next OnStart puts -180 to 180 back.
    w->Line_0->yAxis().setMinMax(-5, 5);
    w->OnStart();
    EXPECT_EQ(w->IntLine0->count(), 0);
    EXPECT_EQ(w->Line_0->yAxis().min(), -180);
    EXPECT_EQ(w->Line_0->yAxis().max(), 180);
    // Channel 4 feeds the Y pair. Its first angle is 0 although the rate of 3.0 is above the
    // threshold.
    Feed(w, {3.0}, 4);
    EXPECT_EQ(Ys(w->IntLine1), std::vector<double>({0}));
    w->OnStop();
}

// 250 lies above the fixed end of 180, so the maximum turns automatic, while the minimum, which
// nothing passed, stays fixed.
TEST_F(N777Test, RateBeyondTheRightAxisMakesThatEndAutomatic)
{
    tN777Probe* w = Rates({250.0});
    EXPECT_TRUE(w->Plot0->rightAxis().autoMax());
    EXPECT_FALSE(w->Plot0->rightAxis().autoMin());
    w->OnStop();
}

// The rows run on one window and build on each other: a refused row expects the values left by the
// rows above it. For a request ending in =? the number comes from the answer; for one that carries
// a value it comes from the request, whatever the reply was. Blanks around the number and a
// decimal comma are accepted.
TEST_F(N777Test, LimitsComeFromAnswersAndSettingsAndStayOnUnreadableText)
{
    tN777Probe* w = Window();
    struct tCase {
        QByteArray Request, Answer;
        bool Handled;
        double Threshold, Noise;
    } cases[] = {
        {"GYRO_THRESHOLD=?", " 2,5 ", true, 2.5, 0.5},
        {"GYRO_NOISE=?", "0.25", true, 2.5, 0.25},
        {"GYRO_NOISE=?", "abc", false, 2.5, 0.25},
        {"GYRO_NOISE=?", "CONNECT: Error", false, 2.5, 0.25},
        {"GYRO_NOISE=0,7", "", true, 2.5, 0.7},
        {"GYRO_THRESHOLD= 3 ", "ignored", true, 3.0, 0.7},
        {"GYRO_THRESHOLD=abc", "", false, 3.0, 0.7},
        {"GYRO_NOISE", "", false, 3.0, 0.7},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Request.toStdString() + " <- " + c.Answer.toStdString());
        EXPECT_EQ(w->Handlers().Dispatch(c.Request, c.Answer), c.Handled);
        EXPECT_EQ(w->GyroThreshold(), c.Threshold);
        EXPECT_EQ(w->GyroNoise(), c.Noise);
    }
    // A refusal shows in the result of Dispatch and opens no dialog.
    EXPECT_TRUE(Prompts.Records().isEmpty());
    // Kept across runs.
    w->OnStart();
    w->OnStop();
    EXPECT_EQ(w->GyroNoise(), 0.7);
}

TEST_F(N777Test, ParameterDialogSetsTheNoiseAndTakesTheQueryAnswerWhileOpen)
{
    tN777Probe* w = Window();
    Main.Relay.Answer("PARAM_COUNT", tFakeRelay::Padded("1"))
        .Answer("PARAM=0", tFakeRelay::Padded("GYRO_NOISE"))
        .Answer("GYRO_NOISE=?", QByteArray("0.4"))
        .Answer("GYRO_NOISE=0,7", tFakeRelay::Ok());
    // Queued before Execute, because the dialog is answered while Execute runs.
    Prompts.AnswerDialog([w](QDialog& d) {
        auto& list = *dynamic_cast<TfmCorrector&>(d).vleData;
        EXPECT_EQ(list.Strings(), QStringList({"GYRO_NOISE=0.4"}));
        EXPECT_EQ(w->GyroNoise(), 0.5) << "the open dialog took the answer";
        list.SetValues(QStringLiteral("GYRO_NOISE"), QStringLiteral("0,7"));
        return int(QDialog::Accepted);
    });
    w->acParams->Execute();
    // Accepting the dialog changes the window's own limit along with sending the row.
    EXPECT_EQ(w->GyroNoise(), 0.7);
    EXPECT_TRUE(Main.Relay.Requests().contains("GYRO_NOISE=0,7"));
}

TEST_F(N777Test, ClickWritesMarkedValuesIntoLegendsAndExportKeepsTheNames)
{
    tN777Probe* w = Window();
    w->OnStart();
    Feed(w, {1, 2, 3}, 0);
    Feed(w, {4, 5, 6}, 1);
    Feed(w, {7, 8, 9}, 2);
    Feed(w, {2, 2, 2}, 3);
    Feed(w, {0, 0, 0}, 4);
    Feed(w, {0, 0, 0}, 5);
    w->OnStop();
    // Two legends already carry a value, to show that a click replaces what follows the equals
    // sign instead of adding a second one.
    w->IntLine0->setLegend(QStringLiteral("Угол X=3.5"));
    w->Line_1->setLegend(QStringLiteral("w=1"));
    w->Line0->xAxis().setMinMax(0, 0.1);
    w->Plot0->replotNow();
    Click(w, Qt::LeftButton, 0.01);
    ASSERT_EQ(w->LineMarker0->tag(), 1);
    // Index 1 is one step into the run: 2 * 0.01 = 0.02.
    EXPECT_EQ(w->IntLine0->legend(), QStringLiteral("Угол X=0.02"));
    EXPECT_EQ(w->Line_0->legend(), QStringLiteral("Отклонение X=2"));
    EXPECT_EQ(w->Line0->legend(), QStringLiteral("X - Координата=2"));
    EXPECT_EQ(w->Line_1->legend(), QStringLiteral("w=0"));

    QStringList lines;
    w->ExportData(lines);
    // A header and one row per sample, so lines[2] is sample 1.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("t, с\tax, м/с^2\tay, м/с^2\taz, м/с^2\ta, м/с^2\t"
                                       "Отклонение X\tw\tОтклонение Z\tУгол X\tУгол Y\tУгол Z\t"));
    // The row is checked from both ends, which leaves out the computed column between them.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("0.01\t2\t5\t8\t"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\t2\t0\t0\t0.02\t0\t0\t"))) << lines[2].toStdString();
}

// An equals sign in first place has no name before it, so "=5" is kept whole.
TEST(N777LegendName, CutsBeforeTheFirstEqualsSignAfterAName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"w=1", "w"}, {"=5", "=5"}, {"Угол X=3.5", "Угол X"}, {"Угол X", "Угол X"}, {"a=b=c", "a"}, {"", ""},
    };
    for (const auto& [legend, name] : cases)
        EXPECT_EQ(TfmN777::LegendName(QString::fromUtf8(legend)), QString::fromUtf8(name)) << legend;
}

// Hidden lines lose their export column, here those of Line3 and IntLine1. The added lines still
// shown have no points, and the export then holds no rows although Line0 has two samples.
TEST_F(N777Test, OnlyAccelerationsLeaveTheAddedLinesEmptyAndTheExportAHeader)
{
    tN777Probe* w = Window();
    w->Line3->setShown(false);
    w->IntLine1->setShown(false);
    w->OnStart();
    Feed(w, {1, 2}, 0);
    Feed(w, {1, 2}, 1);
    Feed(w, {1, 2}, 2);
    w->OnStop();
    for (chart::Series* s : {w->Line_0, w->IntLine0, w->IntLine2})
        EXPECT_EQ(s->count(), 0);
    EXPECT_EQ(w->Line0->count(), 2);
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("t, с\tax, м/с^2\tay, м/с^2\taz, м/с^2\t"
                                                 "Отклонение X\tОтклонение Y\tОтклонение Z\tУгол X\tУгол Z\t")}));
}

// One stream interleaves two rounds of six channels, and the channel number coded with a value
// decides which line it reaches. Channel 15 goes to the signal gauge instead, where 61.2 shows as
// 61.
TEST_F(N777Test, BytesOfAllChannelsReachTheirLinesThroughTheDecoder)
{
    tN777Probe* w = Window();
    w->OnStart();
    QByteArray stream;
    for (int sample = 0; sample < 2; ++sample) {
        for (int ch = 0; ch < 3; ++ch)
            stream += hubsim::EncodeDecimal(1 + ch, 0, ch);
        // Gives 2.5, 5 and 7.5 on channels 3, 4 and 5.
        for (int ch = 3; ch < 6; ++ch)
            stream += hubsim::EncodeDecimal(2.5 * (ch - 2), 1, ch);
        stream += hubsim::EncodeDecimal(61.2, 1, 15);
    }
    stream += char(0xF4);
    stream += char(0xF7);
    std::vector<unsigned char> block(stream.begin(), stream.end());
    w->ParseData(block);
    EXPECT_EQ(Ys(w->Line1), std::vector<double>({2, 2}));
    EXPECT_EQ(Ys(w->Line_0), std::vector<double>({2.5, 2.5}));
    EXPECT_EQ(Ys(w->Line_2), std::vector<double>({7.5, 7.5}));
    EXPECT_NEAR(w->IntLine2->y(1), 0.075, 1e-12); // above the threshold: integrated
    EXPECT_EQ(w->cgSignal->Progress(), 61);
    w->OnStop();
}
