// The two-channel oscilloscope J833 with its integration mode: the switch's commands and axes,
// levels per channel against seconds, and runs that keep the mode's limits.
#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "sensors/decimal/J833FM.h"
#include "support/SensorWindowHarness.h"

#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using Ex = tFakeRelay::tExchange;

// The relay answers like a device with a state: LEVEL=1 and LEVEL=0 set Level, and FREQ=? answers
// from it. The window therefore gets the right period only when it sends the switch command before
// it asks.
class J833Test : public tSensorWindowHarness {
protected:
    J833Test()
    {
        // The periods are in microseconds: 0.1 s between levels, 10 µs between the oscilloscope's
        // samples. The callbacks read Level when the request arrives, not when they are
        // registered.
        Main.Relay.Answer("FREQ=?", [this](const QByteArray&, int) { return tFakeRelay::Padded(Level ? "100000" : "10"); })
            .Answer("LEVEL=1", [this](const QByteArray&, int) { Level = true; return tFakeRelay::Ok(); })
            .Answer("LEVEL=0", [this](const QByteArray&, int) { Level = false; return tFakeRelay::Ok(); });
    }
    TfmJ833* Open() { return OpenClass<TfmJ833>(QStringLiteral("TfmJ833"), 1, QStringLiteral("J833")); }
    static std::pair<double, double> Range(const chart::Axis& a) { return {a.min(), a.max()}; }

    bool Level = false;
};

TEST_F(J833Test, PressingAndReleasingSwitchesBetweenLevelsAndTheOscilloscope)
{
    TfmJ833* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->sbLevel->isChecked());
    EXPECT_EQ(w->sbLevel->text(), QStringLiteral("Интегрирование"));
    // A point left over from the oscilloscope, to show that the switch empties the curve.
    w->Line0->addXY(0, 0);
    Main.Relay.ClearTranscript();

    QTest::mouseClick(w->sbLevel, Qt::LeftButton);

    // The order matters: the period is asked again after the switch, since each mode has its own.
    EXPECT_EQ(Main.Relay.Transcript(),
              (std::vector<Ex>{{"LEVEL=1", 0}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39}}));
    const chart::Axis& bottom = w->Plot0->bottomAxis();
    const chart::Axis& left = w->Plot0->leftAxis();
    EXPECT_EQ(bottom.caption(), QStringLiteral("t, c"));
    EXPECT_EQ(left.caption(), QStringLiteral("д Б"));
    EXPECT_EQ(Range(bottom), std::make_pair(0.0, 20.0));
    EXPECT_EQ(Range(left), std::make_pair(20.0, 110.0));
    EXPECT_TRUE(bottom.labelsVisible() && left.labelsVisible());
    EXPECT_FALSE(w->ZeroLine0->visible() || w->ZeroLine1->visible());
    // isVisibleTo asks whether the toolbars would show inside the window, so the result does not
    // depend on the window being on the screen.
    EXPECT_TRUE(w->tbXAxis->isVisibleTo(w) && w->tbYAxis->isVisibleTo(w));
    EXPECT_FALSE(w->acToolsDumbProperties->isVisible());
    EXPECT_EQ(w->Line0->count(), 0);

    Main.Relay.ClearTranscript();
    QTest::mouseClick(w->sbLevel, Qt::LeftButton);

    // The oscilloscope's set-up from the dialog follows the period's queries.
    EXPECT_EQ(Main.Relay.Transcript(),
              (std::vector<Ex>{{"LEVEL=0", 0}, {"MIN_FREQ=?", 39}, {"MAX_FREQ=?", 39}, {"FREQ=?", 39},
                               {"CHANNELS=3", 0}, {"FREQ=10", 0}, {"PACKET_SIZE=101", 0}, {"START_CHANNEL=N", 0},
                               {"HISTORY_SIZE=0", 0}}));
    EXPECT_EQ(bottom.caption(), QStringLiteral("t, мс"));
    EXPECT_EQ(left.caption(), QStringLiteral("Значение"));
    EXPECT_EQ(Range(left), std::make_pair(-0.5, 0.5));
    // 101 samples have 100 steps between them, and 100 × 10 µs = 1 ms.
    EXPECT_EQ(Range(bottom), std::make_pair(0.0, 1.0)) << "101 samples at 10 µs in whole ms";
    EXPECT_FALSE(bottom.labelsVisible() || left.labelsVisible());
    EXPECT_TRUE(w->ZeroLine0->visible() && w->ZeroLine1->visible());
    EXPECT_FALSE(w->tbXAxis->isVisibleTo(w));
    EXPECT_TRUE(w->acToolsDumbProperties->isVisible());
}

TEST_F(J833Test, TheSensorsLevelAnswerMovesTheButtonWithoutCommands)
{
    TfmJ833* w = Open();
    // The answer is one byte with the value 1, not the character.
    Main.Relay.Answer("LEVEL=?", QByteArray(1, '\1'));
    Main.Relay.ClearTranscript();
    w->SendCommand("LEVEL=?", 1);
    EXPECT_TRUE(w->sbLevel->isChecked());
    // The button follows the device here. A LEVEL=1 in the record would mean that moving the
    // button had sent the command back.
    EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>{"LEVEL=?"});
}

TEST_F(J833Test, LevelsAreAveragedPerChannelAndPlacedInTheMiddleOfTheirGroup)
{
    TfmJ833* w = Open();
    w->sbLevel->click();
    ASSERT_EQ(w->GetFreqValue(), 100000);
    StartRun(w);
    EXPECT_EQ(Range(w->Plot0->leftAxis()), std::make_pair(20.0, 110.0)) << "the run keeps the mode's limits";
    EXPECT_EQ(Range(w->Plot0->bottomAxis()), std::make_pair(0.0, 20.0));
    EXPECT_FALSE(w->sbLevel->isEnabled());
    // Each level stands in the middle of its own 0.1 s. The value for channel 2 lies beyond the
    // two curves and must not land on Line0.
    FeedValues(w, {50, 60, 70}, 1);
    FeedValues(w, {40}, 2);
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{0.05, 50}, {0.15, 60}, {0.25, 70}}));
    EXPECT_EQ(w->Line0->count(), 0);
    StopRun(w);
    EXPECT_TRUE(w->sbLevel->isEnabled());

    // Groups of two: each channel's mean of its own samples.
    w->edAVG->setText(QStringLiteral("2"));
    StartRun(w);
    // The channels are fed in turn to show that their groups do not mix: (30 + 40) / 2 = 35 and
    // (90 + 100) / 2 = 95. A group lasts 2 × 0.1 = 0.2 s, so its middle is at 0.1.
    FeedValues(w, {30}, 0);
    FeedValues(w, {90}, 1);
    FeedValues(w, {40}, 0);
    FeedValues(w, {100}, 1);
    StopRun(w);
    EXPECT_EQ(Points(w, QStringLiteral("Line0")), (std::vector<QPointF>{{0.1, 35}}));
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{0.1, 95}}));
}

TEST_F(J833Test, TheYLimitsReachTheChartOnlyWhileIntegrating)
{
    TfmJ833* w = Open();
    // The oscilloscope keeps its own -0.5 to 0.5, the range its scaled samples fall in.
    w->SetYRange(0, 5);
    EXPECT_EQ(Range(w->Plot0->leftAxis()), std::make_pair(-0.5, 0.5));
    w->sbLevel->click();
    w->SetYRange(30, 90);
    EXPECT_EQ(Range(w->Plot0->leftAxis()), std::make_pair(30.0, 90.0));
}

TEST_F(J833Test, ByteStreamsBecomeFramesOrLevelsByTheMode)
{
    TfmJ833* w = Open();
    QByteArray frame;
    // Samples alternate between the channels, the last argument naming the channel. Codes are
    // drawn as code / 4095 - 0.5, so 4095 becomes 0.5 and 0 becomes -0.5.
    for (int i = 0; i < 101; ++i)
        frame += hubsim::EncodeDecimal(4095, 0, 0) + hubsim::EncodeDecimal(0, 0, 1);
    StartRun(w);
    FeedBytes(w, frame + '\xF7');
    StopRun(w);
    ASSERT_EQ(w->Line0->count(), 101);
    ASSERT_EQ(w->Line1->count(), 101);
    EXPECT_DOUBLE_EQ(w->Line0->y(0), 0.5);
    EXPECT_DOUBLE_EQ(w->Line1->y(100), -0.5);

    w->sbLevel->click();
    StartRun(w);
    // The same byte path now yields levels: the values are drawn unscaled, in the middle of the
    // first 0.1 s.
    FeedBytes(w, hubsim::EncodeDecimal(55.5, 1, 0) + hubsim::EncodeDecimal(66.5, 1, 1) + '\xF7');
    StopRun(w);
    EXPECT_EQ(Points(w, QStringLiteral("Line0")), (std::vector<QPointF>{{0.05, 55.5}}));
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{0.05, 66.5}}));
}

} // namespace
