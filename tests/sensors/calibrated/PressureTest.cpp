// The pressure and flow windows: the exponent fit, the legend box, the range selector, the
// relative zero and the integral.
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "sensors/calibrated/S357FM.h"
#include "sensors/calibrated/S853FM.h"
#include "sensors/calibrated/S857FM.h"
#include "support/SensorWindowHarness.h"
#include "windows/LegendBox.h"
#include "windows/MarkerSet.h"
#include "windows/MySensor.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <functional>

namespace {

class PressureTest : public tSensorWindowHarness {
protected:
    PressureTest() { AnswerCalibrated(Main.Relay); }

    // A window of `className` for `code` whose sensor samples every `period` µs.
    template <class W>
    W* OpenWindow(const char* className, const char* code, const QByteArray& period = "100000")
    {
        Main.Relay.Answer("FREQ=?", tFakeRelay::Padded(period));
        return OpenClass<W>(QLatin1String(className), 0, QLatin1String(code));
    }

    // A stopped run of `values` with the moving marker on point `moving`, the fixed one on `fixed`.
    void RunAndMark(TfmS357* w, const std::vector<double>& values, int moving, int fixed)
    {
        Run(w, values);
        Mark(w, moving, fixed);
    }
    static void Mark(TfmS357* w, int moving, int fixed)
    {
        w->Markers().MoveLineMarkerTo(moving, false);
        w->Markers().MoveStaticMarkerTo(fixed, false);
    }

    // n samples of p(t) at the times the averaging gives them with a 0.1 s period.
    static std::vector<double> Samples(int n, const std::function<double(double)>& p)
    {
        std::vector<double> values;
        for (int k = 0; k < n; ++k)
            values.push_back(p((k + 0.5) * 0.1));
        return values;
    }
    static double Decay(double t) { return 100 + 50 * std::exp(-t / 2); }

    // The message boxes so far as "<caption id> <text>".
    QStringList Boxes() const
    {
        QStringList boxes;
        for (const tPromptRecord& r : Prompts.Records())
            boxes << QString::number(r.CaptionId) + QLatin1Char(' ') + r.Text;
        return boxes;
    }
};

// --- the exponent fit -----------------------------------------------------------------------------

TEST_F(PressureTest, TheFitRecoversTheTimeConstantAndDrawsTheCurveOverTheInterval)
{
    auto* w = OpenWindow<TfmS357>("TfmS357", "S357");
    ASSERT_NE(w, nullptr);
    // 20 s of P = 100 + 50·exp(−t/2); the interval is the first 5 s, marked right to left.
    RunAndMark(w, Samples(200, Decay), 0, 50);
    ASSERT_TRUE(w->acToolsHyperbol->Execute());
    EXPECT_TRUE(Prompts.Records().isEmpty());
    // P∞ is the last point, 100.002; P0 148.77 at the first sample; three digits each.
    EXPECT_EQ(w->Line1->legend(), QStringLiteral("P = 100+48.8·exp(-t/2.00)"));
    ASSERT_EQ(w->Line1->count(), 51);
    for (int i = 0; i <= 50; ++i) {
        EXPECT_DOUBLE_EQ(w->Line1->x(i), w->Line0->x(i)) << i;
        EXPECT_NEAR(w->Line1->y(i), Decay(w->Line0->x(i)), 0.01) << i;
    }
}

// The curve settles at exactly 100: r is exact, and the edge cases either fit τ = 2 or fail.
TEST_F(PressureTest, FitEdgeCases)
{
    const auto settling = [](double p0) {
        std::vector<double> v = Samples(40, [=](double t) { return 100 + (p0 - 100) * std::exp(-t / 2); });
        v.push_back(100);
        return v;
    };
    struct tCase {
        const char* Name;
        std::vector<double> Values;
        int Moving, Fixed;
        const char* Legend; // empty: the least squares fail
        double P0;          // the fitted curve is 100 + (P0 − 100)·exp(−t/2)
    } cases[] = {
        // The moving marker on the last point: r = 0 there, the point is left out.
        {"last point", settling(150), 40, 0, "P = 100+48.8·exp(-t/2.00)", 150},
        // Rising towards P∞: the ratio is positive all the same.
        {"rising", settling(50), 40, 3, "P = 100+-42.0·exp(-t/2.00)", 50},
        {"one point", settling(150), 10, 10, "", 0},
        // P0 = P∞: every ratio divides by zero.
        {"P0 = P∞", {100, 120, 110, 105, 100}, 0, 3, "", 0},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* w = OpenWindow<TfmS357>("TfmS357", "S357");
        ASSERT_NE(w, nullptr);
        Run(w, c.Values);
        // A fit that works first, so that a failure shows it cleared.
        Mark(w, 1, int(c.Values.size()) - 2);
        w->acToolsHyperbol->Execute();
        ASSERT_GT(w->Line1->count(), 0);
        if (!*c.Legend)
            Prompts.AnswerMessage(mbOK);
        Mark(w, c.Moving, c.Fixed);
        ASSERT_TRUE(w->acToolsHyperbol->Execute());
        EXPECT_EQ(w->Line1->legend(), QString::fromUtf8(c.Legend));
        if (*c.Legend) {
            EXPECT_TRUE(Prompts.Records().isEmpty());
            const int a = std::min(c.Moving, c.Fixed), b = std::max(c.Moving, c.Fixed);
            ASSERT_EQ(w->Line1->count(), b - a + 1);
            for (int i = a; i <= b; ++i) {
                const double t = w->Line0->x(i);
                EXPECT_NEAR(w->Line1->y(i - a), 100 + (c.P0 - 100) * std::exp(-t / 2), 1e-9) << i;
            }
        } else {
            EXPECT_EQ(w->Line1->count(), 0);
            EXPECT_EQ(Boxes(), QStringList{QStringLiteral(
                                   "20001 Невозможно вычислить коэффициенты кривой.\r\nПричина: Недостаточно данных.")});
            EXPECT_EQ(Prompts.Records().value(0).Kind, tMsgKind::Warning);
        }
        Prompts.Clear();
        w->close();
    }
}

TEST_F(PressureTest, TheFitAsksForPointsAndAnIntervalAndClearsNothing)
{
    auto* w = OpenWindow<TfmS357>("TfmS357", "S357");
    ASSERT_NE(w, nullptr);
    Prompts.AnswerMessage(mbOK).AnswerMessage(mbOK).AnswerMessage(mbOK);
    w->acToolsHyperbol->Execute();
    Run(w, Samples(60, Decay));
    w->acToolsHyperbol->Execute(); // the run put no marker up
    Mark(w, 0, 30);
    w->acToolsHyperbol->Execute();
    const QString fit = w->Line1->legend();
    ASSERT_FALSE(fit.isEmpty());
    w->StaticMarker0->setVisible(false);
    w->acToolsHyperbol->Execute();
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("20000 Недостаточно данных для проведения экспоненты"),
                                    QStringLiteral("20000 Выберите интервал для проведения экспоненты"),
                                    QStringLiteral("20000 Выберите интервал для проведения экспоненты")}));
    for (const tPromptRecord& r : Prompts.Records())
        EXPECT_EQ(r.Kind, tMsgKind::Warning);
    EXPECT_EQ(w->Line1->legend(), fit);
    EXPECT_EQ(w->Line1->count(), 31);
}

// --- the legend box and the tools -----------------------------------------------------------------

TEST_F(PressureTest, TheLegendBoxShowsTheFitOnly)
{
    auto* w = OpenWindow<TfmS357>("TfmS357", "S357");
    ASSERT_NE(w, nullptr);
    w->resize(700, 500);
    w->show();
    RunAndMark(w, Samples(100, Decay), 0, 40);
    const QRect field = w->Plot0->fieldRect();
    const QPoint corner = field.topLeft() + QPoint(7, 7);
    // The measured curve has no legend: no box.
    EXPECT_NE(w->Plot0->grabImage().pixelColor(corner), QColor(192, 192, 192));

    w->acToolsHyperbol->Execute();
    const tLegendLayout layout =
        LayoutLegendBox(*w->Plot0, QFontMetrics(w->Plot0->font()), field, eLegendRows::WithLegend);
    ASSERT_EQ(layout.Rows.size(), 1u);
    EXPECT_EQ(layout.Rows[0], w->Line1);
    const QImage image = w->Plot0->grabImage();
    EXPECT_EQ(image.pixelColor(layout.Box.topLeft()), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(layout.Box.right() - 1, layout.Box.top() + 1), QColor(192, 192, 192));
    // The sample cell is drawn in the fit's colour.
    const QRect cell = layout.SampleRect(0);
    EXPECT_EQ(image.pixelColor(cell.center().x(), cell.top() + cell.height() / 2), QColor(255, 0, 255));

    // The next start clears the fit and with it the box.
    StartRun(w);
    EXPECT_EQ(w->Line1->count(), 0);
    EXPECT_TRUE(w->Line1->legend().isEmpty());
    EXPECT_NE(w->Plot0->grabImage().pixelColor(corner), QColor(192, 192, 192));
    StopRun(w);
}

TEST_F(PressureTest, TheToolsFollowTheRunsByClass)
{
    struct tCase {
        const char* Class;
        const char* Code;
        bool FitAfterRun;
        bool Range;
    } cases[] = {
        {"TfmS357", "S357", true, false},
        {"TfmS357", "S757", true, true},
        {"TfmS853", "S853", false, false},
        {"TfmS857", "S857", false, false},
        {"TfmS857", "S877", false, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Code);
        auto* w = OpenWindow<TfmS357>(c.Class, c.Code);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->tlbCalc->isHidden());
        EXPECT_EQ(w->cbRange->isHidden(), !c.Range);
        StartRun(w);
        EXPECT_TRUE(w->tlbCalc->isHidden());
        EXPECT_FALSE(w->cbRange->isEnabled());
        EXPECT_FALSE(w->acToolsHyperbol->Enabled());
        FeedValues(w, {1, 2, 3});
        StopRun(w);
        EXPECT_EQ(w->tlbCalc->isHidden(), !c.FitAfterRun);
        EXPECT_EQ(w->acToolsHyperbol->Enabled(), c.FitAfterRun);
        EXPECT_EQ(w->acToolsHyperbol->Visible(), c.FitAfterRun);
        EXPECT_TRUE(w->cbRange->isEnabled());
        w->close();
    }
}

TEST_F(PressureTest, TheRangeSelectorAndTheTableMenuFollowEachOther)
{
    auto* w = OpenWindow<TfmS357>("TfmS357", "S757");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cbRange->currentText(), QStringLiteral("0..200 кПа"));
    Main.Relay.ClearTranscript();
    w->cbRange->setCurrentIndex(1);
    emit w->cbRange->activated(1);
    using X = tFakeRelay::tExchange;
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<X>{{"TABLE=U", 0}, {"MIN_VALUE=?", 39}, {"MAX_VALUE=?", 39}}));
    EXPECT_TRUE(w->acTableUser->Checked());

    w->acTableBase->Execute();
    EXPECT_EQ(w->cbRange->currentIndex(), 0);
    w->acTableUser->Execute();
    EXPECT_EQ(w->cbRange->currentText(), QStringLiteral("0..20 кПа"));
}

// --- the relative zero ----------------------------------------------------------------------------

TEST_F(PressureTest, TheZeroIsTheRunsFirstSampleUnlessRaisedOrRaw)
{
    struct tCase {
        const char* Class;
        bool Down;
        int Mode; // cbInterpol's item
        double First;
    } cases[] = {
        {"TfmS857", true, 0, 0}, {"TfmS857", false, 0, 5}, {"TfmS857", true, 2, 5}, {"TfmS857", true, 1, 0},
        {"TfmS853", true, 0, 0}, {"TfmS853", false, 0, 5}, {"TfmS853", true, 2, 5},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(std::string(c.Class) + (c.Down ? " down" : " up") + " mode " + std::to_string(c.Mode));
        auto* w = OpenWindow<TfmS357>(c.Class, c.Class + 3);
        ASSERT_NE(w, nullptr);
        auto* zero = Child<QToolButton>(w, QStringLiteral("sbZero"));
        ASSERT_NE(zero, nullptr);
        EXPECT_EQ(zero->text(), QStringLiteral(" > 0 < "));
        zero->setChecked(c.Down);
        w->cbInterpol->setCurrentIndex(c.Mode);
        StartRun(w);
        FeedValues(w, {5, 6});
        FeedValues(w, {7});
        StopRun(w);
        EXPECT_EQ(Points(w), (std::vector<QPointF>{{0.05, c.First}, {0.15, c.First + 1}, {0.25, c.First + 2}}));
        w->close();
    }
}

TEST_F(PressureTest, S857sButtonWorksDuringTheRunAndS853sIsLocked)
{
    auto* flow = OpenWindow<TfmS857>("TfmS857", "S857");
    ASSERT_NE(flow, nullptr);
    StartRun(flow);
    EXPECT_TRUE(flow->sbZero->isEnabled());
    FeedValues(flow, {5, 6});
    flow->sbZero->click(); // raised: no zero from the next batch on
    EXPECT_FALSE(flow->sbZero->isChecked());
    FeedValues(flow, {7});
    flow->sbZero->click(); // pressed again: the curve is not empty, nothing changes
    FeedValues(flow, {8});
    StopRun(flow);
    EXPECT_EQ(Points(flow), (std::vector<QPointF>{{0.05, 0}, {0.15, 1}, {0.25, 7}, {0.35, 8}}));
    // The next run's curve starts empty and takes its zero again.
    Run(flow, {3, 4});
    EXPECT_EQ(Points(flow), (std::vector<QPointF>{{0.05, 0}, {0.15, 1}}));

    auto* relative = OpenWindow<TfmS853>("TfmS853", "S853");
    ASSERT_NE(relative, nullptr);
    relative->sbZero->setChecked(true);
    Run(relative, {5, 6});
    EXPECT_DOUBLE_EQ(relative->ZeroOffset(), 5);
    StartRun(relative);
    EXPECT_FALSE(relative->sbZero->isEnabled());
    EXPECT_DOUBLE_EQ(relative->ZeroOffset(), 0);
    StopRun(relative);
    EXPECT_TRUE(relative->sbZero->isEnabled());
}

// The averaging keeps the curve empty over several batches: the zero is the run's first sample,
// not the first sample of the last batch before the first point.
TEST_F(PressureTest, TheZeroIsTakenOnceWhileTheAveragingFillsItsFirstGroup)
{
    for (const char* cls : {"TfmS857", "TfmS853"}) {
        SCOPED_TRACE(cls);
        auto* w = OpenWindow<TfmS357>(cls, cls + 3);
        ASSERT_NE(w, nullptr);
        Child<QToolButton>(w, QStringLiteral("sbZero"))->setChecked(true);
        w->edAVG->setText(QStringLiteral("2"));
        StartRun(w);
        for (double v : {5.0, 7.0, 9.0, 11.0})
            FeedValues(w, {v});
        StopRun(w);
        EXPECT_EQ(Points(w), (std::vector<QPointF>{{0.1, 1}, {0.3, 5}}));
        w->close();
    }
}

TEST_F(PressureTest, AnExperimentSetsS857sZeroByItsKeyWithDownAsTheDefault)
{
    auto* w = OpenWindow<TfmS857>("TfmS857", "S857");
    ASSERT_NE(w, nullptr);
    struct tCase {
        QStringList Params;
        bool Down;
    } cases[] = {
        {{QStringLiteral("Zero=0")}, false},
        {{}, true},
        {{QStringLiteral("Zero=2")}, false},
        {{QStringLiteral("zero=yes")}, true},
        {{QStringLiteral("Zero=1")}, true},
    };
    for (const tCase& c : cases) {
        tMySensor sensor;
        sensor.Name = QStringLiteral("S857");
        sensor.Freq = 100000;
        sensor.Params = c.Params;
        w->InitExperiment(sensor);
        EXPECT_EQ(w->sbZero->isChecked(), c.Down) << c.Params.join(u';').toStdString();
    }
    // The inherited part ran too.
    EXPECT_TRUE(LogText().contains(QStringLiteral("TfmDatCMeasureMDI::InitExperiment Stop")));
}

// --- the integral ---------------------------------------------------------------------------------

TEST_F(PressureTest, TheIntegralSumsTrapezoidsUpToTheSegmentBeforeTheRightMarker)
{
    auto* w = OpenWindow<TfmS857>("TfmS857", "S857");
    ASSERT_NE(w, nullptr);
    w->sbZero->setChecked(false);
    // Before any run and with one marker the tool is off.
    w->acToolsIntegral->Update();
    EXPECT_FALSE(w->acToolsIntegral->Enabled());
    Run(w, {0, 2, 4, 6, 8, 10});
    w->Markers().MoveLineMarkerTo(4, false);
    w->acToolsIntegral->Update();
    EXPECT_FALSE(w->acToolsIntegral->Enabled());

    struct tCase {
        int Moving, Fixed;
        std::vector<QPointF> Line1;
        const char* Legend;
    } cases[] = {
        // Segments 0-1, 1-2, 2-3 of the ramp; 3-4 ends at b and is left out.
        {4, 0, {{0.1, 0.1}, {0.2, 0.4}, {0.3, 0.9}}, "Площадь = 0.9"},
        {0, 4, {{0.1, 0.1}, {0.2, 0.4}, {0.3, 0.9}}, "Площадь = 0.9"},
        {3, 2, {}, "Площадь = 0"},
        {5, 5, {}, "Площадь = 0"},
    };
    for (const tCase& c : cases) {
        Mark(w, c.Moving, c.Fixed);
        w->acToolsIntegral->Update();
        EXPECT_TRUE(w->acToolsIntegral->Enabled());
        ASSERT_TRUE(w->acToolsIntegral->Execute());
        const std::vector<QPointF> points = Points(w, QStringLiteral("Line1"));
        ASSERT_EQ(points.size(), c.Line1.size()) << c.Moving << ' ' << c.Fixed;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.Line1[i].x(), 1e-12);
            EXPECT_NEAR(points[i].y(), c.Line1[i].y(), 1e-12);
        }
        EXPECT_EQ(w->Line1->legend(), QString::fromUtf8(c.Legend));
        EXPECT_FALSE(w->Line1->lockInvalidate());
    }
    // During a run the markers are gone and so is the tool.
    StartRun(w);
    w->acToolsIntegral->Update();
    EXPECT_FALSE(w->acToolsIntegral->Enabled());
    EXPECT_FALSE(w->acToolsIntegral->Execute());
    StopRun(w);
}

} // namespace
