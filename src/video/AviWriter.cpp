#include "video/AviWriter.h"

#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/RecordingFile.h"


extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

// The recording's file as FFmpeg writes it: through an output of our own, so that every byte goes
// into room reserved for it.
struct tAviOutput {
    explicit tAviOutput(const QString& fileName) : File(fileName)
    {
        constexpr int kBufferSize = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        if (buffer)
            Io = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &tAviOutput::WritePacket, &tAviOutput::Seek);
        if (!Io) {
            av_free(buffer);
            throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
        }
    }
    ~tAviOutput()
    {
        av_freep(&Io->buffer);
        avio_context_free(&Io);
    }
    tAviOutput(const tAviOutput&) = delete;
    tAviOutput& operator=(const tAviOutput&) = delete;

    static int WritePacket(void* opaque, uint8_t* data, int size)
    {
        auto* self = static_cast<tAviOutput*>(opaque);
        if (const int error = self->File.WriteAt(self->Position, data, size); error != 0)
            return AVERROR(error);
        self->Position += size;
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<tAviOutput*>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return self->File.End();
        case SEEK_SET: break;
        case SEEK_CUR: offset += self->Position; break;
        case SEEK_END: offset += self->File.End(); break;
        default: return AVERROR(EINVAL);
        }
        if (offset < 0)
            return AVERROR(EINVAL);
        self->Position = offset;
        return offset;
    }

    tRecordingFile File;
    AVIOContext* Io = nullptr;
    int64_t Position = 0;
};

namespace {

// Room for the header, reserved before it is written, and for the end of the file (the index
// besides, reserved per packet, and the header's patches), kept ahead of the data all along.
constexpr int64_t kHeaderRoom = 64 * 1024;
constexpr int64_t kTrailerRoom = 32 * 1024;
// What a packet adds besides its bytes: the chunk's header and padding, and its entries in the
// index of the file and in the index of its part of a large file.
constexpr int64_t kPacketOverhead = 8 + 1 + 16 + 8;

const QString kClosedReason = QStringLiteral("Запись в этот файл уже закончена.");

// The failure to write `path`, its reason from an FFmpeg result.
QString WriteFailure(const QString& path, int code)
{
    return code < 0 && code > -4096 ? FileWriteFailure(path, -code) : FileWriteFailure(path, FFmpegErrorText(code));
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
    : tAviWriter(fileName, tVideoTrack{size, frameRate, compressor}, std::nullopt)
{
}

tAviWriter::tAviWriter(const QString& fileName, const std::optional<tVideoTrack>& video,
                       const std::optional<tAudioTrack>& audio)
    : FFileName(fileName)
{
    try {
        Open(video, audio);
    } catch (const Exception& e) {
        throw Exception(Named(e.Message()));
    }
}

void tAviWriter::Open(const std::optional<tVideoTrack>& video, const std::optional<tAudioTrack>& audio)
{
    InitFFmpeg();
    if (!video && !audio)
        Fail(QStringLiteral("Нет ни изображения, ни звука для записи."));
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "avi", nullptr);
    if (rc < 0 || !raw)
        Fail(rc < 0 ? rc : AVERROR(ENOMEM));
    FContext.reset(raw);

    // The picture is the first stream, the sound the second.
    if (video)
        OpenVideo(*video);
    if (audio)
        FAudio = std::make_unique<tAudioEncoder>(*FContext, audio->SampleRate, audio->Channels, audio->Compressor);

    FOutput = std::make_unique<tAviOutput>(FFileName);
    if (const int error = FOutput->File.Reserve(kHeaderRoom); error != 0)
        Fail(AVERROR(error));
    FContext->pb = FOutput->Io;
    FContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    rc = avformat_write_header(FContext.get(), nullptr);
    if (rc < 0)
        Fail(rc);
    FBound = avio_tell(FContext->pb) + kTrailerRoom;
    FPacket = NewPacket();
}

void tAviWriter::OpenVideo(const tVideoTrack& video)
{
    const QSize size = video.Size;
    const AVRational frameRate = video.FrameRate;
    const tVideoCompressor& compressor = video.Compressor;
    FSize = size;
    FFrameRate = frameRate;
    if (!FrameSizeAcceptable(size.width(), size.height()))
        Fail(QStringLiteral("Недопустимый размер кадра: %1x%2.").arg(size.width()).arg(size.height()));
    if (frameRate.num <= 0 || frameRate.den <= 0)
        Fail(QStringLiteral("Недопустимая частота кадров: %1/%2.").arg(frameRate.num).arg(frameRate.den));

    const AVCodec* codec = avcodec_find_encoder_by_name(compressor.Encoder.constData());
    if (!codec)
        Fail(QStringLiteral("Компрессор \"%1\" недоступен.").arg(compressor.Name));

    FEncoder.reset(avcodec_alloc_context3(codec));
    if (!FEncoder)
        Fail(AVERROR(ENOMEM));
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
    int rc = avcodec_open2(FEncoder.get(), codec, nullptr);
    if (rc < 0)
        Fail(QStringLiteral("Компрессор \"%1\" не принимает кадр %2x%3 (%4).")
                 .arg(compressor.Name)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(FFmpegErrorText(rc)));

    FStream = avformat_new_stream(FContext.get(), nullptr);
    if (!FStream)
        Fail(AVERROR(ENOMEM));
    rc = avcodec_parameters_from_context(FStream->codecpar, FEncoder.get());
    if (rc < 0)
        Fail(rc);
    FStream->time_base = FEncoder->time_base;
    FStream->avg_frame_rate = frameRate;

    FFrame = NewFrame();
    FFrame->format = FEncoder->pix_fmt;
    FFrame->width = size.width();
    FFrame->height = size.height();
    rc = av_frame_get_buffer(FFrame.get(), 0);
    if (rc < 0)
        Fail(rc);
}

tAviWriter::~tAviWriter()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; Close() has closed the file whatever happened.
    }
}

void tAviWriter::Fail(const QString& reason) const { throw Exception(FileWriteFailure(FFileName, reason)); }

void tAviWriter::Fail(int code) const { throw Exception(WriteFailure(FFileName, code)); }

QString tAviWriter::Named(const QString& message) const
{
    // A failure that names the file already passes as it is; the sound encoder's and the
    // compressors' own reasons get the file's name put before them.
    const QString head = FileWriteFailure(FFileName, QString()).section(QStringLiteral("\r\n"), 0, 0);
    return message.startsWith(head) ? message : FileWriteFailure(FFileName, message);
}

template <class F>
auto tAviWriter::Checked(F&& write)
{
    try {
        return write();
    } catch (const Exception& e) {
        const QString failure = Named(e.Message());
        if (FFailure.isEmpty())
            FFailure = failure;
        throw Exception(failure);
    }
}

bool tAviWriter::Write(const QImage& image, int64_t captureTimeUs)
{
    std::lock_guard lock(FMutex);
    if (!FContext || !FEncoder)
        Fail(kClosedReason);
    return Checked([&] { return WriteFrame(image, captureTimeUs); });
}

bool tAviWriter::WriteFrame(const QImage& image, int64_t captureTimeUs)
{
    MarkTimeZero(captureTimeUs);
    const int64_t us = FAudio ? AudioClockUs(captureTimeUs) : captureTimeUs - FTimeZeroUs;
    const int64_t slot =
        av_rescale_q_rnd(us, AVRational{1, 1000000}, FEncoder->time_base, static_cast<AVRounding>(AV_ROUND_NEAR_INF));
    if (slot <= FLastSlot)
        return false;
    // An AVI stream has no start time: a picture that comes after the sound began also stands in
    // the slots before it, or it would be shown that much too early.
    if (FLastSlot < 0 && slot > 0)
        Encode(image, 0);
    FillSlotsBefore(slot);
    Encode(image, slot);
    return true;
}

void tAviWriter::Write(const QImage& image)
{
    std::lock_guard lock(FMutex);
    if (!FContext || !FEncoder)
        Fail(kClosedReason);
    Checked([&] { Encode(image, FLastSlot + 1); });
}

void tAviWriter::WriteAudio(const int16_t* samples, int64_t frames, int64_t arrivalUs)
{
    std::lock_guard lock(FMutex);
    if (!FContext || !FAudio)
        Fail(kClosedReason);
    Checked([&] { WriteSound(samples, frames, arrivalUs); });
}

void tAviWriter::WriteSound(const int16_t* samples, int64_t frames, int64_t arrivalUs)
{
    if (frames <= 0)
        return;
    const auto mux = [this](AVPacket& p) { Mux(p); };
    const int64_t startUs = arrivalUs - SamplesUs(frames);
    MarkTimeZero(startUs);
    if (!FAudioStarted) {
        // The sound takes its place beside the pictures that came before it: silence fills a late
        // start, and what was heard before the first picture is left out.
        FAudioStarted = true;
        const int64_t lead = av_rescale(startUs - FTimeZeroUs, FAudio->SampleRate(), 1000000);
        if (lead > 0)
            FAudio->WriteSilence(lead, mux);
        const int64_t skip = std::min<int64_t>(std::max<int64_t>(-lead, 0), frames);
        samples += skip * FAudio->Channels();
        frames -= skip;
    }
    FAudio->Write(samples, frames, mux);
    FAudioAnchorUs = arrivalUs;
}

void tAviWriter::MarkTimeZero(int64_t us)
{
    if (FHasTimeZero)
        return;
    FHasTimeZero = true;
    FTimeZeroUs = us;
}

int64_t tAviWriter::SamplesUs(int64_t samples) const { return av_rescale(samples, 1000000, FAudio->SampleRate()); }

int64_t tAviWriter::AudioClockUs(int64_t us)
{
    const int64_t clock = FAudioStarted ? SamplesUs(FAudio->Samples()) + (us - FAudioAnchorUs) : us - FTimeZeroUs;
    FAudioClockUs = std::max(FAudioClockUs, clock);
    return FAudioClockUs;
}

void tAviWriter::Encode(const QImage& image, int64_t slot)
{
    if (!FContext || !FEncoder)
        Fail(kClosedReason);
    if (!FConverter.ToFrame(image, *FFrame))
        Fail(QStringLiteral("Кадр не преобразуется в формат компрессора."));
    FFrame->pts = slot;
    SendToEncoder(FFrame.get());
    FLastSlot = slot;
    FLastImage = image;
}

void tAviWriter::FillSlotsBefore(int64_t slot)
{
    // A file with sound gets no empty slot: FFmpeg's AVI reader, seeking in such a file, numbers
    // the frame after an empty slot one too far. The last frame stands in, as it is shown there.
    if (!FAudio || FLastImage.isNull())
        return;
    while (FLastSlot + 1 < slot)
        Encode(FLastImage, FLastSlot + 1);
}

void tAviWriter::SendToEncoder(AVFrame* frame)
{
    EncodeInto(*FEncoder, frame, *FStream, *FPacket, [this](AVPacket& p) { Mux(p); },
               QStringLiteral("Ошибка сжатия кадра"));
}

void tAviWriter::Mux(AVPacket& packet)
{
    // The room is taken before the packet goes: where the disk has none left, the recording stops
    // here and what it holds can still be finished.
    const int64_t bound = FBound + packet.size + kPacketOverhead;
    if (const int error = FOutput->File.Reserve(bound); error != 0)
        Fail(AVERROR(error));
    FBound = bound;
    if (const int rc = av_interleaved_write_frame(FContext.get(), &packet); rc < 0)
        Fail(rc);
    ++FMuxed;
}

void tAviWriter::MatchDurations()
{
    if (!FAudio || !FEncoder)
        return;
    const AVRational slot = FEncoder->time_base;
    const AVRational sample{1, FAudio->SampleRate()};
    // The sound is made up to the picture first; then the picture to the sound as it ends after
    // the encoder's last block, which an encoder of whole blocks fills up with silence (a block of
    // ADPCM or AC-3 lasts about a frame): the two end within half a frame.
    const int64_t pictureSamples = av_rescale_q(FLastSlot + 1, slot, sample);
    if (FAudio->Samples() < pictureSamples)
        FAudio->WriteSilence(pictureSamples - FAudio->Samples(), [this](AVPacket& p) { Mux(p); });
    const int64_t soundSlots =
        av_rescale_q_rnd(FAudio->EndSamples(), sample, slot, static_cast<AVRounding>(AV_ROUND_NEAR_INF));
    if (soundSlots > FLastSlot + 1 && !FLastImage.isNull()) {
        FillSlotsBefore(soundSlots - 1);
        Encode(FLastImage, soundSlots - 1);
    }
}

void tAviWriter::Close()
{
    std::lock_guard lock(FMutex);
    if (!FContext)
        return;
    // A recording that failed is not made longer: what the encoders still hold goes with it.
    const bool failed = !FFailure.isEmpty();
    QString error;
    if (!failed) {
        try {
            MatchDurations();
            if (FEncoder)
                SendToEncoder(nullptr);
            if (FAudio)
                FAudio->Finish([this](AVPacket& p) { Mux(p); });
        } catch (const Exception& e) {
            error = Named(e.Message());
        }
    }
    // The trailer is written after a failure too: it holds the index of what did get out, and the
    // reserve has room for it.
    int rc = av_write_trailer(FContext.get());
    if (rc >= 0 && FContext->pb->error < 0)
        rc = FContext->pb->error;
    if (error.isEmpty() && rc < 0)
        error = WriteFailure(FFileName, rc);
    FContext.reset();
    FEncoder.reset();
    FLastImage = QImage();
    if (FFailure.isEmpty())
        FFailure = error;
    std::unique_ptr<tAviOutput> output = std::move(FOutput);
    if (!FFailure.isEmpty()) {
        // The file of that name stays as it was; what got in is kept beside it.
        FKept = FMuxed > 0 ? output->File.Keep() : QString();
        if (!error.isEmpty())
            throw Exception(error);
        return;
    }
    try {
        output->File.Commit();
        FKept = FFileName;
    } catch (const Exception& e) {
        FFailure = e.Message();
        FKept = output->File.Keep();
        throw;
    }
}

QString tAviWriter::KeptFileName() const
{
    std::lock_guard lock(FMutex);
    return FKept;
}

QString tAviWriter::Failure() const
{
    std::lock_guard lock(FMutex);
    return FFailure;
}

bool tAviWriter::IsOpen() const
{
    std::lock_guard lock(FMutex);
    return FContext != nullptr;
}

int64_t tAviWriter::FrameSlots() const
{
    std::lock_guard lock(FMutex);
    return FLastSlot + 1;
}

int64_t tAviWriter::AudioSamples() const
{
    std::lock_guard lock(FMutex);
    return FAudio ? FAudio->Samples() : 0;
}

void AbandonRecording(std::shared_ptr<tAviWriter>& writer, QString& error, const QString& why)
{
    error = why;
    if (!writer)
        return;
    try {
        writer->Close();
    } catch (const Exception&) {
        // The first error is the one to tell.
    }
    writer.reset();
}
