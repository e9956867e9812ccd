/*
 * Turns FFmpeg's C conventions into ones the video layer can use: failed allocations and encoder
 * errors become exceptions, and error codes become short reasons for the user. The allocators and
 * EncodeInto build their exception texts with FFmpegErrorText, which also logs FFmpeg's own
 * wording. Pictures pass through tFrameConverter, which keeps one scaler context for both
 * directions and reports failure by a null image or false instead of throwing. InitFFmpeg sets
 * process-wide state, so it comes before other use of the library.
 */
#include "video/FFmpeg.h"

#include "platform/Exception.h"
#include "services/LogFile.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
}

#include <chrono>
#include <mutex>

// avformat_free_context does not close the I/O context, so an output file has to be closed first,
// while the context's fields can still be read. No trailer is written here; that must happen
// before the holder lets go.
void tOutputContextDeleter::operator()(AVFormatContext* c) const
{
    // An output of our own (AVFMT_FLAG_CUSTOM_IO) is closed by its owner, not here.
    if (c->pb && !(c->oformat->flags & AVFMT_NOFILE) && !(c->flags & AVFMT_FLAG_CUSTOM_IO))
        avio_closep(&c->pb);
    avformat_free_context(c);
}

tFramePtr NewFrame()
{
    tFramePtr frame(av_frame_alloc());
    if (!frame)
        throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
    return frame;
}

tPacketPtr NewPacket()
{
    tPacketPtr packet(av_packet_alloc());
    if (!packet)
        throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
    return packet;
}

// The clock's starting point is arbitrary, so only differences between two values mean anything;
// they do not jump when the system time is changed.
int64_t SteadyNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString FFmpegLogText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The result can be ignored: for a code it does not know, av_strerror still fills the buffer
    // with a generic text.
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Each call writes a log line, so call it once per failure and keep the returned text.
QString FFmpegErrorText(int code)
{
    LogWrite(QStringLiteral("FFmpeg error %1: %2").arg(code).arg(FFmpegLogText(code)));
    switch (code) {
    case AVERROR(ENOSPC):
    case AVERROR(EDQUOT):
        return QStringLiteral("нет места на диске");
    case AVERROR(EACCES):
    case AVERROR(EPERM):
        return QStringLiteral("нет доступа");
    case AVERROR_INVALIDDATA:
        return QStringLiteral("неверные данные");
    case AVERROR(ENOMEM):
        return QStringLiteral("недостаточно памяти");
    case AVERROR(EINVAL):
    case AVERROR(ERANGE):
        return QStringLiteral("недопустимые параметры");
    case AVERROR_PATCHWELCOME:
    case AVERROR(ENOSYS):
    case AVERROR(EOPNOTSUPP):
    case AVERROR_ENCODER_NOT_FOUND:
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_MUXER_NOT_FOUND:
    case AVERROR_PROTOCOL_NOT_FOUND:
    case AVERROR_STREAM_NOT_FOUND:
    case AVERROR_OPTION_NOT_FOUND:
        return QStringLiteral("неподдерживаемый формат");
    case AVERROR(EIO):
        return QStringLiteral("ошибка ввода-вывода");
    case AVERROR(EFBIG):
        return QStringLiteral("файл слишком велик");
    case AVERROR(EROFS):
        return QStringLiteral("диск только для чтения");
    case AVERROR(ENOENT):
        return QStringLiteral("файл или устройство не найдены");
    case AVERROR(ENODEV):
    case AVERROR(ENXIO):
        return QStringLiteral("устройство не найдено");
    case AVERROR(EBUSY):
        return QStringLiteral("устройство занято");
    case AVERROR_EOF:
        return QStringLiteral("данные неожиданно закончились");
    case AVERROR_EXIT:
        return QStringLiteral("работа прервана");
    default:
        return QStringLiteral("ошибка FFmpeg с кодом %1").arg(code);
    }
}

void EncodeInto(AVCodecContext& encoder, AVFrame* frame, AVStream& stream, AVPacket& packet,
                const std::function<void(AVPacket&)>& write, const QString& what)
{
    const auto fail = [&](int code) { throw Exception(QStringLiteral("%1: %2").arg(what, FFmpegErrorText(code))); };
    // A null frame starts the drain; after that the encoder takes no more frames, and sending one
    // ends in the exception.
    int rc = avcodec_send_frame(&encoder, frame);
    if (rc < 0)
        fail(rc);
    for (;;) {
        rc = avcodec_receive_packet(&encoder, &packet);
        // One frame may give no packet, one or several. EAGAIN means the encoder wants more input,
        // EOF that the drain is complete; both are normal ends. Emptying the encoder here also
        // lets it accept the next frame.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        if (rc < 0)
            fail(rc);
        // The muxer may change the stream's time base when it writes the header, so the header
        // must be written before this runs. With 1/25 in the encoder and 1/1000 in the stream, a
        // time of 3 becomes 120.
        av_packet_rescale_ts(&packet, encoder.time_base, stream.time_base);
        packet.stream_index = stream.index;
        write(packet);
    }
}

void InitFFmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        avdevice_register_all();
    });
}

bool FrameSizeAcceptable(int width, int height)
{
    // Both limits are inclusive: 8192 x 8192 passes, and its RGB24 picture takes 201326592 bytes,
    // which still fits an int.
    return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

namespace {
// Pixels the scaler's vector code converts at a time, with room for wider vector units.
constexpr int kScalerBlock = 32;
} // namespace

tFrameConverter::~tFrameConverter() { sws_freeContext(FContext); }

QImage tFrameConverter::ToImage(const AVFrame& frame)
{
    if (!FrameSizeAcceptable(frame.width, frame.height) || frame.format < 0)
        return {};
    // When the sizes or format differ from the last call, the old context is freed and a new one
    // made, so the result must replace FContext even when it is null.
    FContext = sws_getCachedContext(FContext, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                    frame.width, frame.height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr,
                                    nullptr);
    if (!FContext)
        return {};
    // The scaler's vector code writes whole blocks of pixels: a row of a width that is not a multiple
    // of the block runs past the row's end (up to 15 pixels of RGB24), and on the last row past the
    // end of a picture of exactly the frame's size. It writes into rows with room for whole blocks,
    // and the picture is copied out of them.
    const int paddedWidth = (frame.width + kScalerBlock - 1) / kScalerBlock * kScalerBlock;
    // A frame 100 pixels wide gets rows of 128, one 640 wide stays at 640.
    QImage padded(paddedWidth, frame.height, QImage::Format_RGB888);
    if (padded.isNull())
        return {};
    uint8_t* dst[4] = {padded.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(padded.bytesPerLine()), 0, 0, 0};
    if (sws_scale(FContext, frame.data, frame.linesize, 0, frame.height, dst, dstStride) != frame.height)
        return {};
    return paddedWidth == frame.width ? padded : padded.copy(0, 0, frame.width, frame.height);
}

bool tFrameConverter::ToFrame(const QImage& source, AVFrame& frame)
{
    const QImage image = source.format() == QImage::Format_RGB888 ? source
                                                                  : source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        return false;
    FContext = sws_getCachedContext(FContext, image.width(), image.height(), AV_PIX_FMT_RGB24, frame.width,
                                    frame.height, static_cast<AVPixelFormat>(frame.format), SWS_BICUBIC, nullptr,
                                    nullptr, nullptr);
    if (!FContext)
        return false;
    const uint8_t* src[4] = {image.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    // An encoder may still hold a reference to this frame's buffers from the previous picture;
    // writing without this call would alter a picture it has yet to encode.
    if (av_frame_make_writable(&frame) < 0)
        return false;
    // The scaler returns the rows it wrote, so the check is against the frame's height, which may
    // differ from the image's.
    return sws_scale(FContext, src, srcStride, 0, image.height(), frame.data, frame.linesize) == frame.height;
}
