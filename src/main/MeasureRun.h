#pragma once
#include "device/Packet.h"
#include "main/FrameSplit.h"

#include <QString>
#include <functional>
#include <vector>

// The pieces of a measurement run that do not need the main window: channel masks, the drain of
// the devices' queues into per-sensor bytes, and the elapsed-time text.

// One mask per device: bit p set for each checked sensor whose port on that device is p. A
// sensor's row index is counted across the devices in order, each contributing its port count.
// A device takes its mask as one byte, so only ports 0 to 7 can be started: the rows on higher
// ports set no bit and are added to `notStarted` when it is given.
std::vector<int> BuildChannelMasks(const std::vector<int>& portCounts, const std::vector<int>& checkedRows,
                                   std::vector<int>* notStarted = nullptr);

// True when some mask has a channel set.
inline bool AnyChannel(const std::vector<int>& masks)
{
    for (int mask : masks)
        if (mask != 0)
            return true;
    return false;
}

// "mm:ss.t" of an elapsed time in tenths of a second.
QString FormatElapsed(long long tenths);

// Drains every measuring device's frames, oldest first, into `split`. `running` is asked before
// every device and every frame: once it says no, the drain ends and the caller drops what was
// split in this tick. A frame with no bytes calls `onEmpty` and is skipped; a malformed one calls
// `onBadFrame` with it and ends the drain (the caller stops the run). Returns false when the
// drain was cut short (not running, or a bad frame).
struct tDrainHooks {
    std::function<bool()> running;
    std::function<void()> onEmpty;
    std::function<void(const tPacket&)> onBadFrame;
    std::function<void()> afterFrame; // e.g. the elapsed-time update
};

template <class Device>
bool DrainDevices(const std::vector<Device*>& devices, tSensorBytes& split, const tDrainHooks& hooks)
{
    int base = 0;
    for (Device* device : devices) {
        if (!hooks.running())
            return false;
        if (device->IsMeasuring()) {
            while (device->GetPacketCount() > 0) {
                if (!hooks.running())
                    return false;
                tPacket packet;
                device->GetPacket(packet);
                if (hooks.afterFrame)
                    hooks.afterFrame();
                if (packet.IsEmpty()) {
                    if (hooks.onEmpty)
                        hooks.onEmpty();
                    continue;
                }
                if (!FrameIsValid(packet.Data.data(), packet.Data.size())) {
                    if (hooks.onBadFrame)
                        hooks.onBadFrame(packet);
                    return false;
                }
                SplitFrame(packet.Data.data(), packet.Data.size(), base, split);
            }
        }
        base += device->GetPortCount();
    }
    return true;
}
