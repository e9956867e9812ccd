#include "VideoTestKit.h"
#include "support/TestDir.h"
#include "video/AviReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace videotest;

namespace {

// A numbered frame with a block that drifts, then darts and then stands still below the number:
// enough change between frames for Xvid to vary how many B-frames it puts between its P-frames.
QImage MovingFrame(int index)
{
    QImage image = PatternFrame(index);
    QPainter p(&image);
    const int speed = index < 40 ? 3 : index < 70 ? 36 : 0;
    const int x = kWidth / 4 + (index * speed) % (kWidth / 2);
    p.fillRect(x, kHeight * 3 / 4, 24, 20, QColor::fromHsv((index * 37) % 360, 200, 40 + (index * 53) % 200));
    return image;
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

// Runs ffmpeg, the frames (if any) fed in as raw RGB at 25 per second; false when it failed.
bool RunFFmpeg(const QStringList& arguments, const std::vector<QImage>& frames = {})
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    if (!ffmpeg.waitForStarted(20000))
        return false;
    for (const QImage& frame : frames)
        for (int y = 0; y < frame.height(); ++y)
            ffmpeg.write(reinterpret_cast<const char*>(frame.constScanLine(y)), frame.width() * 3);
    ffmpeg.closeWriteChannel();
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The chunks of the video stream's index, in order (empty chunks have no entry).
std::vector<int64_t> IndexedChunks(const QString& path)
{
    std::vector<int64_t> chunks;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return chunks;
    tInputContext ctx(raw);
    AVStream* st = ctx->streams[0];
    for (int i = 0; i < avformat_index_get_entries_count(st); ++i)
        chunks.push_back(avformat_index_get_entry(st, i)->timestamp);
    return chunks;
}

struct tSlotCase {
    const char* Name;
    const char* Encoder;
    QStringList Options; // after the input: filters and the encoder's settings
    bool Moving;
    int Frames;
    std::function<bool(int)> Kept; // the frames of the capture the file holds; empty: all
    const char* Trim;              // a later start cut out with -c copy, in seconds
    int Origin;                    // the frame of the capture at slot 0
    bool Garbles;                  // the decoder garbles some B-frames: a picture whose number is off must be
                                   // the one FFmpeg's own decoding gives in that place
    int LostAtEnd;                 // so many last slots may show another of the last frames: the encoder
                                   // lost them, or the writer put its first chunk at 0 however late it was
                                   // and the file ends a slot early
};

QStringList Options(const char* text) { return QString::fromLatin1(text).split(' ', Qt::SkipEmptyParts); }

} // namespace

// Every slot of files ffmpeg writes with B-frames shows the frame of the capture that belongs
// there: the n-th frame of a constant rate at slot n, a frame the camera dropped leaves its slot
// showing the one before, a capture whose first frames are missing keeps them as slots, a trim
// starts where the same trim of a file without B-frames does (1.3 s at 25 per second: frame 33 at
// slot 0). Xvid's empty chunks (the frames it holds back for its B-frames, at the start and where it
// takes on more of them) are no dropped frames. Read forwards, backwards, in a random order and by
// fresh readers whose first read is a seek; H.264 with two key frames within its reorder delay
// seeks back far enough.
TEST(AviSlots, EverySlotShowsTheFrameOfItsTime)
{
    const auto middleGaps = [](int n) { return !(n >= 20 && n <= 24) && n != 41 && !(n > 50 && n % 7 == 0); };
    const char* const dropFilter = "-vf select=not(between(n\\,20\\,24))*not(eq(n\\,41))*not(gt(n\\,50)*not(mod(n\\,7)))";
    const tSlotCase cases[] = {
        {"mpeg4", "mpeg4", Options("-c:v mpeg4 -bf 2 -q:v 3"), false, 60, {}, nullptr, 0, false, 0},
        {"xvid, one B-frame", "libxvid", Options("-c:v libxvid -bf 1 -q:v 2"), true, 100, {}, nullptr, 0, true, 3},
        {"xvid, two B-frames", "libxvid", Options("-c:v libxvid -bf 2 -q:v 2"), true, 100, {}, nullptr, 0, true, 4},
        {"x264, close key frames", "libx264",
         Options("-c:v libx264 -crf 18 -g 12 -bf 2 -force_key_frames expr:eq(n,30)+eq(n,31)"), false, 60, {}, nullptr, 0,
         false, 0},
        {"mpeg4, first ten missing", "mpeg4", Options("-vf select=gte(n\\,10) -c:v mpeg4 -bf 2 -q:v 3"), false,
         80,
         [](int n) { return n >= 10; }, nullptr, 0, false, 1},
        {"x264, first ten missing", "libx264", Options("-vf select=gte(n\\,10) -c:v libx264 -crf 18 -g 12 -bf 2"),
         false, 80,
         [](int n) { return n >= 10; }, nullptr, 0, false, 2},
        {"mpeg4, frames dropped", "mpeg4",
         Options(dropFilter) + Options("-c:v mpeg4 -bf 2 -q:v 3"),
         false, 84, middleGaps, nullptr, 0, false, 0},
        {"x264, frames dropped, close key frames", "libx264",
         Options(dropFilter) + Options("-c:v libx264 -crf 18 -g 12 -bf 2 -force_key_frames expr:eq(n,64)+eq(n,65)"),
         false, 84, middleGaps, nullptr, 0, false, 0},
        {"mpeg4, trimmed", "mpeg4", Options("-c:v mpeg4 -bf 2 -q:v 3"), false, 100, {}, "1.3", 33, false, 0},
    };
    for (const tSlotCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!FFmpegHasEncoder(QString::fromLatin1(c.Encoder))) {
            std::cout << "ffmpeg or its encoder " << c.Encoder << " is not there: row skipped\n";
            continue;
        }
        TestDir dir;
        std::vector<QImage> frames;
        for (int n = 0; n < c.Frames; ++n)
            frames.push_back(c.Moving ? MovingFrame(n) : PatternFrame(n));
        QString path = dir.Path("capture.avi");
        const QStringList input{"-f",         "rawvideo", "-pix_fmt", "rgb24", "-s", QStringLiteral("%1x%2").arg(kWidth).arg(kHeight),
                                "-framerate", "25",       "-i",       "-"};
        ASSERT_TRUE(RunFFmpeg(input + c.Options + QStringList{"-pix_fmt", "yuv420p", path}, frames));
        if (c.Trim) {
            const QString trimmed = dir.Path("trimmed.avi");
            ASSERT_TRUE(RunFFmpeg({"-i", path, "-ss", c.Trim, "-c", "copy", trimmed}));
            path = trimmed;
        }
        if (QByteArray(c.Name) == "xvid, two B-frames") {
            // The case holds what it is about: an empty chunk past the start, where Xvid takes on a
            // second B-frame.
            const std::vector<int64_t> chunks = IndexedChunks(path);
            bool later = false;
            for (size_t i = 3; i < chunks.size(); ++i)
                later = later || chunks[i] > chunks[i - 1] + 1;
            EXPECT_TRUE(later) << "Xvid kept one B-frame throughout";
        }

        std::vector<int> kept;
        for (int n = 0; n < c.Frames; ++n)
            if (!c.Kept || c.Kept(n))
                kept.push_back(n);
        tAviReader reader(path);
        const int slotCount = int(reader.FrameCount());
        // A trim begins at a key frame: the slots before its first picture show that one.
        const int first = PatternIndex(tAviReader(path).Frame(0));
        if (!c.Trim) {
            EXPECT_EQ(first, kept.front());
        }
        const auto expected = [&](int slot) {
            int shown = first;
            for (int k : kept)
                if (k >= first && k - c.Origin <= slot)
                    shown = k;
            return shown;
        };
        ASSERT_GE(slotCount, kept.back() - c.Origin + 1 - c.LostAtEnd);
        const int exact = slotCount - c.LostAtEnd;
        // Xvid's n-th picture in FFmpeg's decoding order is the one of slot n.
        std::vector<std::pair<int64_t, QByteArray>> decoded;
        if (c.Garbles)
            decoded = FFmpegFrameHashes(path);
        const auto check = [&](tAviReader& r, int slot, const char* how) {
            const QImage image = r.Frame(slot);
            const int shown = PatternIndex(image);
            if (slot < exact && c.Garbles && shown != expected(slot)) {
                ASSERT_LT(size_t(slot), decoded.size());
                EXPECT_EQ(FrameHash(image), decoded[size_t(slot)].second) << how << " slot " << slot << ": " << shown;
            } else if (slot < exact) {
                EXPECT_EQ(shown, expected(slot)) << how << " slot " << slot;
            } else { // where the encoder lost its last frames: one of the last pictures
                EXPECT_TRUE(shown >= expected(exact - 1) && shown <= kept.back())
                    << how << " slot " << slot << ": " << shown;
            }
        };
        for (int n = 0; n < slotCount; ++n)
            check(reader, n, "forward");
        for (int n = slotCount - 1; n >= 0; --n)
            check(reader, n, "backward");
        std::vector<int> order(size_t(slotCount), 0);
        for (int n = 0; n < slotCount; ++n)
            order[size_t(n)] = n;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (int n : order)
            check(reader, n, "at random");
        for (int n : {29, 30, 31, 60, 64, slotCount / 2, slotCount - 1}) {
            if (n >= slotCount)
                continue;
            tAviReader fresh(path);
            check(fresh, n, "first read");
        }
    }
}
