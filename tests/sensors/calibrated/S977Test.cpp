// The pressure and pulsation window, opened by its class name as the factory opens it.
#include "sensors/calibrated/S977FM.h"
#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/FakeProcessWindow.h"
#include "support/SensorWindowHarness.h"
#include "support/TwoChannelSensor.h"
#include "windows/LimitsFM.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Fixture for the two-plot window, fed by a sensor with two sub-channels: 0 goes to Plot0 as
// pressure, 1 to Plot1 as pulsations. The ranges are set in Sensor before the window is opened,
// because the window asks for them while it opens. Tests change them later through the same fields
// and choose the channel again to have them read.
class S977Test : public tSensorWindowHarness {
protected:
    S977Test()
    {
        AnswerCalibrated(Main.Relay);
        // Pressure 700..800 on sub-channel 0, pulsations -3..3 on sub-channel 1.
        Sensor.Min[0] = "700";
        Sensor.Max[0] = "800";
        Sensor.Min[1] = "-3";
        Sensor.Max[1] = "3";
        Sensor.Install(Main.Relay);
    }

    TfmS977* Open() { return OpenClass<TfmS977>(QStringLiteral("TfmS977"), 0, QStringLiteral("S977")); }
    static void ChooseChannel(TfmS977* w, int item)
    {
        w->cbChannel->setCurrentIndex(item);
        emit w->cbChannel->activated(item);
    }
    // Both ends as one pair, so a single comparison covers the axis and a failure prints both.
    static std::pair<double, double> Range(const chart::Axis& axis) { return {axis.min(), axis.max()}; }

    tTwoChannelSensor Sensor;
};

TEST_F(S977Test, EachRangeAnswerTouchesOnlyItsChannelsPlot)
{
    TfmS977* w = Open();
    ASSERT_NE(w, nullptr);
    // The window opens with the pulsations selected, yet both plots already have their ranges.
    EXPECT_EQ(w->cbChannel->currentText(), QStringLiteral("Пульсации"));
    EXPECT_EQ(Range(w->Plot0->leftAxis()), (std::pair{700.0, 800.0}));
    EXPECT_EQ(Range(w->Plot1->leftAxis()), (std::pair{-3.0, 3.0}));
    EXPECT_EQ(w->Plot0->objectName(), QStringLiteral("PlotF"));
    EXPECT_EQ(w->Plot1->objectName(), QStringLiteral("PlotX"));

    // The cases build on each other: the second expects the pressure range 650..810.5 that the
    // first one set.
    struct tCase {
        int Item;
        QByteArray Min, Max;
        std::pair<double, double> Pressure, Pulsation;
    } cases[] = {
        {0, "650", "810,5", {650, 810.5}, {-3, 3}},
        {1, "-1.5", "2", {650, 810.5}, {-1.5, 2}},
    };
    for (const tCase& c : cases) {
        Sensor.Min[c.Item] = c.Min;
        Sensor.Max[c.Item] = c.Max;
        // New limits in Sensor take effect only now, when choosing the channel makes the window
        // ask for that channel's range.
        ChooseChannel(w, c.Item);
        EXPECT_EQ(Range(w->Plot0->leftAxis()), c.Pressure) << c.Item;
        EXPECT_EQ(Range(w->Plot1->leftAxis()), c.Pulsation) << c.Item;
        EXPECT_EQ((std::pair{w->Channel1Min(), w->Channel1Max()}), c.Pulsation) << c.Item;
    }
    // A zoomed axis gets its channel's stored range back when a run starts.
    w->Plot0->leftAxis().setMinMax(0, 1);
    w->Plot1->leftAxis().setMinMax(0, 1);
    // The 0..1 put on the axes is not stored, so the start of a run finds the last answered ranges
    // and applies them to both plots.
    StartRun(w);
    EXPECT_EQ(Range(w->Plot0->leftAxis()), (std::pair{650.0, 810.5}));
    EXPECT_EQ(Range(w->Plot1->leftAxis()), (std::pair{-1.5, 2.0}));
    StopRun(w);
}

TEST_F(S977Test, TheYAxisDialogSetsTheSelectedPlotUntilTheFirstRun)
{
    TfmS977* w = Open();
    ASSERT_NE(w, nullptr);
    w->resize(800, 600);
    // isVisible is false for every child of a window that is not shown, so without this the checks
    // of the tool bar and the button would say nothing.
    w->show();
    EXPECT_FALSE(w->tbYAxis->isVisible());
    EXPECT_TRUE(w->acChangeYLimits->ShortCuts().contains(QStringLiteral("Alt+Y")));
    // The dialog starts from the pressure range whichever plot it sets; nothing is stored.
    Prompts.AnswerDialog([](QDialog& d) {
        auto& fm = dynamic_cast<TfmLimits&>(d);
        EXPECT_EQ(fm.lbeLow->text(), QStringLiteral("700"));
        fm.lbeLow->setText(QStringLiteral("-7"));
        fm.lbeHigh->setText(QStringLiteral("7"));
        return int(QDialog::Accepted);
    });
    // The window opened on the pulsations, so the typed limits go to Plot1, although the dialog
    // proposed 700 from the pressure range.
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acChangeYLimits")));
    EXPECT_EQ(Range(w->Plot1->leftAxis()), (std::pair{-7.0, 7.0}));
    EXPECT_EQ(Range(w->Plot0->leftAxis()), (std::pair{700.0, 800.0}));
    EXPECT_EQ(w->Channel1Max(), 3);

    StartRun(w);
    StopRun(w);
    EXPECT_TRUE(w->bb1->isVisible());
    // One finished run is enough to switch both actions off; the refused action must not open its
    // dialog, so the prompt count stays at 1.
    EXPECT_FALSE(w->acChangeYLimits->Enabled());
    EXPECT_FALSE(w->acFixMaxY->Enabled());
    EXPECT_FALSE(ExecuteAction(w, QStringLiteral("acChangeYLimits")));
    EXPECT_TRUE(Prompts.Records().size() == 1) << "no second dialog";
}

TEST_F(S977Test, ALeftClickShowsThePointsTimeAndTheButtonDoesNothing)
{
    TfmS977* w = Open();
    ASSERT_NE(w, nullptr);
    w->resize(800, 600);
    w->show();
    // A process window with columns for this sensor is present, so a value sent by the button
    // would show up as a record in its table.
    tFakeProcessWindow process(tProcessKind::Plain, {QStringLiteral("_T_S977"), QStringLiteral("_S977")});
    Main.Process = &process;
    StartRun(w);
    FeedValues(w, {750, 751.5, 752, 753}, 0);
    FeedValues(w, {0.25, -1, 1, 2.125}, 1);
    StopRun(w);
    EXPECT_EQ(StatusText(w), QStringLiteral("P, мм рт. ст. = 753\tДавление = 2.125"));
    Bus.Clear();
    const double t = w->Line0->x(1);
    // The fixed marker on point 1, then a left click on point 3 of the pulsation plot.
    w->PlotClick(*w->Plot0, Qt::RightButton, t, 0);
    EXPECT_EQ(w->LabelText(), QStringLiteral("P, мм рт. ст. = 751.5\r\nДавление = -1\r\nt, с = -0.001"));
    w->PlotClick(*w->Plot1, Qt::LeftButton, w->Line1->x(3), 0);
    // A click on either plot moves the line markers of both to the same point index, and the label
    // reads both curves there.
    EXPECT_EQ(MarkerOf(w, QStringLiteral("LineMarkerF"))->tag(), 3);
    EXPECT_EQ(MarkerOf(w, QStringLiteral("LineMarkerX"))->tag(), 3);
    EXPECT_EQ(w->LabelText(), QStringLiteral("P, мм рт. ст. = 753\r\nДавление = 2.125\r\nt, с = 0.003"));
    // The label gives the point's own time, 0.003, while the status line gives the distance from
    // the fixed marker on point 1: 0.003 - 0.001 = 0.002.
    EXPECT_EQ(StatusText(w), QStringLiteral("P, мм рт. ст. = 753\tДавление = 2.125\tt, с = 0.002"));

    QTest::mouseClick(w->bb1, Qt::LeftButton);
    // Posted messages are delivered before the bus is read; otherwise an empty list would prove
    // nothing.
    FlushPostedEvents();
    // The process window is a local object, so the pointer to it is taken back before it goes out
    // of scope.
    Main.Process = nullptr;
    EXPECT_TRUE(Bus.Ids().isEmpty()) << "no marker and no button is told to the others";
    EXPECT_EQ(process.Table().RecordCount(), 0);
    // The button stands 5 pixels inside the pressure plot's top right corner.
    const QRect plot(w->Plot0->mapTo(w, QPoint(0, 0)), w->Plot0->size());
    EXPECT_EQ(w->bb1->geometry().topRight(), QPoint(plot.right() - 5, plot.top() + 5));
}

// The simulated hub's S977 answers each sub-channel's range; its stream becomes pressure and
// pulsations over time.
TEST_F(S977Test, OnTheHubTheStreamBecomesPressureAndPulsations)
{
    // The hub has to be in place before the window opens and asks for its ranges; 740..780 and
    // -5..5 differ from the fixture's values and so show who answered.
    UseHub(QList<QByteArray>{"S977"});
    TfmS977* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cbChannel->currentIndex(), 1);
    EXPECT_EQ(Range(w->Plot0->leftAxis()), (std::pair{740.0, 780.0}));
    EXPECT_EQ(Range(w->Plot1->leftAxis()), (std::pair{-5.0, 5.0}));

    w->edAVG->setText(QStringLiteral("2"));
    StartRun(w);
    using hubsim::EncodeDecimal;
    // The second pulsation value comes with the next frame, so its average spans two feeds: (760 +
    // 762) / 2 = 761 and (1.5 - 0.5) / 2 = 0.5.
    FeedBytes(w, EncodeDecimal(760, 2, 0) + EncodeDecimal(1.5, 2, 1) + EncodeDecimal(762, 2, 0) + "\xF7");
    FeedBytes(w, EncodeDecimal(-0.5, 2, 1) + "\xF7");
    StopRun(w);
    EXPECT_EQ(Points(w, QStringLiteral("LineF")), (std::vector<QPointF>{{0, 761}}));
    EXPECT_EQ(Points(w, QStringLiteral("LineX")), (std::vector<QPointF>{{0, 0.5}}));
    QStringList lines;
    // The export joins the two curves into one row per point, with the time in front.
    w->ExportData(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("t, с\tP, мм рт. ст.\tДавление"), QStringLiteral("0.0\t761\t0.5")}));
}

} // namespace
