/*
 * Plays the device end of the link: it cuts incoming bytes into requests, answers them as a hub or
 * as a directly attached sensor, and makes the sample stream, with the configured faults applied
 * on the way. Input feeds Parse, which passes complete requests to Handle and on to HandleHub or
 * HandleDirect; sensor commands go through Command and Answer, and replies wait in FOutput,
 * ordered by due time, until TakeOutput collects them. No clock is read here: the caller passes
 * the time in, and PumpStream catches up to it, so the caller has to come back when NextDueMs
 * says. Settings live in FConfig and run state in FPorts, two vectors kept at the same length.
 */
#include "hubsim/HubEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hubsim {

namespace {

// The converter code of a value within a range (0 .. kRawCodeMax).
double RawCode(const tWaveform& range, double value)
{
    const double span = range.Max - range.Min;
    // An empty or reversed range has no scale to map on, so it gives code 0 instead of a division
    // by zero. The negated test also catches a span that is not a number.
    if (!(span > 0))
        return 0;
    // In a range of 0 to 100 the value 50 gives 0.5 * 4095 = 2047.5, which rounds to 2048. A value
    // outside the range is clamped to the nearest end code.
    const double code = std::round((value - range.Min) / span * kRawCodeMax);
    return std::clamp(code, 0.0, double(kRawCodeMax));
}

// The chosen table's range becomes the sensor's value range and its waveform's (a table whose
// limits are no numbers leaves them).
void UseTableRange(tPortConfig& port)
{
    const auto it = port.Tables.find(port.Table);
    if (it == port.Tables.end())
        return;
    // Both limits are parsed before either is assigned, so one bad limit cannot leave the waveform
    // with half of a new range.
    bool minOk = false, maxOk = false;
    const double min = it->second.Min.trimmed().toDouble(&minOk);
    const double max = it->second.Max.trimmed().toDouble(&maxOk);
    if (minOk && maxOk) {
        port.Wave.Min = min;
        port.Wave.Max = max;
    }
}

// A sensor with an integrating mode that is in it.
bool Integrating(const tPortConfig& port)
{
    if (!port.HasLevel)
        return false;
    const auto it = port.Keys.find("LEVEL");
    // Just the exact value "1" counts as integrating. A change of LEVEL from "0" to some other
    // text is therefore no change of mode and swaps nothing.
    return it != port.Keys.end() && it->second.Value == "1";
}

// The other mode's range, rates and waveform period take the place of this one's.
void SwapLevelMode(tPortConfig& port)
{
    // A plain exchange, so a second call undoes the first. It has to run exactly once per change
    // of mode; Setting sees to that by comparing Integrating before and after it stores a value.
    tPortConfig::tLevelMode& other = port.Level;
    std::swap(other.Min, port.Wave.Min);
    std::swap(other.Max, port.Wave.Max);
    std::swap(other.MinPeriod, port.MinPeriod);
    std::swap(other.MaxPeriod, port.MaxPeriod);
    std::swap(other.Period, port.Period);
    std::swap(other.WavePeriodS, port.Wave.PeriodS);
}

// The value a sensor holds for a setting's key, wherever it keeps it; none for a key it has not.
std::optional<QByteArray> SettingValue(const tPortConfig& port, const QByteArray& key)
{
    // The dedicated fields are looked at before the generic lists, because Answer and Setting
    // serve them first too. A key found nowhere gives no value both before and after a setting, so
    // Command sees no change and moves no period.
    if (key == "RANGE" && !port.Ranges.empty())
        return QByteArray::number(port.ActiveRange);
    if (key == "GAIN" && !port.Gains.empty())
        return QByteArray::number(port.Gain);
    if (!port.SubChannelWord.isEmpty() && key == port.SubChannelWord)
        return QByteArray::number(port.SubChannel);
    if (port.Calibrated && key == "MODE")
        return QByteArray(1, port.Mode);
    if (port.Calibrated && key == "TABLE")
        return QByteArray(1, port.Table);
    for (const auto& [name, value] : port.Params)
        if (name == key)
            return value;
    const auto it = port.Keys.find(key);
    if (it != port.Keys.end())
        return it->second.Value;
    return std::nullopt;
}

// The set a sensor moves to first: ten times the period and its limits, the lower limit at least
// twice the period it leaves, each within what a period can be.
tPortConfig::tPeriods SlowerPeriods(const tPortConfig& port)
{
    // The products are formed in 64 bits and then clamped, since ten times a large int period
    // would overflow an int.
    const auto bounded = [](int64_t us) { return int(std::clamp<int64_t>(us, 1, std::numeric_limits<int>::max())); };
    tPortConfig::tPeriods slower;
    slower.Period = bounded(int64_t(port.Period) * 10);
    // From a period of 100000 with limits 100 and 1000000 the new period is 1000000, the lower
    // limit max(1000, 200000) = 200000 and the upper limit 10000000. The outer min and max keep
    // the new period within its own limits even when the old one lay outside them.
    slower.MinPeriod = std::min(slower.Period, bounded(std::max(int64_t(port.MinPeriod) * 10, int64_t(port.Period) * 2)));
    slower.MaxPeriod = std::max(slower.Period, bounded(int64_t(port.MaxPeriod) * 10));
    return slower;
}

// Exchanges the set in force with the stored one. The second set is made at the first move rather
// than at configuration, so a period set by then counts: 100000 becomes 1000000, and the next move
// brings 100000 back.
void SwapPeriods(tPortConfig& port)
{
    tPortConfig::tPeriods& other = port.OtherPeriods;
    if (other.Period <= 0 && other.MinPeriod <= 0 && other.MaxPeriod <= 0)
        other = SlowerPeriods(port);
    std::swap(other.Period, port.Period);
    std::swap(other.MinPeriod, port.MinPeriod);
    std::swap(other.MaxPeriod, port.MaxPeriod);
}

constexpr qsizetype kMaxRequest = 4096;       // bytes without a terminator are dropped
constexpr size_t kMaxBacklog = 4096;          // values waiting for room in frames
// Bounds the work for one frame when the period is very short or the caller comes back late.
// MakeSamples jumps over the oldest samples beyond it.
constexpr int64_t kMaxSamplesPerFrame = 20000;
constexpr int kMaxStreamPorts = 4;            // channel markers 0xF0..0xF3

// Callers cast an int to int64_t first, because a plain int would be ambiguous between this
// overload and the one for double.
QByteArray Num(int64_t v)
{
    return QByteArray::number(qlonglong(v));
}

// Up to ten significant digits without trailing zeros, so 100.0 is written "100" and 0.1 is
// written "0.1".
QByteArray Num(double v)
{
    return QByteArray::number(v, 'g', 10);
}

// Surrounding blanks are accepted; empty text, trailing characters and numbers too large for an
// int give no value, which callers treat as a bad argument.
std::optional<int> ToInt(const QByteArray& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// The period a sensor's "FREQ=<n>" sets; none for any other command.
std::optional<int> PeriodSetting(const QByteArray& command)
{
    if (!command.startsWith("FREQ="))
        return std::nullopt;
    // "FREQ=?" yields no value here because "?" is no number, so the query passes by the limit
    // check that callers make with this result.
    return ToInt(command.mid(5));
}

// Checked before decoding because QByteArray::fromHex skips characters it does not know instead of
// reporting them. Empty text and an odd number of digits are refused as well.
bool IsHex(const QByteArray& text)
{
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

} // namespace

// Gives the request without its framing: first the closing NUL or 0xFF goes, then a CR LF before
// it, so "ID 2", CR, LF, NUL becomes "ID 2". Garbage had no terminator, so its last byte is kept
// whatever it is. A lone stop byte gives empty text.
QByteArray tRecord::Text() const
{
    QByteArray text = Bytes;
    if (!Garbage && (text.endsWith('\0') || text.endsWith('\xFF')))
        text.chop(1);
    if (text.endsWith("\r\n"))
        text.chop(2);
    return text;
}

tHubEngine::tHubEngine(tHubConfig config)
{
    Configure(config);
}

// Starts the device afresh: half-read input, queued output, the stream, a pending tuning result
// and a pause are dropped. Records, faults with their counts, listeners and stored firmware blocks
// are left as they are, so a test can set up its faults before or after this call.
void tHubEngine::Configure(const tHubConfig& config)
{
    FConfig = config;
    FPorts.assign(FConfig.Ports.size(), tPortState{});
    FInput.clear();
    FOutput.clear();
    FStream = eStreamMode::Idle;
    FTuningDueMs.reset();
    FPausedUntilMs.reset();
    FResuming = false;
}

// Replaces one port and clears its run state, such as an open table or waiting values. An index
// past the end grows both vectors together, and ports in between become empty ones; a negative
// index is ignored. A running stream is not stopped.
void tHubEngine::SetPort(int index, const tPortConfig& port)
{
    if (index < 0)
        return;
    if (size_t(index) >= FConfig.Ports.size()) {
        FConfig.Ports.resize(size_t(index) + 1);
        FPorts.resize(size_t(index) + 1);
    }
    FConfig.Ports[size_t(index)] = port;
    FPorts[size_t(index)] = tPortState{};
}

// The listener is called from PumpStream, within the caller's Input or TakeOutput, for packet-mode
// frames; raw bursts do not go through it. It gets the frame as sent, head and tail faults
// included.
void tHubEngine::SetFrameListener(std::function<void(const tSentFrame&)> listener)
{
    FFrameListener = std::move(listener);
}

// Called from Record as soon as a request is stored, which is before the device answers it.
void tHubEngine::SetRecordListener(std::function<void(const tRecord&)> listener)
{
    FListener = std::move(listener);
}

// The count starts at 0, so the fault's Nth counts the matching requests from this moment on, not
// from the start of the run.
void tHubEngine::AddFault(const tFault& fault)
{
    FFaults.push_back({fault, 0});
}

// MatchFaults hands out pointers into FFaults, which Handle holds in FCurrentFaults while a
// request is being answered. The list must not be changed during that time.
void tHubEngine::ClearFaults()
{
    FFaults.clear();
}

// Garbage marks bytes that formed no request, which tells tRecord::Text that there is no
// terminator to cut off.
void tHubEngine::Record(const QByteArray& bytes, int64_t nowMs, bool garbage)
{
    FRecords.push_back({bytes, nowMs, garbage});
    if (FListener)
        FListener(FRecords.back());
}

void tHubEngine::Input(const QByteArray& bytes, int64_t nowMs)
{
    // Streams and timed answers up to this moment come before anything this input causes.
    PumpStream(nowMs);
    // A request may arrive in several pieces or several may come at once. Parse takes off what is
    // complete and leaves the rest in FInput for the next call.
    FInput.append(bytes);
    Parse(nowMs);
}

// Takes requests off the front of FInput until it is empty, incomplete or paused. A NUL ends a
// request in both modes; for a hub a 0xFF is a stop byte of its own, and START and O may also end
// with CR LF.
void tHubEngine::Parse(int64_t nowMs)
{
    const bool hub = !FConfig.Direct;
    while (!FInput.isEmpty()) {
        // Tested on each pass, because the request handled just before may have started a pause.
        // Bytes that arrive meanwhile stay unread in FInput.
        if (FPausedUntilMs) {
            if (nowMs < *FPausedUntilMs)
                return;
            FPausedUntilMs.reset();
            // Lets the request that was held back through once; PausesBefore clears the flag
            // again.
            FResuming = true;
        }
        const qsizetype nul = FInput.indexOf('\0');
        const qsizetype ff = hub ? FInput.indexOf('\xFF') : -1;
        if (hub && (FInput.startsWith("START ") || FInput.startsWith("O "))) {
            const qsizetype crlf = FInput.indexOf("\r\n");
            // The CR LF counts as the end if it comes before the first NUL and the first 0xFF.
            // Otherwise those bytes end something earlier, and a CR LF from a later request would
            // swallow them.
            if (crlf >= 0 && (nul < 0 || crlf < nul) && (ff < 0 || crlf < ff)) {
                const QByteArray raw = FInput.left(crlf + 2);
                FInput.remove(0, crlf + 2);
                Handle(raw, raw.left(crlf), true, nowMs);
                continue;
            }
        }
        // Whichever terminator comes first decides. "INF" followed by 0xFF is recorded as garbage
        // "INF" and then a stop; a 0xFF behind a NUL waits until the request before it has been
        // handled.
        if (ff >= 0 && (nul < 0 || ff < nul)) {
            // The stop byte of a hub: whatever stood before it was no request.
            if (ff > 0)
                Record(FInput.left(ff), nowMs, true);
            FInput.remove(0, ff + 1);
            Record(QByteArray(1, '\xFF'), nowMs);
            // Asked for each stop byte, also when nothing streams, since StopIsLost counts the
            // calls for faults that hit the nth stop.
            if (!StopIsLost())
                StopStream();
            continue;
        }
        if (nul < 0) {
            // Without this bound, input that never holds a terminator would grow the buffer for
            // good. The bytes are recorded as garbage before they go.
            if (FInput.size() >= kMaxRequest) {
                Record(FInput, nowMs, true);
                FInput.clear();
            }
            return;
        }
        const QByteArray raw = FInput.left(nul + 1);
        QByteArray text = FInput.left(nul);
        FInput.remove(0, nul + 1);
        // The identification window writes "ID n" with CR LF before the NUL.
        if (text.endsWith("\r\n"))
            text.chop(2);
        Handle(raw, text, false, nowMs);
    }
}

// Collects the faults that apply to this request and counts the match in each, so it must run once
// per request. Match is a prefix, and an empty one fits any request. With Nth 2 the second
// matching request is hit and no other; Nth 0 hits each one.
std::vector<const tFault*> tHubEngine::MatchFaults(const QByteArray& text)
{
    std::vector<const tFault*> out;
    for (tActiveFault& active : FFaults) {
        const tFault& fault = active.Fault;
        // None is about an answer: the one silences all, one counts stop bytes, and a pause comes
        // before the request is read at all.
        if (fault.Kind == tFault::eKind::Silence || fault.Kind == tFault::eKind::StopLost
            || fault.Kind == tFault::eKind::Pause)
            continue;
        if (!text.startsWith(fault.Match))
            continue;
        ++active.Count;
        if (fault.Nth == 0 || fault.Nth == active.Count)
            out.push_back(&fault);
    }
    return out;
}

// Returns the first fault of the kind in the order they were added, so a second one of the same
// kind has no say for that request.
const tFault* tHubEngine::FindFault(const std::vector<const tFault*>& faults,
                                    tFault::eKind kind) const
{
    for (const tFault* fault : faults)
        if (fault->Kind == kind)
            return fault;
    return nullptr;
}

// Counts this stop byte in each StopLost fault. The loop does not end at the first hit, or the
// later faults would miss a count and strike at the wrong stop.
bool tHubEngine::StopIsLost()
{
    bool lost = false;
    for (tActiveFault& active : FFaults) {
        if (active.Fault.Kind != tFault::eKind::StopLost)
            continue;
        ++active.Count;
        lost = lost || active.Fault.Nth == 0 || active.Fault.Nth == active.Count;
    }
    return lost;
}

// Here Nth is compared with the number of the frame, counted from 1 in each stream, and not with
// the matches that MatchFaults counts. The value is written on a hit and otherwise left alone.
bool tHubEngine::FrameFault(tFault::eKind kind, int frameNumber, int* value) const
{
    for (const tActiveFault& active : FFaults) {
        if (active.Fault.Kind != kind)
            continue;
        if (active.Fault.Nth != 0 && active.Fault.Nth != frameNumber)
            continue;
        if (value)
            *value = active.Fault.Value;
        return true;
    }
    return false;
}

// Tells whether the device stops reading just before this request. After the pause the same
// request comes here again; FResuming lets it pass without being counted twice, and without it a
// fault with Nth 0 would hold the request back for ever.
bool tHubEngine::PausesBefore(const QByteArray& text, int64_t nowMs)
{
    if (FResuming) {
        FResuming = false;
        return false;
    }
    for (tActiveFault& active : FFaults) {
        if (active.Fault.Kind != tFault::eKind::Pause || !text.startsWith(active.Fault.Match))
            continue;
        ++active.Count;
        if (active.Fault.Nth == 0 || active.Fault.Nth == active.Count) {
            FPausedUntilMs = nowMs + std::max(0, active.Fault.Value);
            return true;
        }
    }
    return false;
}

void tHubEngine::Handle(const QByteArray& raw, const QByteArray& text, bool crlf, int64_t nowMs)
{
    if (PausesBefore(text, nowMs)) {
        // Put back with its terminator, so that Parse later cuts out the same request again. The
        // record is made after this point, so its time is the time the device really reads the
        // request.
        FInput.prepend(raw);
        return;
    }
    Record(raw, nowMs);
    const bool silent = std::any_of(FFaults.begin(), FFaults.end(), [](const tActiveFault& f) {
        return f.Fault.Kind == tFault::eKind::Silence;
    });
    // A silent device still records what it receives, but the request counts for no answer fault,
    // because MatchFaults has not run yet.
    if (silent)
        return;
    FCurrentFaults = MatchFaults(text);
    if (FConfig.Direct)
        HandleDirect(text, nowMs);
    else
        HandleHub(text, crlf, nowMs);
    // The pointers must not outlive the request, since the fault list may change before the next
    // one.
    FCurrentFaults.clear();
}

// Sends one answer with the faults of the current request applied. Short comes before Corrupt, so
// a corrupt position beyond the shortened answer changes nothing. Late moves the due time alone,
// so other output due earlier overtakes the answer.
void tHubEngine::Send(QByteArray bytes, int64_t nowMs)
{
    int64_t due = nowMs;
    if (FindFault(FCurrentFaults, tFault::eKind::Drop))
        return;
    if (const tFault* f = FindFault(FCurrentFaults, tFault::eKind::Short))
        bytes = bytes.left(std::max(0, f->Value));
    if (const tFault* f = FindFault(FCurrentFaults, tFault::eKind::Corrupt))
        if (f->Value >= 0 && f->Value < bytes.size())
            bytes[f->Value] = char(~uint8_t(bytes[f->Value]));
    if (const tFault* f = FindFault(FCurrentFaults, tFault::eKind::Late))
        due += std::max(0, f->Value);
    SendAt(due, bytes);
}

// The way into FOutput for answers and frames alike. TakeOutput and NextDueMs look at the front
// alone and rely on the order kept here. With 10, 20 and 20 queued, a chunk due at 15 goes in
// second and one due at 20 goes last.
void tHubEngine::SendAt(int64_t dueMs, QByteArray bytes)
{
    if (bytes.isEmpty())
        return;
    // Keep the queue ordered by due time; equal times keep their order.
    auto it = std::upper_bound(FOutput.begin(), FOutput.end(), dueMs,
                               [](int64_t due, const tChunk& chunk) { return due < chunk.DueMs; });
    FOutput.insert(it, tChunk{dueMs, std::move(bytes)});
}

// Six fields: name, version, date, port count, serial and speed, as in
// "R-TanvoHub,1.0,01.09.2020,3,00000001,0" for a hub with three ports. A direct sensor reports one
// port and its configured speed.
QByteArray tHubEngine::InfoText() const
{
    const QByteArray speed = FConfig.Direct ? Num(int64_t(FConfig.Speed)) : QByteArray("0");
    const QByteArray ports = FConfig.Direct ? QByteArray("1") : Num(int64_t(FConfig.Ports.size()));
    return FConfig.Name + ',' + FConfig.Version + ',' + FConfig.Date + ',' + ports + ',' +
           FConfig.Serial + ',' + speed;
}

// The same six fields as InfoText, but for the sensor on a port. An empty port keeps the commas,
// as in "NULL,,,0,,0", so a reader can split both forms alike. The caller has checked the port
// number.
QByteArray tHubEngine::PortInfoText(int port) const
{
    const tPortConfig& p = FConfig.Ports[size_t(port)];
    if (!p.HasSensor())
        return p.Model + ",,,0,,0";
    return p.Model + ',' + p.Version + ',' + p.Date + ",1," + p.Serial + ",0";
}

// Answers one request in hub mode. Most answers are text blocks filled up by Pad39; bad arguments
// get an error text in some branches and silence in others, so the branches cannot be unified
// without changing what a program sees.
void tHubEngine::HandleHub(const QByteArray& text, bool crlf, int64_t nowMs)
{
    Q_UNUSED(crlf);
    if (IsStreaming())
        return;   // a streaming hub only listens for its stop byte
    if (const tFault* f = FindFault(FCurrentFaults, tFault::eKind::Refuse)) {
        Send(Pad39(f->Text.isEmpty() ? QByteArray("ERROR") : f->Text), nowMs);
        return;
    }
    const int portCount = int(FConfig.Ports.size());
    if (text.isEmpty()) {
        // An EmptyAnswer from 1 up to just below kAnswerSize sends that many zero bytes, a larger
        // one sends a full empty block, and 0 or less sends nothing.
        if (FConfig.EmptyAnswer >= kAnswerSize)
            Send(Pad39(QByteArray()), nowMs);
        else if (FConfig.EmptyAnswer > 0)
            Send(QByteArray(FConfig.EmptyAnswer, '\0'), nowMs);
        return;
    }
    if (text == "INFO") {
        Send(Pad39(InfoText()), nowMs);
        return;
    }
    if (text == "LIST") {
        QByteArray out;
        // Each port gets a padded block of its own, so three ports give three blocks in a row. The
        // remainder keeps the number to one digit: port 12 is written as "2:".
        for (int i = 0; i < portCount; ++i)
            out += Pad39(QByteArray::number(i % 10) + ':' + FConfig.Ports[size_t(i)].Model);
        Send(out, nowMs);
        return;
    }
    if (text.startsWith("ID ")) {
        const auto port = ToInt(text.mid(3));
        // A bad port number is met with silence, not with an error block.
        if (port && *port >= 0 && *port < portCount)
            Send(Pad39(PortInfoText(*port)), nowMs);
        return;
    }
    if (text == "RESET") {
        StopStream();
        // Clearing the state closes open tables and drops the hardware sensors that Active had
        // made, so those start again from their model's values. Settings kept in the port's own
        // configuration, such as its period, stay as they were.
        for (tPortState& state : FPorts)
            state = tPortState{};
        Send(Pad39("RESET: Ok."), nowMs);
        return;
    }
    // The hub's own frequency, a raw request of the service command.
    if (text == "FREQ=?") {
        Send(Pad39(Num(int64_t(FConfig.DeviceFreq))), nowMs);
        return;
    }
    if (text.startsWith("FREQ=")) {
        // A setting of the hub's own frequency gets no answer, whether it was taken or not.
        if (const auto value = ToInt(text.mid(5)))
            FConfig.DeviceFreq = *value;
        return;
    }
    if (text.startsWith("FREQ ")) {
        const QList<QByteArray> parts = text.split(' ');
        const auto port = parts.size() == 3 ? ToInt(parts[1]) : std::nullopt;
        const auto value = parts.size() == 3 ? ToInt(parts[2]) : std::nullopt;
        // The port number is checked before it is used as an index, and RefusesPeriod comes last
        // because it needs a valid port. The period goes to the sensor that answers now, which on
        // a multi-sensor device is not the port's own entry.
        if (port && value && *port >= 0 && *port < portCount && *value > 0 &&
            !RefusesPeriod(size_t(*port), *value)) {
            Active(size_t(*port)).Period = *value;
            Send(Pad39("FREQ: Ok."), nowMs);
        } else {
            Send(Pad39("FREQ: Error."), nowMs);
        }
        return;
    }
    if (text.startsWith("CONNECT ")) {
        // CONNECT port length command; the command may itself hold blanks.
        const qsizetype b1 = text.indexOf(' ', 8);
        // In "CONNECT 0 6 FREQ=?" the port starts at index 8, the blanks are found at 9 and 11,
        // and what follows the second blank is the command, 6 bytes long as announced. Splitting
        // at blanks would break commands such as "OPEN U".
        const qsizetype b2 = b1 < 0 ? -1 : text.indexOf(' ', b1 + 1);
        const auto port = b1 < 0 ? std::nullopt : ToInt(text.mid(8, b1 - 8));
        const auto length = b2 < 0 ? std::nullopt : ToInt(text.mid(b1 + 1, b2 - b1 - 1));
        const QByteArray command = b2 < 0 ? QByteArray() : text.mid(b2 + 1);
        std::optional<tReply> reply;
        // The command reaches the sensor if the port exists and holds one and the announced length
        // matches exactly. The lines below index the port only once this is true.
        const bool relayed = port && length && *port >= 0 && *port < portCount &&
                             *length == command.size() && FConfig.Ports[size_t(*port)].HasSensor();
        if (relayed && LeavesUnanswered(size_t(*port), command))
            return;   // the hub waits for the sensor and never answers either
        // This check has to come before Command, because Setting takes a positive period without
        // looking at the limits.
        const std::optional<int> period = relayed ? PeriodSetting(command) : std::nullopt;
        if (period && RefusesPeriod(size_t(*port), *period)) {
            // The sensor knows the command: it refuses it even when it keeps silent to others.
            Send(Pad39("CONNECT: Error."), nowMs);
            return;
        }
        if (relayed)
            reply = Command(*port, command);
        if (!reply && relayed && FConfig.Ports[size_t(*port)].SilentToUnknown) {
            Send(Pad39("CONNECT: Ok."), nowMs);
            return;
        }
        if (!reply) {
            Send(Pad39("CONNECT: Error."), nowMs);
            return;
        }
        // The hub's block and the sensor's bytes go out as one answer, so a Short or Corrupt fault
        // can also strike within the sensor's part.
        Send(Pad39("CONNECT: Ok.") + ReplyBytes(*reply), nowMs);
        return;
    }
    if (text == "TEST") {
        QByteArray out(256, '\0');
        for (int i = 0; i < 256; ++i)
            out[i] = char(i);
        if (const tFault* f = FindFault(FCurrentFaults, tFault::eKind::TestByte))
            if (f->Value >= 0 && f->Value < 256)
                out[f->Value] = char(f->Value + 1);
        Send(out, nowMs);
        return;
    }
    if (text.startsWith("BOOT ")) {
        Send(Pad39(Boot(text) ? "BOOT: Ok." : "BOOT: Error."), nowMs);
        return;
    }
    if (text.startsWith("N ")) {
        FConfig.Serial = text.mid(2);
        Send(QByteArray(1, '\0'), nowMs);
        return;
    }
    const bool start = text.startsWith("START ");
    if (start || text.startsWith("O ")) {
        // A mask that is no number gets neither an answer nor a stream.
        const auto mask = ToInt(text.mid(start ? 6 : 2));
        if (!mask)
            return;
        QByteArray answer;
        const int size = StartAnswerFrameSize(answer);
        Send(Pad39(answer), nowMs);
        // A size of 0 means the answer announced no usable packet size, and then no frames follow.
        // Otherwise the first frame comes one frame period after the request.
        if (size > 0)
            StartStream(start ? eStreamMode::Packet : eStreamMode::PacketOnce, *mask, nowMs,
                        nowMs + FConfig.FramePeriodMs);
        return;
    }
    // Unknown requests: a hub keeps silent.
}

bool tHubEngine::Boot(const QByteArray& text)
{
    // "BOOT address hex" or "B address hex": a block of the firmware image.
    const QList<QByteArray> parts = text.split(' ');
    // The address stays empty unless there are exactly three parts, so the next test returns
    // before it looks at a missing third part.
    const auto address = parts.size() == 3 ? ToInt(parts[1]) : std::nullopt;
    if (!address || !IsHex(parts[2]))
        return false;
    // Blocks are kept by their address, so sending one again replaces it.
    FFirmware[*address] = QByteArray::fromHex(parts[2]);
    return true;
}

// Fills in the text that answers START or O and returns 0 when no stream should begin. With
// PacketSizeHuge the announced size differs from the real one, since StartStream takes its frame
// size from the configuration. The minimum of 4 leaves room for the head, the counter, one byte
// and the tail.
int tHubEngine::StartAnswerFrameSize(QByteArray& text)
{
    const int size = std::max(4, FConfig.PacketSize);
    if (FindFault(FCurrentFaults, tFault::eKind::PacketSizeMissing)) {
        text = "START: Ok.";
        return 0;
    }
    if (FindFault(FCurrentFaults, tFault::eKind::PacketSizeZero)) {
        text = "PACKET_SIZE=0";
        return 0;
    }
    if (const tFault* f = FindFault(FCurrentFaults, tFault::eKind::PacketSizeHuge)) {
        text = "PACKET_SIZE=" + Num(int64_t(f->Value > 0 ? f->Value : 1000000));
        return size;
    }
    text = "PACKET_SIZE=" + Num(int64_t(size));
    return size;
}

// Answers one request as a directly attached sensor. An answer starts with a status byte, 0 for
// accepted, and unlike a hub it also refuses requests it does not know.
void tHubEngine::HandleDirect(const QByteArray& text, int64_t nowMs)
{
    if (IsStreaming()) {
        if (text == "T" && !StopIsLost())
            StopStream();
        return;
    }
    if (text.isEmpty())
        return;   // the empty command belongs to hubs
    if (text == "T") {
        FTuningDueMs.reset();   // aborts a tuning; never answered
        return;
    }
    if (FindFault(FCurrentFaults, tFault::eKind::NoStatus))
        return;
    if (const tFault* f = FindFault(FCurrentFaults, tFault::eKind::Refuse)) {
        // The status byte is the fault's value, or 1 when none was given, as 0 would mean
        // accepted.
        Send(QByteArray(1, char(f->Value ? f->Value : 1)), nowMs);
        return;
    }
    const QByteArray ok(1, '\0');
    const QByteArray refused(1, '\1');
    if (text == "I") {
        Send(ok + Pad39(InfoText()), nowMs);
        return;
    }
    if (text == "R") {
        FPorts.assign(FConfig.Ports.size(), tPortState{});
        Send(ok, nowMs);
        return;
    }
    if (text.startsWith("F ")) {
        const auto value = ToInt(text.mid(2));
        if (value && *value > 0 && !FConfig.Ports.empty() && !RefusesPeriod(0, *value)) {
            Active(0).Period = *value;
            Send(ok, nowMs);
        } else {
            Send(refused, nowMs);
        }
        return;
    }
    if (text.startsWith("B ")) {
        Send(Boot(text) ? ok : refused, nowMs);
        return;
    }
    if (text.startsWith("N ")) {
        FConfig.Serial = text.mid(2);
        Send(ok, nowMs);
        return;
    }
    if (text.startsWith("C ")) {
        const qsizetype b = text.indexOf(' ', 2);
        const auto length = b < 0 ? std::nullopt : ToInt(text.mid(2, b - 2));
        const QByteArray command = b < 0 ? QByteArray() : text.mid(b + 1);
        // The length is tested first, so a missing second blank ends here. An empty port list must
        // be ruled out before port 0 is looked at.
        if (!length || *length != command.size() || FConfig.Ports.empty() ||
            !FConfig.Ports[0].HasSensor()) {
            Send(refused, nowMs);
            return;
        }
        if (LeavesUnanswered(0, command))
            return;
        const std::optional<int> period = PeriodSetting(command);
        if (period && RefusesPeriod(0, *period)) {
            Send(refused, nowMs);
            return;
        }
        if (command == "TUNING") {
            // Acknowledged as a setting now; the one-byte result comes when tuning ends.
            Send(ok + QByteArray(1, '\0'), nowMs);
            // PumpStream sends the result when this time has come. It goes straight to SendAt, so
            // faults of the request do not touch it, and a "T" before then cancels it.
            FTuningDueMs = nowMs + FConfig.TuningMs;
            return;
        }
        const std::optional<tReply> reply = Command(0, command);
        if (!reply) {
            Send(refused, nowMs);
            return;
        }
        Send(ok + ReplyBytes(*reply), nowMs);
        return;
    }
    if (text == "S" || text == "O") {
        Send(ok, nowMs);
        // The program changes its line speed and purges its input after the status byte:
        // the data wait a moment.
        const int64_t first = nowMs + FConfig.StreamDelayMs;
        // The stream's time zero lies one frame period before the first burst, so that burst
        // already carries a full period of samples. With a delay and a frame period of 100 ms it
        // starts at the request, and a sensor sampling every 100000 µs has samples 0 and 1 ready.
        StartStream(text == "S" ? eStreamMode::Raw : eStreamMode::RawOnce, 1,
                    first - FConfig.FramePeriodMs, first);
        return;
    }
    Send(refused, nowMs);
}

tHubEngine::tReply tHubEngine::SizedReply(const QByteArray& text, int size)
{
    if (size == kReplyNone)
        return tReply{{}, eForm::None, 0};
    if (size == kReplyExact)
        return tReply{text, eForm::Exact, 0};
    return tReply{text, eForm::Fixed, size};
}

// Turns a reply into the bytes a sensor puts on the line: a length byte and then the text.
QByteArray tHubEngine::ReplyBytes(const tReply& reply) const
{
    switch (reply.Form) {
    case eForm::None:
        // A direct sensor acknowledges a setting with the length byte 0; a hub sends nothing.
        return FConfig.Direct ? QByteArray(1, '\0') : QByteArray();
    case eForm::Fixed: {
        // The length byte tells the real length although the block is filled up to its full size:
        // "100" in a 39-byte reply is sent as 3 and then 39 bytes.
        const int length = int(std::min<qsizetype>(reply.Text.size(), reply.Size));
        return QByteArray(1, char(length)) + PadTo(reply.Text, reply.Size);
    }
    case eForm::Exact: {
        // One length byte can count no further than 255, so longer text is cut to match it.
        const QByteArray text = reply.Text.left(255);
        return QByteArray(1, char(text.size())) + text;
    }
    }
    return {};
}

// Both limits belong to the allowed range: with 100 to 1000000, 99 is refused and 100 is taken.
// The option is read from the port but the limits from the sensor Active returns, which is why
// this cannot be const: Active may have to make that sensor.
bool tHubEngine::RefusesPeriod(size_t index, int period)
{
    if (index >= FConfig.Ports.size() || !FConfig.Ports[index].RefusePeriodsOutsideLimits)
        return false;
    // The limits of the sensor that answers now: a multi-sensor device's active one, and a
    // sensor with a level mode's in the mode it is in.
    const tPortConfig& sensor = Active(index);
    return period < sensor.MinPeriod || period > sensor.MaxPeriod;
}

// An exact comparison with the whole command, so "FREQ=?" left unanswered does not affect
// "FREQ=100".
bool tHubEngine::LeavesUnanswered(size_t index, const QByteArray& command) const
{
    if (index >= FConfig.Ports.size())
        return false;
    const QByteArray& unanswered = FConfig.Ports[index].Unanswered;
    return !unanswered.isEmpty() && command == unanswered;
}

static bool IsMultiSensor(const tPortConfig& port)
{
    return port.Model.startsWith("ZZ");
}

// Returns the settings that commands to this port work on. For a multi-sensor device that is a
// separate configuration per hardware sensor, made from its model at first use and then kept in
// the port's state, so its settings survive a switch to another sensor and back. The index must be
// valid, and the reference ends with a reset or a new configuration.
tPortConfig& tHubEngine::Active(size_t index)
{
    tPortConfig& port = FConfig.Ports[index];
    if (!IsMultiSensor(port) || port.ActiveHardwareSensor < 0 ||
        port.ActiveHardwareSensor >= port.HardwareSensors.size())
        return port;
    auto& hardware = FPorts[index].Hardware;
    auto it = hardware.find(port.ActiveHardwareSensor);
    if (it == hardware.end()) {
        tPortConfig sensor = MakePort(port.HardwareSensors[port.ActiveHardwareSensor], port.Wave.Wave);
        it = hardware.emplace(port.ActiveHardwareSensor, sensor).first;
    }
    return it->second;
}

// Returns true when the command belongs to it; a reply left empty then means refused. The range,
// gain, sub-channel and electrode handlers follow the same rule, and Answer stops at the first
// that returns true. It works on the device's own entry, so Answer asks it before it turns to the
// active sensor.
bool tHubEngine::MultiSensorCommand(tPortConfig& port, const QByteArray& command,
                                    std::optional<tReply>& reply)
{
    const auto text39 = [](const QByteArray& text) { return tReply{text, eForm::Fixed, kAnswerSize}; };
    const int count = int(port.HardwareSensors.size());
    if (command == "HARDWARE_SENSORS_COUNT=?") {
        reply = text39(Num(int64_t(count)));
        return true;
    }
    if (command == "ACTIVE_HARDWARE_SENSOR=?") {
        reply = text39(Num(int64_t(port.ActiveHardwareSensor)));
        return true;
    }
    const bool name = command.startsWith("HARDWARE_SENSOR=");
    const bool choose = command.startsWith("ACTIVE_HARDWARE_SENSOR=");
    if (!name && !choose)
        return false;
    // Clears what the caller passed, so that the early returns below count as a refusal.
    reply.reset();
    const auto i = ToInt(command.mid(command.indexOf('=') + 1));
    if (!i || *i < 0 || *i >= count)
        return true;   // a bad index is refused
    if (name) {
        reply = text39(port.HardwareSensors[*i]);
    } else {
        port.ActiveHardwareSensor = *i;
        reply = tReply{{}, eForm::None, 0};
    }
    return true;
}

bool tHubEngine::RangeCommand(tPortConfig& port, const QByteArray& command, std::optional<tReply>& reply)
{
    const bool describe = command.startsWith("MINMAX=");
    if (port.Ranges.empty() || !(describe || command.startsWith("RANGE=")))
        return false;
    reply.reset();
    const QByteArray value = command.mid(command.indexOf('=') + 1);
    if (!describe && value == "?") {
        // The range number travels as a raw byte, so range 2 is the byte 2 and not the digit "2",
        // unlike the gain in GainCommand.
        reply = tReply{QByteArray(1, char(port.ActiveRange)), eForm::Fixed, 1};
        return true;
    }
    const auto i = ToInt(value);
    // Refusing instead of clamping lets a program list the ranges by asking for 0, 1, 2 and so on
    // until it is turned down.
    if (!i || *i < 0 || size_t(*i) >= port.Ranges.size())
        return true;   // past the last range: the sensor's end of the list
    const auto [low, high] = port.Ranges[size_t(*i)];
    if (describe) {
        reply = tReply{Num(low) + ',' + Num(high), eForm::Fixed, kAnswerSize};
        return true;
    }
    port.ActiveRange = *i;
    // The waveform moves with the active range, so values streamed from now on lie in it.
    port.Wave.Min = low;
    port.Wave.Max = high;
    reply = tReply{{}, eForm::None, 0};
    return true;
}

bool tHubEngine::GainCommand(tPortConfig& port, const QByteArray& command, std::optional<tReply>& reply)
{
    if (port.Gains.empty() || !command.startsWith("GAIN="))
        return false;
    reply.reset();
    const QByteArray value = command.mid(5);
    if (value == "?") {
        // The gain is sent as a digit, so gain 2 is the character "2".
        reply = tReply{QByteArray(1, char('0' + port.Gain)), eForm::Fixed, 1};
        return true;
    }
    const auto i = ToInt(value);
    if (!i || *i < 0 || size_t(*i) >= port.Gains.size())
        return true;   // a range the sensor does not have is refused
    port.Gain = *i;
    port.Wave.Min = port.Gains[size_t(*i)].first;
    port.Wave.Max = port.Gains[size_t(*i)].second;
    reply = tReply{{}, eForm::None, 0};
    return true;
}

bool tHubEngine::SubChannelCommand(tPortConfig& port, const QByteArray& command, std::optional<tReply>& reply)
{
    const QByteArray& word = port.SubChannelWord;
    if (word.isEmpty() || !command.startsWith(word + '='))
        return false;
    reply.reset();
    const QByteArray value = command.mid(word.size() + 1);
    if (value == "?") {
        reply = tReply{Num(int64_t(port.SubChannel)), eForm::Fixed, 1};
        return true;
    }
    const auto i = ToInt(value);
    if (!i || *i < 0 || size_t(*i) >= port.SubChannels.size())
        return true;   // a sub-channel the sensor does not have is refused
    // After this the port's own fields hold the chosen sub-channel's settings, and the handlers
    // that run later need not know about sub-channels.
    SelectSubChannel(port, *i);
    reply = tReply{{}, eForm::None, 0};
    return true;
}

// Finds the table that OPEN chose: an electrode channel's if one is set, otherwise the port's own.
// Looking it up creates a missing table with the default limits, so opening an unknown one
// succeeds and starts without points. Null means that none is open.
tCalibrationTable* tHubEngine::OpenTableOf(tPortConfig& port, tPortState& state)
{
    if (!state.OpenTable)
        return nullptr;
    if (state.OpenChannel >= 0 && size_t(state.OpenChannel) < port.IonChannels.size())
        return &port.IonChannels[size_t(state.OpenChannel)].Tables[*state.OpenTable];
    return &port.Tables[*state.OpenTable];
}

namespace {

// "WORD<digits>" of a channel key: the channel, or none when the key is not of that word.
std::optional<int> KeyChannel(const QByteArray& key, const char* word)
{
    const QByteArray w(word);
    // A word without digits is not a channel key, so plain "TABLE" is left to the generic handlers
    // while "TABLE0" gives channel 0.
    if (!key.startsWith(w) || key.size() == w.size())
        return std::nullopt;
    bool ok = false;
    const int n = key.mid(w.size()).toInt(&ok);
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

// The range channel n of an electrode sensor reports: the voltage's own, or the table in use's.
std::pair<QByteArray, QByteArray> IonRange(const tPortConfig& port, int channel)
{
    // Needs a valid channel and at least one quantity. Item 0, and any quantity whose table is
    // missing, reports the quantity's own range.
    const tIonChannelState& c = port.IonChannels.at(size_t(channel));
    if (c.Quantity > 0) {
        const auto it = c.Tables.find(c.Table);
        if (it != c.Tables.end())
            return {it->second.Min, it->second.Max};
    }
    const tQuantity& q = port.Quantities.at(size_t(std::clamp<int>(c.Quantity, 0, int(port.Quantities.size()) - 1)));
    return {QByteArray::number(q.Min), QByteArray::number(q.Max)};
}

} // namespace

bool tHubEngine::IonCommand(tPortConfig& port, tPortState& state, const QByteArray& command,
                            std::optional<tReply>& reply)
{
    if (port.IonChannels.empty() || port.Quantities.empty())
        return false;
    reply.reset();
    const tReply done{{}, eForm::None, 0};
    const int channels = int(port.IonChannels.size());
    const auto table = [](const QByteArray& t) { return t == "U" || t == "B"; };
    // "OPEN=1,U,2" opens table U of channel 1. The third part has to be there but its value is not
    // used.
    if (command.startsWith("OPEN=")) {
        const QList<QByteArray> parts = command.mid(5).split(',');
        bool ok = false;
        const int n = parts.value(0).toInt(&ok);
        if (parts.size() == 3 && ok && n >= 0 && n < channels && table(parts[1])) {
            state.OpenTable = parts[1][0];
            state.OpenChannel = n;
            reply = done;
        }
        return true;
    }
    if (command.startsWith("OPEN ")) {
        if (table(command.mid(5))) {
            state.OpenTable = command.back();
            // Taken here and not in TableCommand, which would set the table without a channel and
            // so open the port's own one.
            state.OpenChannel = 0;
            reply = done;
        }
        return true;
    }
    const qsizetype eq = command.indexOf('=');
    if (eq <= 0)
        return false;
    const QByteArray key = command.left(eq);
    const QByteArray value = command.mid(eq + 1);
    const bool query = value == "?";
    for (const char* word : {"SENSOR", "TABLE", "MIN_VALUE", "MAX_VALUE", "CAPTION", "UNITS"}) {
        const std::optional<int> n = KeyChannel(key, word);
        if (!n)
            continue;
        if (*n >= channels)
            return true; // a channel the sensor does not have is refused
        tIonChannelState& c = port.IonChannels[size_t(*n)];
        // Refers to the quantity before a "SENSORn=<i>" takes effect; only the caption and units
        // queries use it.
        const tQuantity& q = port.Quantities[size_t(std::clamp<int>(c.Quantity, 0, int(port.Quantities.size()) - 1))];
        const QByteArray w(word);
        if (w == "SENSOR" && query) {
            reply = tReply{QByteArray::number(c.Quantity), eForm::Fixed, kAnswerSize};
        } else if (w == "SENSOR") {
            bool ok = false;
            const int i = value.toInt(&ok);
            if (ok && i >= 0 && size_t(i) < port.Quantities.size()) {
                c.Quantity = i;
                reply = done;
            }
        } else if (w == "TABLE" && query) {
            reply = tReply{QByteArray(1, c.Table), eForm::Fixed, 1};
        } else if (w == "TABLE" && table(value)) {
            c.Table = value[0];
            reply = done;
        } else if (query && (w == "MIN_VALUE" || w == "MAX_VALUE")) {
            const auto [low, high] = IonRange(port, *n);
            reply = tReply{w == "MIN_VALUE" ? low : high, eForm::Fixed, kAnswerSize};
        } else if (query && w == "CAPTION") {
            reply = tReply{ToCp1251(q.Caption), eForm::Fixed, kAnswerSize};
        } else if (query && w == "UNITS") {
            reply = tReply{ToCp1251(q.Units), eForm::Fixed, kAnswerSize};
        }
        // A key with a known word and a valid channel ends here even if no branch fitted, for
        // example an unknown table letter. The empty reply then refuses it instead of passing it
        // on to the generic keys.
        return true;
    }
    return false;
}

// Passes a command to Answer and swaps the sampling periods if it changed the key in
// PeriodMovesOn. The value is compared before and after: with range 0 active "RANGE=1" moves the
// periods, a second "RANGE=1" does not, and a refused "RANGE=9" does not either.
std::optional<tHubEngine::tReply> tHubEngine::Command(int portIndex, const QByteArray& command)
{
    const QByteArray key = FConfig.Ports[size_t(portIndex)].PeriodMovesOn;
    const bool moving = !key.isEmpty() && command.startsWith(key + '=') && command != key + "=?";
    if (!moving)
        return Answer(portIndex, command);
    const std::optional<QByteArray> before = SettingValue(Active(size_t(portIndex)), key);
    std::optional<tReply> reply = Answer(portIndex, command);
    // Fetched again after the command, since the command itself may have changed which hardware
    // sensor is active.
    tPortConfig& sensor = Active(size_t(portIndex));
    if (reply && SettingValue(sensor, key) != before)
        SwapPeriods(sensor);
    return reply;
}

// Offers the command to the special handlers in turn and then to the generic keys. The order
// matters: a feature a port has hides a plain key of the same name. No reply means the sensor does
// not know the command or refuses it.
std::optional<tHubEngine::tReply> tHubEngine::Answer(int portIndex, const QByteArray& command)
{
    std::optional<tReply> multi;
    if (IsMultiSensor(FConfig.Ports[size_t(portIndex)]) &&
        MultiSensorCommand(FConfig.Ports[size_t(portIndex)], command, multi))
        return multi;
    tPortConfig& port = Active(size_t(portIndex));
    tPortState& state = FPorts[size_t(portIndex)];
    const auto text39 = [](const QByteArray& text) { return tReply{text, eForm::Fixed, kAnswerSize}; };
    std::optional<tReply> ranged;
    if (RangeCommand(port, command, ranged))
        return ranged;
    std::optional<tReply> selected;
    if (SubChannelCommand(port, command, selected))
        return selected;
    std::optional<tReply> gained;
    if (GainCommand(port, command, gained))
        return gained;
    std::optional<tReply> ion;
    if (IonCommand(port, state, command, ion))
        return ion;
    if (port.Calibrated)
        if (auto reply = TableCommand(port, state, command))
            return reply;
    // Queries must be split off before the settings, or "KEY=?" would store a question mark as the
    // key's value.
    if (command.endsWith("=?"))
        return Query(port, state, command.chopped(2));
    if (command == "PARAM_COUNT")
        return text39(Num(int64_t(port.Params.size())));
    const qsizetype eq = command.indexOf('=');
    if (eq > 0) {
        const QByteArray key = command.left(eq);
        const QByteArray value = command.mid(eq + 1);
        if (key == "PARAM") {
            const auto i = ToInt(value);
            if (i && *i >= 0 && size_t(*i) < port.Params.size())
                return text39(port.Params[size_t(*i)].first);
            return std::nullopt;
        }
        return Setting(port, state, key, value);
    }
    // Reached by commands without a key before a "=", such as "ZERO".
    auto it = port.Commands.find(command);
    if (it != port.Commands.end())
        return SizedReply(it->second.Text, it->second.Size);
    return std::nullopt;
}

std::optional<tHubEngine::tReply> tHubEngine::Query(tPortConfig& port, tPortState& state,
                                                    const QByteArray& key)
{
    const auto text39 = [](const QByteArray& text) { return tReply{text, eForm::Fixed, kAnswerSize}; };
    const auto byte1 = [](char c) { return tReply{QByteArray(1, c), eForm::Fixed, 1}; };
    const tCalibrationTable* open = OpenTableOf(port, state);
    if (key == "MIN_FREQ")
        return text39(Num(int64_t(port.MinPeriod)));
    if (key == "MAX_FREQ")
        return text39(Num(int64_t(port.MaxPeriod)));
    if (key == "FREQ")
        return text39(Num(int64_t(port.Period)));
    // While a table is open the value limits are the table's; once it is closed the same query
    // gives the sensor's range again.
    if (key == "MIN_VALUE")
        return text39(open ? open->Min : Num(port.Wave.Min));
    if (key == "MAX_VALUE")
        return text39(open ? open->Max : Num(port.Wave.Max));
    if (key == "CAPTION")
        return text39(ToCp1251(port.Caption));
    if (key == "UNITS")
        return text39(ToCp1251(port.Units));
    if (port.Calibrated) {
        if (key == "MODE")
            return byte1(port.Mode);
        if (key == "TABLE")
            return byte1(port.Table);
    }
    for (const auto& [name, value] : port.Params)
        if (name == key)
            return tReply{value, eForm::Exact, 0};
    auto it = port.Keys.find(key);
    if (it != port.Keys.end()) {
        auto script = port.Scripts.find(key);
        if (script != port.Scripts.end() && !script->second.isEmpty()) {
            // The script "1|1|2" answers 1, then 1, then 2 from there on, because the last entry
            // is not removed. The answer is stored as the key's value too, so other readers of the
            // key see what was reported last.
            it->second.Value = script->second.front();
            if (script->second.size() > 1)
                script->second.removeFirst();
        }
        return SizedReply(it->second.Value, it->second.QuerySize);
    }
    return std::nullopt;
}

// Stores a value; no reply means it was refused. Keys are not created here, so a setting the
// sensor lacks fails instead of adding one.
std::optional<tHubEngine::tReply> tHubEngine::Setting(tPortConfig& port, tPortState& state,
                                                      const QByteArray& key, const QByteArray& value)
{
    const tReply done{{}, eForm::None, 0};
    if (key == "FREQ") {
        const auto period = ToInt(value);
        // Limits are not checked at this point; HandleHub and HandleDirect have asked
        // RefusesPeriod before the command gets here.
        if (!period || *period <= 0)
            return std::nullopt;
        port.Period = *period;
        return done;
    }
    if (port.Calibrated) {
        if (key == "MODE" && value.size() == 1 && QByteArray("LSA").contains(value[0])) {
            port.Mode = value[0];
            return done;
        }
        if (key == "TABLE" && (value == "U" || value == "B")) {
            port.Table = value[0];
            if (port.RangeFollowsTable)
                UseTableRange(port);
            return done;
        }
        // With a table open, MIN_VALUE and MAX_VALUE go to the table as text, unchecked. Without
        // one they fall through to the waveform's limits below, where they must be numbers.
        tCalibrationTable* open = OpenTableOf(port, state);
        if (open && key == "MIN_VALUE") {
            open->Min = value;
            return done;
        }
        if (open && key == "MAX_VALUE") {
            open->Max = value;
            return done;
        }
        if (open && key == "POINT") {
            const qsizetype comma = value.indexOf(',');
            // Text without a comma or with nothing before it is refused. "1.5,20" is stored as the
            // pair 1.5 and 20, in the order the points arrive.
            if (comma <= 0)
                return std::nullopt;
            open->Points.emplace_back(value.left(comma), value.mid(comma + 1));
            return done;
        }
    }
    for (auto& [name, current] : port.Params) {
        if (name == key) {
            current = value;
            return done;
        }
    }
    if (key == "MIN_VALUE" || key == "MAX_VALUE") {
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        (key == "MIN_VALUE" ? port.Wave.Min : port.Wave.Max) = v;
        return done;
    }
    auto it = port.Keys.find(key);
    if (it == port.Keys.end())
        return std::nullopt;
    // Taken before the value is stored; the comparison below then swaps the ranges and rates just
    // on a real change of mode. Repeating "LEVEL=1" would otherwise toggle them back.
    const bool wasIntegrating = Integrating(port);
    it->second.Value = value;
    // Without this the next query would put the script's entry over the value just set.
    port.Scripts.erase(key);
    if (Integrating(port) != wasIntegrating)
        SwapLevelMode(port);
    return SizedReply(value, it->second.SetSize);
}

std::optional<tHubEngine::tReply> tHubEngine::TableCommand(tPortConfig& port, tPortState& state,
                                                           const QByteArray& command)
{
    const tReply done{{}, eForm::None, 0};
    if (command == "OPEN U" || command == "OPEN B") {
        state.OpenTable = command.back();
        return done;
    }
    if (command == "CLOSE") {
        state.OpenTable.reset();
        // Also forgets the electrode channel, so that a later table is not looked up on it by
        // mistake.
        state.OpenChannel = -1;
        return done;
    }
    tCalibrationTable* open = OpenTableOf(port, state);
    // The commands below work on an open table. With none open they count as unknown here.
    if (!open)
        return std::nullopt;
    tCalibrationTable& table = *open;
    if (command == "CLEAR") {
        table.Points.clear();
        return done;
    }
    if (command == "LENGTH") {
        // The point count travels as one raw byte.
        return tReply{QByteArray(1, char(std::min<size_t>(table.Points.size(), 127))), eForm::Fixed, 1};
    }
    if (command.startsWith("GET ")) {
        const auto i = ToInt(command.mid(4));
        // Points are numbered from 1: "GET 1" gives the first, and a number past the last is
        // refused.
        if (!i || *i < 1 || size_t(*i) > table.Points.size())
            return std::nullopt;
        const auto& point = table.Points[size_t(*i - 1)];
        return tReply{point.first + ',' + point.second, eForm::Fixed, kAnswerSize};
    }
    return std::nullopt;
}

// Start is the time of sample 0, and the first frame time says when the first data are due; the
// two differ so that the first frame has samples to carry. Values left from an earlier stream are
// dropped here and not when it stops.
void tHubEngine::StartStream(eStreamMode mode, int mask, int64_t startMs, int64_t firstFrameMs)
{
    FStream = mode;
    FMask = mask;
    FStreamStartMs = startMs;
    FNextFrameMs = firstFrameMs;
    FFrameSize = std::max(4, FConfig.PacketSize);
    FCounter = 0;
    FFrameNumber = 0;
    for (tPortState& state : FPorts) {
        state.NextSample = 0;
        state.Items.clear();
        state.PendingSamples.clear();
    }
}

bool tHubEngine::Streams(size_t index, const tPortConfig& port) const
{
    // Bit n of the mask stands for port n, so mask 5 starts ports 0 and 2.
    return (FMask & (1 << index)) && port.HasSensor() && port.Stream != eStream::None;
}

// Tells whether a stream with a time limit has delivered its last sample: the queue has been taken
// and no started port has samples to make or values waiting. It does not stop the stream, which
// goes on with empty frames until a stop byte or "T".
bool tHubEngine::StreamEnded()
{
    if (!IsStreaming() || FConfig.StreamLimitMs <= 0 || !FOutput.empty())
        return false;
    for (size_t i = 0; i < FConfig.Ports.size() && i < FPorts.size(); ++i) {
        const tPortConfig& port = Active(i);
        const tPortState& state = FPorts[i];
        if (!Streams(i, port))
            continue;
        const int64_t period = std::max(1, port.Period);
        if (state.NextSample * period < int64_t(FConfig.StreamLimitMs) * 1000 || !state.Items.empty())
            return false;
    }
    return true;
}

// Frames already queued in FOutput are still delivered, as bytes on their way would be.
void tHubEngine::StopStream()
{
    FStream = eStreamMode::Idle;
    FTuningDueMs.reset();
}

// Makes the samples due up to the frame's time and queues them per port as encoded items.
void tHubEngine::MakeSamples(int64_t frameMs)
{
    const int64_t elapsedUs = (frameMs - FStreamStartMs) * 1000;
    for (size_t i = 0; i < FConfig.Ports.size(); ++i) {
        const tPortConfig& port = Active(i);
        tPortState& state = FPorts[i];
        if (!Streams(i, port))
            continue;
        const int64_t period = std::max(1, port.Period);
        // Sample n is due n periods after the start, so 100 ms at a period of 100000 µs makes two
        // due, numbers 0 and 1.
        int64_t due = elapsedUs < 0 ? 0 : elapsedUs / period + 1;
        if (FConfig.StreamLimitMs > 0)
            due = std::min(due, (int64_t(FConfig.StreamLimitMs) * 1000 + period - 1) / period);
        if (due - state.NextSample > kMaxSamplesPerFrame)
            state.NextSample = due - kMaxSamplesPerFrame;
        for (; state.NextSample < due; ++state.NextSample) {
            // The sample number still advances for a lost value, so later samples keep their
            // proper time.
            if (state.Items.size() >= kMaxBacklog)
                continue;   // a sensor far ahead of its link loses values, never the link
            const int64_t timeUs = state.NextSample * period;
            if (port.Stream == eStream::Decimal) {
                // With a signal level every value names its channel, or the level's would carry on.
                const bool select = port.Channels > 1 || port.SignalLevel >= 0;
                for (int c = 0; c < port.Channels; ++c) {
                    // Each channel of a sensor with sub-channels follows its own range and mode.
                    tWaveform wave = port.Wave;
                    char mode = port.Mode;
                    if (!port.SubChannels.empty()) {
                        const tSubChannel sub = SubChannelState(port, c);
                        wave.Min = sub.Min;
                        wave.Max = sub.Max;
                        mode = sub.Mode;
                    }
                    if (size_t(c) < port.IonChannels.size()) {
                        const auto [low, high] = IonRange(port, c);
                        wave.Min = low.toDouble();
                        wave.Max = high.toDouble();
                    }
                    // In mode A a calibrated sensor sends its converter's codes instead of values,
                    // and so does an integrating oscilloscope outside its integrating mode.
                    const bool raw = (port.Calibrated && mode == 'A') || (port.HasLevel && !Integrating(port));
                    const double value = wave.Value(state.NextSample, timeUs, c);
                    // Raw codes go out without decimals, and channel -1 stands for a value that
                    // names no channel.
                    state.Items.push_back(raw ? EncodeDecimal(RawCode(wave, value), 0, select ? c : -1)
                                              : EncodeDecimal(value, port.Decimals, select ? c : -1));
                }
                if (port.SignalLevel >= 0)
                    state.Items.push_back(EncodeDecimal(port.SignalLevel, 1, kSignalChannel));
                continue;
            }
            MakeBitSample(port, state, timeUs);
        }
    }
}

void tHubEngine::MakeBitSample(const tPortConfig& port, tPortState& state, int64_t timeUs)
{
    // An input is high when its waveform lies above the middle of the range, so above 50 for 0 to
    // 100.
    const double mid = (port.Wave.Min + port.Wave.Max) / 2.0;
    const auto level = [&](int input) { return port.Wave.Value(state.NextSample, timeUs, input) > mid; };
    const auto push = [&](uint8_t b) { state.Items.push_back(QByteArray(1, char(b))); };
    if (port.BitCode == eBitCode::OneInput) {
        // At the two fastest periods one byte carries three samples, the oldest in bit 6.
        if (port.Period != 100 && port.Period != 200) {
            push(EncodeSamples(false, false, level(0)));
            return;
        }
        // A group may be spread over two frames: one or two levels wait here until the third
        // arrives, and StartStream discards an unfinished group.
        state.PendingSamples.push_back(level(0));
        if (state.PendingSamples.size() < 3)
            return;
        push(EncodeSamples(state.PendingSamples[0], state.PendingSamples[1], state.PendingSamples[2]));
        state.PendingSamples.clear();
        return;
    }
    const int pairBit = port.BitCode == eBitCode::PairsBit7 ? 7 : 6;
    const auto joint = port.Keys.find("COOPERATIVE");
    if (port.BitCode == eBitCode::PairsBit7 && joint != port.Keys.end() && joint->second.Value == "A") {
        // Joint mode: the inputs act as one, reported in bit 4 alone.
        push(EncodeBits(level(0), false, 0, pairBit));
        return;
    }
    // One byte per pair of inputs: one or two channels give one byte, three or four give two. With
    // an odd count the second input of the last pair is reported as well.
    for (int pair = 0; pair * 2 < std::min(port.Channels, 4); ++pair)
        push(EncodeBits(level(pair * 2), level(pair * 2 + 1), pair, pairBit));
}

// Builds one frame of fixed size: 0xFE, the counter, then for each port a marker and its values,
// 0xF7 in the unused space and 0xFF at the end. A 128-byte frame has 125 bytes for markers and
// values. What is sent is also collected in portData, so a listener can compare.
QByteArray tHubEngine::MakeFrame(std::map<int, QByteArray>& portData)
{
    const int size = FFrameSize;
    QByteArray frame(size, '\xF7');
    frame[0] = '\xFE';
    frame[1] = char(FCounter);
    int pos = 2;
    const int end = size - 1;   // the closing 0xFF
    int unplugPort = -1;
    const bool unplug = FrameFault(tFault::eKind::Unplug, FFrameNumber, &unplugPort);
    // What each started port has waiting (its marker and values), counted up to the frame's room.
    const int room = end - pos;
    std::vector<std::pair<int, size_t>> wants;   // bytes, port
    for (size_t i = 0; i < FConfig.Ports.size() && i < size_t(kMaxStreamPorts); ++i) {
        if (!(FMask & (1 << i)))
            continue;
        tPortState& state = FPorts[i];
        if (unplug && unplugPort == int(i))
            state.Items.push_front(QByteArray(1, '\xF6'));
        if (state.Items.empty())
            continue;
        int bytes = 1;
        // Starts at 1 for the marker and stops once the room is exceeded, so a long backlog is not
        // walked to its end.
        for (auto item = state.Items.begin(); item != state.Items.end() && bytes <= room; ++item)
            bytes += int(item->size());
        wants.emplace_back(std::min(bytes, room), i);
    }
    // The room is shared out evenly; a port that needs less than its share leaves the rest to
    // the others, so a sensor far behind cannot shut out the ports after it.
    std::sort(wants.begin(), wants.end());
    std::map<size_t, int> share;
    int left = room;
    for (size_t k = 0; k < wants.size(); ++k) {
        // From the smallest need to the largest, for example 10, 100 and 100 bytes with room for
        // 125: an even part is 41, so the first takes 10; then 115 / 2 = 57 for the second and the
        // remaining 58 for the third.
        const int even = left / int(wants.size() - k);
        share[wants[k].second] = std::min(wants[k].first, even);
        left -= share[wants[k].second];
    }
    int spare = 0;   // what the ports before left of their shares, whole values being cut off
    // The map is sorted by port, so the markers appear in port order although the shares were
    // worked out by need.
    for (const auto& [i, bytes] : share) {
        tPortState& state = FPorts[i];
        const int limit = std::min(end, pos + bytes + spare);
        spare = limit - pos;
        // The marker is written if at least one value fits behind it. Values are never split
        // between frames; unused bytes pass to the next port as spare.
        if (pos + 1 + state.Items.front().size() > limit)
            continue;   // values that do not fit wait for the next frame
        frame[pos++] = char(0xF0 + i);
        QByteArray& data = portData[int(i)];
        while (!state.Items.empty() && pos + state.Items.front().size() <= limit) {
            const QByteArray& item = state.Items.front();
            std::copy(item.begin(), item.end(), frame.begin() + pos);
            data += item;
            pos += int(item.size());
            state.Items.pop_front();
        }
        spare = limit - pos;
    }
    frame[end] = '\xFF';
    // Applied last, over the finished frame, so portData still lists the values a reader would
    // lose with the broken frame.
    if (FrameFault(tFault::eKind::FrameNoHead, FFrameNumber))
        frame[0] = '\0';
    if (FrameFault(tFault::eKind::FrameNoTail, FFrameNumber))
        frame[end] = '\0';
    return frame;
}

// Sends what port 0 has waiting, without markers, frame or size limit. An empty burst is dropped
// by SendAt.
QByteArray tHubEngine::MakeRawBurst()
{
    QByteArray out;
    if (FPorts.empty())
        return out;
    tPortState& state = FPorts[0];
    int unplugPort = -1;
    if (FrameFault(tFault::eKind::Unplug, FFrameNumber, &unplugPort) && unplugPort == 0)
        out.append('\xF6');
    for (const QByteArray& item : state.Items)
        out += item;
    state.Items.clear();
    return out;
}

// Brings timed output up to the given moment. A caller that comes at 350 ms with frames due at
// 100, 200 and 300 gets all three, each with its own due time and samples, so the data do not
// depend on how often it is called.
void tHubEngine::PumpStream(int64_t nowMs)
{
    if (FTuningDueMs && *FTuningDueMs <= nowMs) {
        SendAt(*FTuningDueMs, QByteArray(1, char(FConfig.TuningResult)));
        FTuningDueMs.reset();
    }
    while (FStream != eStreamMode::Idle && FNextFrameMs <= nowMs) {
        const int64_t frameMs = FNextFrameMs;
        // Raised before the frame is made, so a frame fault with Nth 1 hits the first frame.
        ++FFrameNumber;
        MakeSamples(frameMs);
        const bool packet = FStream == eStreamMode::Packet || FStream == eStreamMode::PacketOnce;
        if (packet) {
            tSentFrame sent;
            sent.Bytes = MakeFrame(sent.PortData);
            SendAt(frameMs, sent.Bytes);
            if (FFrameListener)
                FFrameListener(sent);
        } else {
            SendAt(frameMs, MakeRawBurst());
        }
        // The counter in the frame wraps from 255 to 0, while FFrameNumber goes on counting for
        // the faults.
        FCounter = uint8_t(FCounter + 1);
        // The one-shot modes end after a single frame. In the others the step is at least 1 ms,
        // since a frame period of 0 would keep this loop from ending.
        if (FStream == eStreamMode::PacketOnce || FStream == eStreamMode::RawOnce)
            FStream = eStreamMode::Idle;
        else
            FNextFrameMs += std::max(1, FConfig.FramePeriodMs);
    }
}

// Returns the bytes due by now and removes them from the queue; what is due later stays. The
// result may be empty.
QByteArray tHubEngine::TakeOutput(int64_t nowMs)
{
    // A device going on after a pause reads what came meanwhile before anything else is due.
    if (FPausedUntilMs && nowMs >= *FPausedUntilMs)
        Parse(nowMs);
    PumpStream(nowMs);
    QByteArray out;
    while (!FOutput.empty() && FOutput.front().DueMs <= nowMs) {
        out += FOutput.front().Bytes;
        FOutput.pop_front();
    }
    return out;
}

// The earliest time at which something is left to do, or none if nothing will happen without new
// input. The end of a pause counts too, because the request held back is read then even if no
// further byte arrives.
std::optional<int64_t> tHubEngine::NextDueMs() const
{
    std::optional<int64_t> due;
    const auto consider = [&due](int64_t t) {
        if (!due || t < *due)
            due = t;
    };
    if (!FOutput.empty())
        consider(FOutput.front().DueMs);
    if (FStream != eStreamMode::Idle)
        consider(FNextFrameMs);
    if (FTuningDueMs)
        consider(*FTuningDueMs);
    if (FPausedUntilMs)
        consider(*FPausedUntilMs);
    return due;
}

} // namespace hubsim
