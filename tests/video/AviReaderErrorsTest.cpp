/*
 * Checks how tAviReader refuses bad input and how it behaves after a failed read. The helpers
 * write small clips into a TestDir, and the tests then damage the bytes by patching a header field
 * or cutting off the tail, and compare the text of the resulting error through ErrorOf. Failures
 * fall into two stages: a file that cannot be shown fails in the constructor, while a missing or
 * cut frame fails in Frame() and leaves the reader usable. The last test covers the FFmpeg error
 * texts and what the log keeps of them.
 */
#include "VideoTestKit.h"
#include "support/TestDir.h"
#include "video/AviReader.h"
#include "video/AviWriter.h"

#include "platform/FileError.h"
#include "support/UiFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace videotest;

namespace {

QString WriteRaw(const TestDir& dir, const QString& name, int frames)
{
    // Uncompressed frames have a known size, kWidth * kHeight * 3 bytes, which lets the truncation
    // tests work out where to cut.
    return WritePatternClip(dir.Path(name), frames, tVideoCompressor::Uncompressed());
}

// An AVI file with one PCM audio stream and no video.
QString WriteAudioOnly(const TestDir& dir)
{
    const QString path = dir.Path("audio.avi");
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    avformat_alloc_output_context2(&raw, nullptr, "avi", name.constData());
    tOutputContext ctx(raw);
    AVStream* st = avformat_new_stream(ctx.get(), nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    st->codecpar->sample_rate = 8000;
    av_channel_layout_default(&st->codecpar->ch_layout, 1);
    st->codecpar->block_align = 2;
    st->codecpar->bits_per_coded_sample = 16;
    st->time_base = {1, 8000};
    EXPECT_GE(avio_open(&ctx->pb, name.constData(), AVIO_FLAG_WRITE), 0);
    EXPECT_GE(avformat_write_header(ctx.get(), nullptr), 0);
    tPacketPtr pkt = NewPacket();
    for (int i = 0; i < 4; ++i) {
        // 1600 bytes are 800 mono samples of 2 bytes, hence the pts step of 800: 0.1 s a packet,
        // 0.4 s in all. av_interleaved_write_frame takes over the buffer and leaves the packet
        // blank, so each round needs a new one.
        av_new_packet(pkt.get(), 1600);
        memset(pkt->data, 0, 1600);
        pkt->stream_index = 0;
        pkt->pts = pkt->dts = i * 800;
        pkt->duration = 800;
        av_interleaved_write_frame(ctx.get(), pkt.get());
    }
    av_write_trailer(ctx.get());
    return path;
}

// Replaces every little-endian 32-bit `from` in the bytes by `to`.
QByteArray Patch32(QByteArray bytes, quint32 from, quint32 to)
{
    // Takes the bytes in host order, so this matches the file's little-endian fields on a
    // little-endian machine. Both patterns are 4 bytes long, so chunk sizes and offsets in the
    // file stay valid.
    const QByteArray f(reinterpret_cast<const char*>(&from), 4), t(reinterpret_cast<const char*>(&to), 4);
    return bytes.replace(f, t);
}

} // namespace

// A file that cannot be read, or is no video the program can show, is refused at once with its
// name and the reason in Russian.
TEST(AviReaderErrors, FilesThatCannotBeShownAreNamedWithTheReason)
{
    TestDir dir;
    struct tCase {
        const char* What;
        QString Path;
        QString Error;
    };
    const QString good = WriteRaw(dir, "good.avi", 3);
    const QString pipe = dir.Path("pipe.avi");
    // Opening a pipe that has no writer normally blocks, so the reader has to refuse it by its
    // file type before trying to read.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString text = dir.Write("text.avi", "just some text\r\nnot a video\r\n");
    const QString empty = dir.Write("empty.avi", {});
    const QString audio = WriteAudioOnly(dir);
    // Only the width changes; the height stays 120, as the expected message shows. The data still
    // holds frames of the old size, so the refusal must come from the header.
    const QString huge = dir.Write("huge.avi", Patch32(dir.Read("good.avi"), kWidth, 20000));
    const QString damaged = QStringLiteral("Файл повреждён или не является видеофайлом AVI.");
    // The first three fail as files and get the system's or the file type's reason; the others can
    // be read but their content is rejected, so they go through VideoFailure.
    const std::vector<tCase> cases = {
        {"missing", dir.Path("missing.avi"), FileReadFailure(dir.Path("missing.avi"), ENOENT)},
        {"a folder", dir.Root(), FileReadFailure(dir.Root(), EISDIR)},
        {"a pipe", pipe, FileReadFailure(pipe, NotRegularFileReason())},
        {"text renamed", text, VideoFailure(text, damaged)},
        {"empty", empty, VideoFailure(empty, damaged)},
        {"audio only", audio, VideoFailure(audio, QStringLiteral("В файле нет видео."))},
        {"20000 wide", huge, VideoFailure(huge, QStringLiteral("Кадр слишком велик (20000 x 120 точек): показать его нельзя."))},
    };
    for (const tCase& c : cases) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(ErrorOf([&] { tAviReader reader(c.Path); }), c.Error) << c.What;
        EXPECT_LT(clock.elapsed(), 2000) << c.What;
    }
}

// An empty recording is not damaged: its header still gives the picture size, and only asking for
// a frame fails.
TEST(AviReaderErrors, ZeroFramesOpenButHaveNoFrame)
{
    TestDir dir;
    tAviReader reader(WriteRaw(dir, "zero.avi", 0));
    EXPECT_EQ(reader.Info().dwLength, 0u);
    EXPECT_EQ(reader.Info().dwWidth, uint32_t(kWidth));
    EXPECT_EQ(ErrorOf([&] { reader.Frame(0); }), "Cannot get AVI frame");
}

TEST(AviReaderErrors, FramesOutsideTheFileAreRefused)
{
    TestDir dir;
    tAviReader reader(WriteRaw(dir, "three.avi", 3));
    // Valid numbers run from 0 to 2, so 3 is the first one past the end. The read of frame 2
    // afterwards shows that a refusal does not spoil the reader.
    for (int n : {-1, 3, 1000})
        EXPECT_EQ(ErrorOf([&] { reader.Frame(n); }), "Cannot get AVI frame") << n;
    EXPECT_EQ(PatternIndex(reader.Frame(2)), 2);
}

// A recording cut off mid-frame (the program died, the disk filled): no index at the end, the last
// frame half there. What is whole still reads, in any order; the cut frame fails cleanly.
TEST(AviReaderErrors, TruncatedFileReadsWhatIsWhole)
{
    TestDir dir;
    const QByteArray whole = dir.Read(QFileInfo(WriteRaw(dir, "whole.avi", 10)).fileName());
    const int frameBytes = kWidth * kHeight * 3;
    // Four and a half frames' worth of bytes go from the end, taking the index with them. Of the
    // ten frames, 0 to 4 stay whole and frame 5 is left about half there.
    const QString path = dir.Write("cut.avi", whole.left(whole.size() - 4 * frameBytes - frameBytes / 2));
    tAviReader reader(path);
    EXPECT_EQ(reader.Info().dwFlags & 0x10, 0u) << "no index";
    std::vector<int64_t> seeks;
    reader.SetSeekHook([&](int64_t n) { seeks.push_back(n); });
    // Going from 1 to 4 decodes through the frames between without a seek; only the step back from
    // 4 to 2 calls the hook, with the frame asked for.
    for (int n : {0, 1, 4, 2})
        EXPECT_EQ(PatternIndex(reader.Frame(n)), n) << n;
    EXPECT_EQ(seeks, std::vector<int64_t>({2})) << "without an index, going back starts again";
    EXPECT_EQ(ErrorOf([&] { reader.Frame(int(reader.FrameCount()) - 1); }), "Cannot get AVI frame");
    EXPECT_EQ(PatternIndex(reader.Frame(3)), 3);
}

// A file handed over in memory reads as it does from disk: the same record, the same frames in
// the same slots, the same seeks, and a cut frame fails the same way.
TEST(AviReaderErrors, FileInMemoryReadsAsOnDisk)
{
    TestDir dir;
    const QByteArray whole = dir.Read(QFileInfo(WriteRaw(dir, "whole.avi", 10)).fileName());
    const int frameBytes = kWidth * kHeight * 3;
    for (const QByteArray& bytes : {whole, whole.left(whole.size() - 4 * frameBytes - frameBytes / 2)}) {
        SCOPED_TRACE(bytes.size());
        tAviReader disk(dir.Write("copy.avi", bytes));
        tAviReader memory(bytes, QStringLiteral("copy.avi"));
        EXPECT_EQ(memory.FrameCount(), disk.FrameCount());
        EXPECT_EQ(memory.Info().dwFlags, disk.Info().dwFlags);
        EXPECT_EQ(memory.Info().dwWidth, disk.Info().dwWidth);
        std::vector<int64_t> diskSeeks, memorySeeks;
        disk.SetSeekHook([&](int64_t n) { diskSeeks.push_back(n); });
        memory.SetSeekHook([&](int64_t n) { memorySeeks.push_back(n); });
        // Mixes forward steps, steps back and the last slot, which reads in the whole file and
        // fails in the cut one. The final read of frame 2 checks that both readers recover alike.
        for (int64_t n : {int64_t(0), int64_t(4), int64_t(1), disk.FrameCount() - 1, int64_t(2)}) {
            const QString diskError = ErrorOf([&] { disk.Frame(n); });
            EXPECT_EQ(ErrorOf([&] { memory.Frame(n); }), diskError) << n;
            if (diskError.isEmpty()) {
                // Reads the frame a second time on both readers. The calls must stay paired, or
                // the two seek lists compared below could differ for reasons of the test's own.
                EXPECT_EQ(memory.Frame(n), disk.Frame(n)) << n;
            }
        }
        EXPECT_EQ(memorySeeks, diskSeeks);
    }
    const QString shortFile = dir.Write("short.avi", "RIFF");
    // The braces matter: with parentheses this statement would declare a variable named shortFile
    // instead of opening the file.
    const QString shortError = ErrorOf([&] { tAviReader{shortFile}; });
    EXPECT_FALSE(shortError.isEmpty());
    // The full path is passed as the name because the error text contains it; another name would
    // make the two messages differ.
    EXPECT_EQ(ErrorOf([&] { tAviReader(QByteArray("RIFF"), shortFile); }), shortError);
}

namespace {
class FFmpegReasonTest : public tUiFixture {};
} // namespace

// The user reads why FFmpeg failed in Russian; the log keeps FFmpeg's own words.
TEST_F(FFmpegReasonTest, FailuresAreGivenInRussianAndLoggedInFFmpegsWords)
{
    // Different codes may share one text, as the two for an unsupported format do. AVERROR_BUG
    // stands for codes with no text of their own, which are shown by number.
    const struct {
        int Code;
        const char* Shown;
    } cases[] = {
        {AVERROR(ENOSPC), "нет места на диске"},
        {AVERROR(EACCES), "нет доступа"},
        {AVERROR_INVALIDDATA, "неверные данные"},
        {AVERROR(ENOMEM), "недостаточно памяти"},
        {AVERROR_PATCHWELCOME, "неподдерживаемый формат"},
        {AVERROR_ENCODER_NOT_FOUND, "неподдерживаемый формат"},
        {AVERROR(EINVAL), "недопустимые параметры"},
        {AVERROR(EIO), "ошибка ввода-вывода"},
        {AVERROR_EOF, "данные неожиданно закончились"},
        {AVERROR_BUG, "ошибка FFmpeg с кодом -558323010"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FFmpegErrorText(c.Code), QString::fromUtf8(c.Shown));
        // The log line comes from the FFmpegErrorText call above, so that call has to run first.
        EXPECT_TRUE(LogText().contains(QStringLiteral("FFmpeg error %1: %2").arg(c.Code).arg(FFmpegLogText(c.Code))))
            << c.Shown;
    }
    // The loop takes its expected log words from FFmpegLogText itself, so one literal text is
    // checked here to pin them to FFmpeg's wording.
    EXPECT_EQ(FFmpegLogText(AVERROR_INVALIDDATA), QStringLiteral("Invalid data found when processing input"));
}
