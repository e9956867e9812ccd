#pragma once
#include <QString>

// The sweep of the two-channel oscilloscopes: from the sweep choice (milliseconds per division),
// the channels in use and the mode, the sampling period and the samples per division. A screen
// is ten divisions plus the closing sample; a trigger position of k divisions keeps k divisions
// of samples from before the trigger.
struct tScopeSweep {
    int Period = 20;           // µs per sample
    int PointsPerDivision = 0; // samples per division

    int PacketSize() const { return 10 * PointsPerDivision + 1; }
    int History(int Position) const { return PointsPerDivision * Position; }
};

// The item index of the single-shot mode in the oscilloscopes' mode lists.
constexpr int ScopeSingleShotMode = 2;

// Index: the item of the sweep list "0.1" .. "100" (0..9); Text: its text. The single-shot mode
// samples faster; one channel alone (or none) samples "0.5" at 20 µs, and at "1" in the single
// shot takes 125 samples per division. Outside the list the period is 20 µs and the samples per
// division come from Text; a Text that is no number raises EConvertError.
tScopeSweep ScopeSweep(int Index, const QString& Text, bool BothChannels, int Mode);
