#pragma once
#include <cstdint>
#include <vector>

// One frame of the measurement stream; it owns its bytes. An empty packet has none.
struct tPacket {
    std::vector<std::uint8_t> Data;

    bool IsEmpty() const { return Data.empty(); }
    int Size() const { return static_cast<int>(Data.size()); }
};

// What a running measurement offers its device: the queue of frames read and not yet taken.
// The measurement thread implements it; the GUI thread drains it through the device.
class tPacketQueue {
public:
    virtual ~tPacketQueue() = default;
    virtual int GetPacketCount() = 0;
    // The oldest frame, removed from the queue; an empty packet when there is none.
    virtual void GetPacket(tPacket& packet) = 0;
};
