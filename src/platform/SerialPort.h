#pragma once
#include "platform/CommPort.h"
#include "platform/WakeEvent.h"

// A serial port (a real port, a USB virtual COM port or a pseudo-terminal) on a POSIX descriptor.
// Opened exclusively and without becoming the controlling terminal; the line is raw with CLOCAL,
// and any baud rate is set exactly. Reads and writes never block past their deadline: they wait in
// poll() on the port and on an event descriptor that Interrupt() signals from any other thread.
// A port that hangs up (device unplugged, peer gone) fails the call at once.
class tSerialPort : public tCommPort {
public:
    tSerialPort();
    ~tSerialPort() override;
    tSerialPort(const tSerialPort&) = delete;
    tSerialPort& operator=(const tSerialPort&) = delete;

    // Opens the device at path; false with the system's reason in LastError() when it is missing,
    // not a terminal, not permitted or held by another program.
    bool Open(const QString& path);

    QString Name() const override { return FName; }
    bool IsOpen() const override { return FFd >= 0; }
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

    void Interrupt() noexcept override;
    void ClearInterrupt() noexcept override;

    QString LastError() const override { return FLastError; }

private:
    // Ok once the port is ready for events; else why the wait ended.
    tIoStatus WaitFor(short events, Clock::time_point deadline);
    tIoResult Read(std::uint8_t* data, std::size_t count, Clock::time_point deadline);
    bool Fail(int error);
    bool ModemLines(unsigned long request, int bits);

    int FFd = -1;
    tWakeEvent FWake;
    QString FName;
    QString FLastError;
};
