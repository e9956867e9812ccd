#pragma once
#include "device/D2xx.h"
#include "platform/CommPort.h"

#include <atomic>
#include <memory>

class tFTDILibrary;

// An FTDI device reached through the D2XX library's Win32-style calls, opened by its USB location
// id. The calls block for their own time-outs, so every wait goes in slices of at most 50 ms and
// Interrupt() ends it within one slice. The port's time-outs are set only when a slice needs other
// ones than those last set.
class tFtdiPort : public tCommPort {
public:
    static constexpr int SliceMs = 50;

    // The library must be loaded; the port keeps it mapped while it lives.
    explicit tFtdiPort(std::shared_ptr<tFTDILibrary> library);
    ~tFtdiPort() override;
    tFtdiPort(const tFtdiPort&) = delete;
    tFtdiPort& operator=(const tFtdiPort&) = delete;

    // name is what texts call the port (the location id in decimal).
    bool Open(FT_DWORD locationId, const QString& name);

    QString Name() const override { return FName; }
    bool IsOpen() const override { return FHandle != nullptr; }
    void Close() noexcept override;

    bool SetRts(bool on) override;
    bool SetBreak(bool on) override;
    bool GetModemStatus(unsigned& status) override;
    bool SetLine(int baudRate) override;
    bool GetBaudRate(int& baudRate) override;
    bool Purge(bool receive, bool transmit) override;

    tIoResult Write(const std::uint8_t* data, std::size_t count, int timeoutMs) override;
    tIoResult ReadExact(std::uint8_t* data, std::size_t count, Clock::time_point deadline) override;
    tIoResult ReadUpTo(std::uint8_t* data, std::size_t count, int timeoutMs) override;

    void Interrupt() noexcept override { FInterrupted.store(true); }
    void ClearInterrupt() noexcept override { FInterrupted.store(false); }

    QString LastError() const override { return FLastError; }

    // The USB side of the chip; the results of these two are the library's status codes.
    FT_STATUS SetLatencyTimer(std::uint8_t latencyMs);
    FT_STATUS SetUSBParameters(FT_DWORD inSize, FT_DWORD outSize);
    // Applies read and write total time-outs (no interval, no multipliers); false when refused.
    bool SetTimeouts(int readMs, int writeMs);

private:
    bool Fail(const char* call);
    bool EnsureTimeouts(FT_DWORD readMs, FT_DWORD writeMs);
    // Reads or writes in slices until count bytes moved, the deadline passed or a stop came.
    tIoResult Transfer(bool read, std::uint8_t* data, std::size_t count, Clock::time_point deadline);

    std::shared_ptr<tFTDILibrary> FLibrary;
    FT_HANDLE FHandle = nullptr;
    FTTIMEOUTS FTimeouts{};
    bool FTimeoutsKnown = false;
    std::atomic<bool> FInterrupted{false};
    QString FName;
    QString FLastError;
};
