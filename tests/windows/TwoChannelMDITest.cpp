// The two-channel calibrated window base, driven through windows declared only by their
// descriptor: sub-channel bookkeeping, range filing and the page rule, pairing, markers, runs.
#include "platform/Exception.h"
#include "windows/TwoChannelMDIFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/SensorWindowHarness.h"
#include "support/TwoChannelSensor.h"
#include "windows/LimitsFM.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <qcustomplot.h>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// An X-Y window in the shape of the force-displacement one, or any other shape a test gives.
tTwoChannelDesign XYDesign()
{
    const tTwoChannelAxis a{QStringLiteral("A, Н"), 0, 10};
    const tTwoChannelAxis b{QStringLiteral("B, мм"), -1, 1};
    const tTwoChannelAxis t{QStringLiteral("t, с"), 0, 20};
    tTwoChannelDesign s;
    s.SelectWord = "SRC_CHANNEL";
    s.Plots = {{QStringLiteral("PlotAB"), QStringLiteral("LineAB"), QStringLiteral("AB"), a, b},
               {QStringLiteral("PlotA"), QStringLiteral("LineA"), QStringLiteral("A"), a, t},
               {QStringLiteral("PlotB"), QStringLiteral("LineB"), QStringLiteral("B"), b, t}};
    s.PageCaptions = {QStringLiteral("A(B)"), QStringLiteral("A(t); B(t)")};
    s.ChannelItems = {QStringLiteral("A"), QStringLiteral("B")};
    s.Channel1Format = QString();
    s.AnnounceMarkers = true;
    s.ButtonAction = tTwoChannelDesign::tButton::WriteXY;
    s.PostMarkersSync = true;
    return s;
}

class tTwoChannelWindow : public TfmTwoChannelMDI {
public:
    tTwoChannelWindow(IMainServices* main, const tTwoChannelDesign& design) : TfmTwoChannelMDI(design, main) {}
    using TfmTwoChannelMDI::FFormatX;
    using TfmTwoChannelMDI::FFreq;
    using TfmTwoChannelMDI::FMaxX;
    using TfmTwoChannelMDI::FMaxY;
    using TfmTwoChannelMDI::FMinX;
    using TfmTwoChannelMDI::FMinY;
    void ChooseView(int page)
    {
        cbView->setCurrentIndex(page);
        cbViewChange();
    }
    void ChooseChannel(int item)
    {
        cbChannel->setCurrentIndex(item);
        cbChannelChange();
    }
};

class TwoChannelMDITest : public tSensorWindowHarness {
protected:
    TwoChannelMDITest()
    {
        AnswerCalibrated(Main.Relay);
        Sensor.Install(Main.Relay);
    }

    tTwoChannelWindow* OpenWindow(const tTwoChannelDesign& design = XYDesign())
    {
        Main.SetRow(0, QStringLiteral("AB57"), QStringLiteral("01.09.2020"), QStringLiteral("1"));
        auto* w = new tTwoChannelWindow(&Main, design);
        Adopt(w, 0);
        w->Start({QStringLiteral("0 : AB57"), QStringLiteral("1"), 0, true});
        return w;
    }
    // A run of one block per channel with averaging count n.
    static void Pair(tTwoChannelWindow* w, int n, std::vector<double> a, std::vector<double> b)
    {
        w->edAVG->setText(QString::number(n));
        w->OnStart();
        w->AddValues(a, 0, 0);
        w->AddValues(b, 1, 0);
    }
    static std::pair<double, double> Range(const chart::Axis& axis) { return {axis.min(), axis.max()}; }

    tTwoChannelSensor Sensor;
};

TEST_F(TwoChannelMDITest, InitFilesEachRangeUnderItsSubChannelAndEndsOnTheSecond)
{
    tTwoChannelWindow* w = OpenWindow();
    EXPECT_EQ(w->SubChannel(), 1);
    EXPECT_EQ(w->cbChannel->currentIndex(), 1);
    EXPECT_EQ(w->cbInterpol->currentText(), QStringLiteral("АЦП")); // channel 1's mode, read last
    EXPECT_EQ(w->cbInterpol->count(), 3);
    EXPECT_EQ((std::pair{w->FMinY, w->FMaxY}), (std::pair{0.0, 100.0}));
    EXPECT_EQ((std::pair{w->Channel1Min(), w->Channel1Max()}), (std::pair{-15.0, 15.0}));
    // Channel 0 on the value axes, channel 1 on the X-Y plot's X axis and its own time plot;
    // the time range stays where it was.
    EXPECT_EQ(Range(w->PlotXY->leftAxis()), (std::pair{0.0, 100.0}));
    EXPECT_EQ(Range(w->PlotXY->bottomAxis()), (std::pair{-15.0, 15.0}));
    EXPECT_EQ(Range(w->Plot0->leftAxis()), (std::pair{0.0, 100.0}));
    EXPECT_EQ(Range(w->Plot1->leftAxis()), (std::pair{-15.0, 15.0}));
    EXPECT_EQ((std::pair{w->FMinX, w->FMaxX}), (std::pair{0.0, 20.0}));
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), (std::pair{0.0, 20.0}));
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(TwoChannelMDITest, SelectionAnswersAndFailures)
{
    tTwoChannelWindow* w = OpenWindow();
    // A refused selection keeps the old channel: the answers after it are filed there.
    Sensor.RefuseSelection = true;
    Sensor.Selected = 0;
    Prompts.AnswerMessage(mbOK); // the framework's box of the failed exchange
    w->ChooseChannel(0);
    EXPECT_EQ(w->SubChannel(), 1);
    EXPECT_EQ(w->Channel1Max(), 100);
    EXPECT_EQ(w->FMaxY, 100);
    Sensor.RefuseSelection = false;

    // The query's answer: a number selects (any number but 0 counts as channel 1, with no
    // item shown), anything else is ignored.
    struct tCase {
        QByteArray Answer;
        int SubChannel, Item;
    } cases[] = {{"0", 0, 0}, {"1", 1, 1}, {"x", 1, 1}, {"5", 5, -1}};
    for (const tCase& c : cases) {
        Main.Relay.Answer("SRC_CHANNEL=?", c.Answer);
        w->SendCommand("SRC_CHANNEL=?", 1);
        EXPECT_EQ(w->SubChannel(), c.SubChannel) << c.Answer.constData();
        EXPECT_EQ(w->cbChannel->currentIndex(), c.Item) << c.Answer.constData();
    }
    Sensor.Max[Sensor.Selected] = "7";
    w->SendCommand("MAX_VALUE=?", 39);
    EXPECT_EQ(w->Channel1Max(), 7);

    // Ranges with either separator; a non-number raises through the relay guard and changes
    // nothing, and the next command still goes out.
    Main.Relay.Answer("SRC_CHANNEL=?", "0");
    w->SendCommand("SRC_CHANNEL=?", 1);
    Sensor.Min[Sensor.Selected] = "-1,5";
    w->SendCommand("MIN_VALUE=?", 39);
    EXPECT_EQ(w->FMinY, -1.5);
    Sensor.Min[Sensor.Selected] = "-2.5";
    w->SendCommand("MIN_VALUE=?", 39);
    EXPECT_EQ(w->FMinY, -2.5);
    Sensor.Min[Sensor.Selected] = "abc";
    Prompts.AnswerMessage(mbOK);
    w->SendCommand("MIN_VALUE=?", 39);
    EXPECT_EQ(w->FMinY, -2.5);
    EXPECT_EQ(w->PlotXY->leftAxis().min(), -2.5);
    ASSERT_EQ(Prompts.MessageTexts().size(), 2);
    EXPECT_TRUE(Prompts.MessageTexts()[1].contains(QStringLiteral("abc")));
}

TEST_F(TwoChannelMDITest, ModeAnswersReadBothRangesAndEndOnTheShownChannel)
{
    tTwoChannelWindow* w = OpenWindow();
    struct tCase {
        int Shown;
        QByteArray Answer;
        const char* Combo;
    } cases[] = {{0, "S", "Сплайн"}, {1, "Q", "Сплайн"}, {1, "LL", "Сплайн"}, {0, "L", "Линейная"}};
    for (const tCase& c : cases) {
        w->cbChannel->setCurrentIndex(c.Shown);
        Main.Relay.ClearTranscript();
        Main.Relay.Answer("MODE=?", c.Answer);
        w->SendCommand("MODE=?", 1);
        EXPECT_EQ(w->cbInterpol->currentText(), QString::fromUtf8(c.Combo)) << c.Answer.constData();
        const QByteArray other = "SRC_CHANNEL=" + QByteArray::number(1 - c.Shown);
        const QByteArray shown = "SRC_CHANNEL=" + QByteArray::number(c.Shown);
        EXPECT_EQ(Main.Relay.Requests(), (QList<QByteArray>{"MODE=?", other, "MIN_VALUE=?", "MAX_VALUE=?", shown,
                                                            "MIN_VALUE=?", "MAX_VALUE=?", "MIN_FREQ=?", "MAX_FREQ=?",
                                                            "FREQ=?"}));
        EXPECT_EQ(w->SubChannel(), c.Shown);
    }
}

TEST_F(TwoChannelMDITest, AChannelOneRangeGoesBackToThePageItCameFrom)
{
    tTwoChannelWindow* w = OpenWindow();
    for (int page : {0, 1}) {
        w->ChooseView(page);
        Sensor.Min[1] = QByteArray::number(-3 - page);
        w->SendCommand("MIN_VALUE=?", 39);
        EXPECT_EQ(w->nb->currentIndex(), page);
        EXPECT_EQ(w->NotebookTag(), 0);
        EXPECT_EQ(w->PlotXY->bottomAxis().min(), -3 - page);
        EXPECT_EQ(w->Plot1->leftAxis().min(), -3 - page);
        EXPECT_EQ(w->Plot0->bottomAxis().min(), 0) << "the time axes keep the time range";
        EXPECT_EQ(w->FMinX, 0);
    }
    // The time page's X range goes to both time plots; on the X-Y page to channel 1's axes.
    w->SetXRange(1, 9);
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), (std::pair{1.0, 9.0}));
    EXPECT_EQ(Range(w->Plot1->bottomAxis()), (std::pair{1.0, 9.0}));
    EXPECT_EQ(w->PlotXY->bottomAxis().min(), -4);
}

TEST_F(TwoChannelMDITest, TheXYPagesAxisDialogEditsChannelOneOnlyOnOk)
{
    tTwoChannelWindow* w = OpenWindow();
    Sensor.Max[1] = "2.5";
    w->SendCommand("MAX_VALUE=?", 39);
    for (int result : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        Prompts.AnswerDialog([result](QDialog& d) {
            auto& fm = dynamic_cast<TfmLimits&>(d);
            EXPECT_EQ(fm.lbeLow->text(), QStringLiteral("-15")); // channel 1's general format
            EXPECT_EQ(fm.lbeHigh->text(), QStringLiteral("2.5"));
            fm.lbeLow->setText(QStringLiteral("-4"));
            fm.lbeHigh->setText(QStringLiteral("4"));
            return result;
        });
        ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acChangeXLimits")));
        const bool ok = result == int(QDialog::Accepted);
        EXPECT_EQ(w->Channel1Min(), ok ? -4 : -15);
        EXPECT_EQ(w->Channel1Max(), ok ? 4 : 2.5);
        EXPECT_EQ(w->PlotXY->bottomAxis().max(), ok ? 4 : 2.5);
        EXPECT_EQ((std::pair{w->FMinX, w->FMaxX}), (std::pair{0.0, 20.0}));
        EXPECT_EQ(w->FFormatX, QStringLiteral("0.0###"));
    }
}

TEST_F(TwoChannelMDITest, PairingTakesBlocksOfNFromBothQueues)
{
    struct tCase {
        int N;
        size_t A, B;
        size_t Points, WaitA, WaitB;
    } cases[] = {
        {3, 7, 5, 1, 4, 2},
        {1, 0, 6, 0, 0, 6}, // a silent channel 0: channel 1's queue just grows
        {2, 4, 4, 2, 0, 0},
    };
    tTwoChannelWindow* w = OpenWindow();
    for (const tCase& c : cases) {
        std::vector<double> a, b;
        for (size_t i = 0; i < c.A; ++i)
            a.push_back(double(i + 1));
        for (size_t i = 0; i < c.B; ++i)
            b.push_back(-double(i + 1));
        Pair(w, c.N, a, b);
        EXPECT_EQ(w->Line0->count(), int(c.Points)) << c.N;
        EXPECT_EQ(w->LineXY->count(), int(c.Points)) << c.N;
        EXPECT_EQ(w->Waiting(0), c.WaitA) << c.N;
        EXPECT_EQ(w->Waiting(1), c.WaitB) << c.N;
        w->OnStop();
    }
    // No averaging count would make no point ever: the start refuses it.
    EXPECT_THROW(Pair(w, 0, {1, 2}, {1, 2}), EConvertError);
    w->OnStop();
    // N = 3 of 7 and 5 values: the means of the first three of each, at time 0.
    Pair(w, 3, {1, 2, 3, 4, 5, 6, 7}, {-1, -2, -3, -4, -5});
    EXPECT_EQ(Points(w, QStringLiteral("LineAB")), (std::vector<QPointF>{{-2, 2}}));
    EXPECT_EQ(Points(w, QStringLiteral("LineA")), (std::vector<QPointF>{{0, 2}}));
    EXPECT_EQ(Points(w, QStringLiteral("LineB")), (std::vector<QPointF>{{0, -2}}));
    // Values pair by their place in the queues, not by the block they came in.
    FeedValues(w, {-6, -7}, 1);
    EXPECT_EQ(Points(w, QStringLiteral("LineAB")), (std::vector<QPointF>{{-2, 2}, {-5, 5}}));
    w->OnStop();

    // 0.1 s per sample and N = 10: a point a second.
    w->FFreq = 100000;
    Pair(w, 10, std::vector<double>(30, 1.0), std::vector<double>(30, 2.0));
    ASSERT_EQ(w->Line1->count(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(w->Line1->x(k), k * 1.0);
    EXPECT_EQ(StatusText(w), QStringLiteral("A, Н = 1\tB, мм = 2"));
    w->OnStop();
}

TEST_F(TwoChannelMDITest, DescriptorsChooseTheBlockTheTimeAndTheSums)
{
    tTwoChannelDesign design = XYDesign();
    design.Block = tTwoChannelDesign::tBlock::ShorterQueue;
    tTwoChannelWindow* w = OpenWindow(design);
    // N = 2: 5 and 3 values make one point of 3, then 4 and 4 one of 4 (2 waiting + 2 new).
    Pair(w, 2, {1, 2, 3, 4, 5}, {10, 20, 30});
    EXPECT_EQ(w->Waiting(0), 2u);
    std::vector<double> a{6, 7}, b{40, 50, 60, 70};
    w->AddValues(a, 0, 0);
    w->AddValues(b, 1, 0);
    // Each point still counts N samples on the time axis.
    EXPECT_EQ(Points(w, QStringLiteral("LineA")), (std::vector<QPointF>{{0, 2}, {2 * w->FFreq * 1e-6, 5.5}}));
    EXPECT_EQ(Points(w, QStringLiteral("LineB")).back(), QPointF(2 * w->FFreq * 1e-6, 55));
    EXPECT_EQ(w->Waiting(0), 0u);
    EXPECT_EQ(w->Waiting(1), 0u);
    w->OnStop();

    // One plot, two lines: points in the middle of their block, sums while averaging is off.
    tTwoChannelDesign one;
    one.SelectWord = "SUBCHANNEL";
    one.Views = tTwoChannelDesign::tViews::OnePlot;
    one.Plots = {{QStringLiteral("Plot0"), QStringLiteral("Line0"), QStringLiteral("0"), {QStringLiteral("a, °"), 0, 3600},
                  {QStringLiteral("t, c"), 0, 20}}};
    one.SecondSeries = QStringLiteral("Line1");
    one.Time = tTwoChannelDesign::tTime::BlockMiddle;
    one.SumsWithoutAveraging = true;
    for (bool average : {true, false}) {
        tTwoChannelWindow* q = OpenWindow(one);
        q->chAVG->setChecked(average);
        Pair(q, 4, {1, 1, 1, 1}, {1, 1, 1, 1});
        const double t = 4 * q->FFreq * 1e-6 / 2;
        EXPECT_EQ(Points(q, QStringLiteral("Line0")), (std::vector<QPointF>{{t, average ? 1.0 : 4.0}}));
        EXPECT_EQ(Points(q, QStringLiteral("Line1")), (std::vector<QPointF>{{t, average ? 1.0 : 4.0}}));
        q->OnStop();
        q->close();
    }
}

TEST_F(TwoChannelMDITest, RunsLockTheControlsAndPutTheStoredRangesOnTheAxes)
{
    tTwoChannelWindow* w = OpenWindow();
    w->resize(800, 600);
    w->show();
    w->PlotXY->bottomAxis().setMinMax(-100, 100); // a zoom of the user's
    StartRun(w);
    EXPECT_FALSE(w->cbChannel->isEnabled());
    EXPECT_FALSE(w->cbInterpol->isEnabled());
    EXPECT_FALSE(w->acToolsExport->Enabled());
    EXPECT_TRUE(w->bb0->isHidden());
    EXPECT_EQ(Range(w->PlotXY->bottomAxis()), (std::pair{-15.0, 15.0}));
    EXPECT_EQ(w->Plot1->zoom(), chart::ZoomPan::None);
    FeedValues(w, {5}, 0);
    FeedValues(w, {1}, 1);
    StopRun(w);
    EXPECT_TRUE(w->cbChannel->isEnabled());
    EXPECT_TRUE(w->acToolsExport->Enabled());
    EXPECT_TRUE(w->bb0->isVisible());
    EXPECT_EQ(w->Plot1->zoom(), chart::ZoomPan::Both);
    // The Y tools: off on the X-Y page once it has points (the rule ran before the buttons came
    // back), on after a view change while the button shows, off on the time page.
    EXPECT_FALSE(w->acChangeYLimits->Enabled());
    w->ChooseView(0);
    EXPECT_TRUE(w->acChangeYLimits->Enabled());
    w->ChooseView(1);
    EXPECT_FALSE(w->acFixMaxY->Enabled());
    // The button sits 5 pixels inside the X-Y plot's top right corner, on both pages.
    const QRect plot = w->PlotXY->geometry();
    EXPECT_EQ(w->bb1->geometry().topRight(), QPoint(plot.right() - 5, plot.top() + 5));
    EXPECT_EQ(w->bb0->pos(), w->bb1->pos());

    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("t, с\tA, Н\tB, мм"), QStringLiteral("0.0\t5\t1")}));
}

// The chart's click at data (x, y) of a plot.
TEST_F(TwoChannelMDITest, MarkersStandOnTheNearestPointOfEveryPlot)
{
    tTwoChannelWindow* w = OpenWindow();
    // Before the first run: nothing.
    w->PlotClick(*w->PlotXY, Qt::LeftButton, 0, 0);
    EXPECT_FALSE(w->Markers()[0].Moving->visible());
    w->FFreq = 500000;
    StartRun(w);
    FeedValues(w, {5, 2, 0, 4}, 0);
    FeedValues(w, {5, 0, 2, 1}, 1);
    w->PlotClick(*w->PlotXY, Qt::LeftButton, 0, 0); // while measuring: nothing
    EXPECT_FALSE(w->Markers()[0].Moving->visible());
    StopRun(w);

    // (1, 1) lies as near to (0, 2) as to (2, 0): the lower index wins.
    w->PlotClick(*w->PlotXY, Qt::LeftButton, 1, 1);
    for (const auto& m : w->Markers()) {
        EXPECT_TRUE(m.Moving->visible());
        EXPECT_EQ(m.Moving->tag(), 1);
    }
    EXPECT_EQ(w->Markers()[0].Moving->position(), 0);    // x of X-Y point 1
    EXPECT_EQ(w->Markers()[1].Moving->position(), 0.5);  // its time
    EXPECT_EQ(w->LabelText(), QStringLiteral("A, Н = 2\r\nB, мм = 0\r\nt, с = 0.5"));
    EXPECT_EQ(StatusText(w), QStringLiteral("A, Н = 2\tB, мм = 0\tt, с = 0.5"));
    FlushPostedEvents();
    ASSERT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED)[0].Position, 0.5);

    // A run hides them all; a right click with no moving marker shown shows it at the first
    // point, and the time counts back from the fixed marker.
    StartRun(w);
    FeedValues(w, {5, 2, 0, 4}, 0);
    FeedValues(w, {5, 0, 2, 1}, 1);
    StopRun(w);
    EXPECT_FALSE(w->Markers()[2].Moving->visible());
    w->PlotClick(*w->Plot1, Qt::RightButton, 1.4, 0);
    EXPECT_EQ(w->Markers()[1].Static->tag(), 3);
    EXPECT_EQ(w->Markers()[1].Moving->tag(), 0);
    EXPECT_TRUE(w->Markers()[0].Moving->visible());
    EXPECT_EQ(w->LabelText(), QStringLiteral("A, Н = 4\r\nB, мм = 1\r\nt, с = -1.5"));
    FlushPostedEvents();
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 1);

    // A middle button moves nothing.
    w->PlotClick(*w->Plot0, Qt::MiddleButton, 0, 0);
    EXPECT_EQ(w->Markers()[1].Static->tag(), 3);
}

TEST_F(TwoChannelMDITest, ADoubleClickUndoesTheLastZoomOfEachAxis)
{
    tTwoChannelWindow* w = OpenWindow();
    w->resize(800, 600);
    w->show();
    w->ChooseView(1);
    chart::Plot* plot = w->Plot0;
    const auto ranges = [plot] { return std::pair{Range(plot->leftAxis()), Range(plot->bottomAxis())}; };
    const auto dblClick = [plot] {
        QTest::mouseDClick(plot->customPlot(), Qt::LeftButton, Qt::NoModifier, plot->customPlot()->rect().center());
    };
    const auto before = ranges();
    dblClick(); // nothing saved: nothing changes
    EXPECT_EQ(ranges(), before);
    w->PushAxisRange(&plot->leftAxis());
    plot->leftAxis().setMinMax(1, 2);
    w->PushAxisRange(&plot->bottomAxis());
    plot->bottomAxis().setMinMax(3, 4);
    w->PushAxisRange(&plot->bottomAxis());
    plot->bottomAxis().setMinMax(3.5, 3.7);
    dblClick();
    EXPECT_EQ(ranges(), (std::pair{std::pair{0.0, 100.0}, std::pair{3.0, 4.0}}));
    dblClick();
    EXPECT_EQ(ranges(), before);
}

} // namespace
