/*
 * Parses an announced packet size, derives a raw frame size from the speed, and cuts a raw byte
 * stream into frames that do not split a value. tRawFramer holds the counter and the unfinished
 * bytes between calls: a reader asks for Room(), reads at most that many bytes and passes them to
 * Next(), which builds the frame and keeps its carry.
 */
#include "device/StreamFrame.h"

#include "services/Numbers.h"

#include <algorithm>

namespace {

constexpr int RAW_READ_TIMEOUT_MS = 100;
constexpr int FAST_READ_TIMEOUT_MS = 25;
constexpr int FAST_SPEED = 921600;
// Head, counter and channel marker before the data; the tail after it.
constexpr int RAW_HEAD = 3;
constexpr int RAW_OVERHEAD = 4;

} // namespace

int ParsePacketSize(const QByteArray& answer)
{
    const QByteArray text = Trim(answer);
    // The first character is not checked. The keyword's 11 characters start at index 1, so the
    // number starts at index 12.
    if (text.indexOf("ACKET_SIZE=") != 1)
        return 0;
    return StrToIntDef(text.mid(12), 0);
}

bool PacketSizeAcceptable(int size)
{
    return size > 0 && size <= MAX_FRAME_SIZE;
}

bool RawSizeAcceptable(int size)
{
    return size >= MIN_RAW_FRAME_SIZE && size <= MAX_FRAME_SIZE;
}

int RawReadTimeoutMs(int speed)
{
    return speed == FAST_SPEED ? FAST_READ_TIMEOUT_MS : RAW_READ_TIMEOUT_MS;
}

long long RawFrameSize(int speed, int readTimeoutMs)
{
    // A zero time-out would divide by zero. The product below is 64-bit because speed times 105
    // overflows an int above about 20 million.
    if (readTimeoutMs <= 0)
        return 0;
    // speed x 1.05 / d in whole numbers, truncated toward zero as the division of integers is.
    return static_cast<long long>(speed) * 105 / (static_cast<long long>(readTimeoutMs) * 100);
}

tRawFrame BuildRawFrame(int size, std::uint8_t counter, const std::vector<std::uint8_t>& carryIn,
                        const std::uint8_t* data, std::size_t count, int carryLimit)
{
    tRawFrame frame;
    size = std::max(size, MIN_RAW_FRAME_SIZE);
    const std::size_t room = static_cast<std::size_t>(size - RAW_OVERHEAD);
    frame.Bytes.assign(static_cast<std::size_t>(size), FRAME_FILL);
    frame.Bytes[0] = FRAME_HEAD;
    frame.Bytes[1] = counter;
    frame.Bytes[2] = FRAME_CHANNEL0;
    frame.Bytes[static_cast<std::size_t>(size) - 1] = FRAME_TAIL;

    auto out = frame.Bytes.begin() + RAW_HEAD;
    const std::size_t carried = std::min(carryIn.size(), room);
    out = std::copy_n(carryIn.begin(), carried, out);
    const std::size_t fresh = data ? std::min(count, room - carried) : 0;
    std::copy_n(data, fresh, out);
    std::size_t n = carried + fresh;
    if (n == 0) {
        // The marker is itself an item end, so the scan below stops on it at once and an empty
        // frame has a DataCount of 1.
        frame.Bytes[RAW_HEAD] = FRAME_NO_DATA;
        n = 1;
    }

    // The bytes after the last item end are the opening of an item the next read completes.
    const auto dataBegin = frame.Bytes.begin() + RAW_HEAD;
    // With size 10, no carry and data 01 0C 05 06, the byte 0C ends an item, so tail is 2: 05 and
    // 06 go to Carry, F7 overwrites them in the frame, and DataCount is 2.
    std::size_t tail = 0;
    while (tail < n && !IsItemEnd(dataBegin[static_cast<std::ptrdiff_t>(n - 1 - tail)]))
        ++tail;
    // Always leave room for a byte in the next frame, whatever the carry.
    const std::size_t limit =
        static_cast<std::size_t>(std::clamp(std::min(carryLimit, size - MIN_RAW_FRAME_SIZE), 0, MAX_CARRY));
    const std::size_t kept = std::min(tail, limit);
    frame.Dropped = static_cast<int>(tail - kept);
    const auto tailBegin = dataBegin + static_cast<std::ptrdiff_t>(n - tail);
    frame.Carry.assign(tailBegin + static_cast<std::ptrdiff_t>(tail - kept), tailBegin + static_cast<std::ptrdiff_t>(tail));
    std::fill(tailBegin, tailBegin + static_cast<std::ptrdiff_t>(tail), FRAME_FILL);
    frame.DataCount = static_cast<int>(n - tail);
    return frame;
}

std::size_t tRawFramer::Room() const
{
    return static_cast<std::size_t>(std::max(FSize - RAW_OVERHEAD - static_cast<int>(FCarry.size()), 0));
}

tRawFrame tRawFramer::Next(const std::uint8_t* data, std::size_t count)
{
    // Room() depends on the old carry, so it is read before FCarry is replaced. Bytes beyond it
    // are ignored. The counter wraps from 255 to 0.
    tRawFrame frame = BuildRawFrame(FSize, FCounter, FCarry, data, std::min(count, Room()));
    FCarry = frame.Carry;
    ++FCounter;
    return frame;
}

QByteArray HexPairs(const std::uint8_t* data, std::size_t count, const char* prefix, char separator)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray text;
    text.reserve(static_cast<qsizetype>(count * 5));
    for (std::size_t i = 0; i < count; ++i) {
        text += prefix;
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
        if (separator)
            text += separator;
    }
    return text;
}
