#pragma once
#include "platform/Exception.h"
#include "video/AviWriter.h"
#include "video/VideoPlayer.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// The kit of the video tests. Synthetic frames: the frame index in large black and white blocks (so lossy
// compressors keep it) and a different colour in each corner (so a flipped picture or swapped
// red and blue shows).
namespace videotest {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kBits = 8;

inline QImage PatternFrame(int index, QSize size = {kWidth, kHeight})
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(128, 128, 128));
    QPainter p(&image);
    const int w = size.width(), h = size.height();
    const int corner = h / 3;
    p.fillRect(0, 0, corner, corner, Qt::red);
    p.fillRect(w - corner, 0, corner, corner, Qt::green);
    p.fillRect(0, h - corner, corner, corner, Qt::blue);
    const int block = w / kBits;
    for (int bit = 0; bit < kBits; ++bit)
        p.fillRect(bit * block, h / 2 - block / 2, block, block, (index >> bit) & 1 ? Qt::white : Qt::black);
    return image;
}

// The index a frame carries, or -1 when its corners are not where they belong.
inline int PatternIndex(const QImage& image)
{
    if (image.isNull())
        return -1;
    const int w = image.width(), h = image.height();
    const int c = h / 6;
    const QColor tl = image.pixelColor(c, c), tr = image.pixelColor(w - c, c), bl = image.pixelColor(c, h - c);
    const bool corners = tl.red() > 180 && tl.green() < 80 && tl.blue() < 80 && tr.green() > 180 && tr.red() < 80 &&
                         tr.blue() < 80 && bl.blue() > 180 && bl.red() < 80 && bl.green() < 80;
    if (!corners)
        return -1;
    const int block = w / kBits;
    int index = 0;
    for (int bit = 0; bit < kBits; ++bit)
        if (qGray(image.pixel(bit * block + block / 2, h / 2)) > 128)
            index |= 1 << bit;
    return index;
}

// Player ticks the test gives by hand.
class tManualTicker : public tPlayerTicker {
public:
    void Start(int intervalMs) override
    {
        Active = true;
        Interval = intervalMs;
    }
    void Stop() override { Active = false; }
    bool IsActive() const override { return Active; }
    bool Active = false;
    int Interval = 0;
};

// The test cameras (VELTRANA_TEST_CAMERA) for the length of a test.
class tScopedCameras {
public:
    explicit tScopedCameras(const QByteArray& graphs) : FOld(qgetenv("VELTRANA_TEST_CAMERA"))
    {
        qputenv("VELTRANA_TEST_CAMERA", graphs);
    }
    ~tScopedCameras() { qputenv("VELTRANA_TEST_CAMERA", FOld); }
    tScopedCameras(const tScopedCameras&) = delete;
    tScopedCameras& operator=(const tScopedCameras&) = delete;

private:
    QByteArray FOld;
};

// A clip of `frames` pattern frames 0, 1, 2, ...
inline QString WritePatternClip(const QString& path, int frames, const tVideoCompressor& compressor,
                                AVRational rate = {25, 1})
{
    tAviWriter writer(path, {kWidth, kHeight}, rate, compressor);
    for (int i = 0; i < frames; ++i)
        writer.Write(PatternFrame(i));
    writer.Close();
    return path;
}

// A clip of `frames` pattern frames written as FFmpeg's own tools write AVI files: the encoder by
// name with `bFrames` B-frames and a key frame every `gop` frames, its packets stamped by the
// encoder and muxed as they come. Empty when the encoder is not there.
inline QString WriteEncodedClip(const QString& path, int frames, const char* encoderName, int bFrames, int gop = 12)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec)
        return {};
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    avformat_alloc_output_context2(&raw, nullptr, "avi", name.constData());
    tOutputContext ctx(raw);
    tCodecContext enc(avcodec_alloc_context3(codec));
    enc->width = kWidth;
    enc->height = kHeight;
    enc->time_base = {1, 25};
    enc->framerate = {25, 1};
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->max_b_frames = bFrames;
    enc->gop_size = gop;
    enc->global_quality = FF_QP2LAMBDA * 3;
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    if (avcodec_open2(enc.get(), codec, nullptr) < 0)
        return {};
    AVStream* st = avformat_new_stream(ctx.get(), nullptr);
    avcodec_parameters_from_context(st->codecpar, enc.get());
    st->time_base = enc->time_base;
    if (avio_open(&ctx->pb, name.constData(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(ctx.get(), nullptr) < 0)
        return {};
    tFramePtr frame = NewFrame();
    frame->format = enc->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame.get(), 0);
    tFrameConverter converter;
    tPacketPtr pkt = NewPacket();
    for (int i = 0; i <= frames; ++i) {
        if (i < frames) {
            av_frame_make_writable(frame.get());
            converter.ToFrame(PatternFrame(i), *frame);
            frame->pts = i;
        }
        avcodec_send_frame(enc.get(), i < frames ? frame.get() : nullptr);
        while (avcodec_receive_packet(enc.get(), pkt.get()) == 0) {
            av_packet_rescale_ts(pkt.get(), enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(ctx.get(), pkt.get());
        }
    }
    av_write_trailer(ctx.get());
    return path;
}

// The message of the Exception `f` throws; empty when it throws none.
template <class F>
QString ErrorOf(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

} // namespace videotest
