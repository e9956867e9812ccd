#pragma once
#include <vector>

// The item of cbInterpol ("АЦП") that shows the converter's raw codes: they are never shifted.
constexpr int kRawCodesItem = 2;

// The relative mode of the pressure and flow windows: the run's first raw sample becomes the
// zero that every later sample is read against. It is taken from the first batch that arrives
// while the curve is empty, once: the averaging (or a packet) can keep the curve empty over
// several batches, and each of them must not become the zero again.
class tRelativeZero {
public:
    double Offset() const { return FOffset; }
    // No offset, and the next batch on an empty curve may set one.
    void Reset()
    {
        FOffset = 0;
        FTaken = false;
    }
    // The offset stays, and the next batch on an empty curve may replace it (a new run).
    void Rearm() { FTaken = false; }
    // The offset becomes Batch's first value when the curve is empty and none was taken since the
    // last Reset.
    void Take(const std::vector<double>& Batch, bool CurveEmpty)
    {
        if (FTaken || !CurveEmpty || Batch.empty())
            return;
        FOffset = Batch.front();
        FTaken = true;
    }
    void Subtract(std::vector<double>& Values) const
    {
        for (double& v : Values)
            v -= FOffset;
    }

private:
    double FOffset = 0;
    bool FTaken = false;
};
