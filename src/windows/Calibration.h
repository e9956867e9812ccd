#pragma once
#include <QPointF>
#include <array>
#include <map>
#include <optional>
#include <vector>

// A sensor's calibration table copied to the computer: ADC code -> value, ordered by code.
using tCalibrationTable = std::map<int, double>;

// Converts a raw ADC code with the table: linear between the two points around Raw (the first
// point from the second on whose code is at least Raw, and the one before it), the first or
// last segment extended outside the table, the result kept within TableMin..TableMax. A table of
// fewer than two points cannot interpolate: Raw comes back unchanged.
double Calibrate(const tCalibrationTable& Table, double Raw, double TableMin, double TableMax);

// The packet mode of calibrated windows: calibrated values gather into packets of Timeout
// seconds; after a jump of at least Deflection the next PacketCount packets are drawn value by
// value, the others as one mean point each.
struct tPacketSettings {
    double Period = 0.02;    // sampling period, s
    double Timeout = 0.02;   // packet length, s
    double Deflection = 1.0; // jump that restarts the detailed packets
    int PacketCount = 1;
};

class tPacketState {
public:
    static constexpr int Capacity = 2000;

    // A new run: an empty packet, no sample seen, detail used up.
    void Restart(int PacketCount);
    // Takes one calibrated value. When it closes the packet, the points to draw are appended to
    // Points (X continues from LastX, the curve's last X, or starts at 0 on an empty curve) and
    // true comes back. A packet that would pass Capacity values closes early.
    bool Add(double Y, const tPacketSettings& Settings, std::optional<double> LastX, std::vector<QPointF>& Points);

    int Length() const { return FLength; }
    int Index() const { return FIndex; }

private:
    std::array<double, Capacity> FValues{};
    int FLength = 0;
    double FSum = 0;
    bool FFirstSample = true;
    int FIndex = 0;
};
