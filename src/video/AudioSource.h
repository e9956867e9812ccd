#pragma once
#include "video/AudioDevices.h"
#include "video/AviWriter.h"
#include "video/CaptureInput.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class tAudioOutput;

// A running sound capture device. Start() opens it on the calling thread (so a device that cannot
// be opened fails there), then a thread of its own reads the sound, converts it to 16-bit
// interleaved samples and hands each block to the loudspeaker while monitoring and to the AVI
// writer while recording. A device that fails or ends mid-stream ends the thread, finishes the
// recording (the file is playable up to there), leaves its error in Error() and emits Failed.
class tAudioSource : public QObject {
    Q_OBJECT
public:
    explicit tAudioSource(tAudioDevice device, tAudioFormat format = {}, QObject* parent = nullptr);
    ~tAudioSource() override;

    // Opens the device and starts reading; throws Exception when the device cannot be opened.
    void Start();
    // Ends the reading promptly and lets go of the recording (the file stays with its other owners).
    void Stop();
    bool IsRunning() const { return FRunning; }

    const tAudioDevice& Device() const { return FDevice; }
    // The rate and channels the device gives; known after Start().
    tAudioFormat Format() const { return FActual; }

    // Plays what the device hears through the default output (silently nothing where there is none).
    void SetMonitor(bool on);
    bool IsMonitoring() const;

    // Writes the sound into `writer`, whose sound track has this source's format.
    void StartRecording(std::shared_ptr<tAviWriter> writer);
    // Ends the recording at `untilUs` (steady clock): the device hands on a block once it has it
    // whole, so this waits (a bounded time) for the block that holds that moment, writes it up to
    // there and lets go of the writer.
    void FinishRecording(int64_t untilUs);
    bool IsRecording() const;
    QString RecordingError() const;

    // Samples (of every channel) heard since Start().
    int64_t SampleCounter() const { return FSamples; }
    // Why the device stopped by itself; empty while it runs or after Stop().
    QString Error() const;

signals:
    // The device ended by itself (Error() tells why); queued.
    void Failed();

private:
    void Run();
    // `heardUs`: when the last sample was heard (steady clock); 0 for when it came.
    void Deliver(const int16_t* samples, int64_t frames, int64_t heardUs = 0);
    void EndRecording(const QString& error);

    tAudioDevice FDevice;
    tAudioFormat FFormat;
    tAudioFormat FActual;
    tCaptureInput FInput;
    std::thread FThread;
    tStopSignal FStop;
    std::atomic<bool> FRunning{false};
    std::atomic<int64_t> FSamples{0};

    mutable std::mutex FMutex; // the error, the loudspeaker and the writer
    QString FError;
    std::unique_ptr<tAudioOutput> FOutput;
    std::shared_ptr<tAviWriter> FWriter;
    int64_t FRecordUntilUs = INT64_MAX; // the recording ends with the sound heard up to here
    std::condition_variable FRecordingEnded;
    QString FRecordingError;
};
