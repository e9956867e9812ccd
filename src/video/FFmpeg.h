#pragma once
// Owning holders for the FFmpeg objects the video layer uses, and the few conversions shared by
// the reader, the writer and the capture source. Every FFmpeg object lives in one of these, so an
// exception on any path frees it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

struct tInputContextDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct tOutputContextDeleter {
    void operator()(AVFormatContext* c) const;
};
struct tCodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct tFrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct tPacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct tSwrDeleter {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct tSwsDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};

using tInputContext = std::unique_ptr<AVFormatContext, tInputContextDeleter>;
using tOutputContext = std::unique_ptr<AVFormatContext, tOutputContextDeleter>;
using tCodecContext = std::unique_ptr<AVCodecContext, tCodecContextDeleter>;
using tFramePtr = std::unique_ptr<AVFrame, tFrameDeleter>;
using tPacketPtr = std::unique_ptr<AVPacket, tPacketDeleter>;
using tResampler = std::unique_ptr<SwrContext, tSwrDeleter>;

// Options handed to an FFmpeg open call; what the call did not take is freed with the holder.
struct tDictionary {
    AVDictionary* Dict = nullptr;
    tDictionary() = default;
    tDictionary(const tDictionary&) = delete;
    tDictionary& operator=(const tDictionary&) = delete;
    ~tDictionary() { av_dict_free(&Dict); }
    void Set(const char* key, const QString& value) { av_dict_set(&Dict, key, value.toUtf8().constData(), 0); }
};

// Microseconds of the steady clock, the time base of capture times.
int64_t SteadyNowUs();

// Allocations that fail throw Exception "недостаточно памяти".
tFramePtr NewFrame();
tPacketPtr NewPacket();

// FFmpeg's own text for an error code (English), for the log.
QString FFmpegLogText(int code);
// The reason of an FFmpeg failure for the user: a few Russian words ("нет места на диске",
// "неверные данные", ...; "ошибка FFmpeg с кодом N" for a code without its own), to stand after a
// colon or in brackets. FFmpeg's own words go to the log.
QString FFmpegErrorText(int code);

// Sends `frame` to `encoder` (null drains it) and hands every packet it gives back to `write`,
// timed in `stream`'s time base and marked with its index. Throws Exception "<what>: <reason>" when
// the encoder fails.
void EncodeInto(AVCodecContext& encoder, AVFrame* frame, AVStream& stream, AVPacket& packet,
                const std::function<void(AVPacket&)>& write, const QString& what);

// Makes the capture and sound devices (V4L2, ALSA, PulseAudio, lavfi) known to FFmpeg and keeps its log to errors; safe to
// call from any thread, any number of times. Everything of the video layer calls it first.
void InitFFmpeg();

// Frames larger than this are refused before anything of their size is allocated: a damaged or
// hostile header must not make the program ask for gigabytes.
constexpr int kMaxFrameSide = 8192;
bool FrameSizeAcceptable(int width, int height);

// Converts decoded frames to RGB888 images and images to the pixel format of an encoder; keeps its
// scaler between calls (sws_getCachedContext), so one converter per stream.
class tFrameConverter {
public:
    tFrameConverter() = default;
    tFrameConverter(const tFrameConverter&) = delete;
    tFrameConverter& operator=(const tFrameConverter&) = delete;
    ~tFrameConverter();

    // A deep RGB888 copy of `frame`; a null image when the scaler refuses the frame.
    QImage ToImage(const AVFrame& frame);
    // `image` (any format, any size) into `frame`, whose format, width and height are already set
    // and whose buffers are allocated. False when the scaler refuses.
    bool ToFrame(const QImage& image, AVFrame& frame);

private:
    SwsContext* FContext = nullptr;
};
