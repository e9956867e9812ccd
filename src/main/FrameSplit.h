#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// Splitting measurement frames by sensor. A frame is 0xFE, a counter, data, 0xFF; in the data
// 0xF0–0xF3 select the device's port 0–3 and 0xF7 ends the data; every other byte belongs to the
// current port (0 at the start of each frame). A port's bytes go to sensor index base + port, the
// index taken as one byte, base being the port count of the devices listed before this one.
using tSensorBytes = std::map<uint8_t, std::vector<uint8_t>>;

// True when the frame has the right first and last byte (a two-byte frame is valid and empty).
bool FrameIsValid(const uint8_t* frame, size_t size);

// Appends the data bytes of a valid frame to `split`.
void SplitFrame(const uint8_t* frame, size_t size, int base, tSensorBytes& split);

// "0xFE 0x07 …": every byte as 0x and two upper-case hex digits, each followed by a blank.
std::vector<char> FrameHexDump(const uint8_t* frame, size_t size);
