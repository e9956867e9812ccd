#pragma once
// A simulated directly attached sensor that streams one decimal value over and over: its stream's
// bytes are known in advance.
#include "hubsim/HubConfig.h"

inline hubsim::tHubConfig ConstantDirectSensor(double value, int decimals, int periodUs)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"D357"}, true);
    hubsim::tPortConfig& port = config.Ports[0];
    port.Wave.Wave = hubsim::eWave::Constant;
    port.Wave.Min = port.Wave.Max = value;
    port.Decimals = decimals;
    port.Period = periodUs;
    port.Channels = 1;
    port.Stream = hubsim::eStream::Decimal;
    return config;
}

// A directly attached sensor that streams slowly: the value 5 is the one byte 0x5C, one every
// `gapMs` from 5 ms after its start.
inline hubsim::tHubConfig SlowDirectSensor(int gapMs)
{
    hubsim::tHubConfig config = ConstantDirectSensor(5, 0, gapMs * 1000);
    config.FramePeriodMs = gapMs;
    config.StreamDelayMs = 5;
    return config;
}
