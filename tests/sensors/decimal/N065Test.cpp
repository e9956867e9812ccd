/*
 * Runs the N065 window against a scripted relay, covering its set-up procedure, its chart and the
 * decoding of its byte stream. The set-up sends BALANCE once and then asks READY=? on each pass
 * until an answer, the pass limit, a run, closing the window or an exception ends it. Tests queue
 * the sensor's answers in FReady and call Tick directly instead of waiting for the timer, which
 * makes the number of passes exact. Replies to message boxes have to be queued before the call
 * that opens them.
 */
#include "device/ProgressFM.h"
#include "platform/Action.h"
#include "platform/Exception.h"
#include "platform/chart/LineMarker.h"
#include "sensors/decimal/DecimalWindowTest.h"
#include "sensors/decimal/N065FM.h"
#include "support/FakePrompts.h"
#include "windows/MarkerSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <deque>

namespace {

using Ex = tFakeRelay::tExchange;

// Shown when the sensor answers 3. The text below it is for a procedure that used up its passes
// without a 2 or a 3.
const QString kFailed = QStringLiteral("Процедура настройки закончилась неудачей.\r\nВнешняя засветка слишком сильна.");
const QString kTimedOut = QStringLiteral("Процедура настройки не завершена.\r\nДатчик не сообщил о готовности.");

class N065Test : public tDecimalWindowTest {
protected:
    N065Test()
    {
        // The standard answers go in first, because a later answer to the same request replaces
        // the earlier one.
        AnswerStandard(Main.Relay, "100000");
        Main.Relay.Answer("CAPTION=?", tFakeRelay::Padded("FNU")).Answer("UNITS=?", tFakeRelay::Padded(""));
        // The sensor's answers to "READY=?" in turn, the last one for good.
        Main.Relay.Answer("READY=?", [this](const QByteArray&, int) {
            // The queue must hold at least one answer, since front() on an empty deque is
            // undefined. That is also why the last entry is never removed.
            const QByteArray a = FReady.front();
            if (FReady.size() > 1)
                FReady.pop_front();
            return a;
        });
    }
    TfmN065* Window()
    {
        TfmN065* w = Open<TfmN065>(2, QStringLiteral("N065"));
        // The start-up queries are dropped, so each test sees only the requests it causes itself.
        Main.Relay.ClearTranscript();
        return w;
    }
    // By default the sensor reports on the first poll that it is set up.
    std::deque<QByteArray> FReady{"2"};
};

TEST_F(N065Test, TheFormHasItsChartItsSetUpCommandAndTheDefaults)
{
    TfmN065* w = Window();
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("FNU"));
    EXPECT_EQ(w->Plot0->bottomAxis().caption(), QStringLiteral("t, c"));
    EXPECT_FALSE(w->Line0->pointsVisible());
    EXPECT_EQ(w->bbSetup->text(), QStringLiteral("Настройка"));
    EXPECT_EQ(w->acSetupSensor->Hint(), QStringLiteral("Подстроить датчик под окружающую среду"));
    EXPECT_TRUE(w->Markers->sbMarker->isHidden());

    // This window is constructed directly and gets no sensor answers, so it shows the ranges the
    // form itself starts with.
    TfmN065 bare(&Main);
    EXPECT_EQ(bare.Plot0->leftAxis().min(), 0);
    EXPECT_EQ(bare.Plot0->leftAxis().max(), 200);
    EXPECT_EQ(bare.Plot0->bottomAxis().max(), 20);
}

TEST_F(N065Test, TheSetUpPollsOncePerPassUntilTheSensorIsSetUpFailsOrRunsOutOfPasses)
{
    struct tCase {
        const char* Name;
        std::deque<QByteArray> Answers;
        int Passes;
        QStringList Boxes;
    };
    // Only 2 and 3 end the polling. An empty answer, "0" and "x" count as not ready yet, so the
    // third case needs a fourth pass to reach its "2".
    const std::vector<tCase> cases = {
        {"set up at once", {"2"}, 1, {}},
        {"adjusting, then failed", {"1", "1", "3"}, 3, {kFailed}},
        {"empty and other answers", {"", "0", "x", "2"}, 4, {}},
        {"never answers 2 or 3", {"1"}, tBalanceProcedure::kPasses, {kTimedOut}},
    };
    for (const tCase& c : cases) {
        TfmN065* w = Window();
        FReady = c.Answers;
        Prompts.Clear();
        w->bbSetup->click();
        tBalanceProcedure* b = w->Balance;
        // The procedure frees its progress window when it ends. The guarded pointer turns null at
        // that moment, which lets the test check the release without touching freed memory.
        QPointer<TfmProgress> progress = b->Progress();
        ASSERT_TRUE(progress) << c.Name;
        EXPECT_TRUE(progress->isVisible()) << c.Name;
        EXPECT_FALSE(progress->isModal()) << c.Name;
        EXPECT_EQ(progress->lbText->text(), QStringLiteral("Идет настройка датчика...")) << c.Name;
        // Starting sends the command alone; the first READY=? belongs to the first pass.
        EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"BALANCE", 0}})) << c.Name;
        for (int i = 0; i < c.Passes; ++i) {
            ASSERT_TRUE(b->Running()) << c.Name << " pass " << i;
            EXPECT_TRUE(b->Timer()->isActive()) << c.Name;
            // A box can open only on the closing pass, and it opens inside Tick. The callback runs
            // while it is up, the one moment at which a timer left running could start another
            // pass beneath it.
            if (i + 1 == c.Passes && !c.Boxes.isEmpty())
                Prompts.AnswerMessage(mbOK, [&] {
                    EXPECT_FALSE(b->Timer()->isActive()) << "no pass starts under the box";
                });
            b->Tick();
            // The closing pass has already freed the progress window, so the bar is read only
            // while the procedure goes on.
            if (progress && b->Running()) {
                EXPECT_EQ(progress->pb->value(), i + 1) << c.Name;
            }
        }
        EXPECT_FALSE(b->Running()) << c.Name;
        EXPECT_EQ(b->Passes(), c.Passes) << c.Name;
        EXPECT_FALSE(progress) << c.Name << ": the progress window is freed";
        EXPECT_FALSE(b->Timer()->isActive()) << c.Name;
        EXPECT_EQ(Prompts.MessageTexts(), c.Boxes) << c.Name;
        if (!c.Boxes.isEmpty()) {
            EXPECT_EQ(Prompts.Records().back().CaptionId, 20001);
        }
        EXPECT_EQ(Main.Relay.Requests().count("READY=?"), c.Passes) << c.Name;
        b->Tick(); // a late tick of an ended procedure asks nothing
        EXPECT_EQ(Main.Relay.Requests().count("READY=?"), c.Passes) << c.Name;
        w->close();
    }
}

TEST_F(N065Test, TheSetUpEndsWhenARunStartsOrTheWindowGoesAndWhenAPassRaises)
{
    // With 1 as the lasting answer the procedure cannot finish by itself within these few passes,
    // so each ending below comes from the event under test.
    FReady = {"1"};
    TfmN065* w = Window();
    w->acSetupSensor->Execute();
    w->Balance->Tick();
    QPointer<TfmProgress> progress = w->Balance->Progress();
    // A run takes over the sensor: it ends the set-up at once, and both ways of starting it stay
    // closed until OnStop.
    w->OnStart();
    EXPECT_FALSE(w->Balance->Running());
    EXPECT_FALSE(progress);
    EXPECT_FALSE(w->bbSetup->isEnabled());
    EXPECT_FALSE(w->acSetupSensor->Enabled());
    w->OnStop();
    EXPECT_TRUE(w->bbSetup->isEnabled());
    EXPECT_TRUE(w->acSetupSensor->Enabled());

    // Closed mid-way: the progress window goes with it and nothing asks the sensor any more.
    w->acSetupSensor->Execute();
    progress = w->Balance->Progress();
    // The timer may be destroyed together with the window or merely stopped. Either will do, so
    // the check below accepts a null pointer as well.
    QPointer<QTimer> timer = w->Balance->Timer();
    w->close();
    EXPECT_FALSE(progress);
    EXPECT_TRUE(!timer || !timer->isActive());
    Main.Relay.ClearTranscript();
    // Any tick still waiting in the event queue would be delivered here and would show up as a
    // request.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Main.Relay.Transcript().empty());

    // A pass that raises ends the procedure before the error goes on to the guard.
    struct tRaising : TfmN065 {
        using TfmN065::TfmN065;
        bool IsReady() override { throw Exception(QStringLiteral("boom")); }
    };
    TfmN065* r = Open<tRaising>(3, QStringLiteral("N065"));
    r->acSetupSensor->Execute();
    progress = r->Balance->Progress();
    // The exception must leave Tick, yet the procedure has to be over by then: otherwise the timer
    // would go on raising the same error pass after pass.
    EXPECT_THROW(r->Balance->Tick(), Exception);
    EXPECT_FALSE(r->Balance->Running());
    EXPECT_FALSE(progress);
}

TEST_F(N065Test, ARefusedBalanceShowsTheBoxAndTheProcedureStillPolls)
{
    // Set before the window opens; only BALANCE is refused, while READY=? keeps its default answer
    // 2.
    Main.Relay.Answer("BALANCE", tFakeRelay::Error());
    TfmN065* w = Window();
    Prompts.AnswerMessage(mbOK);
    w->acSetupSensor->Execute();
    // No reply left over means that the refusal really did open its box.
    EXPECT_EQ(Prompts.Pending(), 0);
    ASSERT_TRUE(w->Balance->Running());
    w->Balance->Tick();
    EXPECT_FALSE(w->Balance->Running()) << "the sensor answered 2";
}

TEST_F(N065Test, ReadinessIsTheFirstCharacterAndNoAnswerIsNotReadyAtOnce)
{
    TfmN065* w = Window();
    struct tCase {
        QByteArray Answer;
        bool Ready;
        bool Box;
    };
    // True means that polling is over, not that it went well: 3 returns true just as 2 does, but
    // shows the failure text first.
    for (const tCase& c : {tCase{"2", true, false}, tCase{"3", true, true}, tCase{"0", false, false},
                           tCase{"1", false, false}, tCase{"", false, false}}) {
        FReady = {c.Answer};
        Prompts.Clear();
        if (c.Box)
            Prompts.AnswerMessage(mbOK);
        EXPECT_EQ(w->IsReady(), c.Ready) << c.Answer.constData();
        EXPECT_EQ(Prompts.MessageTexts(), c.Box ? QStringList{kFailed} : QStringList{}) << c.Answer.constData();
    }
    Main.Relay.ClearTranscript();
    Main.Relay.SetDevice(false);
    EXPECT_FALSE(w->IsReady());
    EXPECT_EQ(w->Ready(), 0);
    Main.Relay.SetDevice(true);
    Main.Relay.Answer("READY=?", tFakeRelay::Error());
    // A refused query opens a box and then counts as not ready, so the caller would poll again
    // rather than finish.
    Prompts.AnswerMessage(mbOK);
    EXPECT_FALSE(w->IsReady());
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"READY=?", 1}, {"READY=?", 1}}));
}

TEST_F(N065Test, TheStatusShowsBothValuesTheExportEveryPointAndClicksTellTheOtherWindows)
{
    TfmN065* w = Window();
    // A group the manual mode places nowhere: no last point to read, the status bar is left.
    Main.Mode = 3;
    w->OnStart();
    Feed(w, {40});
    EXPECT_EQ(w->Line0->count(), 0);
    EXPECT_TRUE(w->stbData->currentMessage().isEmpty());
    w->OnStop();
    Main.Mode = 0;
    w = Measured(w, {40, 45, 50});
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("FNU = 50\tt, c = 0.25"));
    double v = 0;
    EXPECT_TRUE(w->GetValue(3, v));
    EXPECT_EQ(v, 50);

    // Each click snaps to the nearest point: 0.16 to the one at 0.15, index 1, for the left
    // button's marker, and 0.04 to the one at 0.05 for the right button's.
    Click(w, Qt::LeftButton, 0.16);
    Click(w, Qt::RightButton, 0.04);
    // The counts are taken after the pending events have been handled, so notices that were posted
    // have arrived by then.
    QCoreApplication::processEvents();
    EXPECT_EQ(Moves(WM_LINE_MARKER_MOVED).size(), 1);
    EXPECT_EQ(Moves(WM_STATIC_MARKER_MOVED).size(), 1);
    EXPECT_TRUE(w->StaticMarker0->visible());
    EXPECT_EQ(w->LineMarker0->tag(), 1);

    QStringList lines;
    w->ExportData(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("t, с\tFNU"), QStringLiteral("0.05\t40"), QStringLiteral("0.15\t45"),
                                  QStringLiteral("0.25\t50")}));

    // Channels other than 0 change nothing.
    w->OnStart();
    Feed(w, {7}, 1);
    // Zero also shows that the new run removed the three points of the previous one.
    EXPECT_EQ(w->Line0->count(), 0);
}

TEST_F(N065Test, TheByteStreamIsAveragedOnChannelZero)
{
    TfmN065* w = Window();
    // Two values are averaged into one point, so 12.5 and -3 give 9.5 / 2 = 4.75. The value of
    // channel 1 neither enters the mean nor counts towards the two.
    w->edAVG->setText(QStringLiteral("2"));
    w->OnStart();
    std::vector<unsigned char> block{
        0xD0, 0x12, 0xB5, 0xC0, // channel 0: 12.5
        0xA3, 0xC0,             // -3
        0xD1, 0x99, 0xC0,       // channel 1: not plotted
        0xF7,                   // end of the data
    };
    w->ParseData(block);
    ASSERT_EQ(w->Line0->count(), 1);
    EXPECT_DOUBLE_EQ(w->Line0->y(0), 4.75);
    EXPECT_EQ(w->stbData->currentMessage(), QStringLiteral("FNU = 4.75\tt, c = 0.1"));
}

} // namespace
