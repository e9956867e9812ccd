#pragma once
// USB HID devices: their list, and report I/O on one of them.
//
// A device is opened by its path (a hidraw node, "/dev/hidraw0"), exclusively: a node another
// opener holds is refused. Its report lengths come from its report descriptor, counted the way
// the devices' original host counted them: the largest Input (Output) report in bytes plus one
// byte for the report id, which is 0 for a device that numbers no reports. Reads and writes move
// one whole report each, with that id byte in front. Every wait is bounded and ends early, with
// Interrupted, once Interrupt() was called from any thread.
//
// Enumeration and opening go through a replaceable backend: the system's (hidapi for the list,
// the hidraw node for the I/O) unless a test installs its own with SetHidBackend.
#include "platform/CommPort.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A report longer than this is no device's report but a garbled descriptor: the kernel's own
// buffer for one report is no larger.
constexpr int MAX_HID_REPORT_LENGTH = 4096;

// What a report descriptor declares, in bytes per report, the id byte included.
struct tHidReportLengths {
    int Input = 0;         // 0: no Input report
    int Output = 0;        // 0: no Output report
    bool Numbered = false; // the reports carry report ids
};

// Reads a report descriptor written in the HID class definition's item format (short items, long
// items skipped). False with the reason when an item runs past the end, a report id is 0 or
// above 255, a size is absurd (a report beyond MAX_HID_REPORT_LENGTH), the global stack is
// misused, or no report is declared.
bool ParseHidReportDescriptor(const std::uint8_t* data, std::size_t size, tHidReportLengths& lengths,
                              QString* reason = nullptr);

// One device of the list.
struct tHidDeviceInfo {
    QString Path;                  // empty when the system gave none
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
};

enum class tHidOpenStatus {
    Ok,
    NotOpened,    // the path could not be opened or is held by another opener; LastError() says why
    NoDescriptor, // the report descriptor could not be read
    NoReports,    // the descriptor is broken or declares no report
};

class tHidIo {
public:
    virtual ~tHidIo() = default;

    virtual tHidOpenStatus Open(const QString& path) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() noexcept = 0;
    virtual QString Path() const = 0;
    // The lengths of the open device (zeroes when closed).
    virtual tHidReportLengths Lengths() const = 0;
    int InputReportLength() const { return Lengths().Input; }
    int OutputReportLength() const { return Lengths().Output; }

    // Writes one whole output report (byte 0 the report id). Ok only when all of it went out
    // within timeoutMs; a write still under way then is Timeout.
    virtual tIoResult WriteReport(const std::uint8_t* report, std::size_t count, int timeoutMs) = 0;
    // Reads one input report into report (at most capacity bytes, byte 0 the report id): Ok with
    // its length, Timeout when none came within timeoutMs.
    virtual tIoResult ReadReport(std::uint8_t* report, std::size_t capacity, int timeoutMs) = 0;
    // Drops the input reports waiting to be read.
    virtual bool Flush() = 0;

    virtual void Interrupt() noexcept = 0;
    virtual void ClearInterrupt() noexcept = 0;

    virtual QString LastError() const = 0;
};

class tHidBackend {
public:
    virtual ~tHidBackend() = default;
    // Makes the device list available; false when the HID library cannot be used.
    virtual bool Init() = 0;
    virtual std::vector<tHidDeviceInfo> Enumerate() = 0;
    // A closed device object that Open() connects to a path.
    virtual std::unique_ptr<tHidIo> CreateIo() = 0;
};

// The backend in use: the one installed by SetHidBackend, else the system's.
std::shared_ptr<tHidBackend> HidBackend();
// Installs a backend (null: the system's again) and gives back the one installed before.
std::shared_ptr<tHidBackend> SetHidBackend(std::shared_ptr<tHidBackend> backend);
// Releases what the system's HID library holds; once, at shut-down, after every device is closed.
void HidExit() noexcept;

// The lengths of a device whose descriptor is at hand (readable false: none could be read):
// NoDescriptor, NoReports when it is broken or lacks an Input report of 3 bytes or an Output
// report of 2 (the link's reports need an id, a length and a byte), else Ok.
tHidOpenStatus HidLengthsFromDescriptor(bool readable, const QByteArray& descriptor, tHidReportLengths& lengths);
