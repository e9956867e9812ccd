/*
 * Finds the periods of a growing curve and turns them into rates per minute. Each Feed sets the
 * threshold anew from the latest window, then looks for downward crossings among the points not
 * yet scanned; two crossings far enough apart close a period. The open crossing and the scan
 * position live on between calls, so a new curve needs Reset first.
 */
#include "sensors/calibrated/RateDetector.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "windows/MarkerReadout.h"

#include <algorithm>

tRateRule tRateRule::Breathing()
{
    return {.StartTime = 25, .Window = 25, .Level = 0.5, .Tenths = true, .MinPeriod = 0.5,
            .MinPeriodExclusive = false, .Chain = false, .DetailedLog = true};
}

tRateRule tRateRule::Pulse()
{
    return {.StartTime = 5.3, .Window = 5, .Level = 0.7, .Tenths = false, .MinPeriod = 0.2,
            .MinPeriodExclusive = true, .Chain = true, .DetailedLog = false};
}

void tRateDetector::Reset()
{
    FMin = 10000;
    FMax = -10000;
    FThreshold = 0;
    // -1 means no open crossing; a real one is never below StartTime, which is positive in both
    // rules.
    FT1 = FT2 = -1;
    FScanFrom = 2;
}

bool tRateDetector::Crosses(double Before, double After) const
{
    // With a threshold of 365, a step from 36.6 to 36.5 crosses (365 <= 365 < 366), while a
    // following 36.5 does not.
    if (FRule.Tenths)
        return RoundValue(10 * After) <= FThreshold && FThreshold < RoundValue(10 * Before);
    // A point exactly on the threshold can match twice, as the later and then as the earlier
    // value; the minimum period drops a second match that follows too soon.
    return After <= FThreshold && FThreshold <= Before;
}

tRateDetector::tResult tRateDetector::Feed(const tSeriesView& Curve)
{
    tResult result;
    const int n = Curve.Count();
    if (n == 0)
        return result;
    const int last = n - 1;
    const double tLast = Curve.X(last);
    // FScanFrom stays put here, so the first real scan still passes over these early points and
    // skips them by their time.
    if (tLast < FRule.StartTime)
        return result;

    FMin = 100000;
    FMax = -100000;
    // The last point is always inside the window, so both extremes get a real value.
    for (int i = last; i >= 0 && tLast - Curve.X(i) < FRule.Window; --i) {
        FMin = std::min(FMin, Curve.Y(i));
        FMax = std::max(FMax, Curve.Y(i));
    }
    const double level = FMin + (FMax - FMin) * FRule.Level;
    FThreshold = FRule.Tenths ? RoundValue(10 * level) : level;

    // A signal without swing has no periods: with both ends included every point of a flat line
    // would "cross" its own level.
    const bool swing = FMax > FMin;
    // Index i tests the pair i-2 and i-1, so the newest point waits for the next call. That call
    // starts at i = n with the pair n-2 and n-1, so no pair is missed or tested twice.
    for (int i = std::max(FScanFrom, 2); swing && i <= last; ++i) {
        const double before = Curve.Y(i - 2), after = Curve.Y(i - 1);
        if (!Crosses(before, after))
            continue;
        const double tc = Curve.X(i - 1);
        // Before the start time the window's minimum and maximum were not yet those of a full
        // window: crossings there open no period.
        if (tc < FRule.StartTime)
            continue;
        if (FT1 < 0) {
            FT1 = tc;
            result.LogLines << QStringLiteral("min=") + FormatFloat(QStringLiteral("0.00"), FMin) + QStringLiteral("\r\n") +
                                   QStringLiteral("max=") + FormatFloat(QStringLiteral("0.00"), FMax) + QStringLiteral("t1=") +
                                   FormatFloat(QStringLiteral("0.0000"), FT1);
            continue;
        }
        const double period = tc - FT1;
        // A crossing that comes too soon is dropped but FT1 stays open, so a later crossing can
        // still close the period.
        if (FRule.MinPeriodExclusive ? period <= FRule.MinPeriod : period < FRule.MinPeriod)
            continue;
        FT2 = tc;
        // Crossings at 30 s and 34 s give 60 / 4 = 15 per minute, plotted at 30 s.
        const double rate = 60 / (FT2 - FT1);
        result.Points.emplace_back(FT1, rate);
        QString line = QStringLiteral("t2=") + FormatFloat(QStringLiteral("0.0000"), FT2);
        if (FRule.DetailedLog)
            line += QStringLiteral(" curr=") + QString::number(RoundValue(10 * after)) + QStringLiteral(" prev=") +
                    QString::number(RoundValue(10 * before)) + QStringLiteral(" freq") +
                    FormatFloat(QStringLiteral("0.0000"), rate);
        result.LogLines << line;
        // Crossings at 6, 7 and 8 s give two periods when chained; otherwise only 6 to 7, and 8
        // opens the next.
        FT1 = FRule.Chain ? FT2 : -1;
    }
    FScanFrom = n;
    return result;
}
