/*
 * Plays blocks of samples through an FFmpeg output device on a thread of its own. Play copies a
 * block into a queue under FMutex and wakes Run, which takes blocks out one at a time and writes
 * them with the lock released. When no device opens or a write fails, Run marks the output silent
 * and ends, and Play then drops what it is given. The destructor sets FStopping, wakes the thread
 * and joins it.
 */
#include "video/AudioOutput.h"

#include "services/LogFile.h"
#include "video/FFmpeg.h"

#include <QFileInfo>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

// An output device opened for 16-bit interleaved sound; null when it cannot be.
tOutputContext OpenOutput(const char* format, const char* url, int sampleRate, int channels)
{
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, format, url) < 0 || !raw)
        return {};
    tOutputContext context(raw);
    AVStream* stream = avformat_new_stream(raw, nullptr);
    if (!stream)
        return {};
    AVCodecParameters& par = *stream->codecpar;
    // The stream is described by hand, since raw PCM needs no encoder. One sample of every channel
    // takes 2 bytes per channel, so 4 for stereo.
    par.codec_type = AVMEDIA_TYPE_AUDIO;
    par.codec_id = AV_CODEC_ID_PCM_S16LE;
    par.format = AV_SAMPLE_FMT_S16;
    par.sample_rate = sampleRate;
    av_channel_layout_default(&par.ch_layout, channels);
    par.bits_per_coded_sample = 16;
    par.block_align = 2 * channels;
    stream->time_base = AVRational{1, sampleRate};
    // Writing the header is what opens a device output, so a missing server or card shows here.
    if (avformat_write_header(raw, nullptr) < 0)
        return {};
    return context;
}

} // namespace

tAudioOutput::tAudioOutput(int sampleRate, int channels) : FSampleRate(sampleRate), FChannels(channels)
{
    FThread = std::thread([this] { Run(); });
}

tAudioOutput::~tAudioOutput()
{
    {
        // Set under the lock, or Run could miss it between testing its condition and going to
        // sleep.
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    FThread.join();
}

void tAudioOutput::Play(const int16_t* samples, int64_t frames)
{
    if (frames <= 0)
        return;
    {
        std::lock_guard lock(FMutex);
        if (FSilent || FStopping)
            return;
        FQueue.emplace_back(samples, samples + frames * FChannels);
        FQueuedFrames += frames;
        // At 48000 Hz the limit is 12000 frames: with blocks of 480, the 26th makes 12480 and
        // pushes out the oldest. The newest block stays even when it is longer than the limit by
        // itself.
        while (FQueuedFrames > FSampleRate / 4 && FQueue.size() > 1) {
            FQueuedFrames -= int64_t(FQueue.front().size()) / FChannels;
            FQueue.pop_front();
        }
    }
    FWake.notify_all();
}

bool tAudioOutput::IsSilent() const
{
    std::lock_guard lock(FMutex);
    return FSilent;
}

void tAudioOutput::Run()
{
    InitFFmpeg();
    tOutputContext output = OpenOutput("pulse", "Вельтрана - 1", FSampleRate, FChannels);
    // Without sound cards ALSA has nothing to open but fills the error output trying.
    if (!output && QFileInfo::exists(QStringLiteral("/dev/snd")))
        output = OpenOutput("alsa", "default", FSampleRate, FChannels);
    if (!output)
        LogWrite(QStringLiteral("No sound output could be opened; the preview stays silent"));
    tPacketPtr packet = output ? NewPacket() : nullptr;
    int64_t played = 0;
    const auto giveUp = [&output](const QString& why) {
        LogWrite(QStringLiteral("Sound output failed (%1); the preview goes on silent").arg(why));
        av_write_trailer(output.get());
        output.reset(); // the next turn of the loop marks the output silent
    };
    for (;;) {
        std::vector<int16_t> block;
        {
            std::unique_lock lock(FMutex);
            if (!output) {
                FSilent = true;
                FQueue.clear();
                return;
            }
            FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
            if (FStopping)
                break;
            // Moved out so that the write below, which may block, runs without the lock and Play
            // does not wait for it.
            block = std::move(FQueue.front());
            FQueue.pop_front();
            FQueuedFrames -= int64_t(block.size()) / FChannels;
        }
        const int bytes = static_cast<int>(block.size() * sizeof(int16_t));
        if (av_new_packet(packet.get(), bytes) < 0) {
            giveUp(FFmpegErrorText(AVERROR(ENOMEM)));
            continue;
        }
        std::memcpy(packet->data, block.data(), bytes);
        packet->pts = packet->dts = played;
        packet->duration = int64_t(block.size()) / FChannels;
        played += packet->duration;
        const int rc = av_write_frame(output.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0)
            giveUp(FFmpegErrorText(rc));
    }
    // Reached when stopping with the output still open; blocks left in the queue are not played.
    av_write_trailer(output.get());
}
