/*
 * Checks that a wait which runs the event loop ends for the right reason: its condition comes
 * true, its time runs out, its guard window dies or closes, or another wait is already running.
 * What ends a wait early is queued as a zero timer beforehand, so it fires only once the wait
 * delivers events. The last test checks that discarding pending input takes key events out of the
 * queue and leaves others.
 */
#include "platform/PendingInput.h"
#include "platform/WaitUntil.h"
#include "support/UiHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {
TEST(WaitUntilTest, TrueWhenTheConditionComesTrueWhileEventsFlow)
{
    bool done = false;
    QTimer::singleShot(0, [&] { done = true; });
    EXPECT_TRUE(WaitUntil([&] { return done; }, 5000));
    EXPECT_FALSE(IsWaiting());
}

TEST(WaitUntilTest, FalseAfterTheTimeOut)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(WaitUntil([] { return false; }, 40));
    EXPECT_GE(clock.elapsed(), 40);
    EXPECT_LT(clock.elapsed(), 2000);
}

// The tests' own wait for a goal reached step by step: one curve that stopped while another grows
// keeps the sum moving for ever, so the wait ends at its overall limit, as a failure that says so.
TEST(WaitUntilTest, AWaitWhileProgressingEndsAtItsLimitWhenTheGoalIsNeverReached)
{
    qint64 grown = 0;
    const qint64 stopped = 3;
    QElapsedTimer clock;
    clock.start();
    // Starts as true, so the check for false below proves that the call returned and assigned its
    // result.
    bool reached = true;
    // The goal needs stopped >= 6, but stopped stays 3. The sum 3 + ++grown changes on each call,
    // so only the 150 ms limit can end the wait. The macro swallows the expected failure and
    // itself fails if none with this text is raised.
    EXPECT_NONFATAL_FAILURE(reached = PumpEventsWhileProgressing([&] { return stopped >= 6 && grown >= 6; },
                                                                 [&] { return stopped + ++grown; }, 1000, 150),
                            "still not reached after 150 ms");
    EXPECT_FALSE(reached);
    EXPECT_LT(clock.elapsed(), 1000);
    // A goal reached while progressing is no failure.
    grown = 0;
    EXPECT_TRUE(PumpEventsWhileProgressing([&] { return grown >= 6; }, [&] { return ++grown; }, 1000, 150));
}

TEST(WaitUntilTest, FalseAtOnceWhenTheGuardDies)
{
    auto* window = new QWidget;
    // The window is deleted while the wait runs, so the pointer must not be used after it.
    QTimer::singleShot(0, window, [window] { window->deleteLater(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(WaitUntil([] { return false; }, 5000, window));
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(WaitUntilTest, FalseAtOnceWhenTheGuardedWindowCloses)
{
    // On the stack and only closed, so here the guard object outlives the wait.
    QWidget window;
    window.show();
    QTimer::singleShot(0, &window, [&] { window.close(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(WaitUntil([] { return false; }, 5000, &window));
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(WaitUntilTest, NestedWaitIsRefusedAndTheOuterGoesOn)
{
    bool done = false;
    std::optional<bool> nested;
    // Runs inside the outer wait. The optional tells a nested wait that returned false from a
    // timer that never fired.
    QTimer::singleShot(0, [&] {
        nested = WaitUntil([] { return false; }, 5000);
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done; }, 5000));
    ASSERT_TRUE(nested.has_value());
    EXPECT_FALSE(*nested);
}

class tKeyCounter : public QWidget {
public:
    int Keys = 0;
    int Others = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++Keys; }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            ++Others;
        // The base class passes key presses on to keyPressEvent; without this call Keys would stay
        // 0 whatever the queue held.
        return QWidget::event(e);
    }
};

TEST(PendingInputTest, QueuedInputIsDroppedOtherEventsStay)
{
    tKeyCounter widget;
    QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    DiscardPendingInput();
    // Delivers at once what is still queued for the widget, so the counts show what the discard
    // left.
    QCoreApplication::sendPostedEvents(&widget);
    EXPECT_EQ(widget.Keys, 0);
    EXPECT_EQ(widget.Others, 1);
}
} // namespace
