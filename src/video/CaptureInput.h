#pragma once
#include "video/FFmpeg.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// The stop request of a reading thread, and the only way it sleeps: every wait ends at once when
// a stop is raised, so stopping never waits out a pause.
class tStopSignal {
public:
    void Raise();
    void Clear() { FStop = false; }
    bool Raised() const { return FStop.load(); }
    // Sleeps up to `us` microseconds; false when a stop ended the wait (or was already raised).
    bool WaitUs(int64_t us);
    // For FFmpeg's interrupt callback: a blocking read ends when a stop is raised.
    AVIOInterruptCB Interrupt();

private:
    static int Interrupted(void* self);

    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::condition_variable FWake;
};

// A generated source gives its frames as fast as they can be made, a device at its own rate: the
// pacer says how long to hold a frame back so that it comes at its time after the first.
class tPacer {
public:
    // Microseconds to wait before handing on the frame of `pts` that lasts `duration` (both in
    // `timeBase`): it is due when it ends, counted from the start of the first frame, as a device
    // hands on what it captured once it has it. A jump back starts the count again.
    int64_t Delay(int64_t pts, AVRational timeBase, int64_t duration = 0);
    // When the frame last given to Delay was due (steady clock, microseconds): its capture time.
    int64_t DueUs() const { return FDueUs; }
    // When the stream started (steady clock, microseconds); 0 before the first frame.
    int64_t StartUs() const { return FStartUs; }

private:
    int64_t FFirstPts = AV_NOPTS_VALUE;
    int64_t FStartUs = 0;
    int64_t FDueUs = 0;
};

// An opened capture device: its demuxer and the decoder of its best stream of one kind.
struct tCaptureInput {
    tInputContext Context;
    tCodecContext Decoder;
    int StreamIndex = -1;

    AVStream& Stream() const { return *Context->streams[StreamIndex]; }
    // Reads and decodes until a stop or the end of the device, handing each decoded frame of the
    // stream to `take` (which may keep nothing of it after it returns). Returns why the device
    // ended by itself, in Russian (`endedText` when it simply ended); empty after a stop.
    QString Read(tStopSignal& stop, const QString& endedText, const std::function<void(AVFrame&)>& take);
};

// Opens the device `url` through the FFmpeg input format `formatName` ("video4linux2", "alsa",
// "pulse", "lavfi") with `options`, and the decoder of its best stream of `type`. Throws Exception
// with the reason in Russian (without the device's name) when any step fails.
tCaptureInput OpenCaptureInput(const char* formatName, const QByteArray& url, tDictionary& options,
                               AVIOInterruptCB interrupt, AVMediaType type);
