#include "windows/StreamDecoders.h"

#include <climits>

namespace {

QString HexByte(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

// The special bytes both encodings share: 0xF4 filler, 0xF6 unplugged, 0xF7 end of data; any
// other byte given here is unknown and logged. False when the rest of the block is not read.
bool SpecialByte(uint8_t b, tDecodedBlock& out, const char* parser)
{
    if (b == 0xF4)
        return true;
    if (b == 0xF6) {
        ++out.Disconnects;
        return true;
    }
    if (b == 0xF7)
        return false;
    out.LogLines.append(QStringLiteral("%1 parser error: Unknown data symbol (0x%2).").arg(QLatin1String(parser), HexByte(b)));
    return true;
}

// The number being built from nibbles. 64-bit accumulators: the integer part saturates and
// fraction digits past the 18th are ignored, so no input can overflow.
struct tNumber {
    bool Negative = false;
    bool Point = false;
    int64_t Integer = 0;
    int64_t Fraction = 0;
    int FractionDigits = 0;

    void Digit(int d)
    {
        if (!Point) {
            constexpr int64_t limit = (INT64_MAX - 9) / 10;
            Integer = Integer > limit ? INT64_MAX : Integer * 10 + d;
        } else if (FractionDigits < 18) {
            Fraction = Fraction * 10 + d;
            ++FractionDigits;
        }
    }
    double Value() const
    {
        static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                           1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
        const double v = static_cast<double>(Integer) + static_cast<double>(Fraction) / pow10[FractionDigits];
        return Negative ? -v : v;
    }
};

} // namespace

namespace {
// One nibble of a number: false when it ended the number (the value went to `values`), so that
// a high nibble's partner is not read.
bool NumberNibble(int n, tNumber& number, std::vector<double>& values, QStringList& log)
{
    if (n <= 9) {
        number.Digit(n);
    } else if (n == 0xA) {
        number.Negative = true;
    } else if (n == 0xE) {
        number.Negative = false;
    } else if (n == 0xB) {
        number.Point = true;
    } else if (n == 0xC) {
        values.push_back(number.Value());
        number = tNumber();
        return false;
    } else {
        log.append(QStringLiteral("Data parser error: Unknown data symbol (0x%1).").arg(QString::number(n, 16).toUpper()));
    }
    return true;
}
} // namespace

namespace {
// The decimal stream's walk over a block; with `channel` null no byte selects a channel and
// every number goes to Values[0].
void DecodeNumbers(const uint8_t* data, size_t size, int* channel, tDecodedBlock& out)
{
    tNumber number;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b >= 0xF0) {
            if (!SpecialByte(b, out, "Data"))
                break;
            continue;
        }
        if (channel && (b & 0xF0) == 0xD0) {
            *channel = b & 0x0F;
            number = tNumber();
            continue;
        }
        std::vector<double>& values = out.Values[channel ? *channel : 0];
        if (NumberNibble(b >> 4, number, values, out.LogLines))
            NumberNibble(b & 0x0F, number, values, out.LogLines);
    }
}
} // namespace

tDecodedBlock tDecimalStreamDecoder::Decode(const uint8_t* data, size_t size, int& channel)
{
    tDecodedBlock out;
    out.Values.resize(ChannelCount);
    if (channel < 0 || channel >= ChannelCount)
        channel = 0;
    DecodeNumbers(data, size, &channel, out);
    return out;
}

tDecodedBlock tDecimalStreamDecoder::DecodeOnce(const uint8_t* data, size_t size)
{
    tDecodedBlock out;
    out.Values.resize(1);
    // No channel select here: 0xD0-0xDF are two nibbles like any other byte.
    DecodeNumbers(data, size, nullptr, out);
    return out;
}

tDecodedBlock tBitStreamDecoder::Decode(const uint8_t* data, size_t size, const tOptions& options)
{
    tDecodedBlock out;
    out.Values.resize(options.Mode == tMode::OneInput ? 1 : ChannelCount);
    const bool threeSamples = options.PeriodUs == 100 || options.PeriodUs == 200;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if ((b & 0x0C) == 0x0C) {
            const double bit4 = (b & 0x10) ? 1.0 : 0.0;
            const double bit5 = (b & 0x20) ? 1.0 : 0.0;
            switch (options.Mode) {
            case tMode::Joint:
                out.Values[0].push_back(bit4);
                break;
            case tMode::OneInput:
                if (threeSamples) {
                    out.Values[0].push_back((b & 0x40) ? 1.0 : 0.0);
                    out.Values[0].push_back(bit5);
                }
                out.Values[0].push_back(bit4);
                break;
            case tMode::Pairs: {
                const int base = ((b >> options.PairBit) & 1) ? 2 : 0;
                out.Values[base].push_back(bit4);
                out.Values[base + 1].push_back(bit5);
                break;
            }
            }
            continue;
        }
        if (!SpecialByte(b, out, "Binary"))
            break;
    }
    return out;
}
