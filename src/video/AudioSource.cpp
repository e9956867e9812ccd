/*
 * Reads a sound capture device on a thread of its own and shares each block between a monitor
 * output and a recording. Start opens the device and launches Run, which converts frames to 16-bit
 * interleaved samples and hands them to Deliver. FMutex guards the writer, the monitor output and
 * the error texts, which other threads set or read while Run works. A recording ends through
 * FinishRecording at a chosen time, through EndRecording when the device fails, or through Stop.
 */
#include "video/AudioSource.h"

#include "platform/Exception.h"
#include "services/LogFile.h"
#include "video/AudioOutput.h"

#include <algorithm>
#include <chrono>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

namespace {

// A test microphone takes the chosen rate and channels as a filter after its own graph.
QString LavfiGraph(const QString& graph, const tAudioFormat& format)
{
    // A graph "sine" with 44100 Hz and 2 channels becomes
    // "sine,aformat=sample_rates=44100:channel_layouts=stereo". A value of 0 adds nothing, and
    // with both at 0 the graph stays as it is.
    QStringList wanted;
    if (format.SampleRate > 0)
        wanted << QStringLiteral("sample_rates=%1").arg(format.SampleRate);
    if (format.Channels > 0) {
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, format.Channels);
        char name[64] = {};
        av_channel_layout_describe(&layout, name, sizeof name);
        wanted << QStringLiteral("channel_layouts=%1").arg(QString::fromUtf8(name));
    }
    return wanted.isEmpty() ? graph : graph + QStringLiteral(",aformat=") + wanted.join(QLatin1Char(':'));
}

const char* InputFormatName(tAudioDevice::tKind kind)
{
    switch (kind) {
    case tAudioDevice::tKind::Pulse: return "pulse";
    case tAudioDevice::tKind::Lavfi: return "lavfi";
    case tAudioDevice::tKind::Alsa: break;
    }
    return "alsa";
}

} // namespace

tAudioSource::tAudioSource(tAudioDevice device, tAudioFormat format, QObject* parent)
    : QObject(parent), FDevice(std::move(device)), FFormat(format)
{
}

tAudioSource::~tAudioSource()
{
    // The thread uses this object, so it has to be joined before the members go.
    Stop();
    SetMonitor(false);
}

void tAudioSource::Start()
{
    if (FRunning)
        return;
    // A thread that ended by itself after a device error is still joinable, and assigning a new
    // std::thread over it would terminate the program.
    if (FThread.joinable())
        FThread.join();
    // Cleared after the join, so the old thread still sees its stop, and before the open, which is
    // given this flag's interrupt.
    FStop.Clear();
    {
        std::lock_guard lock(FMutex);
        FError.clear();
    }
    // A lavfi input gets its rate and channels from the graph text, the other kinds as options of
    // the device.
    const bool lavfi = FDevice.Kind == tAudioDevice::tKind::Lavfi;
    tDictionary options;
    if (!lavfi && FFormat.SampleRate > 0)
        options.Set("sample_rate", QString::number(FFormat.SampleRate));
    if (!lavfi && FFormat.Channels > 0)
        options.Set("channels", QString::number(FFormat.Channels));
    const QByteArray url = (lavfi ? LavfiGraph(FDevice.Url, FFormat) : FDevice.Url).toUtf8();
    try {
        FInput = OpenCaptureInput(InputFormatName(FDevice.Kind), url, options, FStop.Interrupt(), AVMEDIA_TYPE_AUDIO);
        const AVCodecContext& decoder = *FInput.Decoder;
        if (decoder.sample_rate <= 0 || decoder.ch_layout.nb_channels <= 0 || decoder.ch_layout.nb_channels > 8)
            throw Exception(QStringLiteral("недопустимый формат звука"));
        // What the device really gives, which may differ from FFormat. Deliver, the monitor and
        // the block check in Run go by this.
        FActual = {decoder.sample_rate, decoder.ch_layout.nb_channels};
    } catch (const Exception& e) {
        FInput = {};
        throw Exception(QStringLiteral("Не удаётся открыть устройство звукозаписи \"%1\": %2").arg(FDevice.Name, e.Message()));
    }
    FSamples = 0;
    // Set before the thread starts: Run clears it at its end, and setting it afterwards could
    // overwrite that.
    FRunning = true;
    FThread = std::thread([this] { Run(); });
}

void tAudioSource::Stop()
{
    // The order matters: the flag ends the reading, the join waits for Run, and then the input Run
    // reads from can be closed. FMutex is not held during the join because Run takes it. Must not
    // be called on the reading thread, which cannot join itself.
    FStop.Raise();
    if (FThread.joinable())
        FThread.join();
    FRunning = false;
    FInput = {};
    std::lock_guard lock(FMutex);
    FWriter.reset();
}

void tAudioSource::Run()
{
    QString error;
    try {
        // Kept outside the callback so that one converter, built from the first accepted block,
        // serves the whole run.
        tResampler resampler;
        std::vector<int16_t> block;
        tPacer pacer;
        const bool paced = FDevice.Kind == tAudioDevice::tKind::Lavfi;
        const AVRational timeBase = FInput.Stream().time_base;
        const int channels = FActual.Channels;
        error = FInput.Read(FStop, QStringLiteral("устройство перестало передавать звук"), [&](AVFrame& frame) {
            if (frame.nb_samples <= 0 || frame.sample_rate != FActual.SampleRate ||
                frame.ch_layout.nb_channels != channels)
                return; // a block in another format than the device announced: nothing to do with it
            // A block is stamped when it is handed on and taken for the time of its last sample:
            // a generated one waits until then, as a sound card's does.
            if (paced) {
                const bool first = pacer.StartUs() == 0;
                FStop.WaitUs(pacer.Delay(frame.pts, timeBase,
                                         av_rescale_q(frame.nb_samples, AVRational{1, frame.sample_rate}, timeBase)));
                if (first)
                    LogWrite(QStringLiteral("Test microphone \"%1\" starts at %2 us").arg(FDevice.Name).arg(pacer.StartUs()));
            }
            if (!resampler) {
                SwrContext* swr = nullptr;
                if (swr_alloc_set_opts2(&swr, &frame.ch_layout, AV_SAMPLE_FMT_S16, frame.sample_rate, &frame.ch_layout,
                                        static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0)
                    throw Exception(FFmpegErrorText(AVERROR(ENOMEM)));
                resampler.reset(swr);
                if (swr_init(swr) < 0)
                    throw Exception(QStringLiteral("формат звука не преобразуется"));
            }
            // The rate stays the same, so a frame yields no more samples than it holds.
            // Interleaved output is a single plane, hence the one pointer in `out`.
            block.resize(size_t(frame.nb_samples) * channels);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(block.data())};
            const int got = swr_convert(resampler.get(), out, frame.nb_samples,
                                        const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
            // A generated block is heard when it is due, however late the machine hands it on.
            if (got > 0 && !FStop.Raised())
                Deliver(block.data(), got, paced ? pacer.DueUs() : 0);
        });
    } catch (const Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // The error is stored and the recording closed before Failed is queued, so a slot finds both
    // settled. The lock is let go in between because EndRecording takes it itself.
    if (!error.isEmpty()) {
        error = QStringLiteral("Устройство звукозаписи \"%1\": %2").arg(FDevice.Name, error);
        {
            std::lock_guard lock(FMutex);
            FError = error;
        }
        EndRecording(error);
        // Queued to the object's own thread, where a slot may call Stop or Start; run directly,
        // these would join the thread they are on.
        QMetaObject::invokeMethod(this, [this] { emit Failed(); }, Qt::QueuedConnection);
    }
    // FRunning changes under the lock, so FinishRecording cannot miss it between its test and its
    // wait.
    std::lock_guard lock(FMutex);
    FRunning = false;
    FRecordingEnded.notify_all(); // nothing more comes to end a recording with
}

void tAudioSource::Deliver(const int16_t* samples, int64_t frames, int64_t heardUs)
{
    const int64_t now = heardUs > 0 ? heardUs : SteadyNowUs();
    FSamples += frames;
    std::lock_guard lock(FMutex);
    if (FOutput)
        FOutput->Play(samples, frames);
    if (!FWriter)
        return;
    // A block is stamped with the time of its last sample: what was heard after the end of the
    // recording is left out.
    int64_t taken = frames;
    int64_t arrival = now;
    if (now > FRecordUntilUs) {
        // The end of the block is cut. If it ends 10 ms past the limit at 48000 Hz, 480 samples
        // are late: of 1024, the first 544 are written, stamped with the limit itself. A block
        // wholly past the limit leaves nothing to write.
        const int64_t late = std::min(frames, av_rescale(now - FRecordUntilUs, FActual.SampleRate, 1000000));
        taken -= late;
        arrival = FRecordUntilUs;
    }
    // An Exception from the writer is dealt with here, so reading and monitoring go on without the
    // recording.
    try {
        if (taken > 0)
            FWriter->WriteAudio(samples, taken, arrival);
    } catch (const Exception& e) {
        AbandonRecording(FWriter, FRecordingError, e.Message());
    }
    // This block reached the limit, so the recording is complete and FinishRecording can return.
    // While no end is set the limit is INT64_MAX and this does not happen.
    if (now >= FRecordUntilUs) {
        FWriter.reset();
        FRecordingEnded.notify_all();
    }
}

void tAudioSource::FinishRecording(int64_t untilUs)
{
    // A block lasts a few tens of milliseconds at most; a device that hands on nothing for longer
    // (stalled, or ended) does not hold up the end of the recording.
    constexpr auto kLongestWait = std::chrono::milliseconds(500);
    std::unique_lock lock(FMutex);
    if (!FWriter)
        return;
    // Deliver compares each block with this limit. The wait releases FMutex, so the block that
    // covers `untilUs` can still come in and be written.
    FRecordUntilUs = untilUs;
    FRecordingEnded.wait_for(lock, kLongestWait, [this] { return !FWriter || !FRunning; });
    // Lets go of the writer after a timeout too, so no later block reaches it. The file is not
    // closed here.
    FWriter.reset();
}

void tAudioSource::EndRecording(const QString& error)
{
    std::shared_ptr<tAviWriter> writer;
    {
        std::lock_guard lock(FMutex);
        // Taken out under the lock and closed outside it, so callers of IsRecording or Error do
        // not wait for the file. Without a recording FRecordingError stays as it was.
        writer = std::move(FWriter);
        if (writer)
            FRecordingError = error;
    }
    if (!writer)
        return;
    try {
        writer->Close();
    } catch (const Exception& e) {
        std::lock_guard lock(FMutex);
        FRecordingError += QStringLiteral("; ") + e.Message();
    }
}

void tAudioSource::SetMonitor(bool on)
{
    // Before a first successful Start the real format is unknown, so monitoring cannot be turned
    // on. IsMonitoring locks FMutex itself and is therefore called before the lock below.
    if (on == IsMonitoring() || (on && FActual.SampleRate <= 0))
        return;
    std::unique_ptr<tAudioOutput> output;
    if (on)
        output = std::make_unique<tAudioOutput>(FActual.SampleRate, FActual.Channels);
    {
        std::lock_guard lock(FMutex);
        // After the swap `output` holds the former monitor, or null, and Deliver sees the new one
        // from its next block.
        std::swap(output, FOutput);
    }
    // An output let go of stops here, outside the lock, so the reading never waits for it.
}

bool tAudioSource::IsMonitoring() const
{
    std::lock_guard lock(FMutex);
    return FOutput != nullptr;
}

void tAudioSource::StartRecording(std::shared_ptr<tAviWriter> writer)
{
    std::lock_guard lock(FMutex);
    FWriter = std::move(writer);
    // Reset together with the writer: a limit left from an earlier recording would make Deliver
    // end this one at its first block.
    FRecordUntilUs = INT64_MAX;
    FRecordingError.clear();
}

bool tAudioSource::IsRecording() const
{
    std::lock_guard lock(FMutex);
    return FWriter != nullptr;
}

QString tAudioSource::RecordingError() const
{
    // Returned as a copy made under the lock, since the reading thread may write the text. It
    // stays readable after the recording ends, until the next StartRecording.
    std::lock_guard lock(FMutex);
    return FRecordingError;
}

QString tAudioSource::Error() const
{
    // Holds the failure of the device, not of a recording; Start clears it.
    std::lock_guard lock(FMutex);
    return FError;
}
