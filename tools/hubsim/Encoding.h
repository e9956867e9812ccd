#pragma once
// Byte-level building blocks of the simulated hub: fixed-size answer texts, the two sensor data
// encodings (decimal nibbles and bit pairs), waveforms and the Windows-1251 text of captions.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace hubsim {

// Every hub answer text is 39 bytes: the text (cut to 39), blanks, then NULs.
constexpr int kAnswerSize = 39;
QByteArray Pad39(const QByteArray& text);

// A fixed-size reply of n bytes: the text cut to n, NUL-padded.
QByteArray PadTo(const QByteArray& text, int n);

// Decimal stream: one number as nibble symbols (digits, A minus, B point, C end, E plus), the
// end symbol always landing in a low nibble so that each number closes an item. `channel` >= 0
// puts the channel-select byte 0xD0 + channel in front. `decimals` digits after the point;
// trailing zeros of the fraction are dropped.
QByteArray EncodeDecimal(double value, int decimals, int channel = -1);

// Bit stream: one data byte for a channel pair (0 = channels 0/1, 1 = channels 2/3), the pair
// chosen by `pairBit` (6, or 7 for the four-input photogates).
uint8_t EncodeBits(bool a, bool b, int pair, int pairBit = 6);
// Bit stream of one input: up to three samples, the oldest in bit 6, the newest in bit 4.
uint8_t EncodeSamples(bool b6, bool b5, bool b4);

// Relax settles from Max towards Min as Min + (Max − Min)·exp(−t / PeriodS), once, from the
// stream's start: the pressure relaxation the exponent fit is made for.
// Pulse: a train of high levels, each WidthS long (a tenth of the cycle when WidthS is 0) at the
// start of its cycle, low for the rest.
// Cuff is a cuff's pressure: at rest (5 % of the span) for a second, pumped up to 90 % in three,
// then let down at a sixtieth of the span a second to rest, with pulsations of one period
// strongest half-way down. Beat rises to Max at the start of
// each period and decays towards Min: a pulse seen through the skin.
enum class eWave { Constant, Sine, Ramp, Square, Noise, Relax, Pulse, Cuff, Beat };
bool ParseWave(const QString& text, eWave& wave);
QString WaveName(eWave wave);

struct tWaveform {
    eWave Wave = eWave::Sine;
    double Min = 0.0;
    double Max = 100.0;
    double PeriodS = 1.0;   // one cycle of sine, ramp or square, in seconds; relax: the time constant
    double WidthS = 0.0;    // pulse: the high level, in seconds; 0 a tenth of the cycle
    uint32_t Seed = 1;      // noise is reproducible: the same seed and sample give the same value
    // Value of sample `index` taken at `timeUs` since the start of the stream; `channel` shifts
    // the phase so that channels of one sensor differ.
    double Value(int64_t index, int64_t timeUs, int channel) const;
};

// Windows-1251 bytes of a text: ASCII, Cyrillic and the few signs sensor units use; anything
// else becomes '?'.
QByteArray ToCp1251(const QString& text);

} // namespace hubsim
