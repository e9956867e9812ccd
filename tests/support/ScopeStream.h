#pragma once
#include "hubsim/Encoding.h"

#include <QByteArray>

// A two-channel oscilloscope's share of the stream for one sweep of 101 samples: channel 1 rising
// by 40 codes a sample from 0, channel 2 falling by 40 from 4095, sample by sample as the sensor
// interleaves them, with a value for the decoder's channel 2 in the middle (no oscilloscope
// channel: it is dropped).
inline QByteArray InterleavedScopeSweep()
{
    QByteArray bytes;
    for (int i = 0; i <= 100; ++i) {
        bytes += hubsim::EncodeDecimal(i * 40, 0, 0);
        bytes += hubsim::EncodeDecimal(4095 - i * 40, 0, 1);
        if (i == 50)
            bytes += hubsim::EncodeDecimal(7, 0, 2);
    }
    return bytes;
}
