#pragma once
#include "device/DeviceInfo.h"
#include "device/Packet.h"
#include "platform/CommPort.h"
#include "platform/HidIo.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class tSettings;
class tMeasureThread;

// What a device did when asked to identify itself (tDevice::CheckAnswers).
enum class tDeviceAnswer {
    Answered,
    NotSent,     // the request did not go out (the port is gone, or the device is measuring)
    NotAnswered, // it went out, but no full answer came back
};

// How a device is reached.
constexpr unsigned char ACCESS_FTDI = 0; // the FTDI library; id = the USB location id in decimal
constexpr unsigned char ACCESS_COM = 1;  // a serial port; id = its device path ("/dev/ttyACM0")
constexpr unsigned char ACCESS_HID = 2;  // a HID device; id = its device path

// How long a line must stay silent before a device counts as having stopped sending: a few of
// the longest frame periods a device streams at.
constexpr int LINE_QUIET_MS = 250;

// Line speeds of the two device forms.
constexpr int HUB_BAUD_RATE = 921600;
constexpr int DIRECT_BAUD_RATE = 38400;

// One opened measuring device: a sensor hub (text requests, 39-byte answers) or a directly
// attached sensor (one-letter requests, one status byte before any data). Which one is decided
// when the port is opened: carrier detect off means a hub. Used by one thread at a time: the
// thread that opens it (a detector), then the GUI thread; during a run the measurement thread
// owns the port.
class tDevice {
public:
    // Opens nothing; settings are not owned and must outlive the device.
    tDevice(const QString& id, unsigned char accessType, const tSettings* settings);
    ~tDevice();
    tDevice(const tDevice&) = delete;
    tDevice& operator=(const tDevice&) = delete;

    // Opens the port. Blocks for the settle time of the setting Timeout, so it belongs on a
    // worker thread. False with the reason in error; the device then fails every request.
    bool Init(QString& error);

    // The transport step: writes writeLength bytes of request (none for 0; request may then be
    // null), then reads exactly readLength bytes into answer within timeoutMs. True only when
    // all was written and all read; a short answer fails although its bytes are in answer.
    bool SendRequest(const std::uint8_t* request, unsigned writeLength, int timeoutMs, unsigned readLength,
                     std::uint8_t* answer);

    // Closes the port with RTS low and break on. Never throws: a fault is logged.
    void Cleanup() noexcept;

    // The link protocol. Each returns false (or its failure text) when a request does not go
    // out or its answer does not arrive in full; nothing is retried.
    bool GetInfo(tDeviceInfo& info);
    // info must be this device's INFO answer; entries are added as they are read.
    bool GetList(const tDeviceInfo& info, std::map<unsigned char, tInfo>& list);
    bool Reset();
    bool SetFreq(int port, int value);
    // Relays one sensor command. replyMode 0: no data; n > 0: a length byte and n bytes; -1: a
    // length byte and that many bytes.
    bool Connect(int port, const QByteArray& command, QByteArray& reply, int replyMode);
    // "" when the link test passed, else a report; a direct sensor throws Exception.
    QString Test();
    bool Boot(int address, const QByteArray& data, QByteArray& reply);
    void SetSerialNumber(const QByteArray& serial);
    // Raw exchange: the text with its NUL (nothing for an empty text), then replyLength bytes;
    // on success reply holds exactly those bytes, on failure it is unchanged.
    bool Request(const QByteArray& text, int replyLength, int timeoutMs, QByteArray& reply);
    // Whether the device is there to take a run: it is asked to identify itself and must answer
    // with its identification (IsIdentification; one of an unusual form only when the device then
    // falls silent; a directly attached sensor may refuse, with one status byte and silence). A
    // device that answers with something else, or goes on sending, and a directly attached sensor
    // that refuses or sends nothing, is sent the stop request, drained and asked once more, here
    // and in GetInfo. What it answers is dropped; none of the device's fields changes.
    tDeviceAnswer CheckAnswers();

    // A measurement run. Start creates the measurement thread with the mask's low byte (bit i =
    // sensor port i); a device that is measuring must be stopped first (false). Stop ends the
    // thread (waking a read under way; bounded: false with a log line when it will not end, and
    // the thread is kept), then sends the stop request, resets the line and drains it (below);
    // true when the stop request was written. Also the way to stop a device that is not measuring
    // as far as this program knows but may be streaming (a lost stop, a program that ended
    // mid-run): a device that is not streaming ignores the request.
    bool Start(int channelMask);
    bool Stop();
    // One frame without a thread (the single-frame request "O"); empty packet and false when
    // none came. Serial-like ports only: a HID device gives false.
    bool MeasureOnce(unsigned char channelMask, tPacket& packet);
    // True while the device owns a measurement thread, also after it ended by itself.
    bool IsMeasuring() const { return FThread != nullptr; }
    int GetPacketCount();
    void GetPacket(tPacket& packet);

    bool IsHub() const { return FHub; }
    int GetPortCount() const { return FHub ? FPortCount : 1; }
    QByteArray GetDeviceName() const { return FName; }
    // The id; a HID device is named "HID" + its number instead (each call logs the number's path).
    QString GetPortName() const;

    // For the measurement run and the service code.
    unsigned char GetAccessType() const { return FAccessType; }
    int GetSpeed() const { return FSpeed; }
    const tSettings* GetSettings() const { return FSettings; }
    // The open port; null before Init and after a failed one.
    tCommPort* Port() const { return FPort && FPort->IsOpen() ? FPort.get() : nullptr; }
    // The open HID device; null for other transports, before Init and after a failed one.
    tHidIo* Hid() const { return FHid && FHid->IsOpen() ? FHid.get() : nullptr; }
    // The number that names a HID device (1 for the first opened in this process); 0 for others.
    int HidNumber() const { return FHidNumber; }

private:
    void OpenCom(const QString& path);
    // By the USB location id in decimal, through the FTDI library.
    void OpenFtdi(const QString& id);
    // Latency, USB transfer sizes and time-outs of an FTDI port, before the first purge.
    void SetUpFtdi(const QString& name);
    // The line set-up every serial-like port gets once it is open.
    void SetUpPort(const QString& name, bool honourIgnoreCD);
    bool SendRequestCom(const std::uint8_t* request, unsigned writeLength, int timeoutMs, unsigned readLength,
                        std::uint8_t* answer);
    void SendEmptyCommand(tCommPort& port);
    // The HID transport: requests cut into output reports, answers put together from input
    // reports, bytes beyond an answer kept in FReadAhead for the next request.
    void OpenHid(const QString& path);
    bool SendRequestHid(const std::uint8_t* request, unsigned writeLength, int timeoutMs, unsigned readLength,
                        std::uint8_t* answer);
    bool WriteHidReports(tHidIo& hid, const std::uint8_t* request, unsigned writeLength);
    bool ReadHidReports(tHidIo& hid, int timeoutMs, unsigned readLength, std::uint8_t* answer);
    // After a run: reads and drops what the device still sends (at most MaxPackets reports' worth),
    // then flushes its input queue.
    void DrainHid();
    // The stop request of the device's form; true when it was written.
    bool SendStopRequest();
    // After the stop request a serial-like line may still carry bytes: frames under way, what the
    // drivers hold, or a whole stream when the request got lost. Reads and drops them until the
    // line has been quiet for LINE_QUIET_MS, and no sooner than the device's pause after a stop,
    // sending the request again while bytes keep coming; bounded, then purged.
    void DrainLineAfterStop(tCommPort& port);
    // True when nothing more arrives within LINE_QUIET_MS (what does arrive is taken).
    bool FallsSilent();
    tIoStatus WriteRequest(tCommPort& port, const std::uint8_t* request, unsigned writeLength);

    // What a device said when asked who it is: its identification, a refusal (a directly
    // attached sensor's status byte), a full answer that is no identification, or nothing.
    enum class tIdentity { Identified, Refused, Garbled, NotSent, NotAnswered };
    // The request goes out and its answer is read in one exchange, or, when tellNotSent, in two
    // steps, so that a request that never went out (NotSent) is told apart from one that got no
    // answer. A direct sensor's status byte other than 0 is a refusal only on the last asking and
    // when the line then falls silent.
    tIdentity AskIdentity(QByteArray& answer, bool tellNotSent, bool lastAsk);
    // AskIdentity, and after a garbled answer (or a direct sensor's refusal or silence, which a
    // slow stream may look like) the stop request, the drain and a last asking.
    tIdentity Identify(QByteArray& answer, bool tellNotSent);
    // A text request with its NUL, then readLength answer bytes (answer is sized to them).
    bool SendText(const QByteArray& text, int timeoutMs, int readLength, QByteArray& answer);
    // readLength bytes with nothing written.
    bool Receive(int readLength, int timeoutMs, QByteArray& answer);
    // The data part of a CONNECT after the device accepted the command.
    bool ReadReply(int replyMode, int timeoutMs, QByteArray& reply);
    // A direct sensor's one status byte after the request; -1 when none came.
    int SendForStatus(const QByteArray& text, int timeoutMs);
    bool GetListHub(const tDeviceInfo& info, std::map<unsigned char, tInfo>& list);
    // Ends the measurement thread within a bound; false (thread kept, logged) when it would not.
    bool EndThread();
    bool MeasureOncePort(tCommPort& port, unsigned char channelMask, tPacket& packet);

    unsigned char FAccessType;
    std::unique_ptr<tCommPort> FPort;
    QString FId;
    bool FHub = true;
    int FSpeed = 0;
    std::unique_ptr<tMeasureThread> FThread;
    unsigned char FPortCount = 0;
    QByteArray FName;
    const tSettings* FSettings;
    std::unique_ptr<tHidIo> FHid;
    int FInputReportLength = 0;
    int FOutputReportLength = 0;
    std::vector<std::uint8_t> FReadAhead;
    int FHidNumber = 0;
};

// The 39-byte, blank-filled failure text of a direct sensor: "<word>: Error #14" when no
// status byte came, "<word>: Error #18(sss)" with a non-zero status.
QByteArray DirectErrorText(const char* word, int status);

// A text padded with blanks to the 39 bytes of a device answer.
QByteArray PadAnswer(QByteArray text);
