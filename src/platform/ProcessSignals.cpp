#include "platform/ProcessSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's write end for the handler; -1 when no object listens.
volatile sig_atomic_t gSignalPipe = -1;
struct sigaction gPrevious[std::size(kTerminationSignals)];

void NoteSignal(int signal)
{
    const int saved = errno;
    const int fd = gSignalPipe;
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds a signal the loop has not read: this one adds nothing.
        [[maybe_unused]] const ssize_t n = ::write(fd, &number, 1);
    }
    errno = saved;
}

std::atomic<tProcessExitHook*> gArmedHook{nullptr};

// Its destructor runs when its thread ends, and for the thread that calls exit() that is before
// any static data is destroyed (the language orders it so).
struct tThreadEnd {
    bool Touched = false;
    ~tThreadEnd() { tProcessExitHook::RunArmed(); }
};
thread_local tThreadEnd gThreadEnd;
} // namespace

void IgnoreFileSizeSignal()
{
#ifdef SIGXFSZ
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
#endif
}

tTerminationSignals::tTerminationSignals(tHandler handler, QObject* parent) : QObject(parent), FHandler(std::move(handler))
{
    if (::pipe2(FPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        FPipe[0] = FPipe[1] = -1;
        return;
    }
    FNotifier = new QSocketNotifier(FPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    gSignalPipe = FPipe[1];
    struct sigaction action {};
    action.sa_handler = &NoteSignal;
    sigemptyset(&action.sa_mask);
    // A read or write under way goes on (a save is not cut short by the signal that ends it).
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kTerminationSignals); ++i)
        sigaction(kTerminationSignals[i], &action, &gPrevious[i]);
    FInstalled = true;
}

tTerminationSignals::~tTerminationSignals()
{
    if (FInstalled) {
        for (size_t i = 0; i < std::size(kTerminationSignals); ++i)
            sigaction(kTerminationSignals[i], &gPrevious[i], nullptr);
        gSignalPipe = -1;
    }
    delete FNotifier;
    for (int fd : FPipe)
        if (fd >= 0)
            ::close(fd);
}

void tTerminationSignals::Drain()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = ::read(FPipe[0], numbers, sizeof numbers);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            if (FHandler)
                FHandler(numbers[i]);
    }
}

tProcessExitHook::tProcessExitHook(std::function<void()> hook) : FHook(std::move(hook))
{
    gThreadEnd.Touched = true;
    gArmedHook.store(this);
}

tProcessExitHook::~tProcessExitHook()
{
    tProcessExitHook* self = this;
    gArmedHook.compare_exchange_strong(self, nullptr);
}

void tProcessExitHook::RunArmed()
{
    tProcessExitHook* hook = gArmedHook.exchange(nullptr);
    if (hook && hook->FHook)
        hook->FHook();
}
