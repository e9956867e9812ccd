/*
 * Turns 16-bit interleaved samples into the packets of a sound stream. The constructor opens an
 * encoder, falling back to PCM, and then adds the stream and sets up a converter and a sample
 * queue. Write leaves out the encoder's delay, converts the rest to the encoder's sample format
 * and queues it; Drain cuts the queue into frames, stamps them in samples and passes them through
 * Send to the caller's callback. Finish has to come last, since it empties the queue and flushes
 * the encoder.
 */
#include "video/AudioEncoder.h"

#include "platform/Exception.h"
#include "services/LogFile.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Samples per frame handed to an encoder that takes any number.
constexpr int kFreeFrameSize = 2048;

// For the 1 to 8 channels the constructor lets through, FFmpeg's default layouts own no memory, so
// they can be assigned as plain structs.
AVChannelLayout LayoutOf(int channels)
{
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

// 16-bit samples where the encoder takes them, else the first format it names.
AVSampleFormat EncoderSampleFormat(const AVCodec& codec)
{
    if (!codec.sample_fmts)
        return AV_SAMPLE_FMT_S16;
    // The outer loop runs over the preferences, so their order decides: a codec that lists FLTP
    // before S16P still gets S16P.
    for (const AVSampleFormat wanted : {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLTP})
        for (const AVSampleFormat* f = codec.sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == wanted)
                return wanted;
    return codec.sample_fmts[0];
}

bool TakesRate(const AVCodec& codec, int rate)
{
    // A codec without a list names no limit, so the decision is left to avcodec_open2. A list ends
    // with 0.
    if (!codec.supported_samplerates)
        return true;
    for (const int* r = codec.supported_samplerates; *r; ++r)
        if (*r == rate)
            return true;
    return false;
}

bool TakesChannels(const AVCodec& codec, int channels)
{
    if (!codec.ch_layouts)
        return true;
    // Compares channel counts, not speaker positions; the list ends with an entry of no channels.
    for (const AVChannelLayout* l = codec.ch_layouts; l->nb_channels; ++l)
        if (l->nb_channels == channels)
            return true;
    return false;
}

} // namespace

tAudioEncoder::tAudioEncoder(AVFormatContext& context, int sampleRate, int channels, const tAudioCompressor& compressor)
    : FSampleRate(sampleRate), FChannels(channels), FCompressor(compressor)
{
    // Planes are addressed through AVFrame::data, which has eight pointers; planar sound with more
    // channels would not fit there.
    if (sampleRate <= 0 || channels <= 0 || channels > 8)
        throw Exception(QStringLiteral("Недопустимый формат звука: %1 Гц, каналов: %2").arg(sampleRate).arg(channels));
    // A bit rate the encoder does not take at this sample rate gives way to the nearest it takes.
    const int bitRate = FCompressor.BitRateAt(sampleRate);
    if (bitRate != FCompressor.BitRate) {
        LogWrite(QStringLiteral("Audio compressor \"%1\" does not take %2 kbit/s at %3 Hz; recording at %4 kbit/s")
                     .arg(FCompressor.Name)
                     .arg(FCompressor.BitRate)
                     .arg(sampleRate)
                     .arg(bitRate));
        // Written back so that Open uses this rate and Compressor() reports it.
        FCompressor.BitRate = bitRate;
    }
    try {
        FEncoder = Open(FCompressor, context);
    } catch (const Exception& e) {
        // When PCM itself was asked for there is nothing left to fall back on, so the reason goes
        // to the caller.
        if (compressor.Encoder == tAudioCompressor::Pcm().Encoder)
            throw Exception(QStringLiteral("Звук %1 Гц, каналов: %2, не записывается (%3).").arg(sampleRate).arg(channels).arg(e.Message()));
        // The reason is the user's (Russian); FFmpeg's own words went to the log before it.
        LogWrite(QStringLiteral("Audio compressor \"%1\" cannot record %2 Hz, %3 channel(s); recording 16-bit PCM")
                     .arg(compressor.Name)
                     .arg(sampleRate)
                     .arg(channels));
        FCompressor = tAudioCompressor::Pcm();
        FEncoder = Open(FCompressor, context);
    }

    // Added after an encoder has opened, so a refused compressor leaves no stream behind in the
    // context, which owns it. The parameters come from the opened encoder because opening fills in
    // fields such as the extra data.
    FStream = avformat_new_stream(&context, nullptr);
    if (!FStream || avcodec_parameters_from_context(FStream->codecpar, FEncoder.get()) < 0)
        throw Exception(QStringLiteral("Не удаётся создать звуковую дорожку видеофайла"));
    FStream->time_base = FEncoder->time_base;

    AVChannelLayout layout = LayoutOf(channels);
    SwrContext* swr = nullptr;
    // Rate and layout are the same on both sides and only the sample format changes, so as many
    // samples come out as go in; Write sizes its buffer on that.
    if (swr_alloc_set_opts2(&swr, &layout, FEncoder->sample_fmt, sampleRate, &layout, AV_SAMPLE_FMT_S16, sampleRate, 0,
                            nullptr) < 0)
        throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
    FResampler.reset(swr);
    if (swr_init(swr) < 0)
        throw Exception(QStringLiteral("Не удаётся преобразовать звук для компрессора \"%1\"").arg(FCompressor.Name));
    // The size is a start, not a limit: av_audio_fifo_write enlarges the queue when needed.
    FFifo = av_audio_fifo_alloc(FEncoder->sample_fmt, channels, kFreeFrameSize);
    if (!FFifo)
        throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
    const bool anySize = FEncoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    FFrameSize = anySize || FEncoder->frame_size <= 0 ? 0 : FEncoder->frame_size;
    FSkip = std::max(FEncoder->initial_padding, 0);
    // FFmpeg's encoders subtract their padding from the stamps: with 1105 samples of it, the first
    // frame goes in at 1105 and its packet comes out at 0.
    FSent = FSkip; // the encoder stamps its first packet 0
    FPacket = NewPacket();
}

tAudioEncoder::~tAudioEncoder()
{
    if (FFifo)
        av_audio_fifo_free(FFifo);
}

// Reads FSampleRate and FChannels, so both must be set before the call. It changes neither the
// object nor the context, which lets the constructor try again with PCM after a refusal.
tCodecContext tAudioEncoder::Open(const tAudioCompressor& compressor, AVFormatContext& context) const
{
    // The user reads the reason in Russian, the log in English.
    const auto refuse = [&](const QString& logged, const QString& shown) {
        LogWrite(QStringLiteral("Audio encoder %1: %2").arg(QString::fromLatin1(compressor.Encoder), logged));
        throw Exception(shown);
    };
    const AVCodec* codec = avcodec_find_encoder_by_name(compressor.Encoder.constData());
    // refuse throws, so codec is not null below.
    if (!codec)
        refuse(QStringLiteral("not built into FFmpeg"), QStringLiteral("компрессора нет в FFmpeg"));
    if (!TakesRate(*codec, FSampleRate))
        refuse(QStringLiteral("does not take %1 Hz").arg(FSampleRate),
               QStringLiteral("компрессор не принимает частоту %1 Гц").arg(FSampleRate));
    if (!TakesChannels(*codec, FChannels))
        refuse(QStringLiteral("does not take %1 channel(s)").arg(FChannels),
               QStringLiteral("компрессор не принимает каналов: %1").arg(FChannels));
    tCodecContext encoder(avcodec_alloc_context3(codec));
    if (!encoder)
        throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
    encoder->sample_rate = FSampleRate;
    encoder->ch_layout = LayoutOf(FChannels);
    encoder->sample_fmt = EncoderSampleFormat(*codec);
    // One tick is one sample, so the pts that Drain sets is a plain sample count.
    encoder->time_base = AVRational{1, FSampleRate};
    // BitRate is in kbit/s and FFmpeg wants bit/s: 128 becomes 128000. With 0 the encoder keeps
    // its default.
    if (compressor.BitRate > 0)
        encoder->bit_rate = int64_t(compressor.BitRate) * 1000;
    // Must be set before avcodec_open2, where the encoder decides whether its headers go into the
    // extra data.
    if (context.oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(encoder.get(), codec, nullptr);
    if (rc < 0)
        throw Exception(compressor.BitRate > 0
                            ? QStringLiteral("компрессор не принимает %1 кбит/с: %2").arg(compressor.BitRate).arg(FFmpegErrorText(rc))
                            : QStringLiteral("компрессор не принимает этот формат: %1").arg(FFmpegErrorText(rc)));
    return encoder;
}

void tAudioEncoder::Write(const int16_t* samples, int64_t frames, const tWrite& write)
{
    if (frames <= 0)
        return;
    // Counted before the skip, so Samples() follows the sound handed in, not what reaches the
    // encoder.
    FTaken += frames;
    // An encoder with a delay (MP3's priming) starts every player's sound with that much silence,
    // for an AVI file cannot say to skip it: the first samples make way for it, so the sound keeps
    // its time against the picture.
    const int64_t skip = std::min(frames, FSkip);
    // With 1105 to skip and blocks of 480, the first two blocks go whole (625, then 145 left) and
    // the third keeps 335 samples.
    FSkip -= skip;
    samples += skip * FChannels;
    frames -= skip;
    if (frames <= 0)
        return;
    tFramePtr converted = NewFrame();
    // Format, sample count and layout come first, because av_frame_get_buffer sizes the planes by
    // them.
    converted->format = FEncoder->sample_fmt;
    converted->nb_samples = static_cast<int>(frames);
    converted->sample_rate = FSampleRate;
    if (av_channel_layout_copy(&converted->ch_layout, &FEncoder->ch_layout) < 0 ||
        av_frame_get_buffer(converted.get(), 0) < 0)
        throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    const int got = swr_convert(FResampler.get(), converted->data, converted->nb_samples, in, converted->nb_samples);
    if (got < 0)
        throw Exception(QStringLiteral("Ошибка преобразования звука: %1").arg(FFmpegErrorText(got)));
    if (av_audio_fifo_write(FFifo, reinterpret_cast<void**>(converted->data), got) < got)
        throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
    Drain(false, write);
}

void tAudioEncoder::WriteSilence(int64_t frames, const tWrite& write)
{
    // Silence goes through Write, so it counts in FTaken and can be used up by the delay like
    // other sound. 5000 samples go in as 2048, 2048 and 904.
    const std::vector<int16_t> silence(size_t(kFreeFrameSize) * FChannels, 0);
    while (frames > 0) {
        const int64_t n = std::min<int64_t>(frames, kFreeFrameSize);
        Write(silence.data(), n, write);
        frames -= n;
    }
}

void tAudioEncoder::Drain(bool last, const tWrite& write)
{
    const int size = FFrameSize > 0 ? FFrameSize : kFreeFrameSize;
    for (;;) {
        const int waiting = av_audio_fifo_size(FFifo);
        // With frames of 1152 and 3000 samples waiting, two frames go out and 696 samples wait for
        // more sound. The last call sends these too, with 456 samples of silence added where
        // `fill` holds.
        if (waiting <= 0 || (waiting < size && !last))
            return;
        const int n = std::min(waiting, size);
        // An encoder of whole frames gets its short last frame filled up with silence.
        const bool fill = FFrameSize > 0 && n < FFrameSize &&
                          !(FEncoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        tFramePtr frame = NewFrame();
        frame->format = FEncoder->sample_fmt;
        frame->nb_samples = fill ? FFrameSize : n;
        frame->sample_rate = FSampleRate;
        if (av_channel_layout_copy(&frame->ch_layout, &FEncoder->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0)
            throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
        if (av_audio_fifo_read(FFifo, reinterpret_cast<void**>(frame->data), n) < n)
            throw Exception(QStringLiteral("Ошибка преобразования звука"));
        if (fill)
            av_samples_set_silence(frame->data, n, FFrameSize - n, FChannels, FEncoder->sample_fmt);
        frame->pts = FSent;
        // Advances by the frame's full length, silence included, so the stamps have no gaps.
        FSent += frame->nb_samples;
        Send(frame.get(), write);
    }
}

void tAudioEncoder::Send(AVFrame* frame, const tWrite& write)
{
    EncodeInto(*FEncoder, frame, *FStream, *FPacket, write, QStringLiteral("Ошибка сжатия звука"));
}

int64_t tAudioEncoder::EndSamples() const
{
    // Must agree with `fill` in Drain, or the length given here differs from what is encoded.
    const bool fills = FFrameSize > 0 && !(FEncoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    if (!fills)
        return FTaken;
    // Such an encoder (AC-3) gives back one block for each block it was given, its delay in front:
    // the samples left out at the start for that delay are not in the stream's length.
    const int64_t given = FTaken - (std::max(FEncoder->initial_padding, 0) - FSkip);
    // With 256 samples of padding, blocks of 1536 and 48000 samples taken, 47744 were given. 128
    // of them lie in the last block, 1408 of silence complete it, and the result is 49152, or 32
    // blocks.
    const int64_t part = given % FFrameSize;
    return given + (part > 0 ? FFrameSize - part : 0);
}

void tAudioEncoder::Finish(const tWrite& write)
{
    // The queue goes first: after the null frame, FFmpeg's signal to flush, the encoder takes no
    // more sound.
    Drain(true, write);
    Send(nullptr, write);
}
