#include "VideoTestKit.h"
#include "support/TestDir.h"
#include "video/AviReader.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

using namespace videotest;

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
constexpr int kNumberBits = 12;
constexpr int kCapture = 100; // frames of the capture every case is made from
constexpr int kBarLeft = 16, kBarTop = 100, kBarWidth = 24, kBarHeight = 20;

// Picture n of the capture: its number as a 12-bit bar code with the complement row under it, on
// a grey band, over content that changes pace so that the encoders vary their B-frames: noise
// (no B-frames at all), a box that darts about, a slow pan and at last a still picture.
QImage NumberedPicture(int n)
{
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
    const int phase = n % kCapture;
    if (phase < 15) {
        std::mt19937 noise(uint32_t(n) * 7919u + 1);
        for (int y = 0; y < kPictureHeight; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < kPictureWidth * 3; ++x)
                row[x] = uchar(noise());
        }
    } else if (phase < 40) {
        image.fill(QColor(90, 140, 60));
        QPainter p(&image);
        const int k = phase - 15;
        p.fillRect((k * 37) % (kPictureWidth - 40), 20 + (k * 23) % (kPictureHeight - 60), 40, 30, QColor(220, 40, 200));
    } else {
        // The pan moves two points a frame; from frame 65 on it stands.
        const int shift = 2 * std::min(phase - 40, 25);
        for (int y = 0; y < kPictureHeight; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < kPictureWidth; ++x) {
                const int xx = x + shift;
                row[3 * x] = uchar((xx / 8) % 2 ? 200 : 60);
                row[3 * x + 1] = uchar((xx * 3) % 256);
                row[3 * x + 2] = uchar((y * 2) % 256);
            }
        }
    }
    QPainter p(&image);
    p.fillRect(8, kBarTop - 8, kPictureWidth - 16, 2 * kBarHeight + 16, QColor(128, 128, 128));
    for (int bit = 0; bit < kNumberBits; ++bit) {
        const bool one = (n >> bit) & 1;
        const int x = kBarLeft + bit * kBarWidth;
        p.fillRect(x, kBarTop, kBarWidth, kBarHeight, one ? Qt::white : Qt::black);
        p.fillRect(x, kBarTop + kBarHeight, kBarWidth, kBarHeight, one ? Qt::black : Qt::white);
    }
    return image;
}

// The number a picture carries; -1 when a bar and its complement do not read as opposites (a
// garbled picture or none of ours).
int PictureNumber(const QImage& image)
{
    if (image.width() != kPictureWidth || image.height() != kPictureHeight)
        return -1;
    const auto mean = [&](int x0, int y0) {
        int sum = 0;
        for (int y = y0 + 4; y < y0 + kBarHeight - 4; ++y)
            for (int x = x0 + 6; x < x0 + kBarWidth - 6; ++x)
                sum += qGray(image.pixel(x, y));
        return sum / ((kBarHeight - 8) * (kBarWidth - 12));
    };
    int n = 0;
    for (int bit = 0; bit < kNumberBits; ++bit) {
        const int x = kBarLeft + bit * kBarWidth;
        const int top = mean(x, kBarTop), bottom = mean(x, kBarTop + kBarHeight);
        if (top > 160 && bottom < 96)
            n |= 1 << bit;
        else if (!(top < 96 && bottom > 160))
            return -1;
    }
    return n;
}

bool FFmpegHasEncoder(const QString& name)
{
    static const QByteArray list = [] {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
        return ffmpeg.waitForFinished(20000) ? ffmpeg.readAllStandardOutput() : QByteArray();
    }();
    return list.contains(' ' + name.toLatin1() + ' ');
}

// Runs ffmpeg with `input` fed to it; an empty text when it ran well, else what it said.
QString RunFFmpeg(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    if (!ffmpeg.waitForStarted(20000))
        return QStringLiteral("ffmpeg does not start");
    ffmpeg.write(input);
    ffmpeg.closeWriteChannel();
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return QStringLiteral("ffmpeg %1: %2").arg(arguments.join(' '), QString::fromLocal8Bit(ffmpeg.readAllStandardError()));
    return {};
}

// The capture as raw RGB frames, 25 a second.
const QByteArray& CaptureBytes()
{
    static const QByteArray bytes = [] {
        QByteArray all;
        for (int n = 0; n < kCapture; ++n) {
            const QImage image = NumberedPicture(n);
            for (int y = 0; y < image.height(); ++y)
                all.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 3);
        }
        return all;
    }();
    return bytes;
}

QStringList Words(const char* text) { return QString::fromLatin1(text).split(' ', Qt::SkipEmptyParts); }

enum class tAfter {
    Nothing,
    Unpack,    // ffmpeg's mpeg4_unpack_bframes, as it advises for packed B-frames
    NoIndex,   // the file ends before its idx1
    HalfIndex, // idx1 holds the first half of its entries
};

struct tSlotCase {
    const char* Name;
    const char* Encoder;
    const char* Filter; // the capture's frames the file holds (ffmpeg -vf); nullptr: all
    const char* Codec;  // the encoder's options
    const char* Trim;   // a later start cut out with -c copy (-ss after -i): seconds and options; nullptr: none
    tAfter After;
    bool Sound = false; // MP3 sound beside the pictures, in the twin too
};

void PrintTo(const tSlotCase& c, std::ostream* os) { *os << c.Name; }

// The pictures FFmpeg's decoder gives for a file, read in one go from its start in decoding order:
// their numbers and the pictures themselves.
struct tDecodedFile {
    std::vector<int> Numbers;
    std::vector<QImage> Images;
};

tDecodedFile DecodeInOneGo(const QString& path)
{
    tDecodedFile decoded;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return decoded;
    tInputContext ctx(raw);
    AVStream* st = ctx->streams[0];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    tCodecContext dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), st->codecpar);
    dec->thread_count = 1;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        return decoded;
    tPacketPtr pkt = NewPacket();
    tFramePtr frame = NewFrame();
    tFrameConverter converter;
    const auto drain = [&] {
        while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
            decoded.Images.push_back(converter.ToImage(*frame));
            decoded.Numbers.push_back(PictureNumber(decoded.Images.back()));
        }
    };
    while (av_read_frame(ctx.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == st->index && pkt->size > 0) {
            avcodec_send_packet(dec.get(), pkt.get());
            drain();
        }
        av_packet_unref(pkt.get());
    }
    avcodec_send_packet(dec.get(), nullptr);
    drain();
    return decoded;
}

// What each slot of an intra-only file shows: every chunk is a slot, an empty chunk shows the
// picture before it. As many slots as the header says.
std::vector<int> IntraSlots(const QString& path)
{
    std::vector<int> pictures;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return pictures;
    tInputContext ctx(raw);
    AVStream* st = ctx->streams[0];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    tCodecContext dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), st->codecpar);
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        return pictures;
    pictures.assign(size_t(std::max<int64_t>(st->nb_frames, 0)), -1);
    tPacketPtr pkt = NewPacket();
    tFramePtr frame = NewFrame();
    tFrameConverter converter;
    int64_t chunk = 0;
    while (av_read_frame(ctx.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == st->index && pkt->size > 0) {
            chunk = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : chunk;
            if (avcodec_send_packet(dec.get(), pkt.get()) == 0 && avcodec_receive_frame(dec.get(), frame.get()) == 0)
                for (size_t k = size_t(chunk); k < pictures.size(); ++k)
                    pictures[k] = PictureNumber(converter.ToImage(*frame));
            ++chunk;
        }
        av_packet_unref(pkt.get());
    }
    return pictures;
}

// The file ends before its idx1, or holds half of its entries.
QByteArray CutIndex(const QByteArray& file, tAfter after)
{
    const qsizetype at = file.lastIndexOf("idx1");
    if (at < 0)
        return file;
    if (after == tAfter::NoIndex)
        return file.left(at);
    const uint32_t size = qFromLittleEndian<uint32_t>(file.constData() + at + 4);
    return file.left(at + 8 + (size / 16 / 2) * 16);
}

// How the slots of a case read, against the intra-only twin.
class tSlotJudge {
public:
    tSlotJudge(std::vector<int> twin, tDecodedFile decoded) : FTwin(std::move(twin)), FDecoded(std::move(decoded))
    {
        // A picture is in the file when FFmpeg's decoder gives it in order: the longest run of
        // rising numbers in its decoding order. What it gives out of that order or unreadable is
        // garbled.
        const std::vector<int>& n = FDecoded.Numbers;
        std::vector<size_t> tails, previous(n.size(), SIZE_MAX);
        for (size_t i = 0; i < n.size(); ++i) {
            if (n[i] < 0)
                continue;
            const auto at = std::lower_bound(tails.begin(), tails.end(), n[i], [&](size_t t, int v) { return n[t] < v; });
            if (at != tails.begin())
                previous[i] = *std::prev(at);
            if (at == tails.end())
                tails.push_back(i);
            else
                *at = i;
        }
        for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i])
            FClean[n[i]] = i;
    }

    int SlotCount() const { return int(FTwin.size()); }

    // Empty when slot k shows what it must: the twin's picture of slot k. Where the file does not
    // hold that picture (the encoder lost it, or a trim starts after it), the slot may show a
    // neighbour: the picture before or after it that the file holds. Where FFmpeg's decoder
    // garbles it (Xvid's B-frames that lean on a key frame), the slot may show what that decoder
    // gives in its place. The last slot of a file that ends before its last picture's own slot
    // may show that picture, so that it is shown at all.
    std::string Judge(int k, const QImage& image, int fileSlots, std::vector<std::string>& excused) const
    {
        const int wanted = FTwin[size_t(k)];
        const int shown = PictureNumber(image);
        if (shown == wanted)
            return {};
        if (k == fileSlots - 1 && fileSlots < SlotCount() && !FClean.empty() && shown == FClean.rbegin()->first) {
            excused.push_back(Describe(k, shown, wanted) + "e");
            return {};
        }
        if (!FClean.count(wanted)) {
            const auto after = FClean.upper_bound(wanted);
            const auto before = after == FClean.begin() ? FClean.end() : std::prev(after);
            if ((before != FClean.end() && shown == before->first) || (after != FClean.end() && shown == after->first)) {
                excused.push_back(Describe(k, shown, wanted));
                return {};
            }
            const size_t from = before != FClean.end() ? before->second + 1 : 0;
            const size_t to = after != FClean.end() ? after->second : FDecoded.Images.size();
            for (size_t i = from; i < to; ++i)
                if (FDecoded.Images[i] == image) {
                    excused.push_back(Describe(k, shown, wanted) + "g");
                    return {};
                }
        }
        return Describe(k, shown, wanted);
    }

    static std::string Describe(int k, int shown, int wanted)
    {
        return std::to_string(k) + ":" + std::to_string(shown) + "(" + std::to_string(wanted) + ")";
    }

private:
    std::vector<int> FTwin;
    tDecodedFile FDecoded;
    std::map<int, size_t> FClean; // number -> place in decoding order
};

class AviSlots : public ::testing::TestWithParam<tSlotCase> {};

} // namespace

// A slot is one frame period of the file's own timeline, and its picture is the one the same
// capture shows in that slot when it is encoded intra-only through the same filter or trim (MJPEG,
// where every chunk is a slot). Each case is encoded beside its MJPEG twin at test time and read
// forwards, backwards, at random and by fresh readers whose first read is a seek; every slot must
// show its twin's picture, bar the precise exceptions tSlotJudge names.
TEST_P(AviSlots, EverySlotShowsThePictureTheIntraOnlyTwinShows)
{
    const tSlotCase& c = GetParam();
    av_log_set_level(AV_LOG_ERROR); // the twin's full-range JPEG pictures draw the scaler's warnings
    for (const char* encoder : {c.Encoder, "mjpeg"})
        if (!FFmpegHasEncoder(QString::fromLatin1(encoder)))
            GTEST_SKIP() << "ffmpeg or its encoder " << encoder << " is not installed";
    if (c.Sound && !FFmpegHasEncoder(QStringLiteral("libmp3lame")))
        GTEST_SKIP() << "ffmpeg's encoder libmp3lame is not installed";
    TestDir dir;
    const QStringList input{"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", QStringLiteral("%1x%2").arg(kPictureWidth).arg(kPictureHeight),
                            "-framerate", "25", "-i", "-"};
    const QStringList filter = c.Filter ? QStringList{"-vf", QString::fromLatin1(c.Filter)} : QStringList{};
    // The same sound in both: the MP3 encoder's priming moves the pictures one slot on in each.
    const QStringList sound = c.Sound ? Words("-f lavfi -i sine=frequency=440:duration=4") : QStringList{};
    const QStringList soundCodec = c.Sound ? Words("-c:a libmp3lame -b:a 128k") : QStringList{};
    QString path = dir.Path("capture.avi");
    QString twin = dir.Path("twin.avi");
    ASSERT_EQ(RunFFmpeg(input + sound + filter + Words(c.Codec) + soundCodec + QStringList{"-pix_fmt", "yuv420p", path}, CaptureBytes()), "");
    ASSERT_EQ(RunFFmpeg(input + sound + filter + Words("-c:v mjpeg -q:v 3 -pix_fmt yuvj420p") + soundCodec + QStringList{twin},
                        CaptureBytes()),
              "");
    if (c.Trim) {
        const QString trimmed = dir.Path("trimmed.avi"), twinTrimmed = dir.Path("twin-trimmed.avi");
        ASSERT_EQ(RunFFmpeg(QStringList{"-i", path, "-ss"} + Words(c.Trim) + QStringList{"-c", "copy", trimmed}), "");
        ASSERT_EQ(RunFFmpeg(QStringList{"-i", twin, "-ss"} + Words(c.Trim) + QStringList{"-c", "copy", twinTrimmed}), "");
        path = trimmed;
        twin = twinTrimmed;
    }
    if (c.After == tAfter::Unpack) {
        const QString unpacked = dir.Path("unpacked.avi");
        ASSERT_EQ(RunFFmpeg({"-i", path, "-c", "copy", "-bsf:v", "mpeg4_unpack_bframes", unpacked}), "");
        path = unpacked;
    } else if (c.After == tAfter::NoIndex || c.After == tAfter::HalfIndex) {
        QFile whole(path);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        path = dir.Write(QStringLiteral("index.avi"), CutIndex(whole.readAll(), c.After));
    }

    if (QByteArray(c.Encoder) == "libxvid" && !c.Filter && !c.Trim && c.After == tAfter::Nothing) {
        // The case holds what it is about: an empty chunk past the start, where Xvid takes on its
        // B-frames after the noise and holds a frame back for them.
        AVFormatContext* raw = nullptr;
        ASSERT_EQ(avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr), 0);
        tInputContext ctx(raw);
        AVStream* st = ctx->streams[0];
        bool later = false;
        for (int i = 3; i < avformat_index_get_entries_count(st); ++i)
            later = later || avformat_index_get_entry(st, i)->timestamp > avformat_index_get_entry(st, i - 1)->timestamp + 1;
        EXPECT_TRUE(later) << "Xvid held no frame back past the start";
    }
    const tSlotJudge judge(IntraSlots(twin), DecodeInOneGo(path));
    const int twinSlots = judge.SlotCount();
    ASSERT_GT(twinSlots, 0);
    tAviReader reader(path);
    // The writer ends a file at its last chunk's decoding time. A stream with B-frames is dated
    // back by its reorder delay (two frames at most here) and shifted forward only where it would
    // begin before zero; where the capture began late or lost its last frames the file ends up
    // to that many slots before its twin: those last slots are not the file's.
    ASSERT_LE(reader.FrameCount(), twinSlots);
    ASSERT_GE(reader.FrameCount(), twinSlots - 2) << "the twin's slots";
    const int slotCount = int(reader.FrameCount());

    std::vector<std::string> excused;
    std::map<std::string, std::vector<std::string>> wrong;
    std::map<int, std::map<std::string, int>> shownBy; // slot -> how it was reached -> the picture shown
    const auto read = [&](tAviReader& r, int k, const std::string& how) {
        QImage image;
        const QString error = ErrorOf([&] { image = r.Frame(k); });
        if (error.isEmpty())
            shownBy[k][how] = PictureNumber(image);
        const std::string verdict =
            error.isEmpty() ? judge.Judge(k, image, slotCount, excused) : std::to_string(k) + ":" + error.toStdString();
        if (!verdict.empty())
            wrong[how].push_back(verdict);
    };
    for (int k = 0; k < slotCount; ++k)
        read(reader, k, "forwards");
    for (int k = slotCount - 1; k >= 0; --k)
        read(reader, k, "backwards");
    std::vector<int> order(size_t(slotCount), 0);
    for (int k = 0; k < slotCount; ++k)
        order[size_t(k)] = k;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int k : order)
        read(reader, k, "at random");
    for (int k = 0; k < slotCount; k += k < 4 || k > slotCount - 5 ? 1 : 5) {
        tAviReader fresh(path);
        read(fresh, k, "first read");
    }
    // A slot shows one picture however it is reached, an excused neighbour too.
    for (const auto& [k, shown] : shownBy) {
        std::ostringstream ways;
        for (const auto& [how, number] : shown)
            ways << how << " " << number << ",";
        // Named apart: clang before 16 lets no lambda capture a structured binding.
        const auto& firstShown = shown.begin()->second;
        if (std::any_of(shown.begin(), shown.end(), [&](const auto& s) { return s.second != firstShown; }))
            wrong["by read order"].push_back(std::to_string(k) + ":" + ways.str());
    }
    std::ostringstream summary;
    for (const char* how : {"forwards", "backwards", "at random", "first read", "by read order"})
        summary << how << " " << wrong[how].size() << " wrong; ";
    std::set<std::string> excusedSlots(excused.begin(), excused.end());
    std::cout << c.Name << ": " << summary.str() << "excused (a neighbour, g: FFmpeg's garbled picture, e: the last picture at the end):";
    for (const std::string& e : excusedSlots)
        std::cout << ' ' << e;
    std::cout << '\n';
    for (const auto& [how, slotsWrong] : wrong) {
        if (slotsWrong.empty())
            continue;
        std::ostringstream list;
        for (size_t i = 0; i < slotsWrong.size() && i < 40; ++i)
            list << slotsWrong[i] << ' ';
        ADD_FAILURE() << how << ": " << slotsWrong.size() << " slots wrong (slot:shown(wanted)): " << list.str();
    }
}

namespace {

// Frames a camera dropped, as in the earlier cases: 20 to 24, 41 and every seventh after 50.
const char* const kMiddleGaps = "select=not(between(n\\,20\\,24))*not(eq(n\\,41))*not(gt(n\\,50)*not(mod(n\\,7)))";
const char* const kTwoGaps = "select=not(between(n\\,30\\,32))*not(eq(n\\,60))";
const char* const kFirstTen = "select=gte(n\\,10)";
const char* const kX264 = "-c:v libx264 -crf 18 -g 12 -bf 2";
const char* const kX264Open = "-c:v libx264 -crf 18 -g 12 -bf 2 -x264-params open-gop=1";

const tSlotCase kPlain[] = {
    {"mpeg4", "mpeg4", nullptr, "-c:v mpeg4 -bf 2 -q:v 3", nullptr, tAfter::Nothing},
    {"xvid one B-frame", "libxvid", nullptr, "-c:v libxvid -bf 1 -q:v 2", nullptr, tAfter::Nothing},
    {"xvid two B-frames", "libxvid", nullptr, "-c:v libxvid -bf 2 -q:v 2", nullptr, tAfter::Nothing},
    {"x264 close key frames", "libx264", nullptr, "-c:v libx264 -crf 18 -g 12 -bf 2 -force_key_frames expr:eq(n,30)+eq(n,31)",
     nullptr, tAfter::Nothing},
};

const tSlotCase kDropped[] = {
    {"mpeg4 first ten missing", "mpeg4", kFirstTen, "-c:v mpeg4 -bf 2 -q:v 3", nullptr, tAfter::Nothing},
    {"x264 first ten missing", "libx264", kFirstTen, kX264, nullptr, tAfter::Nothing},
    {"xvid two B-frames first ten missing", "libxvid", kFirstTen, "-c:v libxvid -bf 2 -q:v 2", nullptr, tAfter::Nothing},
    {"mpeg4 frames dropped", "mpeg4", kMiddleGaps, "-c:v mpeg4 -bf 2 -q:v 3", nullptr, tAfter::Nothing},
    {"x264 frames dropped close key frames", "libx264", kMiddleGaps,
     "-c:v libx264 -crf 18 -g 12 -bf 2 -force_key_frames expr:eq(n,64)+eq(n,65)", nullptr, tAfter::Nothing},
    {"xvid one B-frame frames dropped", "libxvid", kTwoGaps, "-c:v libxvid -bf 1 -q:v 2", nullptr, tAfter::Nothing},
    {"xvid two B-frames frames dropped", "libxvid", kTwoGaps, "-c:v libxvid -bf 2 -q:v 2", nullptr, tAfter::Nothing},
    {"xvid two B-frames many frames dropped", "libxvid", kMiddleGaps, "-c:v libxvid -bf 2 -q:v 2", nullptr, tAfter::Nothing},
};

const tSlotCase kUnpacked[] = {
    {"xvid one B-frame unpacked", "libxvid", nullptr, "-c:v libxvid -bf 1 -q:v 2", nullptr, tAfter::Unpack},
    {"xvid two B-frames unpacked", "libxvid", nullptr, "-c:v libxvid -bf 2 -q:v 2", nullptr, tAfter::Unpack},
    {"xvid one B-frame frames dropped unpacked", "libxvid", kTwoGaps, "-c:v libxvid -bf 1 -q:v 2", nullptr, tAfter::Unpack},
};

const tSlotCase kTrimmed[] = {
    {"mpeg4 trimmed 1.3", "mpeg4", nullptr, "-c:v mpeg4 -bf 2 -q:v 3", "1.3", tAfter::Nothing},
    {"x264 trimmed 0.7", "libx264", nullptr, kX264, "0.7", tAfter::Nothing},
    {"x264 trimmed 1.2", "libx264", nullptr, kX264, "1.2", tAfter::Nothing},
    {"x264 trimmed 1.3", "libx264", nullptr, kX264, "1.3", tAfter::Nothing},
    {"x264 trimmed 1.44", "libx264", nullptr, kX264, "1.44", tAfter::Nothing},
    {"x264 trimmed 2.0", "libx264", nullptr, kX264, "2.0", tAfter::Nothing},
    {"x264 trimmed 2.5", "libx264", nullptr, kX264, "2.5", tAfter::Nothing},
    {"x264 open groups trimmed 0.7", "libx264", nullptr, kX264Open, "0.7", tAfter::Nothing},
    {"x264 open groups trimmed 1.3", "libx264", nullptr, kX264Open, "1.3", tAfter::Nothing},
    {"x264 open groups trimmed 1.44", "libx264", nullptr, kX264Open, "1.44", tAfter::Nothing},
    {"x264 open groups trimmed 2.5", "libx264", nullptr, kX264Open, "2.5", tAfter::Nothing},
    {"xvid two B-frames trimmed 0.7", "libxvid", nullptr, "-c:v libxvid -bf 2 -g 12 -q:v 2", "0.7", tAfter::Nothing},
    {"xvid two B-frames trimmed 1.3", "libxvid", nullptr, "-c:v libxvid -bf 2 -g 12 -q:v 2", "1.3", tAfter::Nothing},
    {"xvid two B-frames trimmed 2.0", "libxvid", nullptr, "-c:v libxvid -bf 2 -g 12 -q:v 2", "2.0", tAfter::Nothing},
};

// H.264 whose first picture does not say where x264 began: a recording that began late reads as
// one, a cut as a cut.
const char* const kX264Bare = "-c:v libx264 -crf 18 -g 12 -bf 2 -bsf:v filter_units=remove_types=6";

const tSlotCase kUnsaid[] = {
    {"x264 without start text", "libx264", nullptr, kX264Bare, nullptr, tAfter::Nothing},
    {"x264 without start text first three missing", "libx264", "select=gte(n\\,3)", kX264Bare, nullptr, tAfter::Nothing},
    {"x264 without start text first ten missing", "libx264", kFirstTen, kX264Bare, nullptr, tAfter::Nothing},
    {"x264 without start text frames dropped", "libx264", kMiddleGaps, kX264Bare, nullptr, tAfter::Nothing},
    {"x264 without start text parameter sets apart first three missing", "libx264", "select=gte(n\\,3)",
     "-c:v libx264 -crf 18 -g 12 -bf 2 -bsf:v filter_units=remove_types=6 -flags +global_header", nullptr, tAfter::Nothing},
};

// Xvid cut inside a run of P-frames: the file begins with pictures that lean on ones it lost, at
// the placeholder Xvid marks as a key frame after each one, or where the cut keeps what comes
// before the first key frame.
const tSlotCase kCutInsideP[] = {
    {"xvid one B-frame long groups trimmed 1.3 keeping P-frames", "libxvid", nullptr, "-c:v libxvid -bf 1 -g 250 -q:v 2 -force_key_frames expr:eq(n,45)",
     "1.3 -copyinkf", tAfter::Nothing},
    {"xvid two B-frames long groups trimmed 1.3 keeping P-frames", "libxvid", nullptr, "-c:v libxvid -bf 2 -g 250 -q:v 2 -force_key_frames expr:eq(n,45)",
     "1.3 -copyinkf", tAfter::Nothing},
    {"xvid three B-frames long groups trimmed 1.3 keeping P-frames", "libxvid", nullptr, "-c:v libxvid -bf 3 -g 250 -q:v 2 -force_key_frames expr:eq(n,45)",
     "1.3 -copyinkf", tAfter::Nothing},
    {"xvid two B-frames trimmed 2.0 keeping P-frames", "libxvid", nullptr, "-c:v libxvid -bf 2 -g 12", "2.0 -copyinkf", tAfter::Nothing},
    {"xvid one B-frame trimmed 1.12 at a placeholder", "libxvid", nullptr, "-c:v libxvid -bf 1 -g 12 -q:v 2", "1.12", tAfter::Nothing},
    {"xvid one B-frame trimmed 1.6 at a placeholder", "libxvid", nullptr, "-c:v libxvid -bf 1 -g 12 -q:v 2", "1.6", tAfter::Nothing},
    {"xvid two B-frames trimmed 1.16 at a placeholder", "libxvid", nullptr, "-c:v libxvid -bf 2 -g 12 -q:v 2", "1.16", tAfter::Nothing},
    {"xvid two B-frames trimmed 2.56 at a placeholder", "libxvid", nullptr, "-c:v libxvid -bf 2 -g 12 -q:v 2", "2.56", tAfter::Nothing},
    {"xvid three B-frames trimmed 1.16 at a placeholder", "libxvid", nullptr, "-c:v libxvid -bf 3 -g 12 -q:v 2", "1.16", tAfter::Nothing},
};

// MP3 sound: the muxer leaves an empty chunk for the encoder's priming in the file and its twin.
const tSlotCase kSound[] = {
    {"xvid two B-frames with sound", "libxvid", nullptr, "-c:v libxvid -bf 2 -q:v 2", nullptr, tAfter::Nothing, true},
    {"xvid one B-frame with sound", "libxvid", nullptr, "-c:v libxvid -bf 1 -q:v 2", nullptr, tAfter::Nothing, true},
    {"xvid two B-frames with sound frames dropped", "libxvid", kTwoGaps, "-c:v libxvid -bf 2 -q:v 2", nullptr, tAfter::Nothing, true},
    {"xvid two B-frames with sound trimmed 1.3", "libxvid", nullptr, "-c:v libxvid -bf 2 -g 12 -q:v 2", "1.3", tAfter::Nothing, true},
};

const tSlotCase kIndexes[] = {
    {"mpeg4 without idx1", "mpeg4", nullptr, "-c:v mpeg4 -bf 2 -q:v 3", nullptr, tAfter::NoIndex},
    {"xvid two B-frames without idx1", "libxvid", nullptr, "-c:v libxvid -bf 2 -q:v 2", nullptr, tAfter::NoIndex},
    {"x264 half an idx1", "libx264", nullptr, kX264, nullptr, tAfter::HalfIndex},
    {"xvid two B-frames half an idx1", "libxvid", nullptr, "-c:v libxvid -bf 2 -q:v 2", nullptr, tAfter::HalfIndex},
};

std::string CaseName(const ::testing::TestParamInfo<tSlotCase>& info)
{
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Plain, AviSlots, ::testing::ValuesIn(kPlain), CaseName);
INSTANTIATE_TEST_SUITE_P(Dropped, AviSlots, ::testing::ValuesIn(kDropped), CaseName);
INSTANTIATE_TEST_SUITE_P(Unpacked, AviSlots, ::testing::ValuesIn(kUnpacked), CaseName);
INSTANTIATE_TEST_SUITE_P(Trimmed, AviSlots, ::testing::ValuesIn(kTrimmed), CaseName);
INSTANTIATE_TEST_SUITE_P(Indexes, AviSlots, ::testing::ValuesIn(kIndexes), CaseName);
INSTANTIATE_TEST_SUITE_P(Unsaid, AviSlots, ::testing::ValuesIn(kUnsaid), CaseName);
INSTANTIATE_TEST_SUITE_P(CutInsideP, AviSlots, ::testing::ValuesIn(kCutInsideP), CaseName);
INSTANTIATE_TEST_SUITE_P(Sound, AviSlots, ::testing::ValuesIn(kSound), CaseName);
