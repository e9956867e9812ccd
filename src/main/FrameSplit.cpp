#include "main/FrameSplit.h"

bool FrameIsValid(const uint8_t* frame, size_t size)
{
    return frame && size >= 2 && frame[0] == 0xFE && frame[size - 1] == 0xFF;
}

void SplitFrame(const uint8_t* frame, size_t size, int base, tSensorBytes& split)
{
    if (size < 2)
        return;
    const size_t end = size - 1; // the closing 0xFF is no data
    int channel = 0;
    size_t i = 2;
    while (i < end) {
        const uint8_t b = frame[i];
        if (b == 0xF7)
            break;
        if (b >= 0xF0 && b <= 0xF3) {
            channel = b - 0xF0;
            ++i;
            continue;
        }
        // A port's bytes run up to the next selector or the end of the data; they go in as one
        // piece, and a silent port gets no entry.
        size_t j = i + 1;
        while (j < end && !(frame[j] >= 0xF0 && frame[j] <= 0xF3) && frame[j] != 0xF7)
            ++j;
        std::vector<uint8_t>& target = split[static_cast<uint8_t>(base + channel)];
        target.insert(target.end(), frame + i, frame + j);
        i = j;
    }
}

std::vector<char> FrameHexDump(const uint8_t* frame, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::vector<char> out;
    out.reserve(size * 5);
    for (size_t i = 0; i < size; ++i) {
        out.push_back('0');
        out.push_back('x');
        out.push_back(digits[frame[i] >> 4]);
        out.push_back(digits[frame[i] & 0x0F]);
        out.push_back(' ');
    }
    return out;
}
