#pragma once
#include "video/FFmpeg.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// What the Windows-era file-information record of an AVI file holds. Scale / rate is the duration
// of one frame in seconds; length is the number of frames.
struct tAviFileInfo {
    uint32_t dwMaxBytesPerSec = 0;
    uint32_t dwFlags = 0;
    uint32_t dwCaps = 0;
    uint32_t dwStreams = 0;
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0;
    uint32_t dwLength = 0;
    uint32_t dwEditCount = 0;
    QString szFileType;
};

// Reads single frames of an AVI file, exactly: Frame(n) is the picture of frame slot n (an empty
// slot shows the picture before it; in a whole file the slots after the last picture show the last
// one). The demuxer and decoder stay open with the file; a step forward decodes on from where the
// last frame was read, anything else seeks to a key frame before the wanted frame first (or, in a
// file without an index, starts again from the beginning).
//
// An AVI file keeps its chunks in decode order and no presentation times: a chunk's number is its
// decode time. Without reordering a picture belongs to the slot of its own chunk. A stream with
// B-frames gives its pictures back in presentation order, each at the decode time of the chunk
// whose decoding let it out, which is its presentation time as FFmpeg's own tools stamp it. Those
// stamps are late by the encoder's reorder delay, so slots count from the first picture's stamp:
// the first picture is slot 0, and a gap in the stamps (frames the camera or the encoder dropped,
// written as empty chunks) is a gap in the slots. After a seek, the decoder drops or garbles the
// B-frames that lean on the group before its key frame, so decoding starts one key frame further
// back than needed and passes over what comes out before that key frame's own picture.
// A file that cannot be read throws EFOpenError, one that is no video the program can show
// Exception, each with the file's name and the reason in Russian; a frame the file does not have
// throws "Cannot get AVI frame", as the camera window has always said.
class tAviReader {
public:
    explicit tAviReader(const QString& fileName);
    // The same over a file already in memory; `name` only names it.
    tAviReader(QByteArray bytes, const QString& name);
    ~tAviReader();
    tAviReader(const tAviReader&) = delete;
    tAviReader& operator=(const tAviReader&) = delete;

    const QString& FileName() const { return FFileName; }
    const tAviFileInfo& Info() const { return FInfo; }
    int64_t FrameCount() const { return FInfo.dwLength; }
    // RGB888 picture of frame n (0 <= n < FrameCount()).
    QImage Frame(int64_t n);

    // Called with the wanted frame each time the reader has to seek or start again; tests count.
    void SetSeekHook(std::function<void(int64_t)> hook) { FSeekHook = std::move(hook); }

private:
    struct tDecoded {
        tFramePtr Frame;
        int64_t Slot = 0;
    };

    struct tMemoryFile;

    void Open();
    // Opens the demuxer on the file or on the bytes in memory; FFmpeg's result code.
    int OpenInput(const AVInputFormat* avi, AVFormatContext*& context);
    void FillInfo();
    int64_t CountPackets();
    bool CanDecodeOnTo(int64_t n) const;
    int SeekEntryFor(int64_t n) const;
    int KeyEntryBefore(int entry) const;
    void SeekTo(int64_t n);
    std::optional<tDecoded> DecodeNext();
    void SendNextPacket();
    std::optional<int64_t> SlotOf(const AVFrame& frame);
    void ResetDecodeState();

    QString FFileName;
    std::unique_ptr<tMemoryFile> FMemory; // outlives the demuxer reading it
    tInputContext FContext;
    tCodecContext FDecoder;
    AVStream* FStream = nullptr;
    tPacketPtr FPacket;
    tFrameConverter FConverter;
    tAviFileInfo FInfo;
    bool FHasIndex = false;
    bool FAtStart = true;     // nothing read since open or rewind
    bool FInputEnded = false; // the demuxer gave its last packet; the decoder is draining
    bool FDrained = false;    // the decoder gave its last frame
    std::optional<tDecoded> FCurrent; // the last frame handed out or passed over
    std::optional<tDecoded> FNext;    // a frame decoded ahead, past the last one asked for
    int64_t FNextChunk = 0;     // the chunk number of the next packet when the demuxer gives none
    int64_t FSkipUntilChunk = -1; // after a seek: pictures before this chunk's own are passed over
    int FSkipped = 0;             // how many were
    std::optional<int64_t> FLastSlot; // of the last picture decoded since the start or the seek
    bool FOrderKnown = false;   // the first picture came out, so the decoder knows whether it reorders
    bool FReorders = false;     // the stream has B-frames: slots come from presentation stamps...
    int64_t FFirstStamp = 0;    // ...counted from the first picture's
    std::function<void(int64_t)> FSeekHook;
};
