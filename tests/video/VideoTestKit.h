#pragma once
#include "platform/Exception.h"
#include "video/AviWriter.h"
#include "video/VideoPlayer.h"

#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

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
// encoder and muxed as they come. A frame `dropped` says true of is never given to the encoder,
// as when ffmpeg passes a camera's varying rate through: the muxer leaves its slot an empty chunk.
// Empty when the encoder is not there.
inline QString WriteEncodedClip(const QString& path, int frames, const char* encoderName, int bFrames, int gop = 12,
                                const std::function<bool(int)>& dropped = {})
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
        if (i < frames && dropped && dropped(i))
            continue;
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

// The environment variable `name` set to `value` for the length of a test.
class tScopedEnv {
public:
    tScopedEnv(const char* name, const QByteArray& value) : FName(name), FOld(qgetenv(name)), FHad(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~tScopedEnv()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    tScopedEnv(const tScopedEnv&) = delete;
    tScopedEnv& operator=(const tScopedEnv&) = delete;

private:
    const char* FName;
    QByteArray FOld;
    bool FHad;
};

// The test cameras (VELTRANA_TEST_CAMERA) for the length of a test.
class tScopedCameras : public tScopedEnv {
public:
    explicit tScopedCameras(const QByteArray& graphs) : tScopedEnv("VELTRANA_TEST_CAMERA", graphs) {}
};

// A stream of a file as ffprobe sees it.
struct tProbedStream {
    QString Type;  // "video", "audio"
    QString Codec; // "rawvideo", "pcm_s16le"
    double Duration = -1; // seconds; -1 when ffprobe finds none
};

// The streams ffprobe finds in `file`; empty when it cannot read it. A stream lasts to the end of
// its last packet: the header of AVI's PCM sound names no duration, even as ffmpeg writes it, or
// one guessed from the file's size.
inline std::vector<tProbedStream> ProbeStreams(const QString& file)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_type,codec_name,duration:packet=stream_index,pts_time,duration_time"),
                   QStringLiteral("-of"), QStringLiteral("json"), file});
    std::vector<tProbedStream> streams;
    if (!ffprobe.waitForFinished(20000) || ffprobe.exitCode() != 0)
        return streams;
    const QJsonObject probe = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    for (const QJsonValue& v : probe[QStringLiteral("streams")].toArray()) {
        const QJsonObject o = v.toObject();
        streams.push_back({o[QStringLiteral("codec_type")].toString(), o[QStringLiteral("codec_name")].toString(),
                           o[QStringLiteral("duration")].toString(QStringLiteral("-1")).toDouble()});
    }
    std::vector<double> ends(streams.size(), -1);
    for (const QJsonValue& v : probe[QStringLiteral("packets")].toArray()) {
        const QJsonObject o = v.toObject();
        const int index = o[QStringLiteral("stream_index")].toInt(-1);
        if (index >= 0 && size_t(index) < ends.size())
            ends[size_t(index)] = std::max(ends[size_t(index)], o[QStringLiteral("pts_time")].toString().toDouble() +
                                                                    o[QStringLiteral("duration_time")].toString().toDouble());
    }
    for (size_t i = 0; i < streams.size(); ++i)
        if (ends[i] >= 0)
            streams[i].Duration = ends[i];
    return streams;
}

// The frames ffmpeg decodes from the first video stream of `file`, as RGB24: the frame slot (its
// time stamp) and the MD5 of the picture's bytes.
inline std::vector<std::pair<int64_t, QByteArray>> FFmpegFrameHashes(const QString& file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                            QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-fps_mode"),
                                            QStringLiteral("passthrough"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                                            QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    std::vector<std::pair<int64_t, QByteArray>> frames;
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return frames;
    for (const QByteArray& line : ffmpeg.readAllStandardOutput().split('\n')) {
        if (line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() == 6)
            frames.emplace_back(fields[1].trimmed().toLongLong(), fields[5].trimmed());
    }
    return frames;
}

// The MD5 of a picture's bytes, to hold against FFmpegFrameHashes.
inline QByteArray FrameHash(const QImage& image)
{
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()),
                                    QCryptographicHash::Md5)
        .toHex();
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
