#include "VideoTestKit.h"
#include "support/TestDir.h"
#include "video/AviReader.h"

#include <gtest/gtest.h>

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
// empty chunk for each frame Xvid holds back for its B-frames and loses the frames it still holds
// at the end: the file's 50 slots hold 47 pictures.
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
        // Slots past the pictures the file holds show the last one or fail with the window's text;
        // either way the reader goes on.
        for (int n = held; n < kFrames; ++n)
            ErrorOf([&] { reader.Frame(n); });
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
