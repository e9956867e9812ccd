#pragma once
#include "video/FFmpeg.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
// one, and the slots before the first picture show the first). The demuxer and decoder stay open
// with the file; a step forward decodes on from where the last frame was read, anything else seeks
// to a key frame before the wanted frame first (or, in a file without an index, starts again from
// the beginning), and further back when the picture of the slot did not come out.
//
// An AVI file keeps its chunks in decode order and no presentation times: a chunk's number is its
// decode time, and a frame the writer had nothing for is an empty chunk. Without reordering a
// picture belongs to the slot of its own chunk. A stream with B-frames gives its pictures back in
// presentation order, each stamped with the chunk whose decoding let it out. The writer of such a
// stream stamps a picture's presentation time there, but its encoder dates the first chunks back
// by its reorder delay, and where that would begin before zero every stamp of the file is late by
// it: the slot is the stamp less that delay. The delay is the span the first pictures' stamps take
// for the decoder's reorder depth; a file whose first stamp lies beyond that span began late (its
// first frames are missing) and is not shifted, unless it was cut out of a longer one, which kept
// the shift: its first chunks lean on pictures the file does not hold, or it is H.264 copied out of
// another file whose first picture does not say x264 began there (where the file cannot tell a
// cut from a late start, it reads as one that began late). After a seek, the decoder drops or garbles the B-frames
// that lean on the group before its key frame, so decoding starts one key frame further back than
// needed and passes over what comes out before that key frame's own picture.
// Xvid and DivX are different: their writer puts each chunk at the frame fed to the encoder when
// the encoder gave it out, so the n-th picture belongs to the n-th frame fed in, at the chunk that
// stands for it (tEncoderInputs). One mapping serves every way of reading: each key frame's picture
// is the frame its VOP time says, whether decoding started there after a seek or came to it from
// before, and the pictures after it count on from it. A seek starts at the key frame of the slot's
// picture or before and passes over what comes out before that key frame; from the start of a file
// cut inside a run of P-frames, the pictures before its first key frame are the frames just before
// it, counted back from it (they lean on pictures the file lost and come out as the decoder makes
// them).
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
    void Survey();
    void ScanInputs();
    int64_t InputSlot(int64_t picture) const;
    std::optional<int64_t> KeyFrameAt(int64_t chunk) const;
    bool CanDecodeOnTo(int64_t n) const;
    int SeekEntryFor(int64_t n) const;
    int KeyEntryBefore(int entry) const;
    void SeekTo(int64_t n);
    void SeekToEntry(int entry);
    bool SeekFurtherBack(int64_t n);
    const tDecoded* DecodeOnTo(int64_t n);
    std::optional<tDecoded> DecodeNext();
    void SendNextPacket();
    std::optional<int64_t> SlotOf(const AVFrame& frame);
    void ResetDecodeState();
    void CountLeadPictures();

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
    int64_t FDataChunks = 0;    // chunks with data before the next packet
    int FStartEntry = -1;       // the index entry decoding started from; -1: the start of the file
    int64_t FSkipUntilChunk = -1; // after a seek: pictures before this chunk's own are passed over
    int FSkipped = 0;             // how many were
    std::optional<int64_t> FLastSlot; // of the last picture decoded since the start or the seek
    bool FReorders = false;     // the stream has B-frames: slots come from presentation stamps...
    int64_t FShift = 0;         // ...less the writer's shift
    bool FInputTimeline = false;   // Xvid and DivX: the n-th picture belongs to the n-th frame fed in...
    std::vector<int64_t> FInputs;  // ...at these chunks
    std::vector<std::pair<int64_t, int64_t>> FKeyFrames; // the chunk and frame of each key frame
    int64_t FPicture = 0;          // the frame of the next picture decoded
    bool FSkipToKey = true;        // pictures before the key frame decoding starts from are passed over
    bool FLeadCounted = false;        // the pictures before the first key frame were counted...
    std::optional<int64_t> FLeadFrom; // ...and the frame of the first of them, when they were
    std::function<void(int64_t)> FSeekHook;
};
