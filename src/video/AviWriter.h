#pragma once
#include "video/AudioCompressors.h"
#include "video/AudioEncoder.h"
#include "video/FFmpeg.h"
#include "video/VideoCompressors.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// The picture of a recording: frame size, a constant rate and the compressor.
struct tVideoTrack {
    QSize Size;
    AVRational FrameRate{25, 1};
    tVideoCompressor Compressor;
};

// The sound of a recording: 16-bit samples at this rate and channel count, and the compressor
// ("Отсутствует" keeps them as they are).
struct tAudioTrack {
    int SampleRate = 0;
    int Channels = 0;
    tAudioCompressor Compressor = tAudioCompressor::Pcm();
};

// Writes an AVI file of a video stream at a constant frame rate and, optionally, a sound stream
// (the second stream) interleaved with it. Frames come as images (any format; another size is
// scaled) with the time they were captured: each goes into the frame slot of its time, slots
// without a frame stay empty (the file keeps wall time; with sound the frame before is repeated
// there), and a second frame for a slot already written is dropped. Where there is sound it is the master clock: the time of a frame is read on
// the sound's clock (the samples written, carried on by the steady clock between two blocks), so
// the pictures stay with the sound however the two clocks drift, and at the end the shorter
// stream is made up (the last frame repeated, or silence) so that both last as long, within one
// frame. The file is finished (trailer and index) by Close() or, at the latest, by the destructor.
// It is written beside its name and takes that name only when the recording ended well: after a
// failure the file of that name stays as it was and what was recorded is kept, playable, under the
// temporary's name (tRecordingFile). Any thread may call; the calls are serialised.
struct tAviOutput;

class tAviWriter {
public:
    // Creates the file and writes its header. Throws Exception when the file cannot be created or
    // the video encoder refuses the size or rate; nothing is left open or behind then.
    tAviWriter(const QString& fileName, QSize size, AVRational frameRate, const tVideoCompressor& compressor);
    // Either track may be missing, not both.
    tAviWriter(const QString& fileName, const std::optional<tVideoTrack>& video, const std::optional<tAudioTrack>& audio);
    ~tAviWriter();
    tAviWriter(const tAviWriter&) = delete;
    tAviWriter& operator=(const tAviWriter&) = delete;

    // Writes `image` into the slot of `captureTimeUs` (microseconds of the steady clock; the
    // first frame or sound block written is time 0). False when the frame was dropped because its
    // slot is taken. Throws Exception when writing fails (a full disk) or the file is closed.
    bool Write(const QImage& image, int64_t captureTimeUs);
    // Writes `image` into the slot after the last one written.
    void Write(const QImage& image);
    // Writes `frames` samples of every channel (interleaved, 16-bit, in the track's format) that
    // came in at `arrivalUs`, the time of their last sample. Throws like Write.
    void WriteAudio(const int16_t* samples, int64_t frames, int64_t arrivalUs);
    // Drains the encoders, writes the trailer and puts the file in its place; after a failure it
    // writes the trailer of what got in and keeps that. Throws when closing itself fails (the file
    // is then kept as it stands); a failure told by Write is not told again. Further calls do nothing.
    void Close();

    bool IsOpen() const;
    // Slots covered so far: the last slot written + 1.
    int64_t FrameSlots() const;
    // Sound samples (of every channel) written so far.
    int64_t AudioSamples() const;
    // The sound's compressor in use (PCM where the one asked for refused the format); null without sound.
    const tAudioCompressor* AudioCompressor() const { return FAudio ? &FAudio->Compressor() : nullptr; }
    const QString& FileName() const { return FFileName; }
    // Once closed, where the recording is: FileName() after one that ended well, the temporary beside
    // it that keeps what a failed one got, or nothing when a failed one got nothing.
    QString KeptFileName() const;
    // The first failure of the recording, with the file's name; empty while all went well.
    QString Failure() const;
    QSize Size() const { return FSize; }
    AVRational FrameRate() const { return FFrameRate; }

private:
    void OpenVideo(const tVideoTrack& video);
    bool WriteFrame(const QImage& image, int64_t captureTimeUs);
    void WriteSound(const int16_t* samples, int64_t frames, int64_t arrivalUs);
    void Encode(const QImage& image, int64_t slot);
    // With sound, repeats the last frame into the slots up to `slot` that no frame took.
    void FillSlotsBefore(int64_t slot);
    // Sends `frame` (null drains) and writes every packet the encoder gives back.
    void SendToEncoder(AVFrame* frame);
    void Mux(AVPacket& packet);
    // Runs a write; a failure of it is the recording's failure.
    template <class F>
    auto Checked(F&& write);
    void MarkTimeZero(int64_t us);
    // The sound's clock at the steady time `us`, in microseconds from time 0; never going back.
    int64_t AudioClockUs(int64_t us);
    int64_t SamplesUs(int64_t samples) const;
    // Makes the shorter stream up to the longer one.
    void MatchDurations();
    void Open(const std::optional<tVideoTrack>& video, const std::optional<tAudioTrack>& audio);
    // Throws the failure to write the file: the reason in Russian, or that of an FFmpeg result.
    [[noreturn]] void Fail(const QString& reason) const;
    [[noreturn]] void Fail(int code) const;
    // `message` naming the file, as every failure of the writer does.
    QString Named(const QString& message) const;

    mutable std::mutex FMutex;
    QString FFileName;
    std::unique_ptr<tAviOutput> FOutput; // outlives the context that writes into it
    int64_t FBound = 0;                  // how large the file can grow with what the muxer was given
    int64_t FMuxed = 0;                  // packets the muxer took
    QString FFailure;
    QString FKept;
    QSize FSize;
    AVRational FFrameRate{25, 1};
    tOutputContext FContext;
    tCodecContext FEncoder;
    AVStream* FStream = nullptr;
    std::unique_ptr<tAudioEncoder> FAudio;
    tFramePtr FFrame;
    tPacketPtr FPacket;
    tFrameConverter FConverter;
    bool FHasTimeZero = false;
    int64_t FTimeZeroUs = 0;
    bool FAudioStarted = false;
    int64_t FAudioAnchorUs = 0; // when the last sound block came in
    int64_t FAudioClockUs = 0;  // the last clock reading handed out
    int64_t FLastSlot = -1;
    QImage FLastImage;
};

// A recording whose writing failed (a full disk, or the file closed because the other stream's device
// failed) ends here: `error` keeps why, the file is finished as far as it goes and `writer` is let go.
// A failure to close after that is not told over the first one.
void AbandonRecording(std::shared_ptr<tAviWriter>& writer, QString& error, const QString& why);
