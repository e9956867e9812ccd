#pragma once
#include <QPointF>
#include <QStringList>
#include <vector>

class tSeriesView;

// How a rate window finds the periods of its signal: the table both windows configure.
struct tRateRule {
    double StartTime = 0;  // no detection before the curve's last point reaches this time (s)
    double Window = 0;     // the minimum and maximum are taken over this much of the curve (s)
    double Level = 0.5;    // the threshold's place between minimum (0) and maximum (1)
    // Threshold and values compared in rounded tenths (RoundValue of ten times the value), the
    // crossing strictly below the earlier point; else the values as they are, both ends included.
    bool Tenths = false;
    double MinPeriod = 0;        // a closing crossing lies at least (or, with Exclusive, more than)
    bool MinPeriodExclusive = false; // this long after the open one
    bool Chain = false;          // a closing crossing opens the next period; else the next crossing does
    bool DetailedLog = false;    // the rate's log line names both values and the rate

    static tRateRule Breathing();
    static tRateRule Pulse();
};

// Rate points per minute from the downward crossings of a threshold set from the recent minimum
// and maximum of a curve. Fed the whole curve after every block, it scans only the points added
// since the previous scan; each closed period gives the point (start of the period, 60 / period).
// Pure: the window plots the points and writes the log lines.
class tRateDetector {
public:
    struct tResult {
        std::vector<QPointF> Points; // (t1, rate) in finding order
        QStringList LogLines;
    };

    explicit tRateDetector(const tRateRule& rule) : FRule(rule) { Reset(); }

    // A run starts: no open crossing, the scan from the third point.
    void Reset();
    tResult Feed(const tSeriesView& Curve);

    double Min() const { return FMin; }
    double Max() const { return FMax; }
    double Threshold() const { return FThreshold; }
    double T1() const { return FT1; }
    double T2() const { return FT2; }
    const tRateRule& Rule() const { return FRule; }

private:
    bool Crosses(double Before, double After) const;

    tRateRule FRule;
    double FMin = 0, FMax = 0, FThreshold = 0;
    double FT1 = -1, FT2 = -1;
    int FScanFrom = 2;
};
