/*
 * Checks the log file: when it opens, what a line looks like, and what happens with a full disk or
 * many threads. A log opens only if the command line has the switch when it is constructed, so
 * each test sets the command line first. Most tests then write and compare the bytes found in the
 * file. The last one exercises the global Log and the order in which it has to be shut down.
 */
#include "platform/Exception.h"
#include "services/AppParams.h"
#include "services/LogFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestDir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

class LogTest : public ::testing::Test {
protected:
    // The command line is shared by the whole process, so it is saved here and put back in
    // TearDown even when an assertion ends the test early.
    void SetUp() override { FOld = CommandLine(); }
    void TearDown() override { SetCommandLine(FOld); }
    QStringList FOld;
    TestDir FDir;
};

TEST_F(LogTest, WithoutSwitchNothingIsCreated)
{
    SetCommandLine({"-x"});
    tLogFile log(FDir.Path("v.log"));
    EXPECT_FALSE(log.IsOpen());
    // Writing to a log that did not open must do nothing, and must not create the file late.
    log.Write("dropped");
    EXPECT_FALSE(QFile::exists(FDir.Path("v.log")));
}

TEST_F(LogTest, AppendsAcrossRunsAndKeepsTextUnchanged)
{
    SetCommandLine({"/log"});
    {
        tLogFile log(FDir.Path("v.log"));
        log.Write("first");
    }
    {
        tLogFile log(FDir.Path("v.log"));
        log.Write("a\r\nb");
        log.Write("");
    }
    const QStringList lines = QString::fromUtf8(FDir.Read("v.log")).split("\r\n");
    // The stamp belongs to a Write, not to a line: "a\r\nb" gives a stamped "a" and a bare "b",
    // and the empty text gives a stamp and a space. The fifth piece is the empty rest after the
    // final line break.
    ASSERT_EQ(lines.size(), 5);
    const QRegularExpression stamped("^.+? \\d\\d:\\d\\d:\\d\\d (.*)$");
    EXPECT_EQ(stamped.match(lines[0]).captured(1), "first");
    EXPECT_EQ(stamped.match(lines[1]).captured(1), "a");
    EXPECT_EQ(lines[2], "b");
    EXPECT_TRUE(stamped.match(lines[3]).hasMatch());
    EXPECT_TRUE(lines[3].endsWith(' '));
    EXPECT_EQ(lines[4], "");
}

TEST_F(LogTest, UnopenableFileThrowsWithReason)
{
    SetCommandLine({"-LOG"});
    const QString path = FDir.Path("missing/dir/v.log");
    try {
        tLogFile log(path);
        ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Невозможно записать файл '%1'.\r\nСистема сообщает: Файл или папка не найдены.").arg(path));
    }
}

TEST_F(LogTest, ALineTheDiskRefusesLeavesNoHalfOfItBehind)
{
    SetCommandLine({"-LOG"});
    tLogFile log(FDir.Path("v.log"));
    log.WriteRaw("first\r\n");
    {
        // The file holds 7 bytes, so only part of the 202 new ones fits under 100. That part has
        // to be taken back, or "third" would be appended to a broken line.
        const tFileSizeLimit limit(100);
        log.WriteRaw(QByteArray(200, 'x') + "\r\n");
    }
    log.WriteRaw("third\r\n");
    EXPECT_EQ(FDir.Read("v.log"), QByteArray("first\r\nthird\r\n"));
}

TEST_F(LogTest, ThreadsNeverInterleaveALine)
{
    SetCommandLine({"-LOG"});
    {
        tLogFile log(FDir.Path("v.log"));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 200; ++i)
                    log.Write(QString("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, QChar('a' + t))));
            });
        for (auto& th : threads)
            th.join();
    }
    const QStringList lines = QString::fromUtf8(FDir.Read("v.log")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1600);
    // One letter and 39 repeats make up the 40 written, and the letter must match the thread, such
    // as 'd' for thread 3. Any mixing of two lines breaks the run.
    const QRegularExpression whole("thread (\\d) line \\d+ ([a-h])\\2{39}$");
    for (const QString& line : lines) {
        const auto m = whole.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(2).at(0).unicode() - 'a', m.captured(1).toInt());
    }
}

// The global log is freed while threads still write to it, as at the end of the program: once it
// is silenced no writer is inside it, and a write after that is dropped, not made into freed data.
TEST_F(LogTest, TheGlobalLogSilencedWhileThreadsWriteIsFreedSafely)
{
    SetCommandLine({"-LOG"});
    tLogFile* const old = Log;
    // The outcome depends on timing, so the shutdown is repeated to catch writers at different
    // points.
    for (int round = 0; round < 20; ++round) {
        auto log = std::make_unique<tLogFile>(FDir.Path("v.log"));
        Log = log.get();
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&stop] {
                while (!stop.load())
                    LogWrite(QStringLiteral("a line of a thread that goes on writing"));
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Must succeed before the log is freed, since a writer could otherwise still be inside it.
        // Only then is the pointer cleared and the object destroyed.
        ASSERT_TRUE(SilenceLog());
        Log = nullptr;
        log.reset();
        LogWrite(QStringLiteral("dropped"));
        // Log is already null here, so the writers that are still running find no log and their
        // lines are dropped.
        ResumeLog();
        stop = true;
        for (auto& w : writers)
            w.join();
    }
    Log = old;
    const QByteArray written = FDir.Read("v.log");
    EXPECT_FALSE(written.contains("dropped"));
    // All rounds append to the same file, and it must end with a whole line, not one cut off by
    // the shutdown.
    EXPECT_TRUE(written.endsWith("writing\r\n"));
}

} // namespace
