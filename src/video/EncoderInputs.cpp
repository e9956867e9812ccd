#include "video/EncoderInputs.h"

#include <QByteArray>
#include <algorithm>

namespace {

constexpr uint8_t kVopCode = 0xB6;
constexpr int64_t kMostHeld = 16;
// How far before a picture the empty chunks of the frames held for it are looked for, past the
// chunks with data: a key frame's interval at most, as where a cut put its key frame at the start.
constexpr int64_t kLookBack = 1024;

// Reads bits from the most significant on; past the end it reads zeros and says so.
class tBits {
public:
    tBits(const uint8_t* data, int size) : FData(data), FSize(size) {}
    uint32_t Read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const int64_t byte = FAt >> 3;
            const int bit = byte < FSize ? (FData[byte] >> (7 - (FAt & 7))) & 1 : 0;
            value = (value << 1) | uint32_t(bit);
            ++FAt;
        }
        return value;
    }
    bool Ended() const { return (FAt >> 3) > FSize; }

private:
    const uint8_t* FData;
    int FSize;
    int64_t FAt = 0;
};

// The offsets just past each start code 00 00 01 in `data` whose next byte `wanted` accepts.
template <class F>
std::vector<int> StartCodes(const uint8_t* data, int size, F wanted)
{
    std::vector<int> found;
    for (int i = 0; i + 3 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && wanted(data[i + 3]))
            found.push_back(i + 4);
    return found;
}

int BitsFor(int resolution)
{
    int bits = 1;
    while (bits < 16 && (1 << bits) < resolution)
        ++bits;
    return bits;
}

} // namespace

std::optional<int> Mpeg4TimeResolution(const uint8_t* data, int size)
{
    if (!data || size <= 0)
        return std::nullopt;
    for (int at : StartCodes(data, size, [](uint8_t code) { return code >= 0x20 && code <= 0x2F; })) {
        tBits bits(data + at, size - at);
        bits.Read(1); // random accessible
        bits.Read(8); // object type
        int verid = 1;
        if (bits.Read(1)) {
            verid = int(bits.Read(4));
            bits.Read(3);
        }
        if (bits.Read(4) == 15) // extended pixel aspect ratio
            bits.Read(16);
        if (bits.Read(1)) { // control parameters
            bits.Read(3);
            if (bits.Read(1))
                bits.Read(79); // buffer parameters
        }
        const uint32_t shape = bits.Read(2);
        if (shape == 3 && verid != 1)
            bits.Read(4);
        if (!bits.Read(1)) // marker
            continue;
        const int resolution = int(bits.Read(16));
        if (!bits.Read(1) || bits.Ended() || resolution <= 0)
            continue;
        return resolution;
    }
    return std::nullopt;
}

std::vector<tMpeg4Vop> Mpeg4Vops(const uint8_t* data, int size, int resolution)
{
    std::vector<tMpeg4Vop> vops;
    if (!data || size <= 0 || resolution <= 0)
        return vops;
    const int timeBits = BitsFor(resolution);
    for (int at : StartCodes(data, size, [](uint8_t code) { return code == kVopCode; })) {
        tBits bits(data + at, size - at);
        tMpeg4Vop vop;
        vop.Type = int(bits.Read(2));
        for (int seconds = 0; bits.Read(1) && !bits.Ended() && seconds < 3600; ++seconds) {
        }
        bits.Read(1); // marker
        vop.TimeIncrement = int(bits.Read(timeBits));
        bits.Read(1); // marker
        vop.Coded = bits.Read(1) != 0;
        if (!bits.Ended())
            vops.push_back(vop);
    }
    return vops;
}

bool Mpeg4SaysXvidOrDivX(const uint8_t* data, int size)
{
    if (!data || size <= 0)
        return false;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), size);
    return bytes.contains("XviD") || bytes.contains("DivX");
}

std::optional<int64_t> tEncoderInputs::FrameOf(const tMpeg4Vop& vop)
{
    const auto forward = [&](int from, int to) { return int64_t(((to - from) % FResolution + FResolution) % FResolution); };
    // Frames count from the first I- or P-picture, which the encoder gave out when its frame was fed
    // in: the chunks with data before it are frames fed in before it (a file cut inside a run of
    // P-frames begins with pictures that lean on ones it lost).
    const auto frame = [&](int64_t ticks) -> std::optional<int64_t> {
        const int64_t since = ticks - FFirstTicks;
        const int64_t frames = since >= 0 ? since / FTicksPerFrame : -((-since + FTicksPerFrame - 1) / FTicksPerFrame);
        return FLead + frames >= 0 ? std::optional<int64_t>(FLead + frames) : std::nullopt;
    };
    if (vop.Type != 2) {
        if (!FAnchorTicks) {
            FAnchorTicks = FFirstTicks = vop.TimeIncrement;
            FLead = int64_t(FData.size()) - 1;
        } else {
            *FAnchorTicks += forward(FAnchorIncrement, vop.TimeIncrement);
        }
        FAnchorIncrement = vop.TimeIncrement;
        return frame(*FAnchorTicks);
    }
    // A B-picture is shown before the I- or P-picture that was coded before it; one that leans on
    // a picture before the first has no frame in the file.
    if (!FAnchorTicks)
        return std::nullopt;
    return frame(*FAnchorTicks - forward(vop.TimeIncrement, FAnchorIncrement));
}

void tEncoderInputs::Add(int64_t chunk, const std::vector<tMpeg4Vop>& vops)
{
    FData.push_back(chunk);
    if (FTicksPerFrame <= 0 || FResolution <= 0)
        return;
    for (const tMpeg4Vop& vop : vops) {
        if (!vop.Coded)
            continue;
        const std::optional<int64_t> frame = FrameOf(vop);
        if (!frame)
            continue;
        if (vop.Type == 0 && (FKeys.empty() || FKeys.back().first != chunk))
            FKeys.emplace_back(chunk, *frame);
        FCoded = std::max(FCoded, *frame);
    }
    // The frames fed in so far: those before the file, the held ones and one a chunk with data.
    // No encoder holds back more frames than H.264 may reorder: times beyond that are damaged,
    // and cost no more than that.
    int64_t missing = std::min(FCoded + 1 - (FBefore + int64_t(FHeld.size()) + int64_t(FData.size())), kMostHeld);
    if (missing <= 0)
        return;
    std::vector<int64_t> held;
    const int64_t from = std::max(FData.front(), chunk - 1 - missing - kLookBack);
    for (int64_t c = chunk - 1; missing > 0 && c > from; --c) {
        if (std::binary_search(FData.begin(), FData.end(), c) || std::binary_search(FHeld.begin(), FHeld.end(), c))
            continue;
        held.push_back(c);
        --missing;
    }
    FHeld.insert(FHeld.end(), held.begin(), held.end());
    std::sort(FHeld.begin(), FHeld.end());
    FBefore = std::min(FBefore + missing, kMostHeld);
}

std::vector<int64_t> tEncoderInputs::Chunks() const
{
    std::vector<int64_t> chunks(size_t(FBefore), FData.empty() ? 0 : FData.front());
    chunks.insert(chunks.end(), FData.begin(), FData.end());
    chunks.insert(chunks.end(), FHeld.begin(), FHeld.end());
    std::sort(chunks.begin(), chunks.end());
    return chunks;
}
