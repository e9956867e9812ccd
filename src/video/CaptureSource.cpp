#include "video/CaptureSource.h"

#include "platform/Exception.h"

#include <QFile>
#include <chrono>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

namespace {

int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct tDictionary {
    AVDictionary* Dict = nullptr;
    ~tDictionary() { av_dict_free(&Dict); }
    void Set(const char* key, const QString& value) { av_dict_set(&Dict, key, value.toUtf8().constData(), 0); }
};

// The name a capture device's stream format goes by in the device's format list: the compressed
// formats by their codec, the raw ones by their pixel layout.
QString StreamPixelFormat(const AVCodecParameters& codec)
{
    if (codec.codec_id == AV_CODEC_ID_MJPEG)
        return QStringLiteral("mjpeg");
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(codec.format));
    return name ? QString::fromLatin1(name) : QString();
}

// A test camera takes the chosen size and rate as filters after its own graph.
QString LavfiGraph(const QString& graph, const tCaptureFormat& format)
{
    QString result = graph;
    if (format.Size.isValid())
        result += QStringLiteral(",scale=%1:%2").arg(format.Size.width()).arg(format.Size.height());
    if (format.FrameRate.num > 0 && format.FrameRate.den > 0)
        result += QStringLiteral(",fps=%1/%2").arg(format.FrameRate.num).arg(format.FrameRate.den);
    return result;
}

} // namespace

tCaptureSource::tCaptureSource(tVideoDevice device, tCaptureFormat format, QObject* parent)
    : QObject(parent), FDevice(std::move(device)), FFormat(std::move(format))
{
}

tCaptureSource::~tCaptureSource()
{
    try {
        Stop();
    } catch (...) {
        // Stop() has finished the file whatever happened; a destructor cannot report.
    }
}

int tCaptureSource::Interrupted(void* self) { return static_cast<tCaptureSource*>(self)->FStop.load() ? 1 : 0; }

void tCaptureSource::Start()
{
    if (FRunning)
        return;
    if (FThread.joinable())
        FThread.join();
    InitFFmpeg();
    FStop = false;
    {
        std::lock_guard lock(FFrameMutex);
        FError.clear();
    }
    const bool lavfi = FDevice.Kind == tVideoDevice::tKind::Lavfi;
    const AVInputFormat* input = av_find_input_format(lavfi ? "lavfi" : "video4linux2");
    const auto fail = [&](const QString& why) -> void {
        FDecoder.reset();
        FContext.reset();
        throw Exception(QStringLiteral("Не удаётся открыть устройство видеозахвата \"%1\": %2").arg(FDevice.Name, why));
    };
    if (!input)
        fail(QStringLiteral("FFmpeg не поддерживает такие устройства"));

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        fail(FFmpegErrorText(AVERROR(ENOMEM)));
    raw->interrupt_callback = {&tCaptureSource::Interrupted, this};
    tDictionary options;
    if (!lavfi) {
        if (FFormat.Size.isValid())
            options.Set("video_size", QStringLiteral("%1x%2").arg(FFormat.Size.width()).arg(FFormat.Size.height()));
        if (FFormat.FrameRate.num > 0 && FFormat.FrameRate.den > 0)
            options.Set("framerate", QStringLiteral("%1/%2").arg(FFormat.FrameRate.num).arg(FFormat.FrameRate.den));
        if (!FFormat.PixelFormat.isEmpty())
            options.Set("input_format", FFormat.PixelFormat);
    }
    const QByteArray url = lavfi ? LavfiGraph(FDevice.Url, FFormat).toUtf8() : QFile::encodeName(FDevice.Url);
    int rc = avformat_open_input(&raw, url.constData(), input, &options.Dict);
    if (rc < 0)
        fail(FFmpegErrorText(rc)); // avformat_open_input freed the context
    FContext.reset(raw);

    rc = av_find_best_stream(FContext.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (rc < 0)
        fail(QStringLiteral("нет видеопотока"));
    FStreamIndex = rc;
    AVStream* stream = FContext->streams[rc];
    if (!FrameSizeAcceptable(stream->codecpar->width, stream->codecpar->height))
        fail(QStringLiteral("недопустимый размер кадра %1x%2").arg(stream->codecpar->width).arg(stream->codecpar->height));
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        fail(QStringLiteral("нет декодера для формата устройства"));
    FDecoder.reset(avcodec_alloc_context3(codec));
    if (!FDecoder || avcodec_parameters_to_context(FDecoder.get(), stream->codecpar) < 0)
        fail(FFmpegErrorText(AVERROR(ENOMEM)));
    FDecoder->pkt_timebase = stream->time_base;
    rc = avcodec_open2(FDecoder.get(), codec, nullptr);
    if (rc < 0)
        fail(FFmpegErrorText(rc));

    FSize = QSize(stream->codecpar->width, stream->codecpar->height);
    AVRational rate = stream->avg_frame_rate;
    // A filter graph reports the rate of its source, not of the rate filter added after it.
    if (lavfi && FFormat.FrameRate.num > 0 && FFormat.FrameRate.den > 0)
        rate = FFormat.FrameRate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = {25, 1};
    FRate = av_make_q(rate.num, rate.den);
    FPixelFormat = lavfi ? QString() : StreamPixelFormat(*stream->codecpar);
    {
        std::lock_guard lock(FFrameMutex);
        FLatest = QImage();
        FCounter = 0;
    }
    FPaceFirstPts = AV_NOPTS_VALUE;
    FRunning = true;
    FThread = std::thread([this] { Run(); });
}

tCaptureFormat tCaptureSource::RunningFormat() const { return {FSize, FRate, FPixelFormat}; }

void tCaptureSource::Stop()
{
    FStop = true;
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
    FRunning = false;
    FDecoder.reset();
    FContext.reset();
    StopRecording();
}

void tCaptureSource::Run()
{
    QString error;
    try {
        tPacketPtr packet = NewPacket();
        tFramePtr frame = ::NewFrame();
        tFrameConverter converter;
        const bool paced = FDevice.Kind == tVideoDevice::tKind::Lavfi;
        while (!FStop) {
            int rc = av_read_frame(FContext.get(), packet.get());
            if (rc == AVERROR(EAGAIN)) {
                std::unique_lock lock(FWaitMutex);
                FWake.wait_for(lock, std::chrono::milliseconds(5), [this] { return FStop.load(); });
                continue;
            }
            if (rc < 0) {
                if (!FStop)
                    error = rc == AVERROR_EOF ? QStringLiteral("устройство перестало передавать кадры")
                                              : FFmpegErrorText(rc);
                break;
            }
            if (packet->stream_index != FStreamIndex) {
                av_packet_unref(packet.get());
                continue;
            }
            rc = avcodec_send_packet(FDecoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN))
                continue; // a damaged frame of the device: wait for the next
            while (!FStop && avcodec_receive_frame(FDecoder.get(), frame.get()) == 0) {
                if (paced)
                    Pace(frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts);
                const QImage image = converter.ToImage(*frame);
                av_frame_unref(frame.get());
                if (!image.isNull() && !FStop)
                    Deliver(image);
            }
        }
    } catch (const Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        error = QStringLiteral("Устройство видеозахвата \"%1\": %2").arg(FDevice.Name, error);
        {
            std::lock_guard lock(FFrameMutex);
            FError = error;
        }
        EndRecording(error);
        QMetaObject::invokeMethod(this, [this] { emit Failed(); }, Qt::QueuedConnection);
    }
    FRunning = false;
}

void tCaptureSource::Pace(int64_t pts)
{
    // A generated picture comes as fast as it can be made; a camera gives it at its rate. Hold
    // each frame back until its time, so the test camera behaves like a real one.
    if (pts == AV_NOPTS_VALUE)
        return;
    if (FPaceFirstPts == AV_NOPTS_VALUE || pts < FPaceFirstPts) {
        FPaceFirstPts = pts;
        FPaceStartUs = NowUs();
        return;
    }
    const AVRational tb = FContext->streams[FStreamIndex]->time_base;
    const int64_t dueUs = FPaceStartUs + av_rescale_q(pts - FPaceFirstPts, tb, AVRational{1, 1000000});
    std::unique_lock lock(FWaitMutex);
    FWake.wait_for(lock, std::chrono::microseconds(std::max<int64_t>(dueUs - NowUs(), 0)),
                   [this] { return FStop.load(); });
}

void tCaptureSource::Deliver(const QImage& image)
{
    const int64_t now = NowUs();
    {
        std::lock_guard lock(FFrameMutex);
        FLatest = image;
        ++FCounter;
    }
    {
        std::lock_guard lock(FRecordMutex);
        if (FWriter) {
            try {
                if (FWriter->Write(image, now))
                    ++FRecordedSlots;
            } catch (const Exception& e) {
                FRecordingError = e.Message();
                try {
                    FWriter->Close();
                } catch (const Exception&) {
                    // The first error is the one to tell.
                }
                FWriter.reset();
            }
        }
    }
    NotifyNewFrame();
}

void tCaptureSource::NotifyNewFrame()
{
    // One queued notice at a time: a GUI that is busy for a while gets one repaint, not a backlog.
    if (FNotifyPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FNotifyPending = false;
            emit NewFrame();
        },
        Qt::QueuedConnection);
}

void tCaptureSource::EndRecording(const QString& error)
{
    std::lock_guard lock(FRecordMutex);
    if (!FWriter)
        return;
    FRecordingError = error;
    try {
        FWriter->Close();
    } catch (const Exception& e) {
        FRecordingError += QStringLiteral("; ") + e.Message();
    }
    FWriter.reset();
}

bool tCaptureSource::LatestFrame(QImage& frame) const
{
    std::lock_guard lock(FFrameMutex);
    if (FLatest.isNull())
        return false;
    frame = FLatest.copy();
    return true;
}

uint64_t tCaptureSource::FrameCounter() const
{
    std::lock_guard lock(FFrameMutex);
    return FCounter;
}

QString tCaptureSource::Error() const
{
    std::lock_guard lock(FFrameMutex);
    return FError;
}

void tCaptureSource::StartRecording(const QString& fileName, const tVideoCompressor& compressor)
{
    StopRecording();
    if (!FSize.isValid())
        throw Exception(QStringLiteral("Устройство видеозахвата не запущено"));
    auto writer = std::make_unique<tAviWriter>(fileName, FSize, FRate, compressor);
    std::lock_guard lock(FRecordMutex);
    FWriter = std::move(writer);
    FRecordingError.clear();
    FRecordedSlots = 0;
}

void tCaptureSource::StopRecording()
{
    std::unique_ptr<tAviWriter> writer;
    {
        std::lock_guard lock(FRecordMutex);
        writer = std::move(FWriter);
    }
    if (writer)
        writer->Close();
}

bool tCaptureSource::IsRecording() const
{
    std::lock_guard lock(FRecordMutex);
    return FWriter != nullptr;
}

QString tCaptureSource::RecordingError() const
{
    std::lock_guard lock(FRecordMutex);
    return FRecordingError;
}

int64_t tCaptureSource::RecordedSlots() const
{
    std::lock_guard lock(FRecordMutex);
    return FRecordedSlots;
}
