#include "video/AviReader.h"

#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The texts of the AVI errors, as users of the camera window have always seen them.
const char* const kErrFileOpen = "A disk error occurred while opening the file.";
const char* const kErrFileRead = "A disk error occurred while reading the file.";
const char* const kErrBadFormat = "The file couldnot be read";
const char* const kErrMemory = "The file could not be opened because of insufficient memory.";
const char* const kErrInfo = "Get AVI file info error.";
const char* const kErrStream = "Get AVI Video Stream error.";
const char* const kErrDecompress = "Can not prepare to decompess video frames";
const char* const kErrFrame = "Cannot get AVI frame";

[[noreturn]] void Throw(const char* text) { throw Exception(QString::fromLatin1(text)); }

// An FFmpeg failure while opening or reading, told in the AVI error texts.
[[noreturn]] void ThrowAviError(int code, bool opening)
{
    if (code == AVERROR_INVALIDDATA || code == AVERROR_EOF)
        Throw(kErrBadFormat);
    if (code == AVERROR(ENOMEM))
        Throw(kErrMemory);
    if (code == AVERROR(EIO))
        Throw(kErrFileRead);
    // Other system errors (no such file, no access, a folder) happen when opening the file.
    if (opening && code < 0 && code > -4096)
        Throw(kErrFileOpen);
    throw Exception(QStringLiteral("Unknown AVI file error. Error code: %1").arg(code));
}

uint32_t Clamp32(int64_t v) { return v <= 0 ? 0 : v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

} // namespace

tAviReader::tAviReader(const QString& fileName) : FFileName(fileName)
{
    InitFFmpeg();
    Open();
    FillInfo();
}

tAviReader::~tAviReader() = default;

void tAviReader::Open()
{
    ResetDecodeState();
    FDecoder.reset();
    FContext.reset();
    FStream = nullptr;

    const AVInputFormat* avi = av_find_input_format("avi");
    if (!avi)
        Throw(kErrBadFormat);
    // FFmpeg opens a folder and only fails reading it, which would look like a damaged file.
    if (!QFileInfo(FFileName).isFile())
        Throw(kErrFileOpen);
    const QByteArray path = QFile::encodeName(FFileName);
    AVFormatContext* raw = nullptr;
    // Only the AVI demuxer: a file of another kind is refused, whatever FFmpeg could make of it.
    int rc = avformat_open_input(&raw, path.constData(), avi, nullptr);
    if (rc < 0)
        ThrowAviError(rc, true);
    FContext.reset(raw);

    rc = av_find_best_stream(FContext.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (rc < 0)
        Throw(kErrStream);
    FStream = FContext->streams[rc];
    const AVCodecParameters& par = *FStream->codecpar;
    // Checked before the decoder allocates anything of the header's size.
    if ((par.width || par.height) && !FrameSizeAcceptable(par.width, par.height))
        Throw(kErrMemory);

    const AVCodec* codec = avcodec_find_decoder(par.codec_id);
    if (!codec)
        Throw(kErrDecompress);
    FDecoder.reset(avcodec_alloc_context3(codec));
    if (!FDecoder)
        Throw(kErrMemory);
    if (avcodec_parameters_to_context(FDecoder.get(), &par) < 0)
        Throw(kErrDecompress);
    FDecoder->max_pixels = static_cast<int64_t>(kMaxFrameSide) * kMaxFrameSide;
    FDecoder->pkt_timebase = FStream->time_base;
    if (avcodec_open2(FDecoder.get(), codec, nullptr) < 0)
        Throw(kErrDecompress);
    FPacket = NewPacket();
    FHasIndex = avformat_index_get_entries_count(FStream) > 0;
}

void tAviReader::FillInfo()
{
    const AVCodecParameters& par = *FStream->codecpar;
    FInfo = {};
    FInfo.dwStreams = FContext->nb_streams;
    FInfo.dwWidth = Clamp32(par.width);
    FInfo.dwHeight = Clamp32(par.height);
    FInfo.dwScale = Clamp32(FStream->time_base.num);
    FInfo.dwRate = Clamp32(FStream->time_base.den);
    FInfo.dwMaxBytesPerSec = Clamp32(FContext->bit_rate / 8);
    if (FHasIndex)
        FInfo.dwFlags |= 0x10; // has an index
    if (FStream->nb_frames > 0)
        FInfo.dwLength = Clamp32(FStream->nb_frames);
    else if (FStream->duration != AV_NOPTS_VALUE && FStream->duration > 0)
        FInfo.dwLength = Clamp32(FStream->duration);
    else
        FInfo.dwLength = Clamp32(CountPackets());
}

int64_t tAviReader::CountPackets()
{
    int64_t count = 0;
    for (;;) {
        const int rc = av_read_frame(FContext.get(), FPacket.get());
        if (rc < 0)
            break;
        if (FPacket->stream_index == FStream->index)
            ++count;
        av_packet_unref(FPacket.get());
    }
    Open();
    return count;
}

void tAviReader::ResetDecodeState()
{
    FAtStart = true;
    FInputEnded = false;
    FDrained = false;
    FCurrent.reset();
    FNext.reset();
    FNextFallbackPts = 0;
}

bool tAviReader::CanDecodeOnTo(int64_t n) const
{
    const int64_t from = FCurrent ? FCurrent->Pts : -1;
    if (!FAtStart && !FCurrent)
        return false;
    if (from > n)
        return false;
    if (FCurrent && FCurrent->Pts == n)
        return true;
    if (!FHasIndex)
        return true; // without an index, going on is the only way forward
    const int entry = av_index_search_timestamp(FStream, n, AVSEEK_FLAG_BACKWARD);
    if (entry < 0)
        return true;
    const AVIndexEntry* key = avformat_index_get_entry(FStream, entry);
    // A key frame beyond the next frame is quicker to seek to than to decode up to; the next frame
    // itself, key frame or not, is one decode away.
    return !key || key->timestamp <= from + 1;
}

void tAviReader::SeekTo(int64_t n)
{
    if (FSeekHook)
        FSeekHook(n);
    if (!FHasIndex || av_seek_frame(FContext.get(), FStream->index, n, AVSEEK_FLAG_BACKWARD) < 0) {
        Open();
        return;
    }
    avcodec_flush_buffers(FDecoder.get());
    ResetDecodeState();
    FAtStart = false;
}

std::optional<tAviReader::tDecoded> tAviReader::DecodeNext()
{
    if (FDrained)
        return std::nullopt;
    tFramePtr frame = NewFrame();
    for (;;) {
        int rc = avcodec_receive_frame(FDecoder.get(), frame.get());
        if (rc == 0) {
            int64_t pts = frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = frame->pts;
            if (pts == AV_NOPTS_VALUE)
                pts = FNextFallbackPts;
            FNextFallbackPts = pts + 1;
            return tDecoded{std::move(frame), pts};
        }
        if (rc == AVERROR_EOF || (rc < 0 && rc != AVERROR(EAGAIN))) {
            FDrained = true;
            return std::nullopt;
        }
        if (FInputEnded) {
            // The decoder wants input after it was told the input ended: nothing more comes.
            FDrained = true;
            return std::nullopt;
        }
        rc = av_read_frame(FContext.get(), FPacket.get());
        if (rc == AVERROR(EIO)) {
            ResetDecodeState();
            FAtStart = false; // the next frame asked for seeks first
            Throw(kErrFileRead);
        }
        if (rc < 0) {
            // The end, or a file cut short: what the decoder holds still comes out.
            FInputEnded = true;
            avcodec_send_packet(FDecoder.get(), nullptr);
            continue;
        }
        if (FPacket->stream_index == FStream->index && FPacket->size > 0) {
            // A damaged packet is passed over; only the frame asked for decides success.
            avcodec_send_packet(FDecoder.get(), FPacket.get());
        }
        av_packet_unref(FPacket.get());
    }
}

QImage tAviReader::Frame(int64_t n)
{
    if (n < 0 || n >= FrameCount())
        Throw(kErrFrame);
    if (!CanDecodeOnTo(n))
        SeekTo(n);
    for (;;) {
        if (FCurrent && FCurrent->Pts == n)
            break;
        if (!FNext) {
            FNext = DecodeNext();
            // An empty slot shows the frame before it, but only a later frame proves the slot
            // empty: at the end of the data the frame is missing (a file cut short).
            if (!FNext)
                Throw(kErrFrame);
        }
        if (FNext->Pts > n)
            break;
        FCurrent = std::move(FNext);
        FNext.reset();
        FAtStart = false;
    }
    if (!FCurrent || FCurrent->Pts > n)
        Throw(kErrFrame);
    QImage image = FConverter.ToImage(*FCurrent->Frame);
    if (image.isNull())
        Throw(kErrFrame);
    return image;
}
