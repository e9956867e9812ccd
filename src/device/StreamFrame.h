#pragma once
// The measurement stream's framing, free of ports and threads: the start answer of packet mode,
// the frame size and read time-out of raw mode, and the frames built from a raw byte stream.
// Shared by the measurement thread's loops and the single-frame request.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

// A frame larger than this is no device's frame but a garbled size; allocating it per frame
// would exhaust memory.
constexpr int MAX_FRAME_SIZE = 65536;
// The smallest raw frame with room for a data byte: head, counter, channel marker, data, tail.
constexpr int MIN_RAW_FRAME_SIZE = 5;
// The carry count of a raw frame is one byte.
constexpr int MAX_CARRY = 255;

constexpr std::uint8_t FRAME_HEAD = 0xFE;
constexpr std::uint8_t FRAME_TAIL = 0xFF;
constexpr std::uint8_t FRAME_CHANNEL0 = 0xF0;
constexpr std::uint8_t FRAME_NO_DATA = 0xF4;
constexpr std::uint8_t FRAME_FILL = 0xF7;

// A byte that closes one value of a raw stream: a marker (0xF0 and above) or a byte with bits 2
// and 3 both set.
constexpr bool IsItemEnd(std::uint8_t b)
{
    return b >= 0xF0 || (b & 0x0C) == 0x0C;
}

// The frame size announced in a packet-mode start answer: the answer trimmed of blanks and
// control characters must hold "ACKET_SIZE=" from its second character on; the text after its
// first 12 characters is the size. 0 when the text is not there or is no number.
int ParsePacketSize(const QByteArray& answer);

// Whether a frame size may be allocated per frame: packet frames 1 .. MAX_FRAME_SIZE, raw frames
// MIN_RAW_FRAME_SIZE .. MAX_FRAME_SIZE.
bool PacketSizeAcceptable(int size);
bool RawSizeAcceptable(int size);

// Raw mode: the read time-out d (100 ms, 25 ms at 921600 baud) and the frame size
// trunc(speed x 1.05 / d) in bytes (403 at 38400, 38707 at 921600); negative for a negative speed.
int RawReadTimeoutMs(int speed);
long long RawFrameSize(int speed, int readTimeoutMs);

// One raw frame: FE, counter, F0, the carried bytes and the bytes read (a lone F4 when there are
// none), F7 fill, FF. The bytes after the last item end are not sent but carried to the next
// frame, at most `carryLimit` of them (the newest); the older ones are dropped.
struct tRawFrame {
    std::vector<std::uint8_t> Bytes;
    int DataCount = 0;                 // data bytes in the frame (from byte 3)
    std::vector<std::uint8_t> Carry;   // to the front of the next frame's data
    int Dropped = 0;                   // incomplete bytes beyond the carry limit
};
tRawFrame BuildRawFrame(int size, std::uint8_t counter, const std::vector<std::uint8_t>& carryIn,
                        const std::uint8_t* data, std::size_t count, int carryLimit = MAX_CARRY);

// The state of a raw stream across frames: the counter (advanced per attempt, dropped frames
// included, so a drop shows as a gap) and the carried bytes.
class tRawFramer {
public:
    explicit tRawFramer(int size) : FSize(size) {}

    int Size() const { return FSize; }
    std::uint8_t Counter() const { return FCounter; }
    const std::vector<std::uint8_t>& Carry() const { return FCarry; }
    // How many bytes the next read may bring.
    std::size_t Room() const;

    // The frame of this attempt from the bytes read; keeps the new carry and advances the counter.
    tRawFrame Next(const std::uint8_t* data, std::size_t count);

private:
    int FSize;
    std::uint8_t FCounter = 0;
    std::vector<std::uint8_t> FCarry;
};

// Bytes as two upper-case hexadecimal digits each, every one followed by `separator` (none for 0).
QByteArray HexPairs(const std::uint8_t* data, std::size_t count, const char* prefix, char separator);
