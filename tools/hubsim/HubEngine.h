#pragma once
// The simulated hub's protocol engine: bytes in, timed bytes out.
//
// The engine knows no ports or threads. The caller feeds it the bytes the program wrote, with
// the time they arrived (`Input`), and takes the bytes that have fallen due (`TakeOutput`);
// `NextDueMs` says when to ask next. Times are milliseconds on any monotonic clock the caller
// chooses (tests step it by hand; the pty front end uses the steady clock). Not thread-safe: one
// caller at a time (tPtyHub guards it with a mutex).
//
// What it speaks:
//  - Framing: a NUL ends a request (a trailing CR LF before it is dropped); a request beginning
//    "START " or "O " ends with CR LF instead; a lone NUL is the empty command. While a stream
//    runs, 0x00 is ignored and 0xFF (hub) or "T" NUL (direct sensor) stops it; other requests are
//    recorded and not answered. 4 KiB without a terminator are dropped.
//  - Hub: "" -> 39 bytes (EmptyAnswer: 39, 1 or none); "INFO"; "LIST"; "ID n"; "RESET";
//    "FREQ p v"; "CONNECT p len cmd"; "TEST"; "BOOT a hex"; "N 00000000"; "START m\r\n";
//    "O m\r\n"; 0xFF. Unknown requests get no answer.
//  - Direct sensor: a status byte per request (0 = done): "I", "R", "F v", "B a hex", "N ...",
//    "C len cmd", "S", "O", "T" (no answer); unknown requests get status 1.
//  - Sensor commands (inside CONNECT / C): the generic keys every model answers (MIN_FREQ=?,
//    MAX_FREQ=?, FREQ=?, MIN_VALUE=?, MAX_VALUE=?, CAPTION=?, UNITS=?, FREQ=<µs>, PARAM_COUNT,
//    PARAM=i, <param>=?), the multi-sensor keys of "ZZ" models, the calibration-table commands of
//    calibrated models, the sub-channel selection of two-channel models (HubConfig.h) and the
//    keys of the model table (ModelTables.h) and of the configuration. A port may refuse
//    periods outside its limits, leave one command unanswered and move its period and limits
//    on a setting (tPortConfig).
//    Replies are: none (settings), fixed n (length byte, n bytes: 39 for texts, 1 for LENGTH,
//    MODE=?, TABLE=?) or exact (length byte, that many bytes: enumerated parameter values).
//  - Streams: packet frames (0xFE, counter, 0xF0 + port and data per started port, 0xF7 fill,
//    0xFF) every FramePeriod, the ports with values waiting sharing the frame's room evenly; a
//    direct sensor's raw stream of encoded values.

#include "hubsim/HubConfig.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace hubsim {

// One request as it arrived: its bytes with the terminator (NUL, CR LF, the stop byte 0xFF),
// or bytes dropped as garbage.
struct tRecord {
    QByteArray Bytes;
    int64_t TimeMs = 0;
    bool Garbage = false;   // dropped without being read as a request

    // The request text: the bytes without the terminator and a trailing CR LF.
    QByteArray Text() const;
};

// A stream frame as the hub sent it, with what each started port's sensor put into it (the
// bytes after the port's marker; an unplug marker included). Tests hold a program's split
// against it.
struct tSentFrame {
    QByteArray Bytes;
    std::map<int, QByteArray> PortData;
};

// A fault injected on request. `Match` selects requests by their text's beginning (empty: any
// request); `Nth` 0 = every matching request, n = only the nth one (1-based, counted from when
// the fault was added).
struct tFault {
    enum class eKind {
        Silence,            // the device answers nothing at all (Match/Nth ignored)
        Drop,               // the answer is not sent
        Short,              // only the first Value bytes of the answer go out
        Late,               // the answer goes out Value ms later
        Corrupt,            // answer byte Value is inverted (XOR 0xFF)
        Refuse,             // hub: Text instead of the answer; direct: status Value
        NoStatus,           // direct: nothing at all instead of the status byte and data
        TestByte,           // TEST answer byte Value is wrong
        PacketSizeMissing,  // START/O answer without PACKET_SIZE=
        PacketSizeZero,     // "PACKET_SIZE=0", no frames follow
        PacketSizeHuge,     // "PACKET_SIZE=" + Value (default 1000000); frames keep their size
        FrameNoHead,        // frames start with 0x00 instead of 0xFE (Nth: the nth frame)
        FrameNoTail,        // frames end with 0x00 instead of 0xFF (Nth: the nth frame)
        Unplug,             // 0xF6 in the data of port Value (Nth: the nth frame)
        StopLost,           // the stop request (a hub's 0xFF, a direct sensor's "T" during a
                            // stream) is recorded but not taken, and the stream goes on (Nth: the
                            // nth stop request); a stop lost on the line, or never sent by a
                            // program that ended mid-run
        Pause,              // the device stops for Value ms before it reads the matching request,
                            // as a process stopped and continued: it takes that request, and
                            // every byte that came meanwhile, only when it goes on, and answers
                            // them then. A pause under way outlives ClearFaults
    };
    tFault() = default;
    tFault(eKind kind, QByteArray match = {}, int nth = 0, int value = 0, QByteArray text = {})
        : Kind(kind), Match(std::move(match)), Nth(nth), Value(value), Text(std::move(text))
    {
    }

    eKind Kind = eKind::Drop;
    QByteArray Match;
    int Nth = 0;
    int Value = 0;
    QByteArray Text;
};

class tHubEngine {
public:
    explicit tHubEngine(tHubConfig config = MakeConfig({"Q717"}));

    // Replaces the configuration; stops any stream and drops pending output. Records, faults
    // and firmware stay.
    void Configure(const tHubConfig& config);
    const tHubConfig& Config() const { return FConfig; }
    // Changes one port (a sensor plugged in or out); the port is created when missing.
    void SetPort(int index, const tPortConfig& port);

    // Bytes the program wrote, arriving at nowMs.
    void Input(const QByteArray& bytes, int64_t nowMs);
    // Everything due by nowMs, in order (stream frames are made here as they fall due).
    QByteArray TakeOutput(int64_t nowMs);
    // When the next output falls due; nullopt when nothing is scheduled.
    std::optional<int64_t> NextDueMs() const;

    void AddFault(const tFault& fault);
    void ClearFaults();

    const std::vector<tRecord>& Records() const { return FRecords; }
    void ClearRecords() { FRecords.clear(); }
    // Called for every new record (the CLI's log).
    void SetRecordListener(std::function<void(const tRecord&)> listener);
    // Called for every packet-mode frame as it goes out.
    void SetFrameListener(std::function<void(const tSentFrame&)> listener);

    bool IsStreaming() const { return FStream != eStreamMode::Idle; }
    // Whether a stream with an end (tHubConfig::StreamLimitMs) has made every sample and given out
    // every frame that carries one.
    bool StreamEnded();
    int StreamMask() const { return FMask; }
    // Whether answers wait to go out (late ones) or requests wait to be read (a pause).
    bool IsBusy() const { return !FOutput.empty() || FPausedUntilMs.has_value(); }
    // Firmware blocks received by BOOT: address -> bytes.
    const std::map<int64_t, QByteArray>& Firmware() const { return FFirmware; }
    // The serial number last written with "N ..." (the configured one before).
    QByteArray SerialNumber() const { return FConfig.Serial; }
    // Moves the result of a "TUNING" under way to dueMs: the sensor ends its tuning when a test
    // says so instead of after TuningMs. Nothing happens when no tuning is under way.
    void SetTuningDue(int64_t dueMs)
    {
        if (FTuningDueMs)
            FTuningDueMs = dueMs;
    }

private:
    enum class eStreamMode { Idle, Packet, PacketOnce, Raw, RawOnce };
    enum class eForm { None, Fixed, Exact };
    struct tReply {
        QByteArray Text;
        eForm Form = eForm::None;
        int Size = 0;   // for Fixed
    };
    struct tChunk {
        int64_t DueMs;
        QByteArray Bytes;
    };
    struct tPortState {
        int64_t NextSample = 0;        // index of the next sample to make
        std::deque<QByteArray> Items;  // encoded values waiting for room in a frame
        std::vector<bool> PendingSamples; // bit-stream samples waiting to fill a byte
        std::optional<char> OpenTable;
        int OpenChannel = -1; // the electrode channel whose table is open; -1: the port's own
        // A multi-sensor device's hardware sensors, by index, made when first used.
        std::map<int, tPortConfig> Hardware;
    };
    struct tActiveFault {
        tFault Fault;
        int Count = 0;
    };

    void Record(const QByteArray& bytes, int64_t nowMs, bool garbage = false);
    void Parse(int64_t nowMs);
    void Handle(const QByteArray& raw, const QByteArray& text, bool crlf, int64_t nowMs);
    void HandleHub(const QByteArray& text, bool crlf, int64_t nowMs);
    void HandleDirect(const QByteArray& text, int64_t nowMs);
    void Send(QByteArray bytes, int64_t nowMs);
    void SendAt(int64_t dueMs, QByteArray bytes);

    // A sensor command, with the move of the period that a setting of PeriodMovesOn brings.
    std::optional<tReply> Command(int port, const QByteArray& command);
    std::optional<tReply> Answer(int port, const QByteArray& command);
    // True when command is one of the multi-sensor keys; reply is then its answer (none: refused).
    bool MultiSensorCommand(tPortConfig& port, const QByteArray& command, std::optional<tReply>& reply);
    bool RangeCommand(tPortConfig& port, const QByteArray& command, std::optional<tReply>& reply);
    bool GainCommand(tPortConfig& port, const QByteArray& command, std::optional<tReply>& reply);
    // The per-channel keys and "OPEN" forms of an electrode sensor (tPortConfig::IonChannels).
    bool IonCommand(tPortConfig& port, tPortState& state, const QByteArray& command, std::optional<tReply>& reply);
    // The table OPEN made current, or null.
    static tCalibrationTable* OpenTableOf(tPortConfig& port, tPortState& state);
    // The selection word of a sensor with sub-channels and its query; reply as above.
    bool SubChannelCommand(tPortConfig& port, const QByteArray& command, std::optional<tReply>& reply);
    // Whether the sensor on port `index` keeps to its limits (RefusePeriodsOutsideLimits) and
    // period is outside them.
    bool RefusesPeriod(size_t index, int period);
    // Whether the sensor on port `index` never answers this command (tPortConfig::Unanswered).
    bool LeavesUnanswered(size_t index, const QByteArray& command) const;
    // The sensor that answers and streams on a port: the port's own, or the active hardware
    // sensor of a multi-sensor device.
    tPortConfig& Active(size_t port);
    std::optional<tReply> Query(tPortConfig& port, tPortState& state, const QByteArray& key);
    std::optional<tReply> Setting(tPortConfig& port, tPortState& state, const QByteArray& key,
                                  const QByteArray& value);
    std::optional<tReply> TableCommand(tPortConfig& port, tPortState& state,
                                       const QByteArray& command);
    QByteArray ReplyBytes(const tReply& reply) const;
    static tReply SizedReply(const QByteArray& text, int size);
    QByteArray InfoText() const;
    QByteArray PortInfoText(int port) const;

    void StartStream(eStreamMode mode, int mask, int64_t nowMs, int64_t firstFrameMs);
    void StopStream();
    void MakeSamples(int64_t frameMs);
    // Whether port `index`, now `port`, sends samples in the stream under way.
    bool Streams(size_t index, const tPortConfig& port) const;
    // One sample of a bit-stream sensor's inputs, as its encoding packs them.
    void MakeBitSample(const tPortConfig& port, tPortState& state, int64_t timeUs);
    QByteArray MakeFrame(std::map<int, QByteArray>& portData);
    QByteArray MakeRawBurst();
    void PumpStream(int64_t nowMs);
    int StartAnswerFrameSize(QByteArray& text);
    bool Boot(const QByteArray& text);

    // Faults matching a request being answered now (each counted once per request).
    std::vector<const tFault*> MatchFaults(const QByteArray& text);
    const tFault* FindFault(const std::vector<const tFault*>& faults, tFault::eKind kind) const;
    bool FrameFault(tFault::eKind kind, int frameNumber, int* value = nullptr) const;
    // Counts a stop byte against the StopLost faults; true when one of them loses it.
    bool StopIsLost();
    // True when a Pause fault stops the device before it reads this request (it then waits in
    // FInput); the request it stopped before is read on going on without stopping again.
    bool PausesBefore(const QByteArray& text, int64_t nowMs);

    tHubConfig FConfig;
    std::vector<tPortState> FPorts;
    QByteArray FInput;
    int64_t FInputTimeMs = 0;
    std::deque<tChunk> FOutput;
    std::vector<tRecord> FRecords;
    std::function<void(const tRecord&)> FListener;
    std::function<void(const tSentFrame&)> FFrameListener;
    std::vector<tActiveFault> FFaults;
    std::vector<const tFault*> FCurrentFaults;   // of the request being answered
    std::map<int64_t, QByteArray> FFirmware;

    eStreamMode FStream = eStreamMode::Idle;
    int FMask = 0;
    int64_t FStreamStartMs = 0;
    int64_t FNextFrameMs = 0;
    int FFrameSize = 128;
    uint8_t FCounter = 0;
    int FFrameNumber = 0;   // frames made in this stream, from 1
    std::optional<int64_t> FTuningDueMs;
    std::optional<int64_t> FPausedUntilMs; // a Pause under way: nothing is read before then
    bool FResuming = false;                // the request a Pause stopped before comes next
};

} // namespace hubsim
