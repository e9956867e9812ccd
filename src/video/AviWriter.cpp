#include "video/AviWriter.h"

#include "platform/Exception.h"
#include "platform/FileError.h"

#include <QFile>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// A system error of the file (no room, no access) in the user's words; FFmpeg's own codes in its.
QString ErrorText(int code)
{
    return code < 0 && code > -4096 ? FileErrorReason(-code) : FFmpegErrorText(code);
}

// Quality 1 (worst) .. 100 (best) onto the encoders' quantiser scale 31 .. 2.
int QualityToQscale(int quality)
{
    quality = std::clamp(quality, 1, 100);
    return 31 - (quality - 1) * 29 / 99;
}

AVPixelFormat EncoderPixelFormat(const AVCodec& codec)
{
    // Uncompressed AVI frames are the bottom-up BGR of a DIB: FFmpeg's raw muxing takes BGR24.
    if (codec.id == AV_CODEC_ID_RAWVIDEO)
        return AV_PIX_FMT_BGR24;
    if (!codec.pix_fmts)
        return AV_PIX_FMT_YUV420P;
    return avcodec_find_best_pix_fmt_of_list(codec.pix_fmts, AV_PIX_FMT_RGB24, 0, nullptr);
}

} // namespace

tAviWriter::tAviWriter(const QString& fileName, QSize size, AVRational frameRate, const tVideoCompressor& compressor)
    : FFileName(fileName), FSize(size), FFrameRate(frameRate)
{
    InitFFmpeg();
    if (!FrameSizeAcceptable(size.width(), size.height()))
        throw Exception(QStringLiteral("Недопустимый размер кадра видеозаписи: %1x%2").arg(size.width()).arg(size.height()));
    if (frameRate.num <= 0 || frameRate.den <= 0)
        throw Exception(QStringLiteral("Недопустимая частота кадров видеозаписи: %1/%2").arg(frameRate.num).arg(frameRate.den));

    const AVCodec* codec = avcodec_find_encoder_by_name(compressor.Encoder.constData());
    if (!codec)
        throw Exception(QStringLiteral("Компрессор \"%1\" недоступен").arg(compressor.Name));

    const QByteArray path = QFile::encodeName(fileName);
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "avi", path.constData());
    if (rc < 0 || !raw)
        Fail(QStringLiteral("Не удаётся создать видеофайл"), rc);
    FContext.reset(raw);

    FEncoder.reset(avcodec_alloc_context3(codec));
    if (!FEncoder)
        Fail(QStringLiteral("Не удаётся создать видеофайл"), AVERROR(ENOMEM));
    FEncoder->width = size.width();
    FEncoder->height = size.height();
    FEncoder->time_base = av_inv_q(frameRate);
    FEncoder->framerate = frameRate;
    FEncoder->pix_fmt = EncoderPixelFormat(*codec);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(FEncoder->pix_fmt);
    if (desc && QByteArray(desc->name).startsWith("yuvj"))
        FEncoder->color_range = AVCOL_RANGE_JPEG;
    const int quality = compressor.Option("quality", 0);
    if (quality > 0) {
        FEncoder->flags |= AV_CODEC_FLAG_QSCALE;
        FEncoder->global_quality = FF_QP2LAMBDA * QualityToQscale(quality);
    }
    FEncoder->gop_size = compressor.Option("keyint", FEncoder->gop_size);
    if (FContext->oformat->flags & AVFMT_GLOBALHEADER)
        FEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(FEncoder.get(), codec, nullptr);
    if (rc < 0)
        Fail(QStringLiteral("Компрессор \"%1\" не принимает кадр %2x%3").arg(compressor.Name).arg(size.width()).arg(size.height()), rc);

    FStream = avformat_new_stream(FContext.get(), nullptr);
    if (!FStream)
        Fail(QStringLiteral("Не удаётся создать видеофайл"), AVERROR(ENOMEM));
    rc = avcodec_parameters_from_context(FStream->codecpar, FEncoder.get());
    if (rc < 0)
        Fail(QStringLiteral("Не удаётся создать видеофайл"), rc);
    FStream->time_base = FEncoder->time_base;
    FStream->avg_frame_rate = frameRate;

    rc = avio_open(&FContext->pb, path.constData(), AVIO_FLAG_WRITE);
    if (rc < 0)
        Fail(QStringLiteral("Не удаётся создать файл \"%1\"").arg(fileName), rc);
    rc = avformat_write_header(FContext.get(), nullptr);
    if (rc < 0)
        Fail(QStringLiteral("Не удаётся записать заголовок видеофайла"), rc);

    FFrame = NewFrame();
    FFrame->format = FEncoder->pix_fmt;
    FFrame->width = size.width();
    FFrame->height = size.height();
    rc = av_frame_get_buffer(FFrame.get(), 0);
    if (rc < 0)
        Fail(QStringLiteral("Не удаётся создать видеофайл"), rc);
    FPacket = NewPacket();
}

tAviWriter::~tAviWriter()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; Close() has closed the file whatever happened.
    }
}

void tAviWriter::Fail(const QString& what, int code) const
{
    throw Exception(QStringLiteral("%1: %2").arg(what, ErrorText(code)));
}

bool tAviWriter::Write(const QImage& image, int64_t captureTimeUs)
{
    if (!FHasFirstTime) {
        FHasFirstTime = true;
        FFirstTimeUs = captureTimeUs;
    }
    const int64_t slot =
        av_rescale_q_rnd(captureTimeUs - FFirstTimeUs, AVRational{1, 1000000}, FEncoder ? FEncoder->time_base : AVRational{1, 1},
                         static_cast<AVRounding>(AV_ROUND_NEAR_INF));
    if (slot <= FLastSlot)
        return false;
    Encode(image, slot);
    return true;
}

void tAviWriter::Write(const QImage& image) { Encode(image, FLastSlot + 1); }

void tAviWriter::Encode(const QImage& image, int64_t slot)
{
    if (!FContext)
        throw Exception(QStringLiteral("Видеофайл уже закрыт"));
    if (!FConverter.ToFrame(image, *FFrame))
        throw Exception(QStringLiteral("Не удаётся преобразовать кадр видеозаписи"));
    FFrame->pts = slot;
    SendToEncoder(FFrame.get());
    FLastSlot = slot;
}

void tAviWriter::SendToEncoder(AVFrame* frame)
{
    int rc = avcodec_send_frame(FEncoder.get(), frame);
    if (rc < 0)
        Fail(QStringLiteral("Ошибка сжатия кадра"), rc);
    for (;;) {
        rc = avcodec_receive_packet(FEncoder.get(), FPacket.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return;
        if (rc < 0)
            Fail(QStringLiteral("Ошибка сжатия кадра"), rc);
        av_packet_rescale_ts(FPacket.get(), FEncoder->time_base, FStream->time_base);
        FPacket->stream_index = FStream->index;
        rc = av_interleaved_write_frame(FContext.get(), FPacket.get());
        if (rc < 0)
            Fail(QStringLiteral("Ошибка записи видеофайла"), rc);
    }
}

void tAviWriter::Close()
{
    if (!FContext)
        return;
    QString error;
    try {
        SendToEncoder(nullptr);
    } catch (const Exception& e) {
        error = e.Message();
    }
    // The trailer is written even after a failed drain: it holds the index of what did get out.
    const int rc = av_write_trailer(FContext.get());
    if (error.isEmpty() && rc < 0)
        error = QStringLiteral("Ошибка записи видеофайла: %1").arg(ErrorText(rc));
    FContext.reset();
    FEncoder.reset();
    if (!error.isEmpty())
        throw Exception(error);
}
