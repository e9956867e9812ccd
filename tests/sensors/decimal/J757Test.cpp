/*
 * Drives the J757 window through a scripted relay that records the requests, and checks how fed
 * blocks turn into points. Time comes from the blocks here: each one that is not empty fills 0.1
 * s, whatever number of values it holds, and the next continues from the last point. The direction
 * buttons only start a timer whose ticks send the request, so the tests call the tick by hand and
 * compare the record, which is cleared once the window is open.
 */
#include "sensors/decimal/J757FM.h"
#include "sensors/decimal/DecimalWindowTest.h"
#include "support/FakePrompts.h"
#include "windows/MarkerSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

using Ex = tFakeRelay::tExchange;

class J757Test : public tDecimalWindowTest {
protected:
    // The 35000 given to the standard answers has no part in the point spacing checked below.
    J757Test() { AnswerStandard(Main.Relay, "35000"); }
    TfmJ757* Window()
    {
        TfmJ757* w = Open<TfmJ757>(0, QStringLiteral("J757"));
        Main.Relay.ClearTranscript();
        return w;
    }
    // The requests sent since the last clear.
    std::vector<Ex> Sent() const { return Main.Relay.Transcript(); }
    static std::vector<double> Xs(const TfmDatChartMDI* w)
    {
        std::vector<double> xs;
        for (int i = 0; i < w->Line0->count(); ++i)
            xs.push_back(w->Line0->x(i));
        return xs;
    }
    // Times are sums of fractions such as 0.01 and are compared with a tolerance. The size check
    // comes before the loop because the loop indexes both vectors, and a mismatch leaves only this
    // helper.
    static void ExpectXs(const std::vector<double>& got, const std::vector<double>& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-12) << i;
    }
};

TEST_F(J757Test, TheFormAndItsDefaults)
{
    TfmJ757* w = Window();
    EXPECT_EQ(w->ToolButton1->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ToolButton2->text(), QStringLiteral("v"));
    EXPECT_EQ(w->ToolButton3->text(), QStringLiteral("^"));
    EXPECT_EQ(w->ToolButton4->text(), QStringLiteral("d"));
    EXPECT_TRUE(w->ToolButton2->isCheckable());
    EXPECT_TRUE(w->ToolButton3->isCheckable());
    EXPECT_EQ(w->tm->interval(), 50);
    EXPECT_FALSE(w->tm->isActive());
    EXPECT_EQ(w->XCaption(), QStringLiteral("t, с"));
    EXPECT_FALSE(w->LineMarker0->visible());
    // The window asks nothing of its own at connect time.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(J757Test, EachBlockSpansATenthOfASecondAndTheRunStartsAtZero)
{
    TfmJ757* w = Window();
    w->edAVG->setText(QStringLiteral("1"));
    w->OnStart();
    // Ten values in one block: 0.1 s / 10 = 0.01 s apart, the first at 0.
    Feed(w, std::vector<double>(10, 1.0));
    ExpectXs(Xs(w), {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09});
    // A smaller block spreads its values wider, continuing from the last point.
    Feed(w, {2, 2, 2, 2, 2});
    ASSERT_EQ(w->Line0->count(), 15);
    // Five values: 0.1 / 5 = 0.02, so the first of them stands at 0.09 + 0.02 = 0.11.
    for (int i = 10; i < 15; ++i)
        EXPECT_NEAR(w->Line0->x(i) - w->Line0->x(i - 1), 0.02, 1e-12) << i;
    EXPECT_EQ(w->stbData->currentMessage(), w->YCaption() + QStringLiteral(" = 2"));
    // An empty block adds nothing; another channel neither.
    Feed(w, {});
    Feed(w, {5, 5}, 1);
    EXPECT_EQ(w->Line0->count(), 15);

    // Averaging 2: five points a block, 0.02 s apart; a new run starts at 0 again.
    w->OnStop();
    w->edAVG->setText(QStringLiteral("2"));
    w->OnStart();
    Feed(w, {1, 3, 1, 3, 1, 3, 1, 3, 1, 3});
    // Each pair 1, 3 gives the mean 2, and the five means share the 0.1 s.
    ExpectXs(Xs(w), {0, 0.02, 0.04, 0.06, 0.08});
    EXPECT_EQ(w->Line0->y(4), 2);
}

TEST_F(J757Test, DirectionButtonsRepeatTheirRequestAndExcludeEachOther)
{
    TfmJ757* w = Window();
    w->tmTimer(); // nothing pressed: nothing sent
    QTest::mouseClick(w->ToolButton2, Qt::LeftButton);
    EXPECT_TRUE(w->tm->isActive());
    w->tmTimer();
    w->tmTimer();
    QTest::mouseClick(w->ToolButton3, Qt::LeftButton);
    EXPECT_FALSE(w->ToolButton2->isChecked());
    EXPECT_TRUE(w->tm->isActive());
    w->tmTimer();
    QTest::mouseClick(w->ToolButton3, Qt::LeftButton);
    EXPECT_FALSE(w->ToolButton3->isChecked());
    EXPECT_FALSE(w->tm->isActive());
    w->tmTimer();
    QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
    // Three of the five ticks send something: the first and the last find no button pressed. ZERO
    // comes from the click itself.
    EXPECT_EQ(Sent(), (std::vector<Ex>{{"DOWN", 0}, {"DOWN", 0}, {"UP", 0}, {"ZERO", 0}}));
    // A call not from a button leaves the timer alone.
    w->ToolButton2->setChecked(true);
    // The button is set from code, which starts no timer, and the null sender must not start it
    // either.
    w->ToolButton2Click(nullptr);
    EXPECT_FALSE(w->tm->isActive());
}

TEST_F(J757Test, TheTimerSendsNothingWhileItsPreviousRequestIsInProgress)
{
    TfmJ757* w = Window();
    // A tick while "DOWN" is still out (as inside an error box of that send) must not send again.
    int downs = 0;
    Main.Relay.Answer("DOWN", [&](const QByteArray&, int) {
        // Counting before the nested tick ends the recursion at 2 if the window's guard fails. The
        // later tick must send again, which shows that the guard is lifted once the answer has
        // come.
        ++downs;
        if (downs == 1)
            w->tmTimer();
        return tFakeRelay::Ok();
    });
    QTest::mouseClick(w->ToolButton2, Qt::LeftButton);
    w->tmTimer();
    EXPECT_EQ(downs, 1);
    w->tmTimer();
    EXPECT_EQ(downs, 2);
}

TEST_F(J757Test, TheDiameterIsSentAsTypedAndCancelSendsNothing)
{
    TfmJ757* w = Window();
    // The replies are used in this order, one per click; the empty optional is the cancel.
    Prompts.AnswerInput(QStringLiteral("12.5")).AnswerInput(std::nullopt).AnswerInput(QStringLiteral("abc"));
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w->ToolButton4, Qt::LeftButton);
    ASSERT_EQ(Prompts.Records().size(), 3);
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Ввод данных"));
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите диаметр шприца, мм"));
    EXPECT_EQ(Prompts.Records()[1].Initial, QStringLiteral("10")) << "the last entry is not remembered";
    EXPECT_EQ(Sent(), (std::vector<Ex>{{"DIAMETER=12.5", 0}, {"DIAMETER=abc", 0}}));
}

TEST_F(J757Test, TheButtonsStayUsableInARunAndTheExportListsAllPoints)
{
    TfmJ757* w = Window();
    w->OnStart();
    EXPECT_TRUE(w->ToolBar1->isEnabled());
    EXPECT_TRUE(w->ToolButton1->isEnabled());
    Feed(w, {1.5, 2.5});
    w->OnStop();
    QStringList lines;
    w->ExportData(lines);
    // Two values share the 0.1 s, so they stand at 0 and 0.05.
    EXPECT_EQ(lines, QStringList({QStringLiteral("t, с\tV, мл"), QStringLiteral("0.0\t1.5"), QStringLiteral("0.05\t2.5")}));
}

TEST_F(J757Test, ALeftClickReadsTheNearestPointAndAnEmptyChartNothing)
{
    TfmJ757* w = Measured(Window(), {});
    Click(w, Qt::LeftButton, 1);
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_TRUE(w->lbData->isHidden());

    w = Measured(w, {10, 20, 30});
    Click(w, Qt::LeftButton, 0.035);
    EXPECT_TRUE(w->LineMarker0->visible());
    // Three values stand at 0, 0.033 and 0.067, so 0.035 is nearest to the second.
    EXPECT_NEAR(w->LineMarker0->position(), w->Line0->x(1), 1e-12);
}

} // namespace
