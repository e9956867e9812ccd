/*
 * Serves a simulated hub engine through a pseudo-terminal. A worker thread takes the engine's
 * output, writes it to the master side, polls until input arrives or the next output is due, and
 * feeds what it reads back to the engine. The other methods reach the engine under the same mutex,
 * and those that may change what is due wake the thread through an eventfd. Running byte counts of
 * output taken and written show how far the program has read.
 */
#include "hubsim/PtyHub.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace hubsim {

namespace {
constexpr qsizetype kMaxPendingOut = 1 << 20;
// Longest sleep of the thread, so it looks at FStopping and the engine again even without a
// wake-up.
constexpr int kMaxPollMs = 200;
} // namespace

tPtyHub::tPtyHub(const tHubConfig& config)
    : FEngine(config)
    , FEpoch(std::chrono::steady_clock::now())
{
}

tPtyHub::~tPtyHub()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    Stop();
}

int64_t tPtyHub::NowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FEpoch)
        .count();
}

bool tPtyHub::Start(QString* error)
{
    if (IsRunning())
        return true;
    // Builds the message before closing anything, because close can overwrite errno. Resetting the
    // descriptors to -1 lets Start be tried again.
    const auto fail = [&](const char* step) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(strerror(errno)));
        for (int* fd : {&FMaster, &FSlave, &FWake}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        return false;
    };
    if (::openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0)
        return fail("openpty");
    termios tio{};
    if (::tcgetattr(FSlave, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(FSlave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    // Flush writes with FMutex held, so a blocking write to a full pty would stall every method
    // that needs the lock.
    const int flags = ::fcntl(FMaster, F_GETFL);
    if (flags < 0 || ::fcntl(FMaster, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("fcntl");
    ::fcntl(FMaster, F_SETFD, FD_CLOEXEC);
    ::fcntl(FSlave, F_SETFD, FD_CLOEXEC);
    char name[128] = {};
    if (::ptsname_r(FMaster, name, sizeof name) != 0)
        return fail("ptsname");
    FWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWake < 0)
        return fail("eventfd");
    FSlavePath = QString::fromLocal8Bit(name);
    FStopping = false;
    FThread = std::thread([this] { Run(); });
    return true;
}

void tPtyHub::Stop()
{
    if (!FThread.joinable())
        return;
    // The flag is set before the wake-up so that the woken thread sees it. The descriptors are
    // closed only after the join, as the thread polls them until it ends.
    FStopping = true;
    Wake();
    FThread.join();
    for (int* fd : {&FMaster, &FSlave, &FWake}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void tPtyHub::Wake()
{
    if (FWake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(FWake, &one, sizeof one);
    }
}

// Call with FMutex held. Between locked sections FTakenOut equals FWrittenOut plus the size of
// FPendingOut, so whatever leaves the buffer must be added to FWrittenOut.
void tPtyHub::Flush()
{
    while (!FPendingOut.isEmpty()) {
        const ssize_t n = ::write(FMaster, FPendingOut.constData(), size_t(FPendingOut.size()));
        if (n <= 0)
            break;   // the program is not reading: keep the rest for later
        FPendingOut.remove(0, n);
        FWrittenOut += n;
    }
    // The oldest bytes go first: with 1048676 pending, the first 100 are dropped and 1048576 stay.
    if (FPendingOut.size() > kMaxPendingOut) {
        FWrittenOut += FPendingOut.size() - kMaxPendingOut;   // dropped: it will never be read
        FPendingOut.remove(0, FPendingOut.size() - kMaxPendingOut);
    }
}

void tPtyHub::Run()
{
    char buffer[4096];
    while (!FStopping) {
        int timeout = kMaxPollMs;
        bool pending = false;
        {
            std::lock_guard lock(FMutex);
            const int64_t now = NowMs();
            const QByteArray out = FEngine.TakeOutput(now);
            FPendingOut += out;
            FTakenOut += out.size();
            // The mark is set once per stream, after the taken bytes are counted. If the stream
            // has ended at 9000 bytes, later frames raise FTakenOut but leave the mark at 9000.
            if (!FEngine.IsStreaming())
                FStreamEndOut.reset();
            else if (!FStreamEndOut && FEngine.StreamEnded())
                FStreamEndOut = FTakenOut;
            Flush();
            pending = !FPendingOut.isEmpty();
            // Sleeps until the next due time within 0 to 200 ms: at now 300, due 350 gives 50, due
            // 1000 gives 200, and an overdue 280 gives 0.
            if (const auto due = FEngine.NextDueMs())
                timeout = int(std::clamp<int64_t>(*due - now, 0, kMaxPollMs));
        }
        // POLLOUT is requested only with output pending; an idle pty is writable, and poll would
        // return at once each time.
        pollfd fds[2] = {{FMaster, short(POLLIN | (pending ? POLLOUT : 0)), 0}, {FWake, POLLIN, 0}};
        if (pending && timeout > 10)
            timeout = 10;   // some pty drivers report POLLOUT late: retry soon
        // Polls without the lock, so other threads can use the hub meanwhile.
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        // Reading resets the eventfd counter, which merges several wake-ups into one; left unread,
        // it would make each poll return immediately.
        if (fds[1].revents & POLLIN) {
            uint64_t value = 0;
            [[maybe_unused]] const ssize_t n = ::read(FWake, &value, sizeof value);
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(FMutex);
                FEngine.Input(QByteArray(buffer, n), NowMs());
                FRecorded.notify_all();
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while the slave descriptor is held; never spin if it does.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

void tPtyHub::Configure(const tHubConfig& config)
{
    {
        std::lock_guard lock(FMutex);
        FEngine.Configure(config);
        // Discarded bytes count as written, which keeps the byte counts in step for StreamEnded.
        FWrittenOut += FPendingOut.size();
        FPendingOut.clear();
        FStreamEndOut.reset();
    }
    // Ends the current poll, so the change takes effect now and not after the old timeout.
    Wake();
}

void tPtyHub::FinishTuningIn(int inMs)
{
    {
        std::lock_guard lock(FMutex);
        // The engine takes a time on the NowMs scale: 500 ms asked for at 2000 becomes 2500.
        FEngine.SetTuningDue(NowMs() + inMs);
    }
    Wake();
}

void tPtyHub::SetPort(int index, const tPortConfig& port)
{
    {
        std::lock_guard lock(FMutex);
        FEngine.SetPort(index, port);
    }
    Wake();
}

tHubConfig tPtyHub::Config() const
{
    std::lock_guard lock(FMutex);
    return FEngine.Config();
}

void tPtyHub::AddFault(const tFault& fault)
{
    {
        std::lock_guard lock(FMutex);
        FEngine.AddFault(fault);
    }
    Wake();
}

void tPtyHub::ClearFaults()
{
    std::lock_guard lock(FMutex);
    FEngine.ClearFaults();
}

std::vector<tRecord> tPtyHub::Records() const
{
    std::lock_guard lock(FMutex);
    return FEngine.Records();
}

void tPtyHub::ClearRecords()
{
    std::lock_guard lock(FMutex);
    FEngine.ClearRecords();
}

bool tPtyHub::WaitForRecords(size_t count, int timeoutMs) const
{
    std::unique_lock lock(FMutex);
    // The wait releases FMutex, so the hub thread can go on recording. Requests already recorded
    // count too.
    return FRecorded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return FEngine.Records().size() >= count; });
}

bool tPtyHub::WaitForRequest(const QByteArray& text, int timeoutMs) const
{
    std::unique_lock lock(FMutex);
    // Searches all records kept, so an earlier identical request satisfies it at once; call
    // ClearRecords first to wait for a new one.
    return FRecorded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        const auto& records = FEngine.Records();
        return std::any_of(records.begin(), records.end(),
                           [&](const tRecord& r) { return !r.Garbage && r.Text() == text; });
    });
}

void tPtyHub::SetRecordListener(std::function<void(const tRecord&)> listener)
{
    std::lock_guard lock(FMutex);
    FEngine.SetRecordListener(std::move(listener));
}

void tPtyHub::SetFrameListener(std::function<void(const tSentFrame&)> listener)
{
    std::lock_guard lock(FMutex);
    FEngine.SetFrameListener(std::move(listener));
}

bool tPtyHub::IsStreaming() const
{
    std::lock_guard lock(FMutex);
    return FEngine.IsStreaming();
}

bool tPtyHub::StreamEnded() const
{
    std::lock_guard lock(FMutex);
    if (!FStreamEndOut || !FEngine.IsStreaming())
        return false;
    // What the program has read: all written to the pty less what still waits on its side.
    int unread = 0;
    if (::ioctl(FSlave, FIONREAD, &unread) != 0)
        return false;
    // With the mark at 9000 and 9200 written, 150 unread means 9050 were read, which is true; 300
    // unread means 8900, which is false.
    return FWrittenOut - unread >= *FStreamEndOut;
}

bool tPtyHub::IsBusy() const
{
    std::lock_guard lock(FMutex);
    // Bytes the pty has accepted no longer count here, even if the program has yet to read them.
    return FEngine.IsBusy() || !FPendingOut.isEmpty();
}

std::map<int64_t, QByteArray> tPtyHub::Firmware() const
{
    std::lock_guard lock(FMutex);
    return FEngine.Firmware();
}

QByteArray tPtyHub::SerialNumber() const
{
    std::lock_guard lock(FMutex);
    return FEngine.SerialNumber();
}

} // namespace hubsim
