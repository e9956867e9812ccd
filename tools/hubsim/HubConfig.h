#pragma once
// Configuration of the simulated hub: the device itself and what sits on each sensor port.
//
// A configuration comes from code (tests), from a small INI file or from the command line:
//
//   [Hub]                 ; or [Direct] for a directly attached sensor
//   Name=R-TanvoHub       ; INFO Name (a direct sensor: its model code)
//   Version=1.0
//   Date=01.09.2020
//   Serial=00000001
//   Ports=3               ; 1-4: the stream has channel markers for ports 0-3 only (a hub
//                         ; with more ports, a fault, is made in code)
//   PacketSize=128        ; bytes per packet-mode frame
//   FramePeriod=100       ; ms between frames
//   EmptyAnswer=39        ; answer to the lone empty command: 39, 1 or 0 (silence)
//   Speed=38400           ; INFO Speed of a direct sensor (a hub always says 0)
//   StreamLimit=0         ; ms of samples a stream carries before it goes quiet (0: no end)
//   [Port0]
//   Model=Q717            ; "NULL" (empty port), "ERROR" or a model code
//   Stream=decimal        ; decimal, bits or none
//   BitCode=pairs         ; bit streams: pairs, pairs7 (joint mode by COOPERATIVE=A) or one
//   Channels=1
//   Wave=sine             ; constant, sine, ramp, square, noise, relax, pulse (high at the
//                         ; start of each cycle for WaveWidth, by default its first tenth:
//                         ; short interruptions of a light gate, a detector's pulses)
//   Min=0
//   Max=100
//   WavePeriod=1          ; s (relax: the time constant)
//   WaveWidth=0.002       ; s, the high level of a pulse (0: a tenth of the cycle)
//   Seed=1
//   Decimals=2
//   SignalLevel=85        ; the sensor also sends this level on channel 15 after its data
//                         ; channels (negative: it does not; the motion sensors do by default)
//   Period=100000         ; sampling period in µs (FREQ)
//   MinPeriod=100
//   MaxPeriod=1000000
//   Caption=Температура   ; UTF-8 here, Windows-1251 on the wire
//   Units=°C
//   Calibrated=1         ; the table commands; a code without a model entry (calibrated unless
//                        ; Calibrated=0) gets ADC_REF, ADC_DROP, RAW and two tables over Min..Max;
//                        ; in mode A the sensor streams raw codes
//   Params=GAIN,OFFSET    ; parameters the sensor enumerates (PARAM_COUNT, PARAM=i)
//   GAIN=2                ; any other key: answers "GAIN=?" and is set by "GAIN=<v>"
//   DIRECTION:1:0=U       ; KEY:q:s=v: the query answers in q bytes, the setting in s bytes
//                         ; (0 none, -1 exact); plain keys are 39:0, or 1:0 for the keys
//                         ; windows read as one byte (MODE, TABLE, READY, RANGE, VIEW, ...)
//   READY:1:0=1|1|2       ; a scripted key: its queries answer 1, 1, then 2 for good
//   !ZERO:0=              ; !COMMAND:n=text: a whole command and its answer
//   Unknown=silent        ; a command the sensor does not know: the hub says "CONNECT: Error."
//                         ; (refuse, the default), or acknowledges it and the sensor never
//                         ; answers (silent), as some sensors do behind a real hub
//   PeriodLimits=refuse   ; a period outside MinPeriod..MaxPeriod, by "FREQ=<n>", the hub's
//                         ; "FREQ p n" or a direct "F n": refused and the period stays (refuse),
//                         ; or taken like any other (accept, the default)
//   Unanswered=FREQ=?     ; a sensor command, everything after the first '=', that the sensor
//                         ; never answers: its CONNECT gets nothing at all from the hub, a direct
//                         ; sensor sends no status byte (empty: none)
//   PeriodMovesOn=RANGE   ; a setting that moves the sensor's period and its limits: each "RANGE=<v>"
//                         ; it takes that changes the key's value swaps Period, MinPeriod and
//                         ; MaxPeriod with a second set, first ten times each, the lower limit at
//                         ; least twice the period it had (empty: none; see tPortConfig)
//
// Command line: veltrana-hubsim [--direct] [--config file] [--log file] [--frame-period ms]
//               [--refuse-outside-limits] [--unanswered COMMAND] [--period-moves-on KEY]
//               CODE[:wave] ...
// (each CODE fills the next port; "NULL" leaves a port empty). --refuse-outside-limits,
// --unanswered and --period-moves-on are PeriodLimits=refuse, Unanswered=COMMAND and
// PeriodMovesOn=KEY on every port with a sensor, over what a --config file says, as
// --frame-period is over its FramePeriod.

#include "hubsim/Encoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace hubsim {

enum class eStream { Decimal, Bits, None };

// How a bit-stream sensor packs its input levels into data bytes (bits 2 and 3 always set).
enum class eBitCode {
    Pairs,     // levels of inputs 0/1 (bit 6 clear) or 2/3 (bit 6 set) in bits 4 and 5
    PairsBit7, // the same pairs chosen by bit 7; in joint mode (COOPERATIVE=A) input 0 alone, in bit 4
    OneInput,  // one input: at a period of 100 or 200 µs three samples a byte in bits 6, 5, 4
               // (the oldest in bit 6), at any other period one sample in bit 4
};

// The channel of a sensor's signal level (SignalLevel).
constexpr int kSignalChannel = 15;

// The largest raw code of a calibrated sensor's converter (12 bits).
constexpr int kRawCodeMax = 4095;

// A calibration table of a calibrated sensor: points x,y and the range of the table.
struct tCalibrationTable {
    QByteArray Min = "0";
    QByteArray Max = "100";
    std::vector<std::pair<QByteArray, QByteArray>> Points;
};

// Reply sizes of sensor commands: 0 none, n > 0 a length byte and n bytes (the text cut or
// NUL-padded), -1 a length byte and exactly the text.
constexpr int kReplyNone = 0;
constexpr int kReplyExact = -1;

// A sensor key: "KEY=?" answers Value in QuerySize bytes; "KEY=<v>" stores v and answers it in
// SetSize bytes (0: nothing, a plain setting).
struct tKey {
    QByteArray Value;
    int QuerySize = 39;
    int SetSize = kReplyNone;
};

// A whole command ("ADC_REF", "ZERO", "MINMAX 3") with a fixed answer.
struct tCommandReply {
    QByteArray Text;
    int Size = 39;
};

// The settings a two-channel sensor keeps for each of its sub-channels (see tPortConfig).
struct tSubChannel {
    QString Caption;
    QString Units;
    double Min = 0.0;
    double Max = 100.0;
    char Mode = 'L';
    char Table = 'B';
    std::map<char, tCalibrationTable> Tables;
    std::map<QByteArray, tKey> Keys;
    std::vector<std::pair<double, double>> Gains;
    int Gain = 0;
};

// A quantity an electrode sensor can deliver on a channel: what it reports for it.
struct tQuantity {
    QString Caption;
    QString Units;
    double Min = 0.0;
    double Max = 1.0;
};

// One channel of an electrode sensor (see tPortConfig::IonChannels): the quantity it delivers,
// the table it uses and its own base and user tables.
struct tIonChannelState {
    int Quantity = 0;
    char Table = 'B';
    std::map<char, tCalibrationTable> Tables;
};

struct tPortConfig {
    QByteArray Model = "NULL";
    QByteArray Version = "1.0";
    QByteArray Date = "01.09.2020";
    QByteArray Serial = "00000001";
    eStream Stream = eStream::Decimal;
    eBitCode BitCode = eBitCode::Pairs;
    int Channels = 1;
    tWaveform Wave;
    int Decimals = 2;
    // A level the sensor reports on channel 15 after each sample's data channels (the signal
    // strength of the motion sensors); negative: no such channel.
    double SignalLevel = -1;
    int Period = 100000;      // µs
    int MinPeriod = 100;      // µs
    int MaxPeriod = 1000000;  // µs
    QString Caption;
    QString Units;
    // Keys beyond the generic ones.
    std::map<QByteArray, tKey> Keys;
    // Scripted keys (written "KEY=a|b|c"): each query of the key answers the next entry, the last
    // one for good; a setting of the key ends its script.
    std::map<QByteArray, QList<QByteArray>> Scripts;
    // Parameters enumerated through PARAM_COUNT and PARAM=i, in order, with their values;
    // "<name>=?" is answered length-prefixed.
    std::vector<std::pair<QByteArray, QByteArray>> Params;
    // Whole commands with a fixed answer.
    std::map<QByteArray, tCommandReply> Commands;
    // A sensor that describes its measuring ranges: "MINMAX=<i>" answers "low,high" of range i
    // (refused past the last), "RANGE=?" the active range as one byte, "RANGE=<i>" switches to
    // it. The value limits and the waveform follow the active range.
    std::vector<std::pair<double, double>> Ranges;
    int ActiveRange = 0;
    // A sensor whose gain chooses its measuring range: "GAIN=?" answers the active gain as one
    // digit, "GAIN=<i>" switches to range i (refused past the last) and the value limits follow.
    // A sensor with sub-channels keeps one per sub-channel.
    std::vector<std::pair<double, double>> Gains;
    int Gain = 0;
    // Multi-sensor devices ("ZZ..." codes): the hardware sensors and the active one.
    QList<QByteArray> HardwareSensors;
    int ActiveHardwareSensor = 0;
    // Calibrated sensors understand the table commands (OPEN, LENGTH, GET, POINT, ...).
    bool Calibrated = false;
    std::map<char, tCalibrationTable> Tables;   // 'U' user, 'B' base
    // The tables cover different ranges (S757): "TABLE=<t>" makes the chosen table's range the
    // sensor's value range.
    bool RangeFollowsTable = false;
    char Table = 'B';
    char Mode = 'L';
    // A sensor measuring two quantities keeps caption, units, range (MIN_VALUE, MAX_VALUE),
    // MODE, TABLE, its tables and its keys per sub-channel: "<SubChannelWord>=n" selects
    // sub-channel n (others are refused), "<SubChannelWord>=?" answers the selected one as one
    // digit, and every later command addresses the selected one. The fields above hold the
    // selected sub-channel's settings; SubChannels[i] holds sub-channel i's while another is
    // selected. Channel c of the stream follows sub-channel c's range and mode.
    QByteArray SubChannelWord;
    std::vector<tSubChannel> SubChannels;
    int SubChannel = 0;
    // An electrode sensor: each channel n chooses its quantity out of Quantities ("SENSORn=?",
    // "SENSORn=<i>") and its table ("TABLEn=?", "TABLEn=<t>"), and reports the quantity's
    // caption and units and its range ("CAPTIONn=?", "UNITSn=?", "MIN_VALUEn=?", "MAX_VALUEn=?";
    // the voltage, item 0, has its own range, the other quantities the range of the table in
    // use). "OPEN=<n>,<t>,<electrode>" opens channel n's table t, "OPEN <t>" channel 0's; the
    // table commands then work on it. Stream channel n follows channel n's range.
    std::vector<tQuantity> Quantities;
    std::vector<tIonChannelState> IonChannels;
    // A sensor with an integrating mode (the one-byte key LEVEL): at "LEVEL=0" it streams its
    // converter's codes of the waveform over its value range, at "LEVEL=1" a processed level. Each
    // mode keeps its own value range, rates and waveform period: Level holds those of the mode not
    // in use, and the two change places when the mode changes.
    struct tLevelMode {
        double Min = 20;
        double Max = 110;
        int MinPeriod = 10000;
        int MaxPeriod = 1000000;
        int Period = 100000;
        double WavePeriodS = 4;
    };
    bool HasLevel = false;
    tLevelMode Level;
    // A command the sensor does not know (or an index past its lists): the hub acknowledges it
    // and then nothing comes, instead of the hub's refusal.
    bool SilentToUnknown = false;
    // A sensor that keeps to its own limits: a period outside MinPeriod..MaxPeriod (what
    // "MIN_FREQ=?" and "MAX_FREQ=?" answer now, in the present mode of a sensor with a level mode)
    // is refused, whether "FREQ=<n>" or the hub's "FREQ p n" (a direct "F n") sets it, and the
    // period stays. It knows the command, so it refuses even when SilentToUnknown is set.
    // Otherwise any period from 1 µs is taken.
    bool RefusePeriodsOutsideLimits = false;
    // A sensor command, exactly as the sensor gets it ("FREQ=?"), that it never answers while it
    // answers everything else: behind a hub nothing at all comes for its CONNECT, and a directly
    // attached sensor sends not even its status byte. The request is recorded as any other.
    // Empty: none.
    QByteArray Unanswered;
    // A sensor whose sampling period and limits follow one of its settings, as an integrating
    // sensor's follow its LEVEL (which keeps its own move besides): the key ("RANGE"; empty: none).
    // A "KEY=<v>" the sensor takes that changes the key's value swaps Period, MinPeriod and
    // MaxPeriod with OtherPeriods, so a setting back to the first value brings the first set back.
    // A setting it refuses, or one of the value it has, moves nothing. Unless one was given, the
    // first move makes OtherPeriods from the set in force: ten times the period and its limits, the
    // lower limit at least twice the period, so that the period from before lies below the new
    // limits and a run plotted at it spans a tenth of what the sensor sampled. A period set
    // afterwards stays with its set, and a refusal of one outside the limits goes by the set in
    // force. The port's option moves the sensor that answers on it (a multi-sensor device's active
    // hardware sensor).
    QByteArray PeriodMovesOn;
    struct tPeriods {
        int Period = 0;
        int MinPeriod = 0;
        int MaxPeriod = 0;
    };
    tPeriods OtherPeriods;   // all zero: not made yet

    bool HasSensor() const { return Model != "NULL" && Model != "ERROR" && !Model.isEmpty(); }
};

struct tHubConfig {
    bool Direct = false;
    QByteArray Name = "R-TanvoHub";
    QByteArray Version = "1.0";
    QByteArray Date = "01.09.2020";
    QByteArray Serial = "00000001";
    int PacketSize = 128;
    int FramePeriodMs = 100;
    int EmptyAnswer = 39;
    int Speed = 38400;          // INFO Speed of a direct sensor
    int StreamDelayMs = 100;    // a direct sensor streams this long after its status byte
    int TuningMs = 2000;        // a direct sensor's "TUNING" result comes this much later
    int TuningResult = 0;
    int DeviceFreq = 10000;     // a hub's own frequency: "FREQ=?" answers it, "FREQ=<n>" sets it
    // Every stream ends its samples this long after it started (0: never), so that a run of any
    // length plots the same points however busy the machine was.
    int StreamLimitMs = 0;
    std::vector<tPortConfig> Ports;
};

// Makes sub-channel n (an index of SubChannels) the selected one: the fields of the one
// selected so far go back to its slot, those of n come out of it.
void SelectSubChannel(tPortConfig& port, int n);
// The settings of sub-channel n as they are now (the selected one's from the port's fields);
// the port's own fields for a port without sub-channels or an n outside them.
tSubChannel SubChannelState(const tPortConfig& port, int n);

// A port for a model code with that model's table applied (caption, units, range, stream,
// channels, extra keys). Unknown codes get the generic answers.
tPortConfig MakePort(const QByteArray& model, eWave wave = eWave::Sine);

// A hub with the given model codes on its ports ("NULL" for an empty port), or, with direct,
// a directly attached sensor of the first code.
tHubConfig MakeConfig(const QList<QByteArray>& models, bool direct = false);

// Reads an INI file (format above) over cfg. False with a message on an unreadable file or a
// bad value; cfg is then unchanged.
bool LoadConfigFile(const QString& path, tHubConfig& cfg, QString& error);
bool LoadConfigText(const QByteArray& text, tHubConfig& cfg, QString& error);

// The most ports a hub streams: its frames mark ports 0-3 (0xF0-0xF3). A configuration file or
// the command line asks for no more; tests that need a hub reporting more ports build it in code.
constexpr int kStreamPorts = 4;

struct tCommandLine {
    tHubConfig Config;
    QString LogFile;
    bool Help = false;   // --help: print the usage and serve nothing
};
// The usage text --help prints.
QString Usage();
// Parses the arguments after the program name. False with a message on a bad argument.
bool ParseCommandLine(const QStringList& args, tCommandLine& out, QString& error);

} // namespace hubsim
