#include "video/AviReader.h"

#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/TextFile.h"
#include "services/LogFile.h"
#include "video/EncoderInputs.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A frame asked for that the file does not have, as the camera window has always said it.
const char* const kErrFrame = "Cannot get AVI frame";

[[noreturn]] void Throw(const char* text) { throw Exception(QString::fromLatin1(text)); }

// A file that opened but is no video the program can show: the user reads why in Russian with the
// file's name, the log keeps FFmpeg's own words.
[[noreturn]] void Refuse(const QString& path, const QString& reason, const QString& detail)
{
    LogWrite(QStringLiteral("AVI file %1 refused: %2").arg(path, detail));
    throw Exception(VideoFailure(path, reason));
}

// An FFmpeg failure while opening the file.
[[noreturn]] void RefuseOpen(const QString& path, int code)
{
    const QString detail = FFmpegLogText(code);
    if (code == AVERROR_INVALIDDATA || code == AVERROR_EOF)
        Refuse(path, QStringLiteral("Файл повреждён или не является видеофайлом AVI."), detail);
    // System errors: no memory, a disk that fails, no access.
    if (code < 0 && code > -4096) {
        LogWrite(QStringLiteral("AVI file %1 refused: %2").arg(path, detail));
        throw EFOpenError(FileReadFailure(path, -code));
    }
    Refuse(path, QStringLiteral("Видео не читается: %1.").arg(FFmpegErrorText(code)), detail);
}

// The most pictures a decoder holds back to put them in presentation order (H.264's limit).
constexpr int kMaxReorder = 16;

// x264 writes its name and options into the first picture of each encoding, and only there.
bool SaysX264Began(const uint8_t* data, int size)
{
    return data && size > 0 && QByteArray::fromRawData(reinterpret_cast<const char*>(data), size).contains("x264 - core");
}

// True when `data` holds an H.264 sequence parameter set: Annex B units, or the decoder
// configuration record a stream header may hold instead.
bool HoldsH264ParameterSet(const uint8_t* data, int size)
{
    if (!data || size <= 0)
        return false;
    if (data[0] == 1)
        return size > 5 && (data[5] & 0x1F) > 0;
    for (int i = 0; i + 3 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1F) == 7)
            return true;
    return false;
}

uint32_t Clamp32(int64_t v) { return v <= 0 ? 0 : v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

} // namespace

// A file in memory read through FFmpeg's own I/O callbacks. Each open of the demuxer gets a fresh
// I/O context from the start of the bytes.
struct tAviReader::tMemoryFile {
    static constexpr int kBufferSize = 4096;

    QByteArray Bytes;
    int64_t Position = 0;
    AVIOContext* Io = nullptr;

    explicit tMemoryFile(QByteArray bytes) : Bytes(std::move(bytes)) {}
    ~tMemoryFile() { Close(); }
    tMemoryFile(const tMemoryFile&) = delete;
    tMemoryFile& operator=(const tMemoryFile&) = delete;

    void Close()
    {
        if (!Io)
            return;
        av_freep(&Io->buffer);
        avio_context_free(&Io);
    }
    AVIOContext* Reopen()
    {
        Close();
        Position = 0;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        if (!buffer)
            return nullptr;
        Io = avio_alloc_context(buffer, kBufferSize, 0, this, &Read, nullptr, &Seek);
        if (!Io)
            av_free(buffer);
        return Io;
    }
    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        auto& file = *static_cast<tMemoryFile*>(opaque);
        const int64_t left = file.Bytes.size() - file.Position;
        if (left <= 0 || size <= 0)
            return AVERROR_EOF;
        const int count = static_cast<int>(std::min<int64_t>(size, left));
        std::memcpy(buffer, file.Bytes.constData() + file.Position, static_cast<size_t>(count));
        file.Position += count;
        return count;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto& file = *static_cast<tMemoryFile*>(opaque);
        const int64_t size = file.Bytes.size();
        int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = file.Position; break;
        case SEEK_END: base = size; break;
        default: return AVERROR(EINVAL);
        }
        if (offset < -base || offset > size - base)
            return AVERROR(EINVAL);
        file.Position = base + offset;
        return file.Position;
    }
};

tAviReader::tAviReader(const QString& fileName) : FFileName(fileName)
{
    InitFFmpeg();
    Open();
    FillInfo();
    Survey();
}

tAviReader::tAviReader(QByteArray bytes, const QString& name)
    : FFileName(name), FMemory(std::make_unique<tMemoryFile>(std::move(bytes)))
{
    InitFFmpeg();
    Open();
    FillInfo();
    Survey();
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
        Refuse(FFileName, QStringLiteral("Программа собрана без чтения файлов AVI."), QStringLiteral("no AVI demuxer"));
    AVFormatContext* raw = nullptr;
    int rc = OpenInput(avi, raw);
    if (rc < 0)
        RefuseOpen(FFileName, rc);
    FContext.reset(raw);

    rc = av_find_best_stream(FContext.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (rc < 0)
        Refuse(FFileName, QStringLiteral("В файле нет видео."), QStringLiteral("no video stream"));
    FStream = FContext->streams[rc];
    const AVCodecParameters& par = *FStream->codecpar;
    // Checked before the decoder allocates anything of the header's size.
    if ((par.width || par.height) && !FrameSizeAcceptable(par.width, par.height))
        Refuse(FFileName,
               QStringLiteral("Кадр слишком велик (%1 x %2 точек): показать его нельзя.").arg(par.width).arg(par.height),
               QStringLiteral("frame of %1 x %2").arg(par.width).arg(par.height));

    const QString codecName = QString::fromLatin1(avcodec_get_name(par.codec_id));
    const auto cannotDecode = [&](const QString& detail) {
        Refuse(FFileName, QStringLiteral("Сжатие видео в файле (%1) программе не известно.").arg(codecName), detail);
    };
    const AVCodec* codec = avcodec_find_decoder(par.codec_id);
    if (!codec)
        cannotDecode(QStringLiteral("no decoder for ") + codecName);
    FDecoder.reset(avcodec_alloc_context3(codec));
    if (!FDecoder)
        throw EFOpenError(FileReadFailure(FFileName, ENOMEM));
    if (avcodec_parameters_to_context(FDecoder.get(), &par) < 0)
        cannotDecode(QStringLiteral("decoder parameters refused"));
    FDecoder->max_pixels = static_cast<int64_t>(kMaxFrameSide) * kMaxFrameSide;
    FDecoder->pkt_timebase = FStream->time_base;
    if (const int opened = avcodec_open2(FDecoder.get(), codec, nullptr); opened < 0)
        cannotDecode(FFmpegLogText(opened));
    FPacket = NewPacket();
    FHasIndex = avformat_index_get_entries_count(FStream) > 0;
}

int tAviReader::OpenInput(const AVInputFormat* avi, AVFormatContext*& context)
{
    // Only the AVI demuxer: a file of another kind is refused, whatever FFmpeg could make of it.
    if (FMemory) {
        context = avformat_alloc_context();
        if (!context)
            return AVERROR(ENOMEM);
        context->pb = FMemory->Reopen();
        if (!context->pb) {
            avformat_free_context(context);
            context = nullptr;
            return AVERROR(ENOMEM);
        }
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        // A failed open frees the context, but never the caller's I/O context.
        return avformat_open_input(&context, nullptr, avi, nullptr);
    }
    // FFmpeg opens a folder and only fails reading it, which would look like a damaged file, and
    // waits on a pipe until something writes to it.
    CheckReadableFile(FFileName);
    const QByteArray path = QFile::encodeName(FFileName);
    return avformat_open_input(&context, path.constData(), avi, nullptr);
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

void tAviReader::Survey()
{
    // The first pictures tell whether the stream reorders, how deep, and how its writer stamped
    // them; every slot and every seek needs that, so it is read before the first frame is asked for.
    const AVCodecParameters& par = *FStream->codecpar;
    const bool mpeg4 = par.codec_id == AV_CODEC_ID_MPEG4;
    FInputTimeline = mpeg4 && Mpeg4SaysXvidOrDivX(par.extradata, par.extradata_size);
    std::vector<int64_t> stamps;
    int depth = 0;
    int64_t sentBeforeFirst = 0;
    bool encoderBegan = false; // the first picture is the first its encoder coded
    bool copied = false;       // the stream was copied out of another file
    tFramePtr frame = NewFrame();
    for (;;) {
        const int rc = avcodec_receive_frame(FDecoder.get(), frame.get());
        if (rc == 0) {
            if (stamps.empty()) {
                depth = std::clamp(FDecoder->has_b_frames, 0, kMaxReorder);
                sentBeforeFirst = FDataChunks;
            }
            stamps.push_back(frame->pkt_dts);
            av_frame_unref(frame.get());
            if (stamps.size() > size_t(depth))
                break;
            continue;
        }
        if (rc != AVERROR(EAGAIN) || FInputEnded)
            break;
        const bool first = FDataChunks == 0;
        const int read = av_read_frame(FContext.get(), FPacket.get());
        if (read < 0) {
            FInputEnded = true;
            avcodec_send_packet(FDecoder.get(), nullptr);
            continue;
        }
        if (FPacket->stream_index == FStream->index && FPacket->size > 0) {
            if (first && mpeg4)
                FInputTimeline = FInputTimeline || Mpeg4SaysXvidOrDivX(FPacket->data, FPacket->size);
            if (first) {
                encoderBegan = SaysX264Began(FPacket->data, FPacket->size);
                // An encoder writing into the file gives its parameter sets with the pictures or
                // apart from them; a muxer copying a stream out of another file (a cut among them)
                // finds them in the pictures and puts them in the stream header as well.
                copied = HoldsH264ParameterSet(par.extradata, par.extradata_size) &&
                         HoldsH264ParameterSet(FPacket->data, FPacket->size);
            }
            const int64_t chunk = FPacket->dts != AV_NOPTS_VALUE ? FPacket->dts : FNextChunk;
            FNextChunk = chunk + 1;
            FPacket->pts = FPacket->dts = chunk;
            ++FDataChunks;
            avcodec_send_packet(FDecoder.get(), FPacket.get());
        }
        av_packet_unref(FPacket.get());
    }
    FReorders = depth > 0;
    FShift = 0;
    if (FInputTimeline) {
        FReorders = true;
        ScanInputs();
    } else if (FReorders && stamps.front() != AV_NOPTS_VALUE) {
        // The encoder dates its first chunks back by the span its first pictures take for the
        // reorder depth, and the writer shifts every stamp by that where they would begin before
        // zero. A first stamp beyond that span was never shifted: the recording began late. A
        // stream whose first chunks lean on pictures before the file's first (a cut through an
        // open group) kept the shift of the file it was cut from.
        const int64_t first = stamps.front();
        const int64_t span = stamps.size() > size_t(depth) && stamps[size_t(depth)] != AV_NOPTS_VALUE
                                 ? stamps[size_t(depth)] - first
                                 : depth;
        // H.264 cut out with its group closed leans on nothing before it, but keeps the shift all
        // the same. Its stamps alone look like a recording that began late: it is taken for a cut
        // only where the stream was copied out of another file and its first picture does not say
        // x264 began there; a stream its encoder wrote reads as one that began late.
        const bool h264 = par.codec_id == AV_CODEC_ID_H264;
        const bool cut = sentBeforeFirst > depth + 1 || (h264 && copied && !encoderBegan);
        FShift = std::max<int64_t>(0, cut ? std::min(span, first) : first > span ? 0 : first);
    }
    Open();
}

void tAviReader::ScanInputs()
{
    // Which chunks stand for frames fed to the encoder needs every chunk's VOP headers; they are
    // read once, at open, without decoding.
    Open();
    const AVCodecParameters& par = *FStream->codecpar;
    std::optional<int> resolution = Mpeg4TimeResolution(par.extradata, par.extradata_size);
    std::optional<tEncoderInputs> inputs;
    int64_t next = 0;
    while (av_read_frame(FContext.get(), FPacket.get()) >= 0) {
        if (FPacket->stream_index == FStream->index && FPacket->size > 0) {
            const int64_t chunk = FPacket->dts != AV_NOPTS_VALUE ? FPacket->dts : next;
            next = chunk + 1;
            if (!resolution)
                resolution = Mpeg4TimeResolution(FPacket->data, FPacket->size);
            if (!inputs) {
                // The VOP time of one frame: the layer's ticks a second over the frames a second.
                const AVRational tb = FStream->time_base;
                const int64_t ticks = resolution && tb.den > 0 ? int64_t(*resolution) * tb.num : 0;
                inputs.emplace(resolution.value_or(0), ticks > 0 && ticks % tb.den == 0 ? int(ticks / tb.den) : 0);
            }
            inputs->Add(chunk, Mpeg4Vops(FPacket->data, FPacket->size, resolution.value_or(0)));
        }
        av_packet_unref(FPacket.get());
    }
    FInputs = inputs ? inputs->Chunks() : std::vector<int64_t>{};
    FKeyFrames = inputs ? inputs->KeyFrames() : std::vector<std::pair<int64_t, int64_t>>{};
    Open();
}

std::optional<int64_t> tAviReader::KeyFrameAt(int64_t chunk) const
{
    const auto key = std::lower_bound(FKeyFrames.begin(), FKeyFrames.end(), std::pair<int64_t, int64_t>(chunk, INT64_MIN));
    if (key == FKeyFrames.end() || key->first != chunk)
        return std::nullopt;
    return key->second;
}

int64_t tAviReader::InputSlot(int64_t picture) const
{
    if (FInputs.empty())
        return picture;
    if (picture < int64_t(FInputs.size()))
        return FInputs[size_t(picture)];
    return FInputs.back() + 1 + (picture - int64_t(FInputs.size()));
}

void tAviReader::ResetDecodeState()
{
    FAtStart = true;
    FInputEnded = false;
    FDrained = false;
    FCurrent.reset();
    FNext.reset();
    FNextChunk = 0;
    FDataChunks = 0;
    FStartEntry = -1;
    FSkipUntilChunk = -1;
    FSkipped = 0;
    FLastSlot.reset();
    // From the start of a file that holds frames before its first key frame, the pictures the
    // decoder gives before it are the frames just before it, counted back; else they lean on
    // pictures the file does not hold and are passed over.
    FPicture = FLeadFrom.value_or(0);
    FSkipToKey = !FLeadFrom && !FKeyFrames.empty();
}

int tAviReader::SeekEntryFor(int64_t n) const
{
    if (!FReorders)
        return av_index_search_timestamp(FStream, n, AVSEEK_FLAG_BACKWARD);
    if (FInputTimeline) {
        // The last key frame at or before the frame slot n shows: the pictures after it in
        // presentation order lean on nothing before it.
        const int64_t frame = std::upper_bound(FInputs.begin(), FInputs.end(), n) - FInputs.begin() - 1;
        int64_t chunk = -1;
        for (const auto& [keyChunk, keyFrame] : FKeyFrames)
            if (keyFrame <= frame)
                chunk = keyChunk;
        if (chunk < 0)
            return -1;
        const int entry = av_index_search_timestamp(FStream, chunk, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry* e = entry < 0 ? nullptr : avformat_index_get_entry(FStream, entry);
        return e && KeyFrameAt(e->timestamp) ? entry : -1;
    }
    // A picture is never given out before its own chunk is decoded, so the picture of slot n lies in
    // the chunk that lets it out or before. The index holds the chunks with data only.
    const int64_t release = n + FShift;
    const int key = av_index_search_timestamp(FStream, release, AVSEEK_FLAG_BACKWARD);
    // The B-frames that lean on the group before a key frame come out before it: one key frame
    // further back. Where that is still not enough, Frame goes back further.
    return key >= 0 ? KeyEntryBefore(key) : key;
}

int tAviReader::KeyEntryBefore(int entry) const
{
    for (int i = entry - 1; i >= 0; --i) {
        const AVIndexEntry* e = avformat_index_get_entry(FStream, i);
        if (e && (e->flags & AVINDEX_KEYFRAME))
            return i;
    }
    return -1;
}

bool tAviReader::CanDecodeOnTo(int64_t n) const
{
    const int64_t from = FCurrent ? FCurrent->Slot : -1;
    if (!FAtStart && !FCurrent)
        return false;
    if (from > n)
        return false;
    if (from == n || !FHasIndex)
        return true; // without an index, going on is the only way forward
    const int entry = SeekEntryFor(n);
    const AVIndexEntry* start = entry < 0 ? nullptr : avformat_index_get_entry(FStream, entry);
    if (!start)
        return true; // a seek would start from the beginning
    // A seek pays only when it skips chunks: when it starts past what the decoder has had. Without
    // reordering the next frame itself, key frame or not, is one decode away.
    return FReorders ? start->timestamp <= FNextChunk : start->timestamp <= from + 1;
}

void tAviReader::SeekTo(int64_t n)
{
    if (FSeekHook)
        FSeekHook(n);
    SeekToEntry(FHasIndex ? SeekEntryFor(n) : -1);
}

bool tAviReader::SeekFurtherBack(int64_t n)
{
    if (FStartEntry < 0)
        return false; // the start of the file: nothing lies before it
    if (FSeekHook)
        FSeekHook(n);
    int entry = KeyEntryBefore(FStartEntry);
    // Xvid marks the placeholder after a key frame as one too: only a key frame itself will do.
    while (FInputTimeline && entry >= 0 && !KeyFrameAt(avformat_index_get_entry(FStream, entry)->timestamp))
        entry = KeyEntryBefore(entry);
    SeekToEntry(entry);
    return true;
}

void tAviReader::SeekToEntry(int entry)
{
    const AVIndexEntry* from = entry < 0 ? nullptr : avformat_index_get_entry(FStream, entry);
    if (!from || (FInputTimeline && !KeyFrameAt(from->timestamp))) {
        Open();
        return;
    }
    // A seek may add to the index and so move its entries: what is needed of them is taken first.
    const int64_t fromChunk = from->timestamp;
    if (av_seek_frame(FContext.get(), FStream->index, fromChunk, AVSEEK_FLAG_BACKWARD) < 0) {
        Open();
        return;
    }
    avcodec_flush_buffers(FDecoder.get());
    ResetDecodeState();
    FAtStart = false;
    FNextChunk = fromChunk;
    FStartEntry = entry;
    if (FInputTimeline) {
        FPicture = KeyFrameAt(fromChunk).value_or(0);
        FSkipToKey = true;
    } else if (FReorders)
        FSkipUntilChunk = fromChunk;
}

std::optional<int64_t> tAviReader::SlotOf(const AVFrame& frame)
{
    // Each packet goes in stamped with its chunk number: the picture comes out with the chunk it
    // was coded in as its pts, and the chunk whose decoding let it out as its pkt_dts.
    const int64_t chunk = frame.pts != AV_NOPTS_VALUE ? frame.pts : FNextChunk - 1;
    if (!FReorders && FDecoder->has_b_frames > 0) {
        // A stream that begins without reordering and takes it up later: its stamps were never shifted.
        FReorders = true;
    }
    if (FInputTimeline) {
        // What comes out before the key frame decoding started from leans on pictures before it.
        if (FSkipToKey && !frame.key_frame && FSkipped++ < kMaxReorder)
            return std::nullopt;
        FSkipToKey = false;
        // Each key frame says which frame it is, whichever way decoding came to it: counting on
        // from the one before would carry a picture the decoder dropped or made up to the end.
        const std::optional<int64_t> key = frame.key_frame ? KeyFrameAt(chunk) : std::nullopt;
        if (key) {
            FPicture = *key;
            FLastSlot.reset();
        }
        // Frames fed in before the file began share its first slot, which shows the last of them.
        const int64_t picture = FPicture++;
        if (InputSlot(picture) == InputSlot(FPicture))
            return std::nullopt;
        int64_t slot = InputSlot(picture);
        if (FLastSlot)
            slot = std::max(slot, *FLastSlot + 1);
        FLastSlot = slot;
        return slot;
    }
    if (FSkipUntilChunk >= 0) {
        // What comes out before the key frame the seek went to leans on the group before it. No
        // stream holds back more pictures than H.264 may: a key frame that never comes out
        // (damaged) does not cost the rest of the file.
        if (chunk != FSkipUntilChunk && FSkipped++ < kMaxReorder)
            return std::nullopt;
        FSkipUntilChunk = -1;
    }
    if (!FReorders)
        return chunk;
    // The pictures the decoder still held when the input ended carry no stamp: like FFmpeg, take
    // them as following on.
    int64_t slot = frame.pkt_dts != AV_NOPTS_VALUE ? frame.pkt_dts - FShift : chunk - FShift;
    if (FLastSlot)
        slot = std::max(slot, *FLastSlot + 1);
    FLastSlot = slot;
    return slot;
}

void tAviReader::SendNextPacket()
{
    const int rc = av_read_frame(FContext.get(), FPacket.get());
    if (rc == AVERROR(EIO)) {
        ResetDecodeState();
        FAtStart = false; // the next frame asked for seeks first
        throw Exception(QStringLiteral("Не удалось прочитать видеофайл \"%1\".\r\nСистема сообщает: %2")
                            .arg(FFileName, FileErrorReason(EIO)));
    }
    if (rc < 0) {
        // The end, or a file cut short: what the decoder holds still comes out.
        FInputEnded = true;
        avcodec_send_packet(FDecoder.get(), nullptr);
        return;
    }
    if (FPacket->stream_index == FStream->index) {
        const int64_t chunk = FPacket->dts != AV_NOPTS_VALUE ? FPacket->dts : FNextChunk;
        FNextChunk = chunk + 1;
        FPacket->pts = FPacket->dts = chunk;
        // A damaged packet is passed over; only the frame asked for decides success.
        if (FPacket->size > 0) {
            ++FDataChunks;
            avcodec_send_packet(FDecoder.get(), FPacket.get());
        }
    }
    av_packet_unref(FPacket.get());
}

std::optional<tAviReader::tDecoded> tAviReader::DecodeNext()
{
    if (FDrained)
        return std::nullopt;
    tFramePtr frame = NewFrame();
    for (;;) {
        const int rc = avcodec_receive_frame(FDecoder.get(), frame.get());
        if (rc == 0) {
            if (const std::optional<int64_t> slot = SlotOf(*frame))
                return tDecoded{std::move(frame), *slot};
            av_frame_unref(frame.get()); // a picture of the group before the anchor
            continue;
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
        SendNextPacket();
    }
}

const tAviReader::tDecoded* tAviReader::DecodeOnTo(int64_t n)
{
    if (FAtStart && FStartEntry < 0 && !FLeadCounted && FInputTimeline && !FKeyFrames.empty() && FKeyFrames.front().second > 0)
        CountLeadPictures();
    for (;;) {
        if (FCurrent && FCurrent->Slot == n)
            return &*FCurrent;
        if (!FNext) {
            FNext = DecodeNext();
            // An empty slot shows the frame before it, but only a later frame proves the slot
            // empty, or the end of a whole file: its index is written when it is closed, and its
            // chunks reach the length its header gives, so the slots after the last picture are
            // the encoder's dropped last frames. Past the data of a file cut short the frame is
            // missing. A seek after which nothing at all comes out (to a place an index cut short
            // does not hold) starts again further back.
            if (!FNext && !FCurrent && FStartEntry >= 0)
                return nullptr;
            if (!FNext && !(FCurrent && (FHasIndex || FNextChunk >= FrameCount())))
                Throw(kErrFrame);
            if (!FNext)
                return &*FCurrent;
        }
        if (FNext->Slot > n)
            break;
        FCurrent = std::move(FNext);
        FNext.reset();
        FAtStart = false;
    }
    if (FCurrent)
        return &*FCurrent;
    // Nothing came out at or before slot n: from the start of the file, these are the slots of a
    // recording that began late and show its first picture; after a seek, decoding began too late.
    return FStartEntry < 0 ? &*FNext : nullptr;
}

void tAviReader::CountLeadPictures()
{
    // Once, the first time decoding starts from the beginning: how many pictures the decoder gives
    // before the first key frame's. A key frame that does not come out where it is coded (damaged)
    // leaves them passed over.
    FLeadCounted = true;
    const auto [keyChunk, keyFrame] = FKeyFrames.front();
    int64_t count = 0;
    bool found = false;
    while (!found && !FDrained) {
        tFramePtr frame = NewFrame();
        const int rc = avcodec_receive_frame(FDecoder.get(), frame.get());
        if (rc == 0) {
            found = frame->key_frame && frame->pts == keyChunk;
            count += found ? 0 : 1;
            continue;
        }
        if (rc != AVERROR(EAGAIN) || FInputEnded || FNextChunk > keyChunk + kMaxReorder)
            break;
        SendNextPacket();
    }
    if (found && count <= keyFrame)
        FLeadFrom = keyFrame - count;
    Open();
}

QImage tAviReader::Frame(int64_t n)
{
    if (n < 0 || n >= FrameCount())
        Throw(kErrFrame);
    if (!CanDecodeOnTo(n))
        SeekTo(n);
    const tDecoded* shown = DecodeOnTo(n);
    while (!shown) {
        // The picture of the slot is coded before the key frames the seek took (key frames closer
        // together than the reorder delay): start from the one before, at last from the beginning.
        if (!SeekFurtherBack(n))
            Throw(kErrFrame);
        shown = DecodeOnTo(n);
    }
    QImage image = FConverter.ToImage(*shown->Frame);
    if (image.isNull())
        Throw(kErrFrame);
    return image;
}
