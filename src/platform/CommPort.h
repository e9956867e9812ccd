#pragma once
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>

// Modem status bits in the layout the link code tests (carrier detect decides hub or sensor).
constexpr unsigned MS_CTS_ON = 0x0010;
constexpr unsigned MS_DSR_ON = 0x0020;
constexpr unsigned MS_RING_ON = 0x0040;
constexpr unsigned MS_RLSD_ON = 0x0080;

enum class tIoStatus {
    Ok,          // everything asked for moved (ReadUpTo: the wait ended normally)
    Timeout,     // the deadline passed first; Count says how much moved
    Interrupted, // Interrupt() was called; Count says how much moved
    Failed,      // the port failed (unplugged, hung up, closed); LastError() says why
};

struct tIoResult {
    std::size_t Count = 0;
    tIoStatus Status = tIoStatus::Ok;
    bool Ok() const { return Status == tIoStatus::Ok; }
};

// A byte link to a device with the controls the link protocol needs: a serial port, or another
// transport that offers the same calls. Every wait is bounded by its time-out or deadline and
// ends early, with Interrupted, once Interrupt() was called from any thread. Apart from
// Interrupt(), one thread at a time uses a port. A failed call leaves the system's reason in
// LastError().
class tCommPort {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~tCommPort() = default;

    virtual QString Name() const = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() noexcept = 0;

    // A port without the line (a pseudo-terminal) succeeds and changes nothing.
    virtual bool SetRts(bool on) = 0;
    virtual bool SetBreak(bool on) = 0;
    // MS_* bits; a port without modem lines reports them all off.
    virtual bool GetModemStatus(unsigned& status) = 0;

    // Raw 8 data bits, no parity, one stop bit, no flow control, at exactly this rate; RTS on.
    virtual bool SetLine(int baudRate) = 0;
    // The rate the port really runs at, read back from the driver.
    virtual bool GetBaudRate(int& baudRate) = 0;

    // Drops what was received and not read, and what was written and not yet sent.
    virtual bool Purge(bool receive, bool transmit) = 0;

    // Writes all bytes or stops at the time-out; Ok only when every byte was taken.
    virtual tIoResult Write(const std::uint8_t* data, std::size_t count, int timeoutMs) = 0;
    // Collects exactly count bytes; Ok only when all arrived before the deadline.
    virtual tIoResult ReadExact(std::uint8_t* data, std::size_t count, Clock::time_point deadline) = 0;
    // Collects up to count bytes for at most timeoutMs; Ok with whatever arrived (none included)
    // unless the port failed or was interrupted.
    virtual tIoResult ReadUpTo(std::uint8_t* data, std::size_t count, int timeoutMs) = 0;

    // Wakes every wait under way and makes later ones return Interrupted until ClearInterrupt().
    virtual void Interrupt() noexcept = 0;
    virtual void ClearInterrupt() noexcept = 0;

    virtual QString LastError() const = 0;
};

// The deadline timeoutMs from now (negative counts as 0).
inline tCommPort::Clock::time_point DeadlineAfter(int timeoutMs)
{
    return tCommPort::Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
}
