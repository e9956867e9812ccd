/*
 * Checks what tAviWriter leaves on disk when it records to a path, whether the recording ends
 * well, breaks off or cannot start. The tests that record over an old file first lay down a clip
 * with OldVideo and keep its bytes where they must prove it unchanged. ErrorOf turns a failure
 * into text, which is compared with the full Russian message, and Files shows what remains in the
 * folder. Writers and size limits live in inner blocks, so both are gone before the results are
 * read back.
 */
#include "VideoTestKit.h"
#include "support/FileSizeLimit.h"
#include "support/TestDir.h"
#include "video/AviReader.h"
#include "video/AviWriter.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace videotest;

namespace {

// 100 frames of the pattern: the video a new recording is made over.
QByteArray OldVideo(const TestDir& dir)
{
    WritePatternClip(dir.Path("old.avi"), 100, tVideoCompressor::Uncompressed());
    return dir.Read("old.avi");
}

// Subfolders are left out, and names sort by character code: the space in "old (запись).avi" comes
// before the dot in "old.avi", which fixes the order the tests expect.
QStringList Files(const TestDir& dir) { return QDir(dir.Root()).entryList(QDir::Files, QDir::Name); }

std::optional<tAudioTrack> Sound(bool on)
{
    // The optional is spelled out because a bare tAudioTrack and std::nullopt have no common type
    // for the conditional.
    return on ? std::optional<tAudioTrack>(tAudioTrack{8000, 1, tAudioCompressor::Pcm()}) : std::nullopt;
}

} // namespace

// A recording that ends well takes the place of the old file and leaves nothing beside it.
TEST(AviRecordingFile, ARecordingThatEndsWellReplacesTheOldFile)
{
    TestDir dir;
    OldVideo(dir);
    {
        tAviWriter writer(dir.Path("old.avi"), {kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed());
        EXPECT_EQ(Files(dir), QStringList({"old (запись).avi", "old.avi"})) << "written beside it";
        // Numbering from 50 makes the new frames recognisable by content: frame 2 must carry 50 +
        // 2 = 52.
        for (int i = 0; i < 3; ++i)
            writer.Write(PatternFrame(50 + i));
        writer.Close();
        EXPECT_EQ(writer.KeptFileName(), dir.Path("old.avi"));
        EXPECT_EQ(writer.Failure(), "");
    }
    EXPECT_EQ(Files(dir), QStringList({"old.avi"}));
    tAviReader reader(dir.Path("old.avi"));
    ASSERT_EQ(reader.FrameCount(), 3);
    EXPECT_EQ(PatternIndex(reader.Frame(2)), 52);
}

// The disk fills up (a file-size limit stands for it) in mid-recording, with and without sound:
// the write that does not fit fails naming the file, the old file keeps every byte, and what was
// recorded is kept beside it, every frame readable and the file whole for ffprobe. Where not even
// the header fits, the recording cannot start and leaves nothing behind.
TEST(AviRecordingFile, AFullDiskKeepsTheOldFileAndWhatWasRecorded)
{
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with sound" : "picture only");
        TestDir dir;
        const QByteArray old = OldVideo(dir);
        QString failure;
        int written = 0;
        QString kept;
        {
            // Set only after OldVideo has written its clip, which must not fall under the limit.
            tFileSizeLimit limit(400 * 1024);
            tAviWriter writer(dir.Path("old.avi"), tVideoTrack{{kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed()},
                              Sound(sound));
            // 320 samples at 8000 Hz last 40 ms, exactly one frame period at 25 frames a second,
            // so each pass adds equal lengths of sound and picture.
            const std::vector<int16_t> block(320, 1000);
            failure = ErrorOf([&] {
                // A failing write leaves the loop before the increment, so `written` counts only
                // the passes that finished; 100 is merely a ceiling the limit must cut short.
                for (; written < 100; ++written) {
                    if (sound)
                        writer.WriteAudio(block.data(), 320, int64_t(written + 1) * 40000);
                    writer.Write(PatternFrame(written), int64_t(written) * 40000 + 1000);
                }
            });
            EXPECT_EQ(ErrorOf([&] { writer.Close(); }), "") << "the failure is not told twice";
            EXPECT_EQ(writer.Failure(), failure);
            kept = writer.KeptFileName();
        }
        // The message names the file the caller asked for, not the one beside it that was actually
        // being written.
        EXPECT_EQ(failure, QStringLiteral("Невозможно записать файл '%1'.\r\nСистема сообщает: Файл слишком велик.")
                               .arg(dir.Path("old.avi")));
        EXPECT_GE(written, 3);
        EXPECT_LT(written, 8);
        EXPECT_EQ(dir.Read("old.avi"), old);
        EXPECT_EQ(kept, dir.Path("old (запись).avi"));
        EXPECT_LE(QFileInfo(kept).size(), 400 * 1024) << "the reserve is cut off";

        tAviReader reader(kept);
        // The last frame accepted before the failure may be missing, but no more than that: with 5
        // written, 4 or 5 must be readable.
        EXPECT_GE(reader.FrameCount(), written - 1);
        EXPECT_LE(reader.FrameCount(), written);
        for (int i = 0; i < reader.FrameCount(); ++i)
            EXPECT_EQ(PatternIndex(reader.Frame(i)), i);
        const std::vector<tProbedStream> streams = ProbeStreams(kept);
        EXPECT_EQ(streams.size(), sound ? 2u : 1u);
        EXPECT_EQ(int(FFmpegFrameHashes(kept).size()), reader.FrameCount());
    }

    TestDir dir;
    const QByteArray old = OldVideo(dir);
    QString failure;
    {
        tFileSizeLimit limit(16 * 1024);
        // The constructor itself must fail here, since nothing is written after it.
        failure = ErrorOf([&] {
            tAviWriter(dir.Path("old.avi"), {kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed());
        });
    }
    // Only the first sentence is compared; the reason that follows is left open.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Невозможно записать файл '%1'.").arg(dir.Path("old.avi")))) << failure.toStdString();
    EXPECT_EQ(dir.Read("old.avi"), old);
    EXPECT_EQ(Files(dir), QStringList({"old.avi"}));
}

// Every way the writer fails names the file, with the reason in Russian.
TEST(AviRecordingFile, EveryFailureNamesTheFile)
{
    TestDir dir;
    const QString path = dir.Path("опыт.avi");
    const tVideoTrack picture{{kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed()};
    // A folder bearing a video's name, for the first case; Files does not list it at the end.
    QDir(dir.Root()).mkdir("папка.avi");
    struct tCase {
        const char* What;
        QString File;
        std::function<void(const QString&)> Run;
        QString Reason;
    };
    // Failures reported by the system begin with "Система сообщает", those the writer finds itself
    // with "Причина". Several cases share `path`, and the last is the only one to close a writer,
    // so it alone may leave a file there.
    const std::vector<tCase> cases = {
        {"a folder", dir.Path("папка.avi"), [&](const QString& f) { tAviWriter(f, picture, std::nullopt); },
         "Система сообщает: Это папка, а не файл."},
        {"no folder", dir.Path("нет/опыт.avi"), [&](const QString& f) { tAviWriter(f, picture, std::nullopt); },
         "Система сообщает: Файл или папка не найдены."},
        {"nothing to record", path, [](const QString& f) { tAviWriter(f, std::nullopt, std::nullopt); },
         "Причина: Нет ни изображения, ни звука для записи."},
        {"a frame of no size", path,
         [](const QString& f) { tAviWriter(f, QSize(0, 0), {25, 1}, tVideoCompressor::Uncompressed()); },
         "Причина: Недопустимый размер кадра: 0x0."},
        {"no such compressor", path,
         [](const QString& f) { tAviWriter(f, {kWidth, kHeight}, {25, 1}, tVideoCompressor{"Нет такого", "nosuch", {}}); },
         "Причина: Компрессор \"Нет такого\" недоступен."},
        {"a sound format of no rate", path,
         [&](const QString& f) { tAviWriter(f, picture, tAudioTrack{0, 1, tAudioCompressor::Pcm()}); },
         "Причина: Недопустимый формат звука: 0 Гц, каналов: 1"},
        {"a frame after the end", path,
         [&](const QString& f) {
             tAviWriter writer(f, picture, std::nullopt);
             // Closing without a single frame must succeed, so that the error comes from the Write
             // after it.
             writer.Close();
             writer.Write(PatternFrame(0));
         },
         "Причина: Запись в этот файл уже закончена."},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Passing both texts to one arg call fills them in a single pass, so a percent sign in a
        // path could not be taken for a place marker.
        EXPECT_EQ(ErrorOf([&] { c.Run(c.File); }),
                  QStringLiteral("Невозможно записать файл '%1'.\r\n%2").arg(c.File, c.Reason));
    }
    EXPECT_EQ(Files(dir), QStringList({"опыт.avi"})) << "only the file that was finished";
}
