#pragma once
// The cost of a live run: sensor windows opened from a simulated hub's sensor list, drawing the
// hub's frames for a fixed stretch of hub time, in this process.
#include <QByteArray>
#include <QList>
#include <QString>

struct tLiveCase {
    const char* Name;
    QList<QByteArray> Models; // one a port, in port order
    int FramePeriodMs;
    double Guide;             // CPU seconds per second of run
};

struct tLiveOptions {
    double HubSeconds = 10;   // the run's length in the hub's own time (frames sent x period)
    QString RecordFile;       // keeps every frame's bytes per port, for a replay
    QString ShotsDir;         // pictures of the windows at the end
};

struct tLiveResult {
    bool Ok = false;
    QString Error;
    double CpuPerSecond = 0;        // the program's threads, the hub's left out
    double ReplotsPerWindow = 0;    // per window and second of run, the mean over the windows
    double TicksPerSecond = 0;      // data-timer ticks
    int Windows = 0;
};

const QList<tLiveCase>& LiveCases();

tLiveResult RunLive(const tLiveCase& c, const tLiveOptions& options);

// Opens the case's windows without a run, hands them the recorded frames ten at a time (a data
// tick at 5 ms frames) and saves a picture of each window into `shotsDir`: the same moment of
// the same data for pictures taken before and after a change to the drawing.
bool ReplayLive(const tLiveCase& c, const QString& recordFile, const QString& shotsDir, QString& error);
