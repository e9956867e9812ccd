/*
 * Drives the J357 window with mouse clicks, direct timer ticks and fed values, while a scripted
 * relay plays the device and records the requests. The fixture opens the window and clears that
 * record, so a test compares only the traffic it caused itself. The later tests turn to runs and
 * markers: what is drawn, exported and passed on to other windows. Answers for message boxes have
 * to be queued before the action that raises the box.
 */
#include "sensors/decimal/J357FM.h"
#include "sensors/decimal/DecimalWindowTest.h"
#include "support/FakePrompts.h"
#include "windows/MarkerSet.h"
#include "windows/MySensor.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

using Ex = tFakeRelay::tExchange;

// The relay asks the fixture for its READY=? answer on every request, so a test makes the sensor
// ready or not just by assigning FReadyAnswer, even when the window is already open.
class J357Test : public tDecimalWindowTest {
protected:
    J357Test()
    {
        AnswerStandard(Main.Relay, "100000");
        // The sensor's own caption and units, "Х" and "мм" in Windows-1251.
        Main.Relay.Answer("CAPTION=?", tFakeRelay::Padded("\xD5")).Answer("UNITS=?", tFakeRelay::Padded("\xEC\xEC"));
        Main.Relay.Answer("READY=?", [this](const QByteArray&, int) { return FReadyAnswer; });
    }
    TfmJ357* Window()
    {
        TfmJ357* w = Open<TfmJ357>(0, QStringLiteral("J357"));
        Main.Relay.ClearTranscript();
        return w;
    }
    // The requests sent since the last clear, "READY=?" left out.
    std::vector<QByteArray> Sent() const
    {
        std::vector<QByteArray> r;
        for (const Ex& e : Main.Relay.Transcript())
            if (e.Request != "READY=?")
                r.push_back(e.Request);
        return r;
    }
    QByteArray FReadyAnswer = "Y";
};

TEST_F(J357Test, TheFormRegistersItsAnswersInOrderAndInitsTheSensor)
{
    // Open is called directly because Window() would clear the record, and INIT with it.
    Main.Relay.ClearTranscript();
    TfmJ357* w = Open<TfmJ357>(0, QStringLiteral("J357"));
    EXPECT_EQ(Main.Relay.Transcript().back(), (Ex{"INIT", 0}));
    EXPECT_TRUE(w->edAVG->isHidden());
    EXPECT_EQ(w->edAVG->text(), QStringLiteral("1"));
    EXPECT_EQ(w->YCaption(), QStringLiteral("Х, мм"));
    EXPECT_EQ(w->tm->interval(), 100);
    EXPECT_EQ(w->ToolButton1->text(), QStringLiteral("> 0 <"));
    EXPECT_EQ(w->ToolButton2->text(), QStringLiteral("Назад"));
    EXPECT_EQ(w->ToolButton3->text(), QStringLiteral("Вперед"));
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_FALSE(w->StaticMarker0->visible());
}

TEST_F(J357Test, ForwardStepsWhileDownAndAnyUnacknowledgedStepStopsIt)
{
    struct tCase {
        const char* Name;
        std::function<QByteArray()> Third; // the answer to the third step
        bool Box = false;                  // the framework shows the refusal
        bool Unplugged = false;            // the device is gone before the third step
    };
    const std::vector<tCase> cases = {
        {"empty answer", [] { return QByteArray(); }},
        {"error answer", [] { return tFakeRelay::Error(); }, true},
        {"other text", [] { return QByteArray("CONNECT: Ok.x"); }},
        {"device gone", [] { return tFakeRelay::Ok(); }, false, true},
    };
    for (const tCase& c : cases) {
        TfmJ357* w = Window();
        int steps = 0;
        // Two steps are acknowledged and the third gets the answer under test, so the stop can
        // only come from that answer.
        Main.Relay.Answer("STEP=+", [&](const QByteArray&, int) { return ++steps == 3 ? c.Third() : tFakeRelay::Ok(); });
        QTest::mouseClick(w->ToolButton3, Qt::LeftButton);
        ASSERT_TRUE(w->ToolButton3->isChecked()) << c.Name;
        EXPECT_TRUE(w->tm->isActive()) << c.Name;
        // The click only starts the timer; the first request leaves with the first tick, so three
        // ticks make three steps.
        w->tmTimer();
        w->tmTimer();
        EXPECT_TRUE(w->ToolButton3->isChecked()) << c.Name;
        if (c.Box)
            Prompts.AnswerMessage(mbOK);
        // The device is taken away only now and put back at the end of the case, or the next
        // window would open without one.
        Main.Relay.SetDevice(!c.Unplugged);
        w->tmTimer();
        EXPECT_FALSE(w->ToolButton3->isChecked()) << c.Name;
        EXPECT_FALSE(w->tm->isActive()) << c.Name;
        // This fourth tick finds the button released and sends nothing, so the record stays at
        // three, the failed step included.
        w->tmTimer();
        EXPECT_EQ(Sent(), (std::vector<QByteArray>{"STEP=+", "STEP=+", "STEP=+"})) << c.Name;
        Main.Relay.SetDevice(true);
    }
}

TEST_F(J357Test, TheDirectionsExcludeEachOtherAndNeedAReadySensor)
{
    TfmJ357* w = Window();
    Main.Relay.Answer("STEP=-", tFakeRelay::Ok());
    QTest::mouseClick(w->ToolButton3, Qt::LeftButton);
    QTest::mouseClick(w->ToolButton2, Qt::LeftButton);
    EXPECT_FALSE(w->ToolButton3->isChecked());
    EXPECT_TRUE(w->ToolButton2->isChecked());
    // Pressing the second direction lifts the first button but keeps the timer going: this tick
    // sends STEP=- and no STEP=+.
    w->tmTimer();
    EXPECT_EQ(Sent(), (std::vector<QByteArray>{"STEP=-"}));
    QTest::mouseClick(w->ToolButton2, Qt::LeftButton);
    EXPECT_FALSE(w->tm->isActive());

    // Not ready ("N", no answer at all): the button springs back and nothing steps.
    for (const QByteArray& answer : {QByteArray("N"), QByteArray()}) {
        FReadyAnswer = answer;
        QTest::mouseClick(w->ToolButton3, Qt::LeftButton);
        EXPECT_FALSE(w->ToolButton3->isChecked());
        EXPECT_FALSE(w->tm->isActive());
        EXPECT_FALSE(w->IsReady());
        EXPECT_EQ(w->Ready(), 0);
    }
    // A refused question gets the framework's box and means not ready either.
    Main.Relay.Answer("READY=?", tFakeRelay::Error());
    Prompts.AnswerMessage(mbOK);
    EXPECT_FALSE(w->IsReady());
    // Nothing pending means that the queued OK was used, so the box did appear.
    EXPECT_EQ(Prompts.Pending(), 0);
}

TEST_F(J357Test, ZeroReleasesTheDirectionAndZeroesOnlyAReadySensor)
{
    TfmJ357* w = Window();
    QTest::mouseClick(w->ToolButton3, Qt::LeftButton);
    QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
    EXPECT_FALSE(w->ToolButton3->isChecked());
    EXPECT_FALSE(w->tm->isActive());
    EXPECT_EQ(Sent(), (std::vector<QByteArray>{"ZERO"}));
    Main.Relay.ClearTranscript();
    FReadyAnswer = "N";
    QTest::mouseClick(w->ToolButton1, Qt::LeftButton);
    const std::vector<QByteArray> sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), QByteArray("INIT")), 0);
}

TEST_F(J357Test, AStepSendsNothingWhileTheWindowsPreviousStepIsOut)
{
    TfmJ357* w = Window();
    int steps = 0;
    Main.Relay.Answer("STEP=+", [&](const QByteArray&, int) {
        // The count goes up before the nested tick, so a window without the guard would reach 2
        // and fail here instead of recursing for ever.
        if (++steps == 1)
            w->tmTimer(); // a tick inside the first step's exchange
        return tFakeRelay::Ok();
    });
    QTest::mouseClick(w->ToolButton3, Qt::LeftButton);
    w->tmTimer();
    EXPECT_EQ(steps, 1);
}

TEST_F(J357Test, ExperimentsInitByGotoZeroAndRunsLockTheButtonsAndZeroAtTheEnd)
{
    TfmJ357* w = Window();
    tMySensor s;
    s.Name = QStringLiteral("J357");
    s.Freq = 100000;
    // GOTO_ZERO=0 keeps INIT back; with the key absent the experiment sends it, as its last
    // request.
    s.Params = {QStringLiteral("GOTO_ZERO=0")};
    w->InitExperiment(s);
    const std::vector<QByteArray> sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), QByteArray("INIT")), 0);
    s.Params.clear();
    w->InitExperiment(s);
    EXPECT_EQ(Sent().back(), "INIT");

    // A direction is left pressed on purpose: the start of the run must stop its timer, or steps
    // would go on during the measurement.
    QTest::mouseClick(w->ToolButton2, Qt::LeftButton);
    w->OnStart();
    EXPECT_FALSE(w->tm->isActive());
    for (QToolButton* b : {w->ToolButton1, w->ToolButton2, w->ToolButton3})
        EXPECT_FALSE(b->isEnabled());
    Main.Relay.ClearTranscript();
    w->OnStop();
    EXPECT_EQ(Sent(), (std::vector<QByteArray>{"ZERO"}));
    EXPECT_TRUE(w->ToolButton1->isEnabled());
}

TEST_F(J357Test, PointsAreTimedFromHalfAPeriodAndFeedTheDependencyPlot)
{
    Main.HasDependencyWindow = true;
    TfmJ357* w = Window();
    w->OnStart();
    // The period is 100000 µs and a value stands in the middle of it: 0.05, 0.15, 0.25. The empty
    // block and the value of channel 1 add no point and do not reach the dependency plot.
    Feed(w, {1, 2, 3});
    Feed(w, {}, 0);
    Feed(w, {9}, 1);
    ASSERT_EQ(w->Line0->count(), 3);
    EXPECT_DOUBLE_EQ(w->Line0->x(0), 0.05);
    EXPECT_DOUBLE_EQ(w->Line0->x(2), 0.25);
    EXPECT_EQ(Main.DependencyX, (QList<double>{1, 2, 3}));
    w->OnStop();
    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines.first(), QStringLiteral("t, с\tX, мм"));
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(J357Test, AClickReadsDistancesFromTheFixedMarkersPoint)
{
    TfmJ357* w = Window();
    w->resize(700, 500);
    w->show();
    w->OnStart();
    w->Line0->addXY(std::vector<double>{0.0, 0.1, 0.2, 0.3, 0.8}, std::vector<double>{0, 0, 0, 2.0, 2.5});
    // Clicks read also during a run: the window has no marker button.
    Click(w, Qt::RightButton, 0.3);
    // The marker's tag holds the index of the point it stands on: 0.3 is point 3, 0.8 is point 4.
    // The differences run from the fixed marker to the moving one: 0.8 - 0.3 = 0.5 in time and 2.5
    // - 2.0 = 0.5 in value.
    EXPECT_EQ(w->StaticMarker0->tag(), 3);
    Click(w, Qt::LeftButton, 0.8);
    EXPECT_EQ(w->LineMarker0->tag(), 4);
    EXPECT_EQ(w->Markers->LabelText(),
              QStringLiteral(" t, с = 0.5\r\n Х, мм = 2.5\r\ndt, с = 0.5\r\ndХ, мм = 0.5"));
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("Х, мм = 2.5"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 1);

    // Another window's moving marker: the point nearest to it, told to nobody.
    Bus.Clear();
    // 0.21 snaps to point 2 at 0.2, which lies before the fixed marker at 0.3, so both differences
    // are negative: 0.2 - 0.3 = -0.1 and 0 - 2 = -2.
    w->SyncLineMarker({1, 0.21, int(chart::MarkerRole::Moving)});
    EXPECT_EQ(w->LineMarker0->tag(), 2);
    EXPECT_EQ(w->Markers->LabelText(), QStringLiteral("Х, мм = 0\r\nt, с = 0.2\r\ndt, с = -0.1\r\ndХ, мм = -2"));
    w->SyncStaticMarker({1, 0.09, int(chart::MarkerRole::Static)});
    EXPECT_EQ(w->StaticMarker0->tag(), 1);
    // Moves are posted, so the loop has to run before the check, or an echo to the other windows
    // would go unseen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Bus.Messages().isEmpty());
}

TEST_F(J357Test, AnEmptyLineReadsNothing)
{
    // With no point to snap to, clicks and markers from other windows must leave both markers and
    // the label hidden.
    TfmJ357* w = Measured(Window(), {});
    Click(w, Qt::LeftButton, 1);
    Click(w, Qt::RightButton, 1);
    w->SyncLineMarker({1, 0.2, int(chart::MarkerRole::Moving)});
    w->SyncStaticMarker({1, 0.2, int(chart::MarkerRole::Static)});
    EXPECT_FALSE(w->LineMarker0->visible());
    EXPECT_FALSE(w->StaticMarker0->visible());
    EXPECT_TRUE(w->lbData->isHidden());
}

} // namespace
