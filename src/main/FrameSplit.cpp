#include "main/FrameSplit.h"

bool FrameIsValid(const uint8_t* frame, size_t size)
{
    return frame && size >= 2 && frame[0] == 0xFE && frame[size - 1] == 0xFF;
}

void SplitFrame(const uint8_t* frame, size_t size, int base, tSensorBytes& split)
{
    int channel = 0;
    std::vector<uint8_t>* target = nullptr; // looked up on the first byte of a port, so silent ports get no entry
    for (size_t i = 2; i + 1 < size; ++i) {
        const uint8_t b = frame[i];
        if (b == 0xF7)
            break;
        if (b >= 0xF0 && b <= 0xF3) {
            channel = b - 0xF0;
            target = nullptr;
            continue;
        }
        if (!target)
            target = &split[static_cast<uint8_t>(base + channel)];
        target->push_back(b);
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
