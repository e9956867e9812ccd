/*
 * Checks that an exception thrown in a handler ends in one error box and a log entry instead of
 * leaving the event loop. A table of throwers is combined with each path into the guard, and every
 * pair runs as its own test. The tests after it cover errors raised inside a nested wait or while
 * another error box is open. Expected boxes are answered through Prompts, and the answers are
 * queued before the throw.
 */
#include "platform/Exception.h"
#include "platform/WaitUntil.h"
#include "services/Application.h"
#include "services/Guarded.h"
#include "support/UiFixture.h"

#include <QTimer>
#include <functional>
#include <stdexcept>

namespace {
struct tThrowCase {
    const char* Name;
    std::function<void()> Throw;
    QString Shown;
    bool ShownEvenIfEmpty = false; // otherwise an empty Shown means nothing is shown
};

// EAbort is the silent case: its empty Shown expects no box, whereas EmptyMessage has the same
// empty text but expects one. The thrown int covers types that carry no text.
const tThrowCase Cases[] = {
    {"EAbort", [] { throw EAbort(); }, QString()},
    {"Exception", [] { throw Exception(QStringLiteral("Ошибка посылки")); }, QStringLiteral("Ошибка посылки")},
    {"Subclass", [] { throw EConvertError(QStringLiteral("'x' - не число")); }, QStringLiteral("'x' - не число")},
    {"StdException", [] { throw std::runtime_error("bad thing"); }, QStringLiteral("bad thing")},
    {"Other", [] { throw 42; }, QStringLiteral("Non-VCL Exception")},
    {"EmptyMessage", [] { throw Exception(QString()); }, QString(), true},
};

// Every path into the guard: a direct call, a timer slot, and an unguarded event handler that only
// the application's notify() catches.
enum class tPath { Direct, TimerSlot, Notify };

// Turns a posted User event into a call of Throw with no guard around it, so the exception leaves
// event() and travels up into notify().
class tThrowingObject : public QObject {
public:
    std::function<void()> Throw;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            Throw();
            return true;
        }
        return QObject::event(e);
    }
};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, tPath>>& info)
{
    // Indexed by the value of tPath, so the order must follow the enum. Case 1 with Notify gives
    // "Exception_Notify".
    static const char* paths[] = {"Direct", "TimerSlot", "Notify"};
    return std::string(Cases[std::get<0>(info.param)].Name) + "_" + paths[static_cast<int>(std::get<1>(info.param))];
}

class GuardedTest : public tUiFixture, public ::testing::WithParamInterface<std::tuple<int, tPath>> {
protected:
    void Run(const tThrowCase& c, tPath path)
    {
        switch (path) {
        case tPath::Direct:
            // False reports that the body threw, and this holds for EAbort too, although nothing
            // is shown.
            EXPECT_FALSE(Guarded(c.Throw));
            break;
        case tPath::TimerSlot: {
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &timer, GuardedSlot(c.Throw));
            timer.start(0);
            // A single-shot timer becomes inactive when it fires, so the wait ends after the slot
            // has run; 5000 only bounds a failure.
            EXPECT_TRUE(WaitUntil([&] { return !timer.isActive(); }, 5000));
            break;
        }
        case tPath::Notify: {
            tThrowingObject target;
            target.Throw = c.Throw;
            // The queue takes ownership of the event. It is sent at once, and for this target
            // only, because target is a local that dies at the end of the case.
            QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
            QCoreApplication::sendPostedEvents(&target);
            break;
        }
        }
    }
};

TEST_P(GuardedTest, ShowsWhatTheExceptionSays)
{
    const tThrowCase& c = Cases[std::get<0>(GetParam())];
    const bool shown = !c.Shown.isEmpty() || c.ShownEvenIfEmpty;
    // An answer is queued only when a box is expected; in the silent cases the record list must
    // stay empty.
    if (shown)
        Prompts.AnswerMessage(mbOK);

    Run(c, std::get<1>(GetParam()));

    if (!shown) {
        EXPECT_TRUE(Prompts.Records().isEmpty());
        return;
    }
    ASSERT_EQ(Prompts.Records().size(), 1);
    const tPromptRecord& r = Prompts.Records().first();
    EXPECT_EQ(r.Kind, tMsgKind::Error);
    EXPECT_EQ(r.CaptionId, 20000);
    EXPECT_EQ(r.Caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(r.Text, c.Shown);
    EXPECT_EQ(r.Buttons, mbOK);
    EXPECT_TRUE(LogText().contains(c.Shown));
}

// The parameter is an index into Cases, and Range leaves out its end, so 6 cases on 3 paths make
// 18 tests. A new row in Cases is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Kinds, GuardedTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Cases))),
                       ::testing::Values(tPath::Direct, tPath::TimerSlot, tPath::Notify)),
    CaseName);

TEST(GuardedApplication, TestsRunOnTheProgramsApplication)
{
    EXPECT_NE(qobject_cast<tApplication*>(QCoreApplication::instance()), nullptr);
}

class GuardedLoopTest : public tUiFixture {};

TEST_F(GuardedLoopTest, ThrowInsideANestedWaitIsShownOnceAndTheWaitGoesOn)
{
    bool done = false;
    QTimer failing;
    failing.setSingleShot(true);
    // Unguarded on purpose: only notify() stands between this throw and the event loop.
    QObject::connect(&failing, &QTimer::timeout, [] { throw Exception(QStringLiteral("Сбой в таймере")); });
    failing.start(0);
    // Fires after the failing timer, so the throw happens while the wait is still running. The
    // wait can succeed only if the loop survives it.
    QTimer::singleShot(20, [&] { done = true; });
    Prompts.AnswerMessage(mbOK);

    EXPECT_TRUE(WaitUntil([&] { return done; }, 5000));

    EXPECT_EQ(Prompts.MessageTexts(), QStringList{QStringLiteral("Сбой в таймере")});
}

TEST_F(GuardedLoopTest, ErrorsWhileAnErrorBoxIsOpenAreLoggedNotStacked)
{
    auto fail = [](const char* text) { throw Exception(QString::fromUtf8(text)); };
    // The callback raises the second error while the first box is being answered. That error must
    // add no box of its own, so two answers are enough for three errors.
    Prompts.AnswerMessage(mbOK, [&] { Guarded([&] { fail("второй сбой"); }); });
    Prompts.AnswerMessage(mbOK);

    Guarded([&] { fail("первый сбой"); });
    // Raised after the first box has closed, so it must be shown again: the suppression lasts only
    // as long as the box is open.
    Guarded([&] { fail("третий сбой"); });

    EXPECT_EQ(Prompts.MessageTexts(), (QStringList{QStringLiteral("первый сбой"), QStringLiteral("третий сбой")}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("второй сбой")));
}

TEST_F(GuardedLoopTest, ExceptionTextOfEachKind)
{
    // Asks for the text directly, without a guard, so no box is involved.
    EXPECT_EQ(ExceptionText(std::make_exception_ptr(EFOpenError(QStringLiteral("нет файла")))), QStringLiteral("нет файла"));
}
} // namespace
