/*
 * Waits in poll() on a port's descriptor and an eventfd together, so that another thread can end
 * the wait. The atomic flag decides whether a wait counts as interrupted; the eventfd only makes
 * poll() return early.
 */
#include "platform/WakeEvent.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

tWakeEvent::tWakeEvent()
{
    FFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

tWakeEvent::~tWakeEvent()
{
    if (FFd >= 0)
        ::close(FFd);
}

void tWakeEvent::Raise() noexcept
{
    // The flag goes first, so a poll() woken by the write finds it set.
    FRaised.store(true);
    if (FFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(FFd, &one, sizeof one);
    }
}

void tWakeEvent::Clear() noexcept
{
    FRaised.store(false);
    if (FFd >= 0) {
        std::uint64_t value = 0;
        // One read takes the whole count, however many raises came before; with none pending the
        // non-blocking descriptor returns at once.
        [[maybe_unused]] const ssize_t n = ::read(FFd, &value, sizeof value);
    }
}

tIoStatus tWakeEvent::Wait(int fd, short events, tCommPort::Clock::time_point deadline, int& error) const
{
    using Clock = tCommPort::Clock;
    for (;;) {
        if (FRaised.load())
            return tIoStatus::Interrupted;
        const auto left = deadline - Clock::now();
        // Round up, so a wait of less than a millisecond does not become a busy loop.
        const long long ms =
            left <= Clock::duration::zero() ? 0 : std::chrono::ceil<std::chrono::milliseconds>(left).count();
        pollfd fds[2] = {{fd, events, 0}, {FFd, POLLIN, 0}};
        // A 90 s wait polls for 60 s, then goes round for the remaining 30.
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(ms, 60000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return tIoStatus::Failed;
        }
        if (fds[1].revents != 0 && FRaised.load())
            return tIoStatus::Interrupted;
        // Tested before the hang-up, so input still readable after the other end closed is
        // reported as Ok.
        if (fds[0].revents & events)
            return tIoStatus::Ok;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            error = EIO;
            return tIoStatus::Failed;
        }
        if (ms == 0)
            return tIoStatus::Timeout;
    }
}
