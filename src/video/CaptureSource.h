#pragma once
#include "video/AviWriter.h"
#include "video/CaptureInput.h"
#include "video/FFmpeg.h"
#include "video/VideoDevices.h"

#include <QImage>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// A running capture device. Start() opens it on the calling thread (so a device that cannot be
// opened fails there), then a thread of its own reads and decodes the frames to RGB888, keeps the
// latest one and a counter, and feeds the AVI writer while recording. The GUI learns of new frames
// by the queued signal NewFrame (at most one waiting at a time) and copies the latest frame when it
// wants it; the thread never touches a widget. A device that fails mid-stream ends the thread,
// finishes the recording and leaves its error in Error().
class tCaptureSource : public QObject {
    Q_OBJECT
public:
    explicit tCaptureSource(tVideoDevice device, tCaptureFormat format = {}, QObject* parent = nullptr);
    ~tCaptureSource() override;

    // Opens the device and starts reading; throws Exception when the device cannot be opened.
    void Start();
    // Ends the reading promptly (a blocking read is interrupted) and finishes a recording.
    void Stop();
    bool IsRunning() const { return FRunning; }

    const tVideoDevice& Device() const { return FDevice; }
    // Known after Start().
    QSize FrameSize() const { return FSize; }
    // The device's nominal rate (25 when it names none); known after Start().
    AVRational FrameRate() const { return FRate; }
    // The format the device streams in, as the format choices name it; known after Start().
    tCaptureFormat RunningFormat() const;

    // A copy of the latest frame; false (and `frame` untouched) before the first one.
    bool LatestFrame(QImage& frame) const;
    uint64_t FrameCounter() const;
    // Why the device stopped by itself; empty while it runs or after Stop().
    QString Error() const;

    // Starts writing the frames into an AVI file at the device's size and nominal rate; throws
    // Exception when the file cannot be created. A recording already running is finished first.
    void StartRecording(const QString& fileName, const tVideoCompressor& compressor);
    // Writes the frames into `writer`, which other sources may share (the sound of the recording).
    void StartRecording(std::shared_ptr<tAviWriter> writer);
    // Finishes the recording (the shared file too); throws Exception when its end could not be written.
    void StopRecording();
    // Writes no more pictures into the recording, leaving its finishing to its other owner.
    void LeaveRecording();
    bool IsRecording() const;
    // Why the recording ended by itself (a full disk, the device failing); empty otherwise.
    QString RecordingError() const;

    // Frames the writer took into the current or last recording (not those it dropped).
    int64_t RecordedSlots() const;

signals:
    void NewFrame();
    // The device ended by itself (Error() tells why); queued like NewFrame.
    void Failed();
    // Writing the recording failed and it ended (RecordingError() and the writer tell why); queued.
    void RecordingFailed();

private:
    void Run();
    // `capturedUs`: when the picture was taken (steady clock); 0 for when it came.
    void Deliver(const QImage& image, int64_t capturedUs = 0);
    void EndRecording(const QString& error);
    void NotifyNewFrame();

    tVideoDevice FDevice;
    tCaptureFormat FFormat;
    QSize FSize;
    AVRational FRate{25, 1};
    QString FPixelFormat;

    tCaptureInput FInput;
    std::thread FThread;
    tStopSignal FStop;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FNotifyPending{false};

    mutable std::mutex FFrameMutex; // the latest frame, the counter and the error
    QImage FLatest;
    uint64_t FCounter = 0;
    QString FError;

    mutable std::mutex FRecordMutex; // the writer and its error
    std::shared_ptr<tAviWriter> FWriter;
    QString FRecordingError;
    int64_t FRecordedSlots = 0;
};
