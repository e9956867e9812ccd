/*
 * Turns numbers, logic levels and text into the bytes a simulated sensor sends, and computes the
 * signal those numbers come from. A waveform is a pure function of sample index, time and channel,
 * so it keeps no state between calls. The encoders likewise build each result from their arguments
 * alone. Wave kinds and their names are matched through one table used in both directions.
 */
#include "hubsim/Encoding.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hubsim {

QByteArray Pad39(const QByteArray& text)
{
    // A 4-byte text gets 28 blanks and 7 NULs; one of 35 bytes gets no blanks and 4 NULs.
    QByteArray out = text.left(kAnswerSize);
    // Blanks first, then NULs: readers must trim both.
    while (out.size() < 32)
        out.append(' ');
    while (out.size() < kAnswerSize)
        out.append('\0');
    return out;
}

QByteArray PadTo(const QByteArray& text, int n)
{
    QByteArray out = text.left(n);
    while (out.size() < n)
        out.append('\0');
    return out;
}

QByteArray EncodeDecimal(double value, int decimals, int channel)
{
    // NaN and infinity have no digits to send, so they go out as 0.
    if (!std::isfinite(value))
        value = 0.0;
    decimals = qBound(0, decimals, 6);
    QByteArray text = QByteArray::number(value, 'f', decimals);
    // Zeros are dropped only behind a point; without this test "100" would shrink to "1".
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // A small negative value can round to "-0.00", which the trimming above turns into "-0".
    if (text == "-0")
        text = "0";
    // At most nine digits fit the receiver's 32-bit accumulators.
    QList<uint8_t> symbols;
    for (char c : text) {
        if (c == '-')
            symbols.append(0xA);
        else if (c == '.')
            symbols.append(0xB);
        else if (c >= '0' && c <= '9')
            symbols.append(uint8_t(c - '0'));
    }
    symbols.append(0xC);
    // 12.5 gives 1, 2, B, 5, C, an odd count, so E goes in front and the bytes are E1 2B 5C; 7
    // gives 7C as it is. The even count also keeps symbols[i + 1] below within the list.
    if (symbols.size() % 2 != 0)
        symbols.prepend(0xE);   // a plus sign in front keeps the end symbol in a low nibble
    QByteArray out;
    // No number symbol is 0xD, so a byte with that high nibble can only be a channel select. The
    // mask keeps channels within 0 to 15.
    if (channel >= 0)
        out.append(char(0xD0 | (channel & 0x0F)));
    for (qsizetype i = 0; i < symbols.size(); i += 2)
        out.append(char((symbols[i] << 4) | symbols[i + 1]));
    return out;
}

uint8_t EncodeBits(bool a, bool b, int pair, int pairBit)
{
    // The low nibble is fixed at 0xC and the levels go above it: a high, b low, pair 1 and pairBit
    // 6 give 0x5C.
    return uint8_t(0x0C | (a ? 0x10 : 0) | (b ? 0x20 : 0) | (pair ? 1 << pairBit : 0));
}

uint8_t EncodeSamples(bool b6, bool b5, bool b4)
{
    return uint8_t(0x0C | (b6 ? 0x40 : 0) | (b5 ? 0x20 : 0) | (b4 ? 0x10 : 0));
}

namespace {
struct tWaveNameEntry {
    eWave Wave;
    const char* Name;
};
constexpr tWaveNameEntry kWaveNames[] = {
    {eWave::Constant, "constant"}, {eWave::Sine, "sine"},   {eWave::Ramp, "ramp"},
    {eWave::Square, "square"},     {eWave::Noise, "noise"}, {eWave::Relax, "relax"},
    {eWave::Pulse, "pulse"},
    {eWave::Cuff, "cuff"},         {eWave::Beat, "beat"},
};
} // namespace

// On an unknown name wave keeps its value, so a caller may pass a field in use.
bool ParseWave(const QString& text, eWave& wave)
{
    for (const auto& entry : kWaveNames) {
        if (text.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) {
            wave = entry.Wave;
            return true;
        }
    }
    return false;
}

QString WaveName(eWave wave)
{
    for (const auto& entry : kWaveNames)
        if (entry.Wave == wave)
            return QLatin1String(entry.Name);
    return {};
}

double tWaveform::Value(int64_t index, int64_t timeUs, int channel) const
{
    const double mid = (Min + Max) / 2.0;
    const double amp = (Max - Min) / 2.0;
    // A period of zero or less counts as one second, which keeps the divisions below defined.
    const double period = PeriodS > 0 ? PeriodS : 1.0;
    // Each channel runs a quarter of a cycle ahead of the one before, so channels 0 and 4
    // coincide. Taking off the floor leaves only the fraction of a cycle.
    double phase = double(timeUs) / 1e6 / period + channel * 0.25;
    phase -= std::floor(phase);
    switch (Wave) {
    case eWave::Constant:
        return mid;
    case eWave::Sine:
        return mid + amp * std::sin(2.0 * std::numbers::pi * phase);
    case eWave::Ramp:
        return Min + (Max - Min) * phase;
    case eWave::Square:
        return phase < 0.5 ? Max : Min;
    case eWave::Relax:
        // Uses the time itself and not the phase, so the decay runs once and does not start again
        // each period.
        return Min + (Max - Min) * std::exp(-double(timeUs) / 1e6 / period);
    case eWave::Pulse:
        return phase < (WidthS > 0 ? WidthS / period : 0.1) ? Max : Min;
    case eWave::Cuff: {
        // The window takes the run's first reading as its zero, so the run starts with the cuff at
        // rest; a let-down from a cuff already pumped up would read as a negative pressure.
        const double span = Max - Min;
        // With Min 0 and Max 300, rest is 15 and top 270; the let-down loses 5 a second from t = 4
        // and reaches rest at t = 55.
        const double rest = Min + 0.05 * span, top = Min + 0.9 * span;
        const double t = double(timeUs) / 1e6;
        const double cuff = t < 1.0   ? rest
                            : t < 4.0 ? rest + (top - rest) * (t - 1.0) / 3.0
                                      : std::max(rest, top - span / 60.0 * (t - 4.0));
        // A bell curve around the middle pressure: at mid the pulsation has its full 1.5 % of the
        // span, and it fades on both sides.
        const double d = (cuff - mid) / (0.2 * span);
        return cuff + 0.015 * span * std::exp(-d * d) * std::sin(2.0 * std::numbers::pi * phase);
    }
    case eWave::Beat:
        return Min + (Max - Min) * std::exp(-4.0 * phase);
    case eWave::Noise: {
        // A hash of seed, channel and sample: reproducible whatever the timing of the reads.
        uint64_t x = (uint64_t(Seed) << 32) ^ uint64_t(index) ^ (uint64_t(channel) << 56);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        x ^= x >> 33;
        // The upper 53 bits fit a double exactly, so the quotient runs from 0 to just below 1.
        return Min + (Max - Min) * double(x >> 11) / double(1ULL << 53);
    }
    }
    return mid;
}

// Works by UTF-16 unit, so a character stored as a surrogate pair gives two question marks.
QByteArray ToCp1251(const QString& text)
{
    QByteArray out;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // The letters U+0410 to U+044F lie in the same order at 0xC0 to 0xFF, so one offset serves
        // them: U+0430 becomes 0xE0. The others need a line each.
        if (u < 0x80)
            out.append(char(u));
        else if (u >= 0x0410 && u <= 0x044F)
            out.append(char(0xC0 + (u - 0x0410)));
        else if (u == 0x0401)
            out.append(char(0xA8));   // Ё
        else if (u == 0x0451)
            out.append(char(0xB8));   // ё
        else if (u == 0x00B0)
            out.append(char(0xB0));   // degree sign
        else if (u == 0x00B5)
            out.append(char(0xB5));   // micro sign
        else if (u == 0x00B7)
            out.append(char(0xB7));
        else if (u == 0x00B1)
            out.append(char(0xB1));   // plus-minus
        else if (u == 0x2116)
            out.append(char(0xB9));   // numero sign
        else if (u == 0x00B2)
            out.append('2');          // no superscript two in this code page
        else
            out.append('?');
    }
    return out;
}

} // namespace hubsim
