/*
 * Raises real signals in the test process and checks that they wait for the event loop, then
 * checks that an exit hook runs once while its object lives. Both guards work by scope, so the
 * inner blocks end them before the last checks.
 */
#include "platform/ProcessSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <gtest/gtest.h>

namespace {
volatile sig_atomic_t gPreviousGot = 0;
void PreviousHandler(int signal) { gPreviousGot = signal; }
} // namespace

// A signal that ends a session reaches the loop as a call, not the end of the process; the
// handler that was there before comes back afterwards.
TEST(TerminationSignals, ArriveThroughTheLoopAndGiveThePreviousHandlersBack)
{
    const auto old = std::signal(SIGHUP, &PreviousHandler);
    {
        QList<int> got;
        const tTerminationSignals termination([&got](int signal) { got.append(signal); });
        ASSERT_TRUE(termination.Installed());
        // raise returns after the handler has run, so a list still empty below shows that both
        // signals were only noted.
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        EXPECT_TRUE(got.isEmpty()) << "nothing runs inside the signal handler";
        QElapsedTimer clock;
        clock.start();
        while (got.size() < 2 && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(got, (QList<int>{SIGHUP, SIGTERM}));
    }
    // Cleared so that only the raise below can set it.
    gPreviousGot = 0;
    std::raise(SIGHUP);
    EXPECT_EQ(gPreviousGot, SIGHUP);
    std::signal(SIGHUP, old);
}

TEST(ProcessExitHook, RunsOnceWhileArmedAndNotAfterItsScope)
{
    int runs = 0;
    {
        const tProcessExitHook hook([&runs] { ++runs; });
        tProcessExitHook::RunArmed();
        tProcessExitHook::RunArmed();
        EXPECT_EQ(runs, 1);
    }
    {
        const tProcessExitHook hook([&runs] { ++runs; });
    }
    tProcessExitHook::RunArmed();
    EXPECT_EQ(runs, 1);
}
