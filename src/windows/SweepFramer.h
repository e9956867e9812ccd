#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <vector>

// The codes of one channel that wait to fill a sweep, taken from the front. Taking moves a read
// position; the consumed front is given back once it outweighs what still waits, so a code costs
// amortised constant time however the blocks and sweeps are cut.
class tCodeQueue {
public:
    void Append(std::span<const double> codes);
    size_t Size() const { return FCodes.size() - FHead; }
    // The first n codes (n <= Size()); valid until the next change.
    std::span<const double> Front(size_t n) const { return {FCodes.data() + FHead, n}; }
    void Drop(size_t n);
    void Clear();

private:
    std::vector<double> FCodes;
    size_t FHead = 0;
};

// Cuts the codes of the two oscilloscope channels (decoder channels 0 and 1) into whole sweeps of
// SweepLength samples per active channel: with both channels active a sweep needs a full length
// on both, with one only on that one, with none there is nothing to show.
//
// Codes that could never be shown are not kept: those of an inactive channel (all of them with no
// channel active) and those of other decoder channels. In the single shot, the first whole sweep
// of a run is the last one: afterwards both queues are emptied and every further code dropped,
// until Restart.
class tSweepFramer {
public:
    struct tSweep {
        std::array<std::vector<double>, 2> Codes; // empty for an inactive channel
    };

    void SetSweepLength(size_t length);
    size_t SweepLength() const { return FLength; }
    // Turning a channel off forgets its waiting codes.
    void SetActive(bool channel0, bool channel1);
    bool IsActive(int channel) const { return channel >= 0 && channel < 2 && FActive[size_t(channel)]; }
    void SetSingleShot(bool on) { FSingleShot = on; }

    void Append(int channel, std::span<const double> codes);
    // The next whole sweep into `sweep`; false when none is complete (or the single shot is over).
    bool Next(tSweep& sweep);
    // Every whole sweep that waits, keeping the last in `sweep` (what a screen shows of a block);
    // false when none was complete.
    bool Newest(tSweep& sweep);
    // The next SweepLength codes of one active channel alone (read-outs that average a packet
    // per channel); false when fewer wait.
    bool NextPacket(int channel, std::vector<double>& codes);
    // A new run: empty queues, and the single shot may show a sweep again.
    void Restart();

    size_t Waiting(int channel) const;
    bool SingleShotDone() const { return FDone; }

private:
    std::array<tCodeQueue, 2> FQueues;
    std::array<bool, 2> FActive{true, true};
    size_t FLength = 1024;
    bool FSingleShot = false;
    bool FDone = false;
};
