#include "VideoTestKit.h"
#include "support/TestDir.h"
#include "video/AviReader.h"

#include <gtest/gtest.h>

#include <map>

using namespace videotest;

namespace {

struct tEncoding {
    const char* Encoder;
    int BFrames;
    int Lost; // the last frames the encoder never writes
};

constexpr int kFrames = 50;

// B-frame streams as FFmpeg writes them into AVI: one B-frame, two, H.264 with a B-pyramid (a
// reorder delay of two) and Xvid, where those encoders are there. FFmpeg's Xvid wrapper writes an
// empty chunk for each frame Xvid holds back for its B-frames and loses frames it still holds at
// the end: the file's 50 slots hold the pictures of frames 0 to 46 and the last key frame's.
const tEncoding kEncodings[] = {{"mpeg4", 1, 0}, {"mpeg4", 2, 0}, {"libx264", 3, 0}, {"libxvid", 2, 3}};

} // namespace

// Every slot shows its own source frame: read in order, backwards, at random, and with a fresh
// reader whose first read is a seek. A key frame every 12 frames, so seeks land in open groups whose
// first B-frames lean on the group before.
TEST(AviBFrames, EverySlotShowsItsSourceFrameWhateverTheOrderOfReading)
{
    for (const tEncoding& e : kEncodings) {
        SCOPED_TRACE(std::string(e.Encoder) + " with " + std::to_string(e.BFrames) + " B-frames");
        TestDir dir;
        const QString path = WriteEncodedClip(dir.Path("b.avi"), kFrames, e.Encoder, e.BFrames);
        if (path.isEmpty()) {
            std::cout << "encoder " << e.Encoder << " is not there: row skipped\n";
            continue;
        }
        tAviReader reader(path);
        ASSERT_EQ(reader.FrameCount(), kFrames);
        const int held = kFrames - e.Lost;
        for (int n = 0; n < held; ++n)
            EXPECT_EQ(PatternIndex(reader.Frame(n)), n) << "forward " << n;
        for (int n = held - 1; n >= 0; --n)
            EXPECT_EQ(PatternIndex(reader.Frame(n)), n) << "backward " << n;
        for (int n : {37, 5, 24, 23, 12, 13, 11, 46, 0, 36, 35, 45})
            EXPECT_EQ(PatternIndex(reader.Frame(n)), n) << "seek to " << n;
        // The slots past the pictures the encoder gave out in order show one it wrote at or
        // before them (Xvid ends with a key frame of a later frame), the same however reached.
        for (int n = held; n < kFrames; ++n) {
            const int shown = PatternIndex(reader.Frame(n));
            EXPECT_GE(shown, held - 1) << "past the last picture " << n;
            EXPECT_LE(shown, n) << "past the last picture " << n;
            tAviReader fresh(path);
            EXPECT_EQ(fresh.Frame(n), reader.Frame(n)) << "past the last picture, first read " << n;
        }
        EXPECT_EQ(PatternIndex(reader.Frame(3)), 3);
        for (int n : {30, 13, 12, 44, 1}) {
            tAviReader fresh(path);
            EXPECT_EQ(PatternIndex(fresh.Frame(n)), n) << "first read " << n;
            EXPECT_EQ(PatternIndex(fresh.Frame(n + 1)), n + 1) << "after first read " << n;
        }
    }
}

// A recording of 100 frames cut after chunk 62, index and all: the header still says 100. What is
// whole reads right; the slots past the data fail with the AVI text, in any order, and the reader
// stays usable.
TEST(AviBFrames, AFileCutShortFailsThePastSlotsCleanly)
{
    TestDir dir;
    const QString whole = WriteEncodedClip(dir.Path("whole.avi"), 100, "mpeg4", 2);
    ASSERT_FALSE(whole.isEmpty());
    int64_t cut = 0;
    {
        AVFormatContext* raw = nullptr;
        ASSERT_EQ(avformat_open_input(&raw, QFile::encodeName(whole).constData(), nullptr, nullptr), 0);
        tInputContext ctx(raw);
        cut = avformat_index_get_entry(ctx->streams[0], 62)->pos;
    }
    const QString path = dir.Write("cut.avi", dir.Read("whole.avi").left(int(cut)));
    tAviReader reader(path);
    EXPECT_EQ(reader.FrameCount(), 100);
    for (int n = 0; n < 60; ++n)
        EXPECT_EQ(PatternIndex(reader.Frame(n)), n) << n;
    for (int n : {62, 99, 75, 63})
        EXPECT_EQ(ErrorOf([&] { reader.Frame(n); }), "Cannot get AVI frame") << n;
    EXPECT_EQ(PatternIndex(reader.Frame(20)), 20);
}

// A camera whose rate varies, recorded by ffmpeg with B-frames and the rate passed through: the
// frames it dropped are empty chunks. Each picture takes the slot of its presentation time as
// ffmpeg stamps it, counted from the first picture, and an empty slot shows the picture before
// it, read in order, backwards, at random and by fresh readers; the slots after the last picture
// show it. The encoder's reorder delay shifts ffmpeg's stamps (by 1 for MPEG-4, by 4 for H.264
// here), so counting pictures put them up to 24 slots early and failed the last ones.
TEST(AviBFrames, FramesADroppingCameraLeftOutKeepTheirGaps)
{
    const auto dropped = [](int n) { return (n >= 3 && n <= 5) || (n >= 10 && n <= 19) || n % 7 == 0; };
    constexpr int kSource = 84;
    for (const tEncoding& e : {tEncoding{"mpeg4", 2, 0}, tEncoding{"libx264", 2, 0}}) {
        SCOPED_TRACE(e.Encoder);
        TestDir dir;
        const QString path = WriteEncodedClip(dir.Path("gaps.avi"), kSource, e.Encoder, e.BFrames, 12, dropped);
        if (path.isEmpty()) {
            std::cout << "encoder " << e.Encoder << " is not there: row skipped\n";
            continue;
        }
        // The source frame slot n shows: the last one kept at or before it, counted from the first.
        std::vector<int> kept;
        for (int n = 0; n < kSource; ++n)
            if (!dropped(n))
                kept.push_back(n);
        const auto expected = [&](int64_t slot) {
            int shown = kept.front();
            for (int k : kept)
                if (k - kept.front() <= slot)
                    shown = k;
            return shown;
        };
        tAviReader reader(path);
        ASSERT_GE(reader.FrameCount(), kSource - kept.front());
        const int slotCount = int(reader.FrameCount());
        for (int n = 0; n < slotCount; ++n)
            EXPECT_EQ(PatternIndex(reader.Frame(n)), expected(n)) << "forward " << n;
        for (int n = slotCount - 1; n >= 0; --n)
            EXPECT_EQ(PatternIndex(reader.Frame(n)), expected(n)) << "backward " << n;
        for (int n : {40, 3, 30, 29, 12, 13, 11, slotCount - 1, 0, 64, 5, 48})
            EXPECT_EQ(PatternIndex(reader.Frame(n)), expected(n)) << "seek to " << n;
        for (int n : {30, 14, 12, 60, slotCount - 1}) {
            tAviReader fresh(path);
            EXPECT_EQ(PatternIndex(fresh.Frame(n)), expected(n)) << "first read " << n;
        }

        // The same as ffmpeg's own reading, picture for picture, counted from its first stamp.
        const std::vector<std::pair<int64_t, QByteArray>> decoded = FFmpegFrameHashes(path);
        ASSERT_EQ(decoded.size(), kept.size());
        std::map<int64_t, QByteArray> bySlot;
        for (const auto& [stamp, hash] : decoded)
            bySlot[stamp - decoded.front().first] = hash;
        for (const auto& [slot, hash] : bySlot) {
            ASSERT_LT(slot, slotCount) << "every picture has a slot";
            EXPECT_EQ(FrameHash(reader.Frame(slot)), hash) << "ffmpeg's slot " << slot;
        }
    }
}
