/*
 * Turns one capture device into a stream of images for the GUI and, while recording, for an AVI
 * writer. Start opens the device on the calling thread and then launches the reading thread, where
 * Run converts decoded frames and passes them to Deliver, which keeps the latest image, feeds the
 * writer and queues a notice. Picture state and recording state sit behind two separate mutexes,
 * so a slow disk write does not hold up a GUI that is fetching a frame. The input, size and rate
 * change only while no reading thread runs, which is why they are used without a lock.
 */
#include "video/CaptureSource.h"

#include "platform/Exception.h"
#include "services/LogFile.h"

#include <QFile>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// The name a capture device's stream format goes by in the device's format list: the compressed
// formats by their codec, the raw ones by their pixel layout.
QString StreamPixelFormat(const AVCodecParameters& codec)
{
    // The codec is asked first because the format field of a compressed stream describes the
    // decoded pixels, which is not the name the format list uses.
    if (codec.codec_id == AV_CODEC_ID_MJPEG)
        return QStringLiteral("mjpeg");
    // FFmpeg returns null for a format it has no name for; that becomes an empty string, read
    // elsewhere as no format chosen.
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(codec.format));
    return name ? QString::fromLatin1(name) : QString();
}

// A test camera takes the chosen size and rate as filters after its own graph.
QString LavfiGraph(const QString& graph, const tCaptureFormat& format)
{
    // With 320x240 at 25/1, the graph "testsrc" becomes "testsrc,scale=320:240,fps=25/1"; a size
    // or rate that is not set adds no filter.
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
        // The thread works on this object's members, so it has to be joined before they are
        // destroyed. Stop joins it before the closing of the file, the step that may throw.
        Stop();
    } catch (...) {
        // Stop() has finished the file whatever happened; a destructor cannot report.
    }
}

void tCaptureSource::Start()
{
    if (FRunning)
        return;
    // A device that ended by itself has cleared FRunning but left its thread joinable, and
    // assigning a new std::thread over a joinable one terminates the program.
    if (FThread.joinable())
        FThread.join();
    // Still raised from an earlier Stop, the signal would interrupt the opening below at once.
    FStop.Clear();
    {
        std::lock_guard lock(FFrameMutex);
        FError.clear();
    }
    const bool lavfi = FDevice.Kind == tVideoDevice::tKind::Lavfi;
    tDictionary options;
    // A V4L2 device gets its format as demuxer options, and a field that is not set is not passed
    // at all. A test camera has its size and rate in the graph instead.
    if (!lavfi) {
        if (FFormat.Size.isValid())
            options.Set("video_size", QStringLiteral("%1x%2").arg(FFormat.Size.width()).arg(FFormat.Size.height()));
        if (FFormat.FrameRate.num > 0 && FFormat.FrameRate.den > 0)
            options.Set("framerate", QStringLiteral("%1/%2").arg(FFormat.FrameRate.num).arg(FFormat.FrameRate.den));
        if (!FFormat.PixelFormat.isEmpty())
            options.Set("input_format", FFormat.PixelFormat);
    }
    const QByteArray url = lavfi ? LavfiGraph(FDevice.Url, FFormat).toUtf8() : QFile::encodeName(FDevice.Url);
    try {
        FInput = OpenCaptureInput(lavfi ? "lavfi" : "video4linux2", url, options, FStop.Interrupt(), AVMEDIA_TYPE_VIDEO);
        // Checked inside the try block so that a refused size ends like a failed opening: the
        // input is released and the message names the device.
        const AVCodecParameters& par = *FInput.Stream().codecpar;
        if (!FrameSizeAcceptable(par.width, par.height))
            throw Exception(QStringLiteral("недопустимый размер кадра %1x%2").arg(par.width).arg(par.height));
    } catch (const Exception& e) {
        FInput = {};
        throw Exception(QStringLiteral("Не удаётся открыть устройство видеозахвата \"%1\": %2").arg(FDevice.Name, e.Message()));
    }

    const AVStream& stream = FInput.Stream();
    FSize = QSize(stream.codecpar->width, stream.codecpar->height);
    AVRational rate = stream.avg_frame_rate;
    // A filter graph reports the rate of its source, not of the rate filter added after it.
    if (lavfi && FFormat.FrameRate.num > 0 && FFormat.FrameRate.den > 0)
        rate = FFormat.FrameRate;
    // Falls back from the average rate to the stream's base rate and then to 25/1, so FRate is
    // always positive when it reaches the AVI writer.
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream.r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = {25, 1};
    FRate = av_make_q(rate.num, rate.den);
    FPixelFormat = lavfi ? QString() : StreamPixelFormat(*stream.codecpar);
    {
        // Emptied before the thread starts, so LatestFrame cannot return a picture of the previous
        // run.
        std::lock_guard lock(FFrameMutex);
        FLatest = QImage();
        FCounter = 0;
    }
    // Set before the thread exists: a device that fails at once clears the flag at the end of Run,
    // and setting it afterwards would turn it back on for good.
    FRunning = true;
    FThread = std::thread([this] { Run(); });
}

tCaptureFormat tCaptureSource::RunningFormat() const { return {FSize, FRate, FPixelFormat}; }

void tCaptureSource::Stop()
{
    // Raised before the join, as it ends both a blocking read and a pacer's wait that the join
    // would otherwise sit out.
    FStop.Raise();
    if (FThread.joinable())
        FThread.join();
    FRunning = false;
    FInput = {};
    StopRecording();
}

void tCaptureSource::Run()
{
    QString error;
    // An exception that leaves a thread's function terminates the program, so both kinds are
    // turned into the error text.
    try {
        tFrameConverter converter;
        tPacer pacer;
        const bool paced = FDevice.Kind == tVideoDevice::tKind::Lavfi;
        const AVRational timeBase = FInput.Stream().time_base;
        error = FInput.Read(FStop, QStringLiteral("устройство перестало передавать кадры"), [&](AVFrame& frame) {
            if (paced) {
                // Read before Delay is called, as that call sets the start time.
                const bool first = pacer.StartUs() == 0;
                FStop.WaitUs(pacer.Delay(
                    frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts, timeBase));
                if (first)
                    LogWrite(QStringLiteral("Test camera \"%1\" starts at %2 us").arg(FDevice.Name).arg(pacer.StartUs()));
            }
            const QImage image = converter.ToImage(frame);
            // A generated picture is taken when it is due, however late the machine hands it on.
            if (!image.isNull() && !FStop.Raised())
                Deliver(image, paced ? pacer.DueUs() : 0);
        });
    } catch (const Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // The text is empty after a requested stop, so Failed is emitted only for a device that ended
    // by itself.
    if (!error.isEmpty()) {
        error = QStringLiteral("Устройство видеозахвата \"%1\": %2").arg(FDevice.Name, error);
        {
            std::lock_guard lock(FFrameMutex);
            FError = error;
        }
        // The file is finished before the signal is queued, so a handler of Failed finds both
        // error texts in place.
        EndRecording(error);
        QMetaObject::invokeMethod(this, [this] { emit Failed(); }, Qt::QueuedConnection);
    }
    FRunning = false;
}

void tCaptureSource::Deliver(const QImage& image, int64_t capturedUs)
{
    const int64_t now = capturedUs > 0 ? capturedUs : SteadyNowUs();
    {
        std::lock_guard lock(FFrameMutex);
        FLatest = image;
        ++FCounter;
    }
    {
        // Held throughout the write: once StopRecording or LeaveRecording has taken the writer
        // away, no picture is still on its way into the file.
        std::lock_guard lock(FRecordMutex);
        if (FWriter) {
            try {
                if (FWriter->Write(image, now))
                    ++FRecordedSlots;
            } catch (const Exception& e) {
                AbandonRecording(FWriter, FRecordingError, e.Message());
                QMetaObject::invokeMethod(this, [this] { emit RecordingFailed(); }, Qt::QueuedConnection);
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
            // Cleared before the signal, so a frame that comes while the handlers run queues a
            // notice of its own.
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
    // A deep copy, so the caller's image shares no pixels with the one kept here.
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
    StartRecording(std::make_shared<tAviWriter>(fileName, FSize, FRate, compressor));
}

void tCaptureSource::StartRecording(std::shared_ptr<tAviWriter> writer)
{
    StopRecording();
    // Locked only after StopRecording has returned, since that takes the same non-recursive mutex.
    std::lock_guard lock(FRecordMutex);
    FWriter = std::move(writer);
    FRecordingError.clear();
    FRecordedSlots = 0;
}

void tCaptureSource::StopRecording()
{
    // Moved out under the lock but closed outside it, so the reading thread does not wait while
    // the end of the file is written.
    std::shared_ptr<tAviWriter> writer;
    {
        std::lock_guard lock(FRecordMutex);
        writer = std::move(FWriter);
    }
    if (writer)
        writer->Close();
}

void tCaptureSource::LeaveRecording()
{
    std::lock_guard lock(FRecordMutex);
    FWriter.reset();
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
