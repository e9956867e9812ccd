/*
 * Checks that text files are saved, appended to, read and decoded predictably, also when a write
 * fails midway, a save was killed or the bytes are malformed. The file tests work in a TestDir,
 * and listing its files shows whether a temporary was left beside the target. Failures arrive as
 * exceptions, which MessageOf turns into text to compare with what FileWriteFailure builds. A save
 * writes a temporary and renames it over the target, and RemoveSaveTemporaries collects abandoned
 * ones, so the clean-up tests vary a leftover's age, lock and permissions. The decoding tests also
 * save the decoded lines and read them again, expecting the same lines.
 */
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/RecordingFile.h"
#include "platform/TextFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <ctime>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Makes lines of 100 bytes, newline included: size 300 puts newlines at 99, 199 and 299. A size
// that is no multiple of 100 ends in an unfinished line.
QByteArray Filler(qsizetype size)
{
    QByteArray bytes(size, 'x');
    for (qsizetype i = 99; i < size; i += 100)
        bytes[i] = '\n';
    return bytes;
}

// Hidden files are listed too, so a temporary whose name starts with a dot would not go unnoticed.
QStringList FilesIn(const TestDir& dir) { return QDir(dir.Root()).entryList(QDir::Files | QDir::Hidden); }

// An empty result means that the action threw nothing. Exceptions of other types pass through and
// fail the test.
QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

TEST(TextFile, SaveThatCannotBeWrittenWholeLeavesTheOldFileAndNoTemporary)
{
    // Below, at and above Qt's write buffer of 16 KiB: the small saves are the ones whose failure
    // showed only at the final flush.
    const QByteArray old = Filler(300);
    for (const qsizetype size : {qsizetype(4000), qsizetype(16384), qsizetype(70000)}) {
        TestDir dir;
        const QString path = dir.Write("export.txt", old);
        const QString message = MessageOf([&] {
            // Half the size makes the write fail partway: 4000 bytes meet a limit of 2000. The
            // limit lives just inside the lambda, so that the checks and the next round run
            // without it.
            const tFileSizeLimit limit(rlim_t(size / 2));
            WriteTextFileRaw(path, Filler(size));
        });
        EXPECT_EQ(message, FileWriteFailure(path, EFBIG)) << size;
        EXPECT_TRUE(message.contains(QStringLiteral("Файл слишком велик."))) << size;
        EXPECT_EQ(dir.Read("export.txt"), old) << size;
        EXPECT_EQ(FilesIn(dir), QStringList{"export.txt"}) << size;
    }
}

TEST(TextFile, SaveReplacesTheFileKeepingItsPermissionsAndLinks)
{
    TestDir dir;
    const QString path = dir.Write("a.ini", "old");
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(path, dir.Path("link.ini")));
    // Saving through the link must change the file it points to; a plain rename onto the link's
    // own name would replace the link with a regular file.
    WriteTextFile(dir.Path("link.ini"), {QStringLiteral("Имя=Опыт 1"), "b"});
    EXPECT_EQ(dir.Read("a.ini"), QByteArray("Имя=Опыт 1\r\nb\r\n"));
    EXPECT_TRUE(QFileInfo(dir.Path("link.ini")).isSymLink());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits. A newly created temporary would not have 0640 by itself,
    // so the mode has to be carried over from the old file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FilesIn(dir), (QStringList{"a.ini", "link.ini"}));
}

TEST(TextFile, SaveOntoAFolderOrIntoAMissingFolderSaysWhyInRussian)
{
    TestDir dir;
    QDir(dir.Root()).mkdir("folder");
    EXPECT_EQ(MessageOf([&] { WriteTextFile(dir.Path("folder"), {"a"}); }), FileWriteFailure(dir.Path("folder"), EISDIR));
    const QString missing = dir.Path("none/x.txt");
    const QString message = MessageOf([&] { WriteTextFile(missing, {"a"}); });
    // The wording is spelled out here, whereas comparisons with FileWriteFailure would follow any
    // change of the text.
    EXPECT_EQ(message, QStringLiteral("Невозможно записать файл '%1'.\r\nСистема сообщает: Файл или папка не найдены.").arg(missing));
}

// A name at the system's limit saves and records like any other: the temporaries named after it
// are shortened to fit, still beside it, and none is left.
TEST(TextFile, TheLongestNamesSaveAndRecordThroughTemporariesThatFit)
{
    // Each of the 125 Cyrillic letters takes two bytes in UTF-8, so the name has 250 + 4 = 254
    // bytes. The Latin letter below brings it to 255, the limit for one name, and moves the
    // two-byte letters to odd offsets, where a cut at a fixed byte count would split one.
    const QString cyrillic = QString(125, u'ж') + QStringLiteral(".txt");
    const QString latinAndCyrillic = u'a' + cyrillic;
    ASSERT_EQ(QFile::encodeName(cyrillic).size(), 254);
    ASSERT_EQ(QFile::encodeName(latinAndCyrillic).size(), 255);
    for (const QString& name : {cyrillic, latinAndCyrillic}) {
        TestDir dir;
        const QString path = dir.Path(name);
        WriteTextFile(path, {QStringLiteral("новый")});
        // The first save creates the file, the second replaces an existing one; both need a
        // temporary that fits.
        WriteTextFile(path, {QStringLiteral("ещё")});
        EXPECT_EQ(dir.Read(name), QByteArray("ещё\r\n"));

        tRecordingFile recording(path);
        EXPECT_EQ(QFileInfo(recording.Temporary()).path(), dir.Root());
        EXPECT_LE(QFile::encodeName(QFileInfo(recording.Temporary()).fileName()).size(), 255);
        EXPECT_TRUE(QFileInfo(recording.Temporary()).fileName().endsWith(QStringLiteral(" (запись).txt")));
        // WriteAt reports its outcome as an error number, 0 for success, and does not go through
        // an exception here.
        ASSERT_EQ(recording.WriteAt(0, reinterpret_cast<const uint8_t*>("AVI"), 3), 0);
        recording.Commit();
        EXPECT_EQ(dir.Read(name), QByteArray("AVI"));
        EXPECT_EQ(FilesIn(dir), QStringList{name});
    }
    // The stem gives way a whole character at a time, also one of two UTF-16 units.
    TestDir dir;
    // In UTF-8 the stems take 400, 440 and 300 bytes. The ending takes 7, which leaves 248 for the
    // stem: 124 Cyrillic letters, or 100 of them and 12 emoji, or 248 Latin letters.
    const QString stems[] = {QString(200, u'ж'), QString(100, u'ж') + QStringLiteral("😀").repeated(60), QString(300, u'a')};
    for (const QString& stem : stems) {
        const QString fitted = FitFileName(dir.Root(), stem, QStringLiteral(".x1y2z3"));
        EXPECT_LE(QFile::encodeName(fitted).size(), 255);
        // A character has at most four bytes, so dropping whole ones wastes at most three: 255 - 3
        // = 252.
        EXPECT_GE(QFile::encodeName(fitted).size(), 252);
        // The ending has 7 characters; without it, what remains must be an unchanged beginning of
        // the stem.
        EXPECT_TRUE(stem.startsWith(fitted.chopped(7)));
        EXPECT_FALSE(fitted.contains(QChar::ReplacementCharacter));
        // Half a surrogate pair cannot be encoded in UTF-8, so it would not survive the round
        // trip.
        EXPECT_EQ(QString::fromUtf8(fitted.toUtf8()), fitted);
    }
    EXPECT_EQ(FitFileName(dir.Root(), QStringLiteral("опыт"), QStringLiteral(" (запись).avi")), QStringLiteral("опыт (запись).avi"));
}

// The names of the files made in `folder` while `action` runs.
QStringList NamesMadeWhile(const QString& folder, const std::function<void()>& action)
{
    // Events queue up in the kernel while the action runs. Without IN_NONBLOCK the reading loop
    // would hang once the queue is empty; with it, read returns -1 and the loop ends.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    // IN_CREATE reports newly made names and not renames, so a temporary moved over its target
    // counts once, under its temporary name.
    EXPECT_GE(inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE), 0);
    action();
    QStringList names;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // An event without a name has length 0. Otherwise the length includes the padding
            // after the name, so it also gives the step to the next event.
            if (event->len > 0)
                names << QFile::decodeName(event->name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    return names;
}

// What a save killed in the middle leaves is what the clean-up at start removes, for a name the
// temporary's is shortened from too; the temporary of a save still going on (locked, or changed
// a moment ago) stays.
TEST(TextFile, TheCleanUpKnowsTheTemporariesOfSavesAndLeavesThoseStillWritten)
{
    const QString names[] = {QStringLiteral("veltrana.ini"), u'a' + QString(125, u'ж') + QStringLiteral(".txt")};
    for (const QString& name : names) {
        TestDir dir;
        const QString path = dir.Write(name, "old");
        const QStringList made = NamesMadeWhile(dir.Root(), [&] { WriteTextFile(path, {"new"}); });
        // Exactly one new name proves that the save went through a temporary, and supplies a
        // genuine name for the leftover made below.
        ASSERT_EQ(made.size(), 1) << made.join(u' ').toStdString();
        const QString temporary = dir.Path(made[0]);
        EXPECT_TRUE(made[0].contains(QStringLiteral(".~veltrana-save-"))) << made[0].toStdString();
        EXPECT_EQ(FilesIn(dir), QStringList{name});

        // Rewriting the file gives it a current modification time, so its age alone has to protect
        // it from the clean-up.
        dir.Write(made[0], "left");
        EXPECT_EQ(RemoveSaveTemporaries(path), QStringList{}) << "changed a moment ago";
        // UTIME_OMIT leaves the access time as it is; the modification time goes back 60 seconds,
        // which takes the protection of recent change away.
        const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(temporary).constData(), old, 0), 0);
        {
            QFile writer(temporary);
            // Append opens the file without truncating it. Truncation would renew the modification
            // time, and the file would then be kept for its age instead of its lock.
            ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
            ASSERT_EQ(::flock(writer.handle(), LOCK_EX | LOCK_NB), 0);
            EXPECT_EQ(RemoveSaveTemporaries(path), QStringList{}) << "held by its writer";
        }
        // The writer has gone out of scope and its lock with it, so the file is now both old and
        // unlocked and is removed.
        EXPECT_EQ(RemoveSaveTemporaries(path), QStringList{temporary});
        EXPECT_EQ(FilesIn(dir), QStringList{name});
        EXPECT_EQ(dir.Read(name), QByteArray("new\r\n"));
    }
}

// A copy of the program that starts while a save puts its temporary in the target's place finds
// the temporary locked, however old it looks, and leaves it: the save ends well.
TEST(TextFile, ASaveHoldsItsTemporaryLockedUntilItHasTakenTheTargetsPlace)
{
    TestDir dir;
    const QString path = dir.Write("veltrana.ini", "old");
    QString temporary;
    bool lockedFromOutside = false;
    QStringList removed;
    // The hook captures local variables by reference, so it has to be taken out again before they
    // go out of scope. It records its findings for checking after the save.
    SetBeforeSaveRenameHook([&](const QString& name) {
        temporary = name;
        // Another open file description, as another process has.
        const int other = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        // An flock lock belongs to the open file description, so a second open conflicts even
        // within one process. EWOULDBLOCK tells a lock held elsewhere from another failure.
        lockedFromOutside = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (other >= 0)
            ::close(other);
        // Made to look 60 seconds old, so that the lock is what must keep the clean-up from taking
        // it.
        const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(name).constData(), old, 0);
        removed = RemoveSaveTemporaries(path);
    });
    // MessageOf catches a failed save's exception, so the line that clears the hook is still
    // reached.
    const QString message = MessageOf([&] { WriteTextFile(path, {"new"}); });
    SetBeforeSaveRenameHook({});
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_TRUE(temporary.contains(QStringLiteral(".~veltrana-save-"))) << temporary.toStdString();
    EXPECT_TRUE(lockedFromOutside);
    EXPECT_EQ(removed, QStringList{});
    EXPECT_EQ(dir.Read("veltrana.ini"), QByteArray("new\r\n"));
    EXPECT_EQ(FilesIn(dir), QStringList{"veltrana.ini"});
}

// Root passes every permission check: while this lives, the calling thread gives up the
// capabilities that let it, and meets a file's permission bits as its owner does.
class tOwnerPermissionsOnly {
public:
    tOwnerPermissionsOnly()
    {
        // Version 3 passes capabilities as two 32-bit words, hence arrays of two. The zero pid in
        // the header means the calling thread.
        FHeader.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &FHeader, FSaved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {FSaved[0], FSaved[1]};
        // Both capabilities are in the first word. Just the effective set is lowered; the
        // permitted set keeps them, which is what allows the destructor to raise them again.
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        FLowered = ::syscall(SYS_capset, &FHeader, lowered) == 0;
    }
    ~tOwnerPermissionsOnly()
    {
        // If reading or lowering the capabilities failed, nothing was changed and there is nothing
        // to put back.
        if (FLowered)
            ::syscall(SYS_capset, &FHeader, FSaved);
    }
    tOwnerPermissionsOnly(const tOwnerPermissionsOnly&) = delete;
    tOwnerPermissionsOnly& operator=(const tOwnerPermissionsOnly&) = delete;

private:
    __user_cap_header_struct FHeader{};
    __user_cap_data_struct FSaved[2]{};
    bool FLowered = false;
};

// The temporary of a save of a write-only file is write-only too: what a killed save left of it is
// removed at start as any other leftover, and so is one that can only be read.
TEST(TextFile, TheCleanUpRemovesLeftoversThatCanOnlyBeWrittenOrOnlyRead)
{
    TestDir dir;
    const QString path = dir.Write("veltrana.ini", "old");
    const QString writeOnly = dir.Write("veltrana.ini.~veltrana-save-0123456789ab", "left");
    const QString readOnly = dir.Write("veltrana.ini.~veltrana-save-abcdefghijkl", "left");
    const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
    // Both files are also made 60 seconds old, or their recent change would keep them. Setting
    // explicit times needs ownership, not write permission, so it works after chmod.
    for (const auto& [name, mode] : {std::pair{writeOnly, 0200}, std::pair{readOnly, 0400}}) {
        ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), mode_t(mode)), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(name).constData(), old, 0), 0);
    }
    QStringList removed;
    {
        // The inner scope confines the lowered rights to the clean-up; the checks after it run
        // with the former ones.
        const tOwnerPermissionsOnly asOwner;
        removed = RemoveSaveTemporaries(path);
    }
    // The order in which the clean-up reports files is not relied on. Sorted, the name with digits
    // comes before the one with letters.
    removed.sort();
    EXPECT_EQ(removed, (QStringList{writeOnly, readOnly}));
    EXPECT_EQ(FilesIn(dir), QStringList{"veltrana.ini"});
    EXPECT_EQ(dir.Read("veltrana.ini"), QByteArray("old"));
}

TEST(TextFile, AppendGoesInWholeLinesOrNotAtAll)
{
    TestDir dir;
    const QString path = dir.Write("log.txt", "head\r\n");
    AppendTextFile(path, {"1\t2", "3\t4"});
    EXPECT_EQ(dir.Read("log.txt"), QByteArray("head\r\n1\t2\r\n3\t4\r\n"));
    // Each row takes 60 characters and a line end of two, so 200 rows make 12400 bytes. Added to
    // the 16 already in the file they pass the limit of 4000, and the rows that would have fitted
    // must not stay either.
    const QStringList rows(200, QString(60, u'7'));
    const QString message = MessageOf([&] {
        const tFileSizeLimit limit(4000);
        AppendTextFile(path, rows);
    });
    EXPECT_EQ(message, FileWriteFailure(path, EFBIG));
    EXPECT_EQ(dir.Read("log.txt"), QByteArray("head\r\n1\t2\r\n3\t4\r\n"));
}

TEST(TextFile, ReadsOnlyRegularFilesOfBoundedSize)
{
    TestDir dir;
    QDir(dir.Root()).mkdir("folder");
    const QString pipe = dir.Path("veltrana.cfg");
    // Opening a pipe without a writer for reading normally blocks, and /dev/zero below has no end.
    // The time check catches a reader that waits on either.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString big = dir.Write("big.txt", Filler(5000));
    const struct {
        QString path;
        qint64 limit;
        QString message;
    } cases[] = {
        {pipe, kTextFileLimit, FileReadFailure(pipe, NotRegularFileReason())},
        {dir.Path("folder"), kTextFileLimit, FileReadFailure(dir.Path("folder"), EISDIR)},
        {dir.Path("absent.txt"), kTextFileLimit, FileReadFailure(dir.Path("absent.txt"), ENOENT)},
        {big, 4999, FileReadFailure(big, FileTooLargeReason(4999))},
        {"/dev/zero", kTextFileLimit, FileReadFailure("/dev/zero", NotRegularFileReason())},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        try {
            ReadTextFile(c.path, c.limit);
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << c.path.toStdString() << " was read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_LT(clock.elapsed(), 2000) << c.path.toStdString();
    }
    // The limit is inclusive: the same 5000 bytes that are refused at 4999 are read at 5000.
    EXPECT_EQ(ReadFileBytes(big, 5000).size(), 5000);
    EXPECT_TRUE(FileTooLargeReason(kTextFileLimit).contains(QStringLiteral("4 МБ")));
}

TEST(TextFile, DecodesByTheByteOrderMarkAndMixedFilesLineByLine)
{
    // Made with iconv: UTF-16 with its mark in both byte orders, and a UTF-8 file with one line
    // in Windows-1251.
    for (const char* name : {"utf16-bom.ini", "utf16be-bom.ini"}) {
        const tIniFile ini(FixturePath(name));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Опыт 1"), QStringLiteral("имя")), QStringLiteral("Датчик температуры")) << name;
        // The section is asked for with a small first letter here and a capital one above, so
        // lookup must ignore case for Cyrillic too.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("опыт 1"), "Freq", 0), 5) << name;
    }
    TestDir dir;
    QFile::copy(FixturePath("mixed-utf8-cp1251.ini"), dir.Path("m.ini"));
    // QFile::copy takes over the permissions of the source, and a read-only fixture would make the
    // later save fail.
    QFile(dir.Path("m.ini")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    tIniFile ini(dir.Path("m.ini"));
    const QString section = QStringLiteral("Опыт 1");
    EXPECT_EQ(ini.Sections(), QStringList{section});
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Заметка")), QStringLiteral("старая строка"));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Единицы")), QStringLiteral("°C"));
    // The next save writes every line as UTF-8, so nothing is garbled on the way.
    ini.WriteString(section, "Freq", "2");
    EXPECT_EQ(QString::fromUtf8(dir.Read("m.ini")), QStringLiteral("[Опыт 1]\r\nИмя=Датчик\r\nЗаметка=старая строка\r\n"
                                                                   "Единицы=°C\r\nFreq=2\r\n"));
    // A file wholly in Windows-1251 reads as before.
    EXPECT_EQ(DecodeText(QByteArray("\xC4\xE0\xF2\xF7\xE8\xEA\r\n\xCE\xEF\xFB\xF2")), QStringLiteral("Датчик\r\nОпыт"));
}

TEST(TextFile, HalvesOfSurrogatePairsReadAsReplacementsAndSaveAsTheyRead)
{
    // "Д", a lone high half, "ы", a lone low half, a whole pair (U+1F321) and a high half at the
    // end, in both byte orders.
    const QString expected = QStringLiteral("Д\uFFFDы\uFFFD") + QString::fromUcs4(U"\U0001F321") + QChar(0xFFFD);
    // The pair D83C DF21 decodes as 0x10000 + (0x3C << 10) + 0x321 = 0x1F321. D800 is followed by
    // an ordinary letter, DC00 has no high half before it and D801 has nothing after it, so each
    // becomes one replacement character.
    const char16_t units[] = {0x0414, 0xD800, 0x044B, 0xDC00, 0xD83C, 0xDF21, 0xD801};
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (char16_t u : units) {
        // Each unit is stored in both orders: 0x0414 gives the bytes 14 04 in the first array and
        // 04 14 in the second.
        le += char(u & 0xFF);
        le += char(u >> 8);
        be += char(u >> 8);
        be += char(u & 0xFF);
    }
    TestDir dir;
    for (const QByteArray& bytes : {le, be}) {
        const QStringList lines = SplitLines(DecodeText(bytes));
        EXPECT_EQ(lines, QStringList{expected});
        // The save writes the replacement characters themselves, so the second reading finds valid
        // text and yields the same lines.
        WriteTextFile(dir.Path("a.txt"), lines);
        EXPECT_EQ(ReadTextFile(dir.Path("a.txt")), lines);
    }
}

TEST(TextFile, RepeatedByteOrderMarksAreNoTextAndTheLinesSaveAsTheyRead)
{
    const struct {
        const char* Name;
        // Lengths are given where the bytes contain zeros, at which a plain literal would end. In
        // the first case 11 bytes are three marks of 2, a carriage return that ends an empty line,
        // a bracket, and a single byte that reads as a replacement character.
        QByteArray Bytes;
        QStringList Lines;
    } cases[] = {
        {"UTF-16LE, three marks, an odd byte at the end", QByteArray("\xFF\xFE\xFF\xFE\xFF\xFE\x0D\x00\x5B\x00\x0A", 11),
         {QString(), QStringLiteral("[\uFFFD")}},
        {"UTF-16BE, two marks", QByteArray("\xFE\xFF\xFE\xFF\x00\x5B\x00\x31", 8), {QStringLiteral("[1")}},
        {"UTF-8, three marks", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[1]\r\nx=1"), {QStringLiteral("[1]"), QStringLiteral("x=1")}},
        {"UTF-16LE, two marks", QByteArray("\xFF\xFE\xFF\xFE\x5B\x00", 6), {QStringLiteral("[")}},
        // Inside the text the character is the program's to keep.
        {"a mark inside a line", QByteArray("a\xEF\xBB\xBF" "b"), {QStringLiteral("a\uFEFFb")}},
    };
    TestDir dir;
    for (const auto& c : cases) {
        const QStringList lines = SplitLines(DecodeText(c.Bytes));
        EXPECT_EQ(lines, c.Lines) << c.Name;
        WriteTextFile(dir.Path("a.txt"), lines);
        EXPECT_EQ(ReadTextFile(dir.Path("a.txt")), lines) << c.Name;
    }
}

TEST(FileError, ReasonsAreRussianAndKeepTheCodeOfUnknownOnes)
{
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "Недостаточно места на диске."}, {EACCES, "Нет прав доступа к файлу или папке."},
        {EISDIR, "Это папка, а не файл."},        {ENOENT, "Файл или папка не найдены."},
        {EROFS, "Диск доступен только для чтения."}, {EFBIG, "Файл слишком велик."},
    };
    for (const auto& [error, reason] : cases)
        EXPECT_EQ(FileErrorReason(error), QString::fromUtf8(reason)) << error;
    // EPROTO has no Russian text of its own, so the number must appear. Just the beginning is
    // compared, leaving the wording in brackets open.
    EXPECT_TRUE(FileErrorReason(EPROTO).startsWith(QStringLiteral("Ошибка %1 (").arg(EPROTO)));
    EXPECT_EQ(FileWriteFailure("/x/a.txt", ENOSPC),
              QStringLiteral("Невозможно записать файл '/x/a.txt'.\r\nСистема сообщает: Недостаточно места на диске."));
}

} // namespace
