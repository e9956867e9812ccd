#pragma once
#include "video/FFmpeg.h"
#include "video/VideoCompressors.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

// Writes an AVI file of one video stream at a constant frame rate. Frames come as images (any
// format; another size is scaled) with the time they were captured: each goes into the frame slot
// of its time, slots without a frame stay empty (the file keeps wall time), and a second frame for
// a slot already written is dropped. The file is finished (trailer and index) by Close() or, at the
// latest, by the destructor.
class tAviWriter {
public:
    // Creates the file and writes its header. Throws Exception when the file cannot be created or
    // the encoder refuses the size or rate; nothing is left open then.
    tAviWriter(const QString& fileName, QSize size, AVRational frameRate, const tVideoCompressor& compressor);
    ~tAviWriter();
    tAviWriter(const tAviWriter&) = delete;
    tAviWriter& operator=(const tAviWriter&) = delete;

    // Writes `image` into the slot of `captureTimeUs` (microseconds of a steady clock; the first
    // frame written is slot 0). False when the frame was dropped because its slot is taken.
    // Throws Exception when writing fails (a full disk); the file stays open for Close().
    bool Write(const QImage& image, int64_t captureTimeUs);
    // Writes `image` into the slot after the last one written.
    void Write(const QImage& image);
    // Drains the encoder and writes the trailer; closes the file even when that fails, then throws.
    // Further calls do nothing.
    void Close();

    bool IsOpen() const { return FContext != nullptr; }
    // Slots covered so far: the last slot written + 1.
    int64_t FrameSlots() const { return FLastSlot + 1; }
    const QString& FileName() const { return FFileName; }
    QSize Size() const { return FSize; }
    AVRational FrameRate() const { return FFrameRate; }

private:
    void Encode(const QImage& image, int64_t slot);
    // Sends `frame` (null drains) and writes every packet the encoder gives back.
    void SendToEncoder(AVFrame* frame);
    [[noreturn]] void Fail(const QString& what, int code) const;

    QString FFileName;
    QSize FSize;
    AVRational FFrameRate;
    tOutputContext FContext;
    tCodecContext FEncoder;
    AVStream* FStream = nullptr;
    tFramePtr FFrame;
    tPacketPtr FPacket;
    tFrameConverter FConverter;
    bool FHasFirstTime = false;
    int64_t FFirstTimeUs = 0;
    int64_t FLastSlot = -1;
};
