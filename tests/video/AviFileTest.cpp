#include "VideoTestKit.h"
#include "support/TestDir.h"
#include "video/AviReader.h"
#include "video/AviWriter.h"
#include "video/VideoCompressors.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace videotest;

namespace {

std::vector<tVideoCompressor> AllCompressors()
{
    std::vector<tVideoCompressor> all{tVideoCompressor::Uncompressed()};
    const tVideoCompressorList list;
    for (const tVideoCompressor& c : list.Items())
        all.push_back(c);
    return all;
}

} // namespace

TEST(VideoCompressors, ListsTheAviEncodersOfFFmpegWithTheirOptions)
{
    tVideoCompressorList list;
    EXPECT_EQ(list.Names(), QStringList({"Motion JPEG", "MPEG-4 Part 2", "FFV1", "Huffyuv"}));
    EXPECT_EQ(list.Find("Отсутствует"), nullptr);
    EXPECT_EQ(list.Find("motion jpeg"), nullptr);
    ASSERT_NE(list.Find("MPEG-4 Part 2"), nullptr);
    EXPECT_EQ(list.Find("MPEG-4 Part 2")->Options.size(), 2u);
    EXPECT_TRUE(list.Find("FFV1")->Options.empty());
    EXPECT_TRUE(list.Find("Huffyuv")->Options.empty());
}

// Every compressor, read back in order and by random seeks: the index blocks catch a wrong frame,
// the corners a flipped picture or swapped colours.
TEST(AviFile, RoundTripPerCompressorGivesExactFrames)
{
    for (const tVideoCompressor& compressor : AllCompressors()) {
        SCOPED_TRACE(compressor.Name.toStdString());
        TestDir dir;
        const QString path = WritePatternClip(dir.Path("clip.avi"), 30, compressor);
        tAviReader reader(path);
        const tAviFileInfo& info = reader.Info();
        EXPECT_EQ(info.dwWidth, uint32_t(kWidth));
        EXPECT_EQ(info.dwHeight, uint32_t(kHeight));
        EXPECT_EQ(info.dwScale, 1u);
        EXPECT_EQ(info.dwRate, 25u);
        EXPECT_EQ(info.dwLength, 30u);
        EXPECT_EQ(info.dwStreams, 1u);
        for (int n = 0; n < 30; ++n) {
            const QImage frame = reader.Frame(n);
            EXPECT_EQ(frame.format(), QImage::Format_RGB888);
            EXPECT_EQ(frame.size(), QSize(kWidth, kHeight));
            EXPECT_EQ(PatternIndex(frame), n);
        }
        for (int n : {17, 3, 29, 0, 12, 12, 25, 11, 13, 1})
            EXPECT_EQ(PatternIndex(reader.Frame(n)), n) << "seek to " << n;
    }
}

TEST(AviFile, InfoGivesScaleAndRateOfTheStream)
{
    struct tCase {
        AVRational Rate;
        uint32_t Scale, RateField;
    };
    for (const tCase& c : {tCase{{25, 1}, 1, 25}, tCase{{30000, 1001}, 1001, 30000}}) {
        TestDir dir;
        tAviReader reader(WritePatternClip(dir.Path("r.avi"), 5, tVideoCompressor::Uncompressed(), c.Rate));
        EXPECT_EQ(reader.Info().dwScale, c.Scale);
        EXPECT_EQ(reader.Info().dwRate, c.RateField);
        EXPECT_EQ(reader.Info().dwLength, 5u);
    }
}

// Stepping forward one frame at a time decodes on; only going back seeks. Checked with key frames
// every 5 frames, so a step onto a key frame must not seek either.
TEST(AviFile, ForwardStepsNeedNoSeek)
{
    TestDir dir;
    tVideoCompressorList list;
    tVideoCompressor mpeg4 = *list.Find("MPEG-4 Part 2");
    for (tCompressorOption& o : mpeg4.Options)
        if (o.Key == "keyint")
            o.Value = 5;
    tAviReader reader(WritePatternClip(dir.Path("k.avi"), 20, mpeg4));
    std::vector<int64_t> seeks;
    reader.SetSeekHook([&](int64_t n) { seeks.push_back(n); });
    for (int n = 0; n < 20; ++n)
        ASSERT_EQ(PatternIndex(reader.Frame(n)), n);
    EXPECT_TRUE(seeks.empty());
    EXPECT_EQ(PatternIndex(reader.Frame(7)), 7);
    EXPECT_EQ(PatternIndex(reader.Frame(8)), 8);
    EXPECT_EQ(seeks, std::vector<int64_t>({7}));
}

// Frames are stamped by capture time: a late frame leaves its slot empty (it reads as the frame
// before), a second frame for a taken slot is dropped, so the length follows wall time.
TEST(AviFile, WriterPutsFramesIntoTheSlotsOfTheirTimes)
{
    TestDir dir;
    const QString path = dir.Path("gaps.avi");
    {
        tAviWriter writer(path, {kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed());
        EXPECT_TRUE(writer.Write(PatternFrame(10), 1'000'000));  // slot 0
        EXPECT_TRUE(writer.Write(PatternFrame(11), 1'041'000));  // slot 1
        EXPECT_TRUE(writer.Write(PatternFrame(13), 1'122'000));  // slot 3: slot 2 left empty
        EXPECT_FALSE(writer.Write(PatternFrame(99), 1'130'000)); // slot 3 again: dropped
        EXPECT_TRUE(writer.Write(PatternFrame(14), 1'160'000));  // slot 4
        EXPECT_EQ(writer.FrameSlots(), 5);
        // The destructor finishes the file.
    }
    tAviReader reader(path);
    EXPECT_EQ(reader.Info().dwLength, 5u);
    const std::vector<int> expected{10, 11, 11, 13, 14};
    for (int n : {0, 1, 2, 3, 4, 2, 0, 4})
        EXPECT_EQ(PatternIndex(reader.Frame(n)), expected[n]) << "frame " << n;
}

TEST(AviFile, WriterScalesFramesOfAnotherSize)
{
    TestDir dir;
    const QString path = dir.Path("s.avi");
    {
        tAviWriter writer(path, {kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed());
        writer.Write(PatternFrame(5, {kWidth * 2, kHeight * 2}));
    }
    tAviReader reader(path);
    EXPECT_EQ(PatternIndex(reader.Frame(0)), 5);
}

TEST(AviFile, WriterRefusesAFileItCannotCreate)
{
    TestDir dir;
    const QString error = ErrorOf([&] {
        tAviWriter(dir.Path("no/such/folder/x.avi"), {kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed());
    });
    EXPECT_EQ(error, QStringLiteral("Невозможно записать файл '%1'.\r\nСистема сообщает: Файл или папка не найдены.")
                         .arg(dir.Path("no/such/folder/x.avi")));
}
