/*
 * Collects the codes of two channels in queues and hands them out in pieces of a fixed length.
 * Append fills a queue, Next takes equal pieces from the active channels together, and NextPacket
 * takes from one queue alone. The done flag set by a single shot blocks Append and Next until
 * Restart.
 */
#include "windows/SweepFramer.h"

#include <algorithm>

void tCodeQueue::Append(std::span<const double> codes)
{
    // At most as many codes are moved as were taken: with 10 stored and 6 taken, 4 move.
    if (FHead > 0 && FHead >= Size()) {
        FCodes.erase(FCodes.begin(), FCodes.begin() + std::ptrdiff_t(FHead));
        FHead = 0;
    }
    FCodes.insert(FCodes.end(), codes.begin(), codes.end());
}

void tCodeQueue::Drop(size_t n)
{
    FHead += std::min(n, Size());
    if (FHead == FCodes.size())
        Clear();
}

void tCodeQueue::Clear()
{
    FCodes.clear();
    FHead = 0;
}

void tSweepFramer::SetSweepLength(size_t length)
{
    // A length of 0 would let Next succeed on empty queues and Newest loop forever.
    FLength = std::max<size_t>(1, length);
}

void tSweepFramer::SetActive(bool channel0, bool channel1)
{
    FActive = {channel0, channel1};
    for (size_t c = 0; c < 2; ++c)
        if (!FActive[c])
            FQueues[c].Clear();
}

void tSweepFramer::Append(int channel, std::span<const double> codes)
{
    if (!IsActive(channel) || FDone || codes.empty())
        return;
    FQueues[size_t(channel)].Append(codes);
}

bool tSweepFramer::Next(tSweep& sweep)
{
    if (FDone || !(FActive[0] || FActive[1]))
        return false;
    // Both queues are checked before either is touched, so a refused call leaves the channels in
    // step and the caller's sweep unchanged.
    for (size_t c = 0; c < 2; ++c)
        if (FActive[c] && FQueues[c].Size() < FLength)
            return false;
    for (size_t c = 0; c < 2; ++c) {
        sweep.Codes[c].clear();
        if (!FActive[c])
            continue;
        // The span points into the queue, so it is copied out before Drop.
        const std::span<const double> front = FQueues[c].Front(FLength);
        sweep.Codes[c].assign(front.begin(), front.end());
        FQueues[c].Drop(FLength);
    }
    if (FSingleShot) {
        FDone = true;
        for (tCodeQueue& q : FQueues)
            q.Clear();
    }
    return true;
}

// Relies on Next leaving the sweep alone when it fails; in single shot the second Next fails, so
// the first sweep is the one kept.
bool tSweepFramer::Newest(tSweep& sweep)
{
    bool any = false;
    while (Next(sweep))
        any = true;
    return any;
}

bool tSweepFramer::NextPacket(int channel, std::vector<double>& codes)
{
    if (!IsActive(channel) || FQueues[size_t(channel)].Size() < FLength)
        return false;
    tCodeQueue& q = FQueues[size_t(channel)];
    const std::span<const double> front = q.Front(FLength);
    codes.assign(front.begin(), front.end());
    q.Drop(FLength);
    return true;
}

void tSweepFramer::Restart()
{
    for (tCodeQueue& q : FQueues)
        q.Clear();
    FDone = false;
}

size_t tSweepFramer::Waiting(int channel) const
{
    return channel >= 0 && channel < 2 ? FQueues[size_t(channel)].Size() : 0;
}
