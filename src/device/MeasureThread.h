#pragma once
// The acquisition thread of one device during a measurement run.
//
// It sends the start request, reads the device's byte stream, cuts it into frames, queues each
// frame under its own lock and posts WM_MEASURE_PACKET through AppBus (after the lock is released).
// It never touches a window. Start failures post WM_MEASURE_SEND_ERROR or WM_MEASURE_RECV_ERROR
// (wParam 1) and end the thread; failing frame reads post WM_MEASURE_RECV_ERROR (wParam 2) and the
// loop goes on: stopping is the GUI's answer.
//
// Two stream modes, chosen by the device's Speed: 0 = packet mode (the device frames, announcing
// the size in its start answer), otherwise raw mode (the thread frames whatever arrives within the
// read time-out, see StreamFrame.h).
//
// Life: construct, Start(), later RequestStop() and WaitFor(); the destructor frees frames still
// queued. Every wait of the thread is bounded, and RequestStop() wakes a read under way at once
// through the port's interruption.
#include "device/Packet.h"
#include "platform/CommPort.h"
#include "platform/HidIo.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct tRawFrame;

struct tMeasureSetup {
    unsigned char ChannelMask = 0; // bit i = sensor port i
    int Speed = 0;                 // 0 = packet mode, else the baud rate of the raw stream
    unsigned char AccessType = 1;  // ACCESS_FTDI, ACCESS_COM or ACCESS_HID (device/Device.h)
    int DeviceId = 0;              // wParam of WM_MEASURE_PACKET: the device's id as a number, else 0
    tCommPort* Port = nullptr;     // the serial and FTDI loops' port; owned by the device
    tHidIo* Hid = nullptr;         // the HID loop's device; owned by the device
    // A read that fails before its time-out (a device unplugged) waits out the rest, so a dead
    // port costs no busy loop. Tests that count failures switch this off.
    bool WaitOutFailedReads = true;
};

class tMeasureThread : public tPacketQueue {
public:
    explicit tMeasureThread(const tMeasureSetup& setup);
    // Stops and joins a thread still running (its owner should have done so with a bound), then
    // frees the frames nobody took.
    ~tMeasureThread() override;
    tMeasureThread(const tMeasureThread&) = delete;
    tMeasureThread& operator=(const tMeasureThread&) = delete;

    // Starts the thread body; once only.
    void Start();
    // Asks the thread to end: sets the flag and wakes any wait under way. Any thread may call it.
    void RequestStop() noexcept;
    bool StopRequested() const { return FTerminated.load(); }
    // Waits up to timeoutMs for the thread to end; true (and joined) when it has.
    bool WaitFor(int timeoutMs);
    // The thread body ran to its end (or never started).
    bool Finished();

    int GetPacketCount() override;
    void GetPacket(tPacket& packet) override;

protected:
    // The loops of the other transports add themselves here; they frame through StreamFrame.h and
    // hand each good frame to Deliver().
    void RunFtdi();
    void RunHid();

    // Queues a frame and posts WM_MEASURE_PACKET after the lock is released.
    void Deliver(tPacket&& packet);
    void Post(int msg, int wParam);
    // Waits until the deadline or a stop request, whichever comes first.
    void PauseUntil(tCommPort::Clock::time_point deadline);

    const tMeasureSetup FSetup;
    // Switches of the command line, read once by the owner's thread.
    const bool FByBytes;    // START_BY_BYTES: the start request one byte per write
    const bool FLogMeasure; // LOG_MEASURE: hex dumps of every raw frame

private:
    void Execute();
    void RunCom();
    // The serial loop over any port with serial calls: start handshake, then frames until stopped.
    // rawStartReadTimeoutMs bounds the raw-mode start answer (a serial port waits 1000 ms).
    void RunPortLoop(tCommPort& port, int rawStartReadTimeoutMs = 1000);
    bool WriteStart(tCommPort& port, const QByteArray& text);
    void PacketLoop(tCommPort& port, int size);
    void RawLoop(tCommPort& port, int size, int readTimeoutMs);
    // The HID loop after its start handshake: one input report per frame.
    void HidLoop(tHidIo& hid, int size);
    // The LOG_MEASURE dump of one raw read with the bytes carried in front of it.
    void LogRawRead(const std::vector<std::uint8_t>& carried, const std::uint8_t* data, std::size_t count, int size);
    // A raw frame's end: its carry logged, then the frame delivered (ok) or the failure counted
    // and, from the REPORTED_FAILURES-th in a row on, reported.
    void FinishRawFrame(tRawFrame& frame, bool ok, int& failures);
    void ClearQueue();

    std::mutex FLock;
    std::deque<tPacket> FPackets;
    std::atomic<bool> FTerminated{false};
    std::mutex FStateLock;
    std::condition_variable FStateChanged;
    bool FRunning = false;
    std::thread FThread;
};

// The start text of packet mode: "START " + the mask in decimal + CR LF.
QByteArray StartText(unsigned char channelMask);

// Shared by the run and the single frame on a serial-like port.
// Before a packet-mode start: the lone empty command and one byte of its answer (both outcomes
// ignored); a hub that holds part of a request takes it as complete.
void SendStreamPreamble(tCommPort& port);
// Writes the text one byte per write call; false at the first call that moves no byte.
bool WriteByteByByte(tCommPort& port, const QByteArray& text);
