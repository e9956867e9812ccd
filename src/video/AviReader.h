#pragma once
#include "video/FFmpeg.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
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
// slot shows the frame before it). The demuxer and decoder stay open with the file; a step forward
// decodes on from where the last frame was read, anything else seeks to the key frame at or before
// the wanted frame first (or, in a file without an index, starts again from the beginning).
// Every failure throws Exception with the texts the camera window has always shown for AVI errors.
class tAviReader {
public:
    explicit tAviReader(const QString& fileName);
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
        int64_t Pts = 0;
    };

    void Open();
    void FillInfo();
    int64_t CountPackets();
    bool CanDecodeOnTo(int64_t n) const;
    void SeekTo(int64_t n);
    std::optional<tDecoded> DecodeNext();
    void ResetDecodeState();

    QString FFileName;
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
    int64_t FNextFallbackPts = 0;
    std::function<void(int64_t)> FSeekHook;
};
