/*
 * Opens a capture device through FFmpeg and passes its decoded frames to a callback until the
 * device ends, fails or is stopped. OpenCaptureInput finds the format, opens the device, picks a
 * stream and prepares its decoder, throwing an Exception if a step fails; Read then runs the loop
 * and returns the reason it ended as text. tStopSignal lets another thread end the work: it wakes
 * a waiting loop and supplies the interrupt callback for FFmpeg's blocking calls. tPacer turns
 * stream timestamps into delays on the steady clock.
 */
#include "video/CaptureInput.h"

#include "platform/Exception.h"

#include <chrono>

// The flag is set under the mutex so that a waiter cannot miss the wake-up between testing it and
// falling asleep.
void tStopSignal::Raise()
{
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
}

// Returns true when the time ran out and false when the stop was raised; a negative time counts as
// 0.
bool tStopSignal::WaitUs(int64_t us)
{
    std::unique_lock lock(FMutex);
    return !FWake.wait_for(lock, std::chrono::microseconds(std::max<int64_t>(us, 0)), [this] { return FStop.load(); });
}

int tStopSignal::Interrupted(void* self) { return static_cast<tStopSignal*>(self)->Raised() ? 1 : 0; }

// The callback holds a bare pointer to this signal, which must outlive the context using it.
AVIOInterruptCB tStopSignal::Interrupt() { return {&tStopSignal::Interrupted, this}; }

int64_t tPacer::Delay(int64_t pts, AVRational timeBase, int64_t duration)
{
    if (pts == AV_NOPTS_VALUE)
        return 0;
    const int64_t now = SteadyNowUs();
    if (FFirstPts == AV_NOPTS_VALUE || pts < FFirstPts) {
        FFirstPts = pts;
        FStartUs = now;
    }
    // A frame is due at its end. With a time base of 1/1000, a first pts of 1000 and a duration of
    // 40, pts 1080 is due 120000 us after the start; asked at 100000 us, the delay is 20000.
    const int64_t dueUs = FStartUs + av_rescale_q(pts + std::max<int64_t>(duration, 0) - FFirstPts, timeBase,
                                                  AVRational{1, 1000000});
    FDueUs = dueUs;
    return std::max<int64_t>(dueUs - now, 0);
}

QString tCaptureInput::Read(tStopSignal& stop, const QString& endedText, const std::function<void(AVFrame&)>& take)
{
    tPacketPtr packet = NewPacket();
    tFramePtr frame = NewFrame();
    while (!stop.Raised()) {
        int rc = av_read_frame(Context.get(), packet.get());
        if (rc == AVERROR(EAGAIN)) {
            stop.WaitUs(5000);
            continue;
        }
        if (rc < 0) {
            // An error after a stop comes from the interruption, so no text is reported.
            if (stop.Raised())
                return {};
            return rc == AVERROR_EOF ? endedText : FFmpegErrorText(rc);
        }
        if (packet->stream_index != StreamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        rc = avcodec_send_packet(Decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0 && rc != AVERROR(EAGAIN))
            continue; // a damaged packet of the device: wait for the next
        while (!stop.Raised() && avcodec_receive_frame(Decoder.get(), frame.get()) == 0) {
            take(*frame);
            av_frame_unref(frame.get());
        }
    }
    return {};
}

tCaptureInput OpenCaptureInput(const char* formatName, const QByteArray& url, tDictionary& options,
                               AVIOInterruptCB interrupt, AVMediaType type)
{
    InitFFmpeg();
    const AVInputFormat* input = av_find_input_format(formatName);
    if (!input)
        throw Exception(QStringLiteral("FFmpeg не поддерживает такие устройства"));
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
    raw->interrupt_callback = interrupt;
    int rc = avformat_open_input(&raw, url.constData(), input, &options.Dict);
    if (rc < 0)
        throw Exception(FFmpegErrorText(rc)); // avformat_open_input freed the context

    tCaptureInput in;
    in.Context.reset(raw);
    rc = av_find_best_stream(raw, type, -1, -1, nullptr, 0);
    if (rc < 0)
        throw Exception(type == AVMEDIA_TYPE_AUDIO ? QStringLiteral("нет звукового потока")
                                                   : QStringLiteral("нет видеопотока"));
    in.StreamIndex = rc;
    const AVStream& stream = in.Stream();
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
        throw Exception(QStringLiteral("нет декодера для формата устройства"));
    in.Decoder.reset(avcodec_alloc_context3(codec));
    if (!in.Decoder || avcodec_parameters_to_context(in.Decoder.get(), stream.codecpar) < 0)
        throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
    in.Decoder->pkt_timebase = stream.time_base;
    rc = avcodec_open2(in.Decoder.get(), codec, nullptr);
    if (rc < 0)
        throw Exception(FFmpegErrorText(rc));
    return in;
}
