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
