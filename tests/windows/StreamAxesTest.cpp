/*
 * Tests how measuring windows scroll their chart axes, remember zooms, lock series while a block
 * is parsed, and load and save settings. Two subclasses override AddValues, through which
 * ParseData hands over decoded values: one plots channel 0 and then calls AutoScaleX and
 * AutoScaleY, the other just records locks. The scroll step comes from the configured range, FMinX
 * to FMaxX or FMinY to FMaxY, and not from the range the axis has at the moment. Settings are read
 * when a window opens and written when it closes.
 */
#include "support/WindowProbe.h"
#include "platform/Action.h"
#include "platform/Exception.h"
#include "platform/chart/Plot.h"
#include "services/AppParams.h"
#include "support/UiHelpers.h"
#include "windows/BinMeasureMDIFM.h"
#include "windows/DatMeasureMDIFM.h"
#include "windows/StreamDecoders.h"
#include "windows/WindowSettings.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <qcustomplot.h>
#include <cmath>
#include <limits>

namespace {

// A decimal-stream window with one chart and one series that plots channel 0 and keeps both axes
// scrolling; the probe records the lock state of every series during each AddValues.
class tAxesWindow : public TfmDatMeasureMDI {
public:
    explicit tAxesWindow(IMainServices* main) : TfmDatMeasureMDI(main)
    {
        Plot0 = new chart::Plot(this);
        Plot0->resize(400, 300);
        Line0 = &Plot0->addSeries(QStringLiteral("Line0"));
        Plot0->bottomAxis().setMinMax(FMinX, FMaxX);
        Plot0->leftAxis().setMinMax(FMinY, FMaxY);
    }
    using TfmDatMeasureMDI::FAxisRanges;
    using TfmDatMeasureMDI::FMaxX;
    using TfmDatMeasureMDI::FMaxY;
    using TfmDatMeasureMDI::FMinX;
    using TfmDatMeasureMDI::FMinY;

    void AddValues(std::vector<double>& Values, int Channel, int) override
    {
        std::vector<bool> locks;
        for (chart::Plot* plot : findChildren<chart::Plot*>())
            for (const auto& s : plot->seriesList())
                locks.push_back(s->lockInvalidate());
        LockStates.push_back(locks);
        if (Channel == ThrowOn)
            throw EConvertError(QStringLiteral("bad group"));
        if (Channel != 0)
            return;
        for (double y : Values) {
            // The count is read before the point goes in, so X starts at 0 and grows by 0.5: the
            // 60th point lies at 29.5.
            const double x = Line0->count() * 0.5;
            Line0->addXY(x, y);
            AutoScaleX(Line0, x);
            AutoScaleY(Line0, y);
        }
    }

    chart::Plot* Plot0;
    chart::Series* Line0;
    std::vector<std::vector<bool>> LockStates;
    int ThrowOn = -1;
};

// The bit-stream base, with the same lock record.
class tBinLockWindow : public TfmBinMeasureMDI {
public:
    explicit tBinLockWindow(IMainServices* main) : TfmBinMeasureMDI(main)
    {
        auto* plot = new chart::Plot(this);
        plot->addSeries(QStringLiteral("Line0"));
        plot->addSeries(QStringLiteral("Line1"));
    }
    // Adds one entry per series and call, so with two series each channel appears twice in a row.
    void AddValues(std::vector<double>&, int Channel, int) override
    {
        for (const auto& s : findChild<chart::Plot*>()->seriesList())
            Locked.push_back({Channel, s->lockInvalidate()});
    }
    std::vector<std::pair<int, bool>> Locked;
};

// One scroll case: the values go in one after another and the axis is compared after the last.
// Where autoMin or autoMax is true, the number for that end is not checked, since the chart picks
// it.
struct tScroll {
    const char* name;
    bool fixMin, fixMax;      // the two switches of the axis
    double axisMin, axisMax;  // the axis before (a zoom may differ from the configured range)
    std::vector<double> values;
    double min, max;          // the axis afterwards
    bool autoMin, autoMax;
};

class StreamAxesTest : public tWindowTest {
protected:
    tAxesWindow* W = Make<tAxesWindow>();
    chart::Axis& X() { return W->Plot0->bottomAxis(); }
    chart::Axis& Y() { return W->Plot0->leftAxis(); }

    // Sets the two switches and the axis of each case, feeds its values and checks the axis.
    template <class Scale>
    void Run(const std::vector<tScroll>& cases, tAction* fixMin, tAction* fixMax, chart::Axis& axis, Scale scale)
    {
        for (const tScroll& c : cases) {
            // Execute flips a switch, and its state carries over from the previous case, so it
            // runs only on a difference. The range is set after the switches so that the values
            // meet exactly the one in the table.
            if (fixMin->Checked() != c.fixMin)
                fixMin->Execute();
            if (fixMax->Checked() != c.fixMax)
                fixMax->Execute();
            axis.setMinMax(c.axisMin, c.axisMax);
            for (double v : c.values)
                (W->*scale)(W->Line0, v);
            EXPECT_EQ(axis.autoMin(), c.autoMin) << c.name;
            EXPECT_EQ(axis.autoMax(), c.autoMax) << c.name;
            if (!c.autoMin) {
                EXPECT_DOUBLE_EQ(axis.min(), c.min) << c.name;
            }
            if (!c.autoMax) {
                EXPECT_DOUBLE_EQ(axis.max(), c.max) << c.name;
            }
        }
    }
};


TEST_F(StreamAxesTest, AutoScaleXStepsAQuarterOfTheConfiguredWidth)
{
    // The configured width is 20, so a step is 5. Each value moves the axis at most once: 21 gives
    // 5 to 25, then 41 gives 10 to 30 and stays outside. The step is still 5 on an axis zoomed to
    // 0 to 4, where the value 5 gives 5 to 9. A value beyond a fixed end makes that end automatic;
    // beyond the free end, only the free end moves.
    const std::vector<tScroll> cases = {
        {"scrolls", false, false, 0, 20, {21}, 5, 25, false, false},
        {"one quarter per value", false, false, 0, 20, {21, 41}, 10, 30, false, false},
        {"fixed maximum turns auto", false, true, 0, 20, {21}, 0, 20, false, true},
        {"fixed minimum grows", true, false, 0, 20, {21, 30}, 0, 30, false, false},
        {"after a zoom the step stays", false, false, 0, 4, {5}, 5, 9, false, false},
        {"an end is inside", false, false, 0, 20, {20, 0}, 0, 20, false, false},
        {"down", false, false, 0, 20, {-1}, -5, 15, false, false},
        {"down, fixed minimum turns auto", true, false, 0, 20, {-1}, 0, 20, true, false},
        {"down, fixed maximum grows", false, true, 0, 20, {-1, -30}, -10, 20, false, false},
        {"not a number", false, false, 0, 20, {std::nan(""), std::numeric_limits<double>::infinity()}, 0, 20, false, false},
    };
    Run(cases, W->acFixMinX, W->acFixMaxX, X(), &TfmMeasureMDI::AutoScaleX);
    // No series: nothing to scroll, nothing breaks.
    W->AutoScaleX(nullptr, 100);
    W->AutoScaleY(nullptr, 100);
}

// Less than Q above the top, a value moves the axis by Q: 110 gives 25 to 125. From Q upwards the
// window is centred on the value: 125 gives 125 - 50 to 125 + 50. With a fixed minimum the far
// case sets the maximum to the value plus Q, 130 + 25 = 155. Below the bottom the move is one Q
// however far the value is, so -1000 gives -25 to 75.
TEST_F(StreamAxesTest, AutoScaleYMovesAQuarterAndRecentresOnlyUpwards)
{
    // Y range 0..100: R = 100, Q = 25.
    const std::vector<tScroll> cases = {
        {"just above moves up", false, false, 0, 100, {110}, 25, 125, false, false},
        {"a quarter above re-centres", false, false, 0, 100, {125}, 75, 175, false, false},
        {"far above re-centres", false, false, 0, 100, {1000}, 950, 1050, false, false},
        {"fixed minimum, just above", true, false, 0, 100, {110}, 0, 125, false, false},
        {"fixed minimum, far above", true, false, 0, 100, {130}, 0, 155, false, false},
        {"fixed maximum turns auto", false, true, 0, 100, {110}, 0, 0, false, true},
        {"below moves down", false, false, 0, 100, {-10}, -25, 75, false, false},
        {"far below, one quarter only", false, false, 0, 100, {-1000}, -25, 75, false, false},
        {"below, fixed minimum turns auto", true, false, 0, 100, {-10}, 0, 100, true, false},
        {"below, fixed maximum grows", false, true, 0, 100, {-1000}, -25, 100, false, false},
        {"an end is inside", false, false, 0, 100, {100, 0}, 0, 100, false, false},
        {"not a number", false, false, 0, 100, {std::nan("")}, 0, 100, false, false},
    };
    Run(cases, W->acFixMinY, W->acFixMaxY, Y(), &TfmDatMeasureMDI::AutoScaleY);
}

TEST_F(StreamAxesTest, EmptyConfiguredRangesNeverMoveTheWrongWay)
{
    // Widths 0 and -20 both act as 0. Without that the Y window around 110 would come out
    // reversed, from 120 down to 100. The X step is then 0, so 30 leaves that axis where it was.
    W->SetXRange(5, 5);
    W->SetYRange(10, -10);
    X().setMinMax(0, 20);
    Y().setMinMax(0, 100);
    W->AutoScaleX(W->Line0, 30);
    W->AutoScaleY(W->Line0, 110);
    EXPECT_EQ(X().min(), 0);
    EXPECT_EQ(X().max(), 20);
    // A value above an empty range centres an empty window on it, drawn with the chart's least span.
    EXPECT_EQ(Y().min(), 110);
    EXPECT_EQ(Y().max(), 110);
    EXPECT_LT(Y().shownMin(), Y().shownMax());
}

TEST_F(StreamAxesTest, BlocksThroughParseDataScrollBothAxes)
{
    // Channel 0: 1, 2 ... 60 at X = 0, 0.5 ... 29.5; then a jump to 500.
    std::vector<unsigned char> block{0xD0};
    for (int v = 1; v <= 60; ++v) {
        const QByteArray digits = QByteArray::number(v);
        // Each digit takes four bits and 0xC ends a number: 7 is packed as 7C, and 42 as 42 CC so
        // the next number starts on a whole byte. The spare C must not add a value, which the
        // count of 60 below confirms.
        block.push_back(static_cast<unsigned char>(((digits[0] - '0') << 4) | (digits.size() > 1 ? digits[1] - '0' : 0xC)));
        if (digits.size() > 1)
            block.push_back(0xCC);
    }
    W->ParseData(block);
    EXPECT_EQ(W->Line0->count(), 60);
    // X went past 20 (at 20.5 and 25.5): two quarters of the width 20.
    EXPECT_EQ(X().min(), 10);
    EXPECT_EQ(X().max(), 30);
    EXPECT_EQ(Y().min(), 0);
    // 500 follows with no channel byte, so it is plotted only if the parser still holds channel 0
    // from the previous call. It is far above 100, so Y centres on it.
    std::vector<unsigned char> jump{0x50, 0x0C};
    W->ParseData(jump);
    EXPECT_EQ(Y().min(), 450);
    EXPECT_EQ(Y().max(), 550);
}

TEST_F(StreamAxesTest, ZoomHistoryPopsInReverseAndRunsForgetIt)
{
    X().setMinMax(0, 20);
    W->PushAxisRange(&X());
    X().setMinMax(2, 4);
    W->PushAxisRange(&X());
    X().setMinMax(3, 3.5);
    W->PopAxisRange(&X());
    EXPECT_EQ(std::make_pair(X().min(), X().max()), std::make_pair(2.0, 4.0));
    W->PopAxisRange(&X());
    EXPECT_EQ(std::make_pair(X().min(), X().max()), std::make_pair(0.0, 20.0));
    W->PopAxisRange(&X()); // empty: nothing changes
    W->PopAxisRange(nullptr);
    W->PushAxisRange(nullptr);
    EXPECT_EQ(std::make_pair(X().min(), X().max()), std::make_pair(0.0, 20.0));

    // Starting and stopping a run drops the pushed range. The pop then finds nothing, so the 1 to
    // 2 set afterwards remains.
    W->PushAxisRange(&Y());
    W->OnStart();
    W->OnStop();
    Y().setMinMax(1, 2);
    W->PopAxisRange(&Y());
    EXPECT_EQ(std::make_pair(Y().min(), Y().max()), std::make_pair(1.0, 2.0));
}

TEST_F(StreamAxesTest, AxesOfASeriesFollowItsSides)
{
    EXPECT_EQ(W->GetXAxis(nullptr), nullptr);
    EXPECT_EQ(W->GetYAxis(nullptr), nullptr);
    EXPECT_EQ(W->GetXAxis(W->Line0), &X());
    // The axis is looked up from the present sides of the series, so moving the series is enough
    // to change the answer.
    W->Line0->setXAxis(chart::AxisId::Top);
    W->Line0->setYAxis(chart::AxisId::Right);
    EXPECT_EQ(W->GetXAxis(W->Line0), &W->Plot0->topAxis());
    EXPECT_EQ(W->GetYAxis(W->Line0), &W->Plot0->rightAxis());
}

TEST_F(StreamAxesTest, EverySeriesIsLockedDuringABlockAndUnlockedAfterEvenOnError)
{
    // Being a child of the window is enough to bring this chart under the lock: its two series and
    // Line0 make the three flags expected below.
    auto* second = new chart::Plot(W);
    second->addSeries(QStringLiteral("A"));
    second->addSeries(QStringLiteral("B"));
    std::vector<unsigned char> block{0x1C};
    W->ParseData(block);
    // An empty record would let the loop below pass without checking anything, so the number of
    // calls is checked first.
    ASSERT_EQ(W->LockStates.size(), 16u);
    for (const auto& locks : W->LockStates)
        EXPECT_EQ(locks, std::vector<bool>(3, true));
    auto allUnlocked = [&] {
        for (chart::Plot* plot : W->findChildren<chart::Plot*>())
            for (const auto& s : plot->seriesList())
                if (s->lockInvalidate())
                    return false;
        return true;
    };
    EXPECT_TRUE(allUnlocked());

    W->ThrowOn = 3;
    // The exception leaves ParseData while the series are locked, so the unlock has to run on that
    // path too.
    EXPECT_THROW(W->ParseData(block), EConvertError);
    EXPECT_TRUE(allUnlocked());

    auto* bin = Make<tBinLockWindow>();
    std::vector<unsigned char> bits{0x1C, 0x4C};
    bin->ParseData(bits);
    const std::vector<std::pair<int, bool>> expected{{3, true}, {3, true}, {2, true}, {2, true},
                                                     {1, true}, {1, true}, {0, true}, {0, true}};
    EXPECT_EQ(bin->Locked, expected);
    for (const auto& s : bin->findChild<chart::Plot*>()->seriesList())
        EXPECT_FALSE(s->lockInvalidate());
}

TEST_F(StreamAxesTest, ChartHooksOfTheApplication)
{
    // Tick labels by the program's own patterns.
    X().setLabelFormat(QStringLiteral("###0.##"));
    EXPECT_EQ(X().tickLabel(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(X().tickLabel(2.456), QStringLiteral("2.46"));
    EXPECT_EQ(X().tickLabel(1234), QStringLiteral("1234"));

    // An error in a chart callback is shown once, as any handler's error.
    W->show();
    W->Plot0->replotNow();
    W->Plot0->setOnMouseUp([](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { throw Exception(QStringLiteral("Сбой")); });
    Prompts.AnswerMessage(mbOK);
    QTest::mouseClick(W->Plot0->customPlot(), Qt::LeftButton, Qt::NoModifier, W->Plot0->fieldRect().center());
    EXPECT_EQ(Prompts.MessageTexts(), QStringList{QStringLiteral("Сбой")});
}

TEST(AveragingTime, GroupPointSitsInTheMiddleOfItsSamples)
{
    // The expected time is (k + 0.5) * n * period, with k counting groups from 0: group 1 of three
    // samples at 0.5 gives 1.5 * 3 * 0.5 = 2.25.
    struct Case {
        long long k;
        int n;
        double period, time;
    } cases[] = {{0, 1, 0.5, 0.25}, {3, 1, 0.5, 1.75}, {1, 3, 0.5, 2.25}, {0, 3, 0.035, 0.0525}, {2, 4, 0.1, 1.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(tAveraging::MidGroupTime(c.k, c.n, c.period), c.time) << c.n << " " << c.k;
}

class DatSettingsTest : public tWindowTest {};

TEST_F(DatSettingsTest, YRangeAndAveragingFromTheSection)
{
    const QString name = QFileInfo(tWindowSettings::FileName()).fileName();
    // DeltaY is a width, not an upper limit: -10 + 50 gives the maximum 40. Opened without a
    // number, the window reads the section ending in 001.
    Home.Write(name, "[ Q717_001]\r\nMinY=-10\r\nDeltaY=50\r\nAverage=4\r\nIsAverage=0\r\n");
    auto* w = Open<tAxesWindow>(1, QStringLiteral("Q717"));
    EXPECT_EQ(std::make_pair(w->FMinY, w->FMaxY), std::make_pair(-10.0, 40.0));
    EXPECT_EQ(w->edAVG->text(), QStringLiteral("4"));
    EXPECT_FALSE(w->chAVG->isChecked());

    // Neither -1.5 nor x is a whole number, so MinY and DeltaY fall back to 0 and 100; the empty
    // Average becomes 1 and the missing IsAverage counts as on.
    Home.Write(name, "[ Q717_002]\r\nMinY=-1.5\r\nDeltaY=x\r\nAverage=\r\n");
    auto* v = Open<tAxesWindow>(2, QStringLiteral("Q717"), QStringLiteral("002"));
    EXPECT_EQ(std::make_pair(v->FMinY, v->FMaxY), std::make_pair(0.0, 100.0));
    EXPECT_EQ(v->edAVG->text(), QStringLiteral("1"));
    EXPECT_TRUE(v->chAVG->isChecked());

    // A count below 1 would make every run plot nothing: it is taken as 1.
    Home.Write(name, "[ Q717_003]\r\nAverage=0\r\n[ Q717_004]\r\nAverage=-7\r\n");
    for (const char* number : {"003", "004"}) {
        auto* u = Open<tAxesWindow>(3, QStringLiteral("Q717"), QString::fromLatin1(number));
        EXPECT_EQ(u->edAVG->text(), QStringLiteral("1")) << number;
    }
}

TEST_F(DatSettingsTest, SaveWritesTheFourKeysOnlyWithTheSwitch)
{
    const QString name = QFileInfo(tWindowSettings::FileName()).fileName();
    auto* w = Open<tAxesWindow>(1, QStringLiteral("Q717"));
    w->SetYRange(-10.7, 40.2);
    w->close();
    EXPECT_FALSE(QFileInfo::exists(tWindowSettings::FileName()));

    // Saving happens on close and needs this switch, so it is set before the second window opens.
    // The fractions are cut off: -10.7 is written as -10 and the width 50.9 as 50.
    SetCommandLine({"/SAVE_SENSOR_SETTINGS"});
    auto* v = Open<tAxesWindow>(1, QStringLiteral("Q717"));
    v->SetYRange(-10.7, 40.2);
    v->edAVG->setText(QStringLiteral("3"));
    v->close();
    const QByteArray text = Home.Read(name);
    EXPECT_TRUE(text.contains("MinY=-10\r\nDeltaY=50\r\nIsAverage=1\r\nAverage=3\r\n")) << text.constData();
}

} // namespace
