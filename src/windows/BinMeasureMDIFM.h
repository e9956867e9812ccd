#pragma once
#include "windows/MeasureMDIFM.h"
#include "windows/StreamDecoders.h"

// The base of the sensor windows whose sensors send a bit stream (light gates, pulse counters):
// each block becomes four channels of 0/1 levels handed to AddValues, channel 3 first. Levels are
// shown without decimals. The decoder keeps nothing between blocks; windows of other variants
// override DecoderOptions().
class TfmBinMeasureMDI : public TfmMeasureMDI {
    Q_OBJECT
public:
    explicit TfmBinMeasureMDI(IMainServices* mainServices, QWidget* parent = nullptr);

    void ParseData(std::vector<unsigned char>& Data) override;

protected:
    virtual tBitStreamDecoder::tOptions DecoderOptions() const { return {}; }
};
