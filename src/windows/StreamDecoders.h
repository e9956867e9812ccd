#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The two encodings sensors use for their readings inside a measurement frame. Both decoders are
// pure: the windows feed them one block (a sensor's share of one frame), then draw the values,
// write the log lines and report the unplug events themselves.

struct tDecodedBlock {
    std::vector<std::vector<double>> Values; // one list per channel
    int Disconnects = 0;                     // one per unplug marker 0xF6
    QStringList LogLines;                    // parser errors, in reading order
};

// Decimal stream: numbers written as nibbles (digits, sign, point, end), channel select bytes
// 0xD0–0xDF and marker bytes 0xF0–0xFF. The channel survives from block to block; a number cut by
// the end of a block is lost.
class tDecimalStreamDecoder {
public:
    static constexpr int ChannelCount = 16;

    // Decodes one block; `channel` is the channel carried in from the previous block and is
    // updated for the next one.
    static tDecodedBlock Decode(const uint8_t* data, size_t size, int& channel);
    static tDecodedBlock Decode(const std::vector<uint8_t>& data, int& channel)
    {
        return Decode(data.data(), data.size(), channel);
    }
    // All of one device's bytes of a single frame, with the channel markers already taken out:
    // every number goes to Values[0] in reading order, 0xD0-0xDF select no channel (their nibbles
    // are read), 0xF4 and 0xF6 are skipped, 0xF7 ends the bytes, any other marker is logged.
    static tDecodedBlock DecodeOnce(const uint8_t* data, size_t size);
    static tDecodedBlock DecodeOnce(const std::vector<uint8_t>& data) { return DecodeOnce(data.data(), data.size()); }
};

// Bit stream: each data byte (bits 2 and 3 set) carries two 0/1 levels, bit 4 and bit 5, for
// one of two channel pairs. The variants of the sensors that use it are options.
class tBitStreamDecoder {
public:
    enum class tMode {
        Pairs,    // bit 4 and bit 5 to the pair chosen by PairBit
        Joint,    // bit 4 only, to channel 0
        OneInput, // one channel: three samples (bits 6, 5, 4) per byte at the fast periods, else bit 4
    };
    struct tOptions {
        tMode Mode = tMode::Pairs;
        int PairBit = 6;  // bit that selects channels 2/3 instead of 0/1
        int PeriodUs = 0; // sampling period, for the one-input mode
    };
    static constexpr int ChannelCount = 4;

    static tDecodedBlock Decode(const uint8_t* data, size_t size, const tOptions& options);
    static tDecodedBlock Decode(const std::vector<uint8_t>& data, const tOptions& options)
    {
        return Decode(data.data(), data.size(), options);
    }
    static tDecodedBlock Decode(const std::vector<uint8_t>& data) { return Decode(data, tOptions{}); }
};

// Averaging of readings in groups of N, shared by the decimal-stream windows. A group completes
// after N values and yields their mean. N is re-read (through the callback) whenever a group
// completes, so a changed edit takes effect at the next group. A count below 1 never completes.
class tAveraging {
public:
    void Start(int count)
    {
        FCount = count;
        FSum = 0;
        FMissing = count;
        FGroups = 0;
    }
    // Feeds one value; true with `mean` set when it completed a group. `nextCount()` gives the
    // count for the next group.
    template <typename NextCount>
    bool Feed(double value, double& mean, NextCount nextCount)
    {
        FSum += value;
        --FMissing;
        if (FMissing != 0 || FCount < 1)
            return false;
        mean = FSum / FCount;
        ++FGroups;
        FSum = 0;
        FCount = nextCount();
        FMissing = FCount;
        return true;
    }
    bool Feed(double value, double& mean)
    {
        return Feed(value, mean, [this] { return FCount; });
    }
    int Count() const { return FCount; }
    int Missing() const { return FMissing; }
    double Sum() const { return FSum; }
    // Completed groups since Start.
    long long Groups() const { return FGroups; }
    // The time of the middle of group k (0-based) of n samples at period p: (k·n + n·0.5)·p, so
    // an odd group sits between two samples rather than on one.
    static double MidGroupTime(long long k, int n, double period)
    {
        return (static_cast<double>(k) * n + n * 0.5) * period;
    }

private:
    int FCount = 1;
    int FMissing = 1;
    double FSum = 0;
    long long FGroups = 0;
};
