#pragma once
#include "platform/CommPort.h"

#include <atomic>

// The interruption of a port's waits: a flag any thread may raise, and an event descriptor that
// wakes a poll() under way at once. Raised, it makes every later wait return Interrupted until
// it is cleared.
class tWakeEvent {
public:
    tWakeEvent();
    ~tWakeEvent();
    tWakeEvent(const tWakeEvent&) = delete;
    tWakeEvent& operator=(const tWakeEvent&) = delete;

    // False when the system gave no event descriptor (the port then cannot be used).
    bool Valid() const { return FFd >= 0; }
    bool Raised() const { return FRaised.load(); }
    void Raise() noexcept;
    void Clear() noexcept;

    // Waits until fd is ready for events (Ok), the deadline passed (Timeout; fd is polled at
    // least once), the event was raised (Interrupted) or fd failed or hung up (Failed, with the
    // reason in error: EIO for a hang-up).
    tIoStatus Wait(int fd, short events, tCommPort::Clock::time_point deadline, int& error) const;

private:
    int FFd = -1;
    std::atomic<bool> FRaised{false};
};
