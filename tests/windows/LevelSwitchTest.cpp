// The "LEVEL" rule of the integrating windows: which answers move the button, which are reported,
// which count as handled.
#include "support/WindowProbe.h"
#include "windows/LevelSwitch.h"

#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class LevelSwitchTest : public tWindowTest {};

// One answer to "LEVEL=?" with the button's state before and after it. Handled says whether the
// switch claims the answer, and Box whether it warns about it. In these rows the two are
// opposites: only the unknown character is left unhandled, and only it brings up a box.
struct tLevelCase {
    const char* Name;
    QByteArray Answer;
    bool DownBefore;
    bool DownAfter;
    bool Handled;
    bool Box;
};

TEST_F(LevelSwitchTest, OneByteAnswersMoveTheButtonOthersAreHandledOrReported)
{
    // Zero and one are each accepted both as a raw byte and as a digit, so '\0' and "0" release
    // the button alike. The byte 0 row needs the explicit length of 1: it is a one-byte answer,
    // unlike the empty row, which leaves the button alone.
    const tLevelCase cases[] = {
        {"byte 0", QByteArray(1, '\0'), true, false, true, false},
        {"byte 1", QByteArray(1, '\1'), false, true, true, false},
        {"char 0", "0", true, false, true, false},
        {"char 1", "1", false, true, true, false},
        {"unknown char", "x", true, true, false, true},
        {"empty", "", true, true, true, false},
        {"acknowledgement", tFakeRelay::Ok(), true, true, true, false},
    };
    for (const tLevelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row opens its own window, because the handlers registered below capture locals of
        // this pass by reference and must not be called in a later one.
        tProbeWindow* w = Open(0, QStringLiteral("J857"));
        QToolButton button;
        button.setCheckable(true);
        button.setChecked(c.DownBefore);
        int followUps = 0;
        // The switch's handler takes only the answer and the handled flag, so this adapter drops
        // the first argument of the window's callback.
        tLevelSwitch level(*w, button, [w](const QByteArray& key, std::function<void(const QByteArray&, bool&)> fn) {
            w->RegisterPrefix(key, [fn](const QByteArray&, const QByteArray& a, bool& h) { fn(a, h); });
        }, [&] { ++followUps; });
        // A later handler of the key sees the answer only when the switch left it unhandled.
        bool passedOn = false;
        // This must come after the switch is built: handlers of one key run in the order of
        // registration.
        w->RegisterPrefix("LEVEL", [&](const QByteArray&, const QByteArray&, bool&) { passedOn = true; });
        Main.Relay.Answer("LEVEL=?", c.Answer);
        // Drops whatever was sent before the query, so that the request list checked below holds
        // this one command.
        Main.Relay.ClearTranscript();
        Prompts.Clear();
        if (c.Box)
            Prompts.AnswerMessage(mbOK);

        w->SendCommand("LEVEL=?", 1);

        EXPECT_EQ(button.isChecked(), c.DownAfter);
        EXPECT_EQ(level.Integrating(), c.DownAfter);
        EXPECT_EQ(passedOn, !c.Handled);
        EXPECT_EQ(followUps, c.Handled ? 1 : 0);
        EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>{"LEVEL=?"}) << "an answer sends nothing";
        ASSERT_EQ(Prompts.Records().size(), c.Box ? 1 : 0);
        if (c.Box) {
            const tPromptRecord& box = Prompts.Records().first();
            EXPECT_EQ(box.Caption, QStringLiteral("Warning"));
            EXPECT_EQ(box.Text, QStringLiteral("Unknown LEVEL response."));
            EXPECT_EQ(box.Kind, tMsgKind::Warning);
        }
    }
}

TEST_F(LevelSwitchTest, AChoiceTellsTheSensorAndRereadsItsRates)
{
    tProbeWindow* w = Open(0, QStringLiteral("J833"));
    QToolButton button;
    button.setCheckable(true);
    tLevelSwitch level(*w, button, [w](const QByteArray& key, std::function<void(const QByteArray&, bool&)> fn) {
        w->RegisterPrefix(key, [fn](const QByteArray&, const QByteArray& a, bool& h) { fn(a, h); });
    });
    for (bool down : {true, false}) {
        button.setChecked(down);
        Main.Relay.ClearTranscript();
        EXPECT_TRUE(level.SendMode());
        using Ex = tFakeRelay::tExchange;
        // The order matters: the mode goes out first, then the three rate queries, so the rates
        // read back belong to the new mode.
        EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{down ? "LEVEL=1" : "LEVEL=0", 0}, {"MIN_FREQ=?", 39},
                                                            {"MAX_FREQ=?", 39}, {"FREQ=?", 39}}));
        EXPECT_EQ(button.isChecked(), down) << "the acknowledgement keeps the choice";
    }
}

} // namespace
