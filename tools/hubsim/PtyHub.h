#pragma once
// The simulated hub on a pseudo-terminal: a real peer that a program opens like a serial port.
//
// Typical use in a test:
//
//   hubsim::tPtyHub hub(hubsim::MakeConfig({"Q717", "NULL", "D357"}));
//   ASSERT_TRUE(hub.Start());
//   qputenv("VELTRANA_EXTRA_PORTS", hub.SlavePath().toLocal8Bit());   // or open it directly
//   ... the program talks to hub.SlavePath() ...
//   hub.WaitForRecords(3, 1000);
//   auto requests = hub.Records();        // every request with its raw bytes and time
//   hub.AddFault({hubsim::tFault::eKind::Drop, "INFO"});
//   hub.Stop();                           // also done by the destructor
//
// The engine (HubEngine.h) runs on a thread of its own; every method here is thread-safe. The
// pty is raw (no echo, no line editing) and the hub keeps one slave descriptor open itself, so
// the master never sees a hang-up while the program closes and reopens the port. A pty has no
// modem lines: a program must treat it as IgnoreCD says (a hub unless told otherwise).
// Output the program does not read is dropped beyond 1 MiB, never blocking the hub.

#include "hubsim/HubEngine.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace hubsim {

class tPtyHub {
public:
    explicit tPtyHub(const tHubConfig& config = MakeConfig({"Q717"}));
    ~tPtyHub();
    tPtyHub(const tPtyHub&) = delete;
    tPtyHub& operator=(const tPtyHub&) = delete;

    // Opens the pty and starts serving it. False with a message when the pty cannot be made.
    bool Start(QString* error = nullptr);
    // Stops the thread and closes the pty; a program that has it open reads a hang-up.
    void Stop();
    bool IsRunning() const { return FThread.joinable(); }
    // The path a program opens ("/dev/pts/N"); empty before Start.
    QString SlavePath() const { return FSlavePath; }

    // Configuration: replace it all (stops a stream, drops pending output), or one port.
    void Configure(const tHubConfig& config);
    void SetPort(int index, const tPortConfig& port);
    tHubConfig Config() const;

    void AddFault(const tFault& fault);
    void ClearFaults();

    std::vector<tRecord> Records() const;
    void ClearRecords();
    // Waits until at least count requests are recorded; false on time-out.
    bool WaitForRecords(size_t count, int timeoutMs) const;
    // Waits until a request with this text (tRecord::Text) is recorded; false on time-out.
    bool WaitForRequest(const QByteArray& text, int timeoutMs) const;
    // Called for every new record on the hub's thread, with the hub locked: the listener must
    // not call back into the hub.
    void SetRecordListener(std::function<void(const tRecord&)> listener);
    // Called for every packet-mode frame as it is handed to the pty, on the hub's thread with
    // the hub locked (the same rule as above).
    void SetFrameListener(std::function<void(const tSentFrame&)> listener);

    bool IsStreaming() const;
    // Whether the program has read every sample of a stream with an end (tHubConfig::StreamLimitMs);
    // empty frames go on coming after them.
    bool StreamEnded() const;
    // Whether answers wait to go out (late ones, or bytes the program has not read) or requests
    // wait to be read (a pause): a test waits until the line is quiet before it goes on.
    bool IsBusy() const;
    std::map<int64_t, QByteArray> Firmware() const;
    QByteArray SerialNumber() const;
    // The result of a "TUNING" under way comes inMs from now (tHubEngine::SetTuningDue).
    void FinishTuningIn(int inMs);

    // Milliseconds since the hub was made: the time base of the records.
    int64_t NowMs() const;

private:
    void Run();
    void Wake();
    void Flush();

    mutable std::mutex FMutex;
    mutable std::condition_variable FRecorded;
    tHubEngine FEngine;
    QByteArray FPendingOut;
    int64_t FTakenOut = 0;     // bytes the engine has given out since the start
    int64_t FWrittenOut = 0;   // of them, written to the pty (or dropped)
    std::optional<int64_t> FStreamEndOut;   // FTakenOut once the stream's last sample had gone out
    std::chrono::steady_clock::time_point FEpoch;
    std::thread FThread;
    std::atomic<bool> FStopping{false};
    int FMaster = -1;
    int FSlave = -1;
    int FWake = -1;
    QString FSlavePath;
};

} // namespace hubsim
