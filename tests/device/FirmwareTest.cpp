#include "device/Firmware.h"
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "support/TestDir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

namespace {

// A data record built the way an S-record writer builds it, with its Motorola checksum.
QByteArray Record(char type, uint32_t address, const QByteArray& data)
{
    const int addressBytes = type == '1' ? 2 : type == '2' ? 3 : 4;
    QByteArray body;
    body.append(char(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        body.append(char(address >> (8 * i) & 0xFF));
    body.append(data);
    const int sum = std::accumulate(body.begin(), body.end(), 0, [](int s, char c) { return s + uint8_t(c); });
    body.append(char(~sum & 0xFF));
    return "S" + QByteArray(1, type) + body.toHex().toUpper();
}

QByteArray Bytes(int count, int first = 0)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char((first + i) & 0xFF));
    return bytes;
}

// A binary of `count` bytes that looks like no pattern, the same for the same seed.
QByteArray RandomBytes(int count, quint32 seed)
{
    QByteArray bytes(count, 0);
    QRandomGenerator random(seed);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

class FirmwareLoadTest : public ::testing::Test {
protected:
    // Loads the file; returns the message of a failed load.
    QString LoadPath(const QString& path)
    {
        try {
            LoadSRecords(path, Mem);
            return QString();
        } catch (const Exception& e) {
            return e.Message();
        }
    }
    QString LoadBytes(const QByteArray& file) { return LoadPath(Dir.Write(QStringLiteral("image.s19"), file)); }
    // Loads the lines (joined with `eol`) as a file.
    QString Load(const QList<QByteArray>& lines, const QByteArray& eol = "\n") { return LoadBytes(lines.join(eol) + eol); }
    // Writes `head` and makes the file a gigabyte of sparse zeros after it: the load must end with
    // `message` within `limitMs`, and without taking the file into memory.
    void ExpectHugeFileRefused(const char* name, const QByteArray& head, const QString& message, int limitMs);

    // The loaded records one after the other, checked to follow each other from `base` on.
    QByteArray Loaded(uint32_t base) const
    {
        QByteArray loaded;
        for (const auto& [address, data] : Mem.Image) {
            EXPECT_EQ(uint32_t(address), base + uint32_t(loaded.size()));
            loaded.append(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
        }
        return loaded;
    }

    // Runs a tool to its end; false with its complaint traced when it failed.
    static bool Run(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.start(program, arguments);
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return false;
    }

    TestDir Dir;
    tBoardMem Mem;
};

TEST_F(FirmwareLoadTest, SixteenBytesAtZeroMakeOneEntry)
{
    // The checksum 74 was worked out by hand: 0x13 + 0x78 = 0x8B, 0xFF - 0x8B = 0x74.
    ASSERT_EQ(Record('1', 0, Bytes(16)), QByteArray("S1130000000102030405060708090A0B0C0D0E0F74"));
    ASSERT_EQ(Load({"S00600004844521B", Record('1', 0, Bytes(16)), "S9030000FC"}), QString());
    ASSERT_EQ(Mem.Image.size(), 1u);
    const QByteArray bytes = Bytes(16);
    EXPECT_EQ(Mem.Image.at(0), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    EXPECT_EQ(Mem.ByteCount, 16);
    EXPECT_EQ(Mem.LowestAddress, 0u);
    EXPECT_EQ(Mem.HighestAddress, 15u);
}

TEST_F(FirmwareLoadTest, AcceptedForms)
{
    // Lower-case digits, CR LF line ends, the three address widths and records kept apart even
    // when contiguous; a later record at the same address replaces the earlier one's bytes but
    // both count.
    const QByteArray lower = Record('2', 0x123456, Bytes(4)).toLower().replace("s2", "S2");
    ASSERT_EQ(Load({Record('1', 0x1000, Bytes(8)), Record('1', 0x1008, Bytes(8, 8)), lower,
                    Record('3', 0x3FFFFFF0, Bytes(2)), Record('1', 0x1000, Bytes(3, 0x40)), "S9030000FC"},
                   "\r\n"),
              QString());
    ASSERT_EQ(Mem.Image.size(), 4u);
    EXPECT_EQ(Mem.Image.at(0x1000), (std::vector<unsigned char>{0x40, 0x41, 0x42}));
    EXPECT_EQ(Mem.Image.at(0x1008).size(), 8u);
    EXPECT_EQ(Mem.Image.at(0x123456), (std::vector<unsigned char>{0, 1, 2, 3}));
    EXPECT_EQ(Mem.ByteCount, 8 + 8 + 4 + 2 + 3);
    EXPECT_EQ(Mem.LowestAddress, 0x1000u);
    EXPECT_EQ(Mem.HighestAddress, 0x3FFFFFF1u);
}

TEST_F(FirmwareLoadTest, EndRecordStopsReading)
{
    for (const QByteArray end : {"S9030000FC", "S804000000FB", "S70500000000FA"}) {
        ASSERT_EQ(Load({Record('1', 0, Bytes(4)), end, Record('1', 0x100, Bytes(4)), "garbage S1XX"}), QString());
        EXPECT_EQ(Mem.Image.size(), 1u) << end.constData();
        EXPECT_EQ(Mem.ByteCount, 4);
    }
}

TEST_F(FirmwareLoadTest, FaultsNameTheirLine)
{
    const QByteArray good = Record('1', 0, Bytes(4));
    QByteArray badSum = Record('1', 0x20, Bytes(4));
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    const QByteArray end = "S9030000FC";
    const QByteArray longLine = "S3FF" + QByteArray(512, '0');
    struct tCase {
        const char* name;
        QList<QByteArray> lines;
        QString message;
    } cases[] = {
        {"checksum on line 7", {"S0030000FC", good, good, "", " \t", good, badSum, good, end},
         "S-record checksum error at line 7\n"},
        {"address at the limit", {good, Record('3', 0x40000000, Bytes(2)), end}, "Address out of range at line 2\n"},
        {"last byte past the limit", {good, Record('3', 0x3FFFFFFF, Bytes(200)), end}, "Address out of range at line 2\n"},
        {"count not hexadecimal", {"S1G30000000102", end}, "S-record parse error at line 1\n"},
        {"address cut short", {"S113000", end}, "S-record parse error at line 1\n"},
        {"count below its address and checksum", {"S1020000FD", end}, "S-record parse error at line 1\n"},
        {"data byte missing", {"S105000001", end}, "S-record data parse error at line 1\n"},
        {"odd digit in the data", {"S10500000G02F7", end}, "S-record data parse error at line 1\n"},
        {"checksum missing", {good.chopped(2), end}, "S-record checksum error at line 1\n"},
        {"checksum half there", {good.chopped(1), end}, "S-record checksum error at line 1\n"},
        {"something after the checksum", {good + "00", end}, "S-record parse error at line 1\n"},
        {"line over the longest record", {good, longLine, end}, "S-record parse error at line 2\n"},
        {"a line that is no record", {good, "junk", good, end}, "S-record parse error at line 2\n"},
        {"garbage before a record", {good, good, "XS" + good.mid(1), end}, "S-record parse error at line 3\n"},
        {"count record wrong", {good, good, "S5030001FB", end}, "S-record count error at line 3\n"},
        {"count record damaged", {good, "S5030002FB", end}, "S-record checksum error at line 2\n"},
        {"no end record", {good, good}, "S-record end record missing\n"},
        {"only a header", {"S00600004844521B", end}, "S-record contains no valid data!\n"},
        {"empty file", {}, "S-record contains no valid data!\n"},
        {"records without data", {"S1030000FC", end}, "S-record contains no valid data!\n"},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(Load(c.lines), c.message) << c.name;
}

// A file that is not there, a folder, a pipe and a file too large for any image are refused at
// once, with the file's name and the reason in Russian; the largest image there is still fits.
TEST_F(FirmwareLoadTest, UnreadableFilesAreRefusedAtOnceWithTheirName)
{
    const QString missing = Dir.Path(QStringLiteral("none.s19"));
    const QString pipe = Dir.Path(QStringLiteral("pipe.s19"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString huge = Dir.Write(QStringLiteral("huge.s19"), QByteArray());
    // Sparse: it costs no disk, only its size is looked at.
    ASSERT_TRUE(QFile::resize(huge, kFirmwareFileLimit + 1));
    const struct {
        QString Path;
        QString Message;
    } cases[] = {
        {missing, FileReadFailure(missing, ENOENT)},
        {Dir.Root(), FileReadFailure(Dir.Root(), EISDIR)},
        {pipe, FileReadFailure(pipe, NotRegularFileReason())},
        {huge, FileReadFailure(huge, FileTooLargeReason(kFirmwareFileLimit))},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        try {
            LoadSRecords(c.Path, Mem);
            ADD_FAILURE() << c.Path.toStdString() << " was read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_LT(clock.elapsed(), 2000) << c.Path.toStdString();
    }
    // Every address below the limit in the longest records, each with its line end.
    const qint64 longest = Record('3', 0, Bytes(250)).size() + 2;
    EXPECT_GE(kFirmwareFileLimit, (qint64(tBoardMem::AddressLimit) + 249) / 250 * longest);
}

// The peak of the process's memory so far, in kB.
long PeakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void FirmwareLoadTest::ExpectHugeFileRefused(const char* name, const QByteArray& head, const QString& message,
                                             int limitMs)
{
    const QString path = Dir.Write(QStringLiteral("huge.s19"), head);
    ASSERT_TRUE(QFile::resize(path, qint64(1) << 30)) << name;
    const long peakBefore = PeakMemoryKb();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(LoadPath(path), message) << name;
    EXPECT_LT(clock.elapsed(), limitMs) << name;
    EXPECT_LT(PeakMemoryKb() - peakBefore, 16 * 1024) << name;
    QFile::remove(path);
}

// A damaged file is refused at its first bad line, however much follows it: nothing past that
// line is read or kept. The files are sparse (zeros that cost no disk) and far larger than the
// memory the load may take.
TEST_F(FirmwareLoadTest, AHugeDamagedFileIsRefusedAtOnceWithoutBeingRead)
{
    const struct {
        const char* Name;
        QByteArray Head;
        QString Message;
    } cases[] = {
        {"zeros", QByteArray(), QStringLiteral("S-record parse error at line 1\n")},
        {"a record, then zeros", Record('1', 0, Bytes(4)) + "\r\n", QStringLiteral("S-record parse error at line 2\n")},
        {"a record, then blanks and zeros", Record('1', 0, Bytes(4)) + "\n" + QByteArray(4000, ' '),
         QStringLiteral("S-record parse error at line 2\n")},
    };
    for (const auto& c : cases)
        ExpectHugeFileRefused(c.Name, c.Head, c.Message, 500);
}

// A file that goes more than a megabyte without data ahead of its first data or between two (blank
// lines, blanks, headers, counts of no record) is no firmware: it is refused within a second, at
// the line where the megabyte is passed, and says so. Only the first megabytes are written; the
// rest of each gigabyte is sparse zeros, which the reader never reaches (they would be a parse
// error).
TEST_F(FirmwareLoadTest, AGigabyteWithoutDataIsRefusedWithinASecond)
{
    constexpr qsizetype kWritten = qsizetype(4) << 20;
    const auto repeatedTo = [](const QByteArray& line, qsizetype size) { return line.repeated(size / line.size()); };
    const auto repeated = [&](const QByteArray& line) { return repeatedTo(line, kWritten); };
    const QByteArray record = Record('1', 0, Bytes(4)) + "\n";
    const QByteArray header = "S00600004844521B\n";
    const auto noDataAt = [](int line) { return QStringLiteral("S-record holds more than 1 MiB without data at line %1\n").arg(line); };
    const struct {
        const char* Name;
        QByteArray Head;
        QString Message;
    } cases[] = {
        {"blank lines", repeated("\n"), noDataAt(1048577)},
        {"blank lines with CR LF", repeated("\r\n"), noDataAt(524289)},
        {"blanks on one line", repeated(" "), noDataAt(1)},
        {"headers", repeated(header), noDataAt(1048576 / header.size() + 1)},
        {"headers of a record's longest length", repeated("S0FF" + QByteArray(510, '0') + "\n"), noDataAt(1048576 / 515 + 1)},
        {"counts of no record", repeated("S5030000FC\r\n"), noDataAt(1048576 / 12 + 1)},
        {"records without data", repeated("S1030000FC\n"), noDataAt(1048576 / 11 + 1)},
        // The data comes, but too late, or too long after the data before it.
        {"data after two megabytes of headers", repeatedTo(header, qsizetype(2) << 20) + record + "S9030000FC\n",
         noDataAt(1048576 / header.size() + 1)},
        {"two megabytes of blank lines between data", record + repeatedTo("\n", qsizetype(2) << 20) + record + "S9030000FC\n",
         noDataAt(1048578)},
        // Blank lines after the data are no firmware's stretch; the zeros after them are damage.
        {"a record, then blank lines", record + repeated("\n"), QStringLiteral("S-record parse error at line %1\n").arg(kWritten + 2)},
    };
    for (const auto& c : cases)
        ExpectHugeFileRefused(c.Name, c.Head, c.Message, 1000);
}

// The processor time the calling thread has taken so far, in milliseconds: the loader's own work,
// which a busy machine or a slow disk does not stretch.
double ThreadCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The processor time a plain pass over the file takes: read in the loader's pieces, its line ends
// counted. Loads are held to a multiple of it rather than to a number of milliseconds, so that the
// bound moves with the machine they run on. The line ends are counted over each piece rather than
// sought one memchr at a time, which costs a call per blank line: seconds for a gigabyte of them.
double PlainPassCpuMs(const QString& path)
{
    const double before = ThreadCpuMs();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        ADD_FAILURE() << path.toStdString() << " cannot be read";
        return 0;
    }
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 lineEnds = 0;
    for (qint64 n; (n = file.read(piece.data(), piece.size())) > 0;)
        lineEnds += QByteArrayView(piece.constData(), n).count('\n');
    const double ms = ThreadCpuMs() - before;
    // A pass that read nothing would hold every load to nothing.
    EXPECT_GT(lineEnds, 0) << path.toStdString();
    return ms;
}

// How many plain passes over the same bytes a load may take. In an optimised build the loader
// takes under one on blank lines and headers; with the sanitizers, whose checks slow its loops and
// not the library's count, up to six on a busy machine. Gathering headers into lines a byte at a
// time takes twenty-five to a hundred.
constexpr double kPlainPasses = 12;

// What writers put between records, however much of it, still loads: a header of several lines,
// blank lines and blanks around and between the records; after the last data, as much of them as
// the file holds.
TEST_F(FirmwareLoadTest, HeadersAndBlankLinesAroundTheDataLoad)
{
    const QByteArray header = "S00F000068656C6C6F202020202000003C\r\n";
    QByteArray file = "\xEF\xBB\xBF" + header.repeated(500) + QByteArray("\r\n").repeated(20000);
    for (int i = 0; i < 100; ++i)
        file += "  " + Record('2', 0x10000 + 16 * uint32_t(i), Bytes(16, i)) + " \r\n" + QByteArray("\n").repeated(3000);
    file += header + "S503006498\r\nS804000000FB\r\n";
    EXPECT_EQ(LoadBytes(file), QString());
    EXPECT_EQ(Mem.Image.size(), 100u);
    EXPECT_EQ(Mem.ByteCount, 1600);

    const QByteArray record = Record('1', 0x40, Bytes(8)) + "\r\n";
    const QByteArray blankLines = QByteArray("\r\n").repeated(3 << 20);
    const struct {
        const char* Name;
        QByteArray File;
    } trailing[] = {
        {"a count, then blank lines", record + "S5030001FB\r\n" + blankLines},
        {"a count, then blank lines and blanks", record + "S5030001FB\r\n" + blankLines + QByteArray(" \t").repeated(1 << 20)},
        {"blank lines and headers, then a count", record + blankLines + header.repeated(40000) + "S5030001FB\r\n"},
        {"blank lines, then the end", record + blankLines + "S9030000FC\r\n"},
    };
    for (const auto& c : trailing) {
        const QString path = Dir.Write(QStringLiteral("image.s19"), c.File);
        const double plainMs = PlainPassCpuMs(path);
        const double before = ThreadCpuMs();
        EXPECT_EQ(LoadPath(path), QString()) << c.Name;
        const double loadMs = ThreadCpuMs() - before;
        EXPECT_EQ(Mem.ByteCount, 8) << c.Name;
        EXPECT_LT(loadMs, kPlainPasses * plainMs) << c.Name;
    }
}

// Adds `unit` to the file until it has grown by `size` bytes, a megabyte at a time: gigabytes made
// at test time, never held in memory.
bool AppendRepeated(const QString& path, const QByteArray& unit, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return false;
    const QByteArray block = unit.repeated((qsizetype(1) << 20) / unit.size());
    for (qint64 left = size / unit.size() * unit.size(); left > 0;) {
        const qint64 n = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return file.flush();
}

bool Append(const QString& path, const QByteArray& bytes) { return AppendRepeated(path, bytes, bytes.size()); }

// Gigabytes of blank lines or headers after the data hold nothing to think about: the answer comes
// within a small multiple of a plain pass over the file wherever they stand (about a second in an
// optimised build), with the verdict such a file always had, and without taking the file into
// memory. The files are the padding cases as they were reported; each is made once and changed
// into the next where it can be.
TEST_F(FirmwareLoadTest, GigabytesOfPaddingAfterTheDataAreAnsweredWithinASecond)
{
    constexpr qint64 kGiB = qint64(1) << 30;
    const QByteArray data = Record('1', 0, Bytes(16)) + "\n" + Record('1', 16, Bytes(16, 16)) + "\n";
    const QByteArray count = "S5030002FA\n";
    const QByteArray header = "S00600004844521B\n";
    const QByteArray end = "S9030000FC\n";
    const QString path = Dir.Path(QStringLiteral("padded.s19"));
    const auto expectAnswer = [&](const char* name, const QString& message, int byteCount) {
        const double plainMs = PlainPassCpuMs(path);
        const long peakBefore = PeakMemoryKb();
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = ThreadCpuMs();
        EXPECT_EQ(LoadPath(path), message) << name;
        const double cpuMs = ThreadCpuMs() - cpuBefore;
        EXPECT_LT(cpuMs, kPlainPasses * plainMs) << name;
        EXPECT_EQ(Mem.ByteCount, byteCount) << name;
        EXPECT_LT(PeakMemoryKb() - peakBefore, 16 * 1024) << name;
        std::printf("[   TIME   ] %s: %lld ms, %.0f ms of processor time, %.0f ms for a plain pass\n", name,
                    static_cast<long long>(clock.elapsed()), cpuMs, plainMs);
    };

    ASSERT_TRUE(Append(path, data + count) && AppendRepeated(path, "\n", 2 * kGiB));
    expectAnswer("data, a count, 2 GiB of blank lines", QString(), 32);

    // The count becomes a blank line of its length, and more data follows the blank lines: they lay
    // between data, and the line where they passed a megabyte is named (the late record is loaded,
    // as the lines before a fault are).
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.seek(data.size()));
        ASSERT_EQ(file.write(QByteArray(count.size() - 1, ' ') + "\n"), count.size());
    }
    ASSERT_TRUE(Append(path, Record('1', 0x100, Bytes(16)) + "\n" + end));
    // Line 3 is the count's length, the rest of the stretch one byte a line.
    const qint64 stretchLine = 3 + ((qint64(1) << 20) + 1 - count.size());
    expectAnswer("data, 2 GiB of blank lines, more data",
                 QStringLiteral("S-record holds more than 1 MiB without data at line %1\n").arg(stretchLine), 48);
    QFile::remove(path);

    ASSERT_TRUE(Append(path, data) && AppendRepeated(path, header, kGiB));
    expectAnswer("data, 1 GiB of headers, no end", QStringLiteral("S-record end record missing\n"), 32);
    ASSERT_TRUE(Append(path, end));
    expectAnswer("data, 1 GiB of headers, the end", QString(), 32);
    QFile::remove(path);
}

// The file is read in pieces of 64 KiB: a CR LF split between two of them is one line end.
TEST_F(FirmwareLoadTest, LinesCountTheSameWhereverTheFileIsCut)
{
    constexpr qsizetype kPiece = 64 * 1024;
    const QByteArray record = Record('3', 0x100, Bytes(200));
    const qsizetype step = record.size() + 2;
    const qsizetype before = (kPiece - 1 - record.size() - 10) / step;
    const qsizetype padding = kPiece - 1 - record.size() - before * step;
    QByteArray file = QByteArray(padding - 2, ' ') + "\r\n";
    for (int i = 0; i <= before + 20; ++i)
        file += record + "\r\n";
    ASSERT_EQ(file.at(kPiece - 1), '\r');
    QByteArray badSum = Record('1', 0x20, Bytes(4));
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    file += badSum + "\r\nS9030000FC\r\n";
    EXPECT_EQ(LoadBytes(file), QStringLiteral("S-record checksum error at line %1\n").arg(before + 23));
}

TEST_F(FirmwareLoadTest, PartialLoad)
{
    // The lines before a fault stay loaded.
    EXPECT_FALSE(Load({Record('1', 0x10, Bytes(4)), "S1FF", "S9030000FC"}).isEmpty());
    EXPECT_EQ(Mem.Image.count(0x10), 1u);
    EXPECT_EQ(Mem.ByteCount, 4);
}

TEST_F(FirmwareLoadTest, LoadSRecordFileFillsTheProcessImage)
{
    BOARD_MEM.ByteCount = 99;
    const QString path = Dir.Write(QStringLiteral("a.s19"), Record('1', 0x200, Bytes(5)) + "\nS9030000FC\n");
    EXPECT_EQ(LoadSRecordFile(path), 0);
    EXPECT_EQ(BOARD_MEM.ByteCount, 5);
    EXPECT_EQ(BOARD_MEM.LowestAddress, 0x200u);
}

// Files as objcopy writes them from a binary, with the longest records it makes (250 data bytes, a
// count of 255 in S3: 514 characters) in each address width: they load to the binary's bytes,
// also with a byte order mark, blanks around the records or lone CR line ends. Damage to one of
// them is refused with its line: garbage before a record, the end record cut off, a record whose
// last byte passes the address limit.
TEST_F(FirmwareLoadTest, FilesObjcopyWritesLoadToTheBytesOfTheBinary)
{
    if (QStandardPaths::findExecutable(QStringLiteral("objcopy")).isEmpty())
        GTEST_SKIP() << "objcopy is not there";
    const QByteArray binary = RandomBytes(3000, 7);
    const QString bin = Dir.Write(QStringLiteral("image.bin"), binary);
    const auto objcopy = [&](const QStringList& extra, const QString& in) {
        const QString out = Dir.Path(QStringLiteral("objcopy.s19"));
        Run(QStringLiteral("objcopy"), QStringList{"-I", "binary", "-O", "srec", "--srec-len=250"} + extra + QStringList{in, out});
        return Dir.Read(QStringLiteral("objcopy.s19"));
    };
    struct tCase {
        const char* Name;
        QStringList Extra;
        uint32_t Base;
        int LongestLine;
    } cases[] = {
        {"S1", {}, 0, 510},
        {"S2", {"--change-addresses", "0x12000"}, 0x12000, 512},
        {"S3", {"--srec-forceS3", "--change-addresses", "0x1000000"}, 0x1000000, 514},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray file = objcopy(c.Extra, bin);
        QList<QByteArray> lines = file.split('\n');
        int longest = 0;
        for (const QByteArray& line : lines)
            longest = std::max(longest, int(line.trimmed().size()));
        EXPECT_EQ(longest, c.LongestLine);
        const int endLine = int(lines.size()) - 1; // the last line of the file is empty
        const int dataLine = 3;

        const std::vector<std::pair<const char*, QByteArray>> whole = {
            {"as written", file},
            {"byte order mark", "\xEF\xBB\xBF" + file},
            {"blanks around records", "\r\n  " + QByteArray(file).replace("\r\n", " \t\r\n\t ")},
            {"lone CR", QByteArray(file).replace("\r\n", "\r")},
        };
        for (const auto& [name, bytes] : whole) {
            ASSERT_EQ(LoadBytes(bytes), QString()) << name;
            EXPECT_EQ(Loaded(c.Base), binary) << name;
        }

        QList<QByteArray> garbage = lines;
        garbage[dataLine - 1].prepend("XS");
        EXPECT_EQ(LoadBytes(garbage.join('\n')), QStringLiteral("S-record parse error at line %1\n").arg(dataLine));
        EXPECT_EQ(LoadBytes(lines.mid(0, endLine - 1).join('\n') + "\n"), "S-record end record missing\n");
    }
    const QString zeros = Dir.Write(QStringLiteral("zeros.bin"), QByteArray(200, 0));
    const QByteArray pastLimit = objcopy({"--srec-forceS3", "--change-addresses", "0x3FFFFFFF"}, zeros);
    EXPECT_EQ(LoadBytes(pastLimit), "Address out of range at line 2\n");
}

// How a file ends, with objcopy's reading as the reference: what loads here loads there to the
// same bytes, so what objcopy refuses is refused here too. A count of the data records as the
// last record ends a file as a start address does; a file with neither stays refused, and an end
// record is checked as strictly as a data record. Where this loader is stricter than objcopy (a
// wrong count, no end at all, digits after the checksum) the case says so.
TEST_F(FirmwareLoadTest, EndOfTheFileAgreesWithObjcopy)
{
    const bool haveObjcopy = !QStandardPaths::findExecutable(QStringLiteral("objcopy")).isEmpty();
    const QByteArray data = Record('1', 0, Bytes(3));
    ASSERT_EQ(data, QByteArray("S1060000000102F6"));
    struct tCase {
        const char* Name;
        QList<QByteArray> Lines;
        QString Message;
    } cases[] = {
        {"start address S9", {data, "S9030000FC"}, ""},
        {"start address S8", {data, "S804000000FB"}, ""},
        {"start address S7", {data, "S70500000000FA"}, ""},
        {"lower-case digits", {data, "S9030000fc"}, ""},
        {"count S5 last", {data, "S5030001FB"}, ""},
        {"count S6 last", {"S00600004844521B", data, "S604000001FA", ""}, ""},
        {"count and start address", {data, "S5030001FB", "S9030000FC"}, ""},
        {"end record with a bad checksum", {data, "S9030000FF"}, "S-record checksum error at line 2\n"},
        {"end record half a checksum", {data, "S9030000F"}, "S-record checksum error at line 2\n"},
        {"bare end record", {data, "S903"}, "S-record parse error at line 2\n"},
        {"end record type alone", {data, "S9"}, "S-record parse error at line 2\n"},
        {"end record count too small", {data, "S9020000FD"}, "S-record parse error at line 2\n"},
        {"end record count too large", {data, "S904000000FB"}, "S-record parse error at line 2\n"},
        {"count record with a bad checksum", {data, "S5030001FF"}, "S-record checksum error at line 2\n"},
        {"bare count record", {data, "S503"}, "S-record parse error at line 2\n"},
        // Stricter than objcopy:
        {"digits after the end record", {data, "S9030000FC00"}, "S-record parse error at line 2\n"},
        {"count record wrong", {data, "S5030002FA"}, "S-record count error at line 2\n"},
        {"data after the count", {data, "S5030001FB", Record('1', 3, Bytes(3))}, "S-record end record missing\n"},
        {"cut after a data line", {"S00600004844521B", data}, "S-record end record missing\n"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Load(c.Lines), c.Message);
        if (!haveObjcopy)
            continue;
        const QString out = Dir.Path(QStringLiteral("objcopy.bin"));
        QFile::remove(out);
        QProcess p;
        p.start(QStringLiteral("objcopy"), {"-I", "srec", "-O", "binary", Dir.Path(QStringLiteral("image.s19")), out});
        ASSERT_TRUE(p.waitForFinished(30000));
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) << p.readAllStandardError().toStdString();
            EXPECT_EQ(Loaded(0), Dir.Read(QStringLiteral("objcopy.bin")));
        }
    }
}

// srec_cat's files from a binary: its own S0 text, LF line ends, records of the block size asked
// for, and at the end a count of the data records (S5, or S6 past 65535 records) with no start
// address unless one is given. They load to the binary's bytes: the files it wrote into the
// fixtures and, where it is installed, files it makes now; cut after a data line they are refused.
TEST_F(FirmwareLoadTest, FilesSrecCatWritesLoadToTheBytesOfTheBinary)
{
    const QByteArray ramp = Bytes(600);
    const struct {
        const char* Name;
        uint32_t Base;
    } fixtures[] = {{"srec_cat.s19", 0}, {"srec_cat-offset.s19", 0x08000000}, {"srec_cat-252.s19", 0}};
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.Name);
        ASSERT_EQ(LoadPath(FixturePath(QString::fromLatin1(f.Name))), QString());
        EXPECT_EQ(Loaded(f.Base), ramp);
    }

    if (QStandardPaths::findExecutable(QStringLiteral("srec_cat")).isEmpty())
        GTEST_SKIP() << "srec_cat is not there: only its fixtures were read";
    const QByteArray binary = RandomBytes(3000, 11);
    const QString bin = Dir.Write(QStringLiteral("image.bin"), binary);
    const QByteArray many = RandomBytes(65540, 12);
    const QString manyBin = Dir.Write(QStringLiteral("many.bin"), many);
    const QString out = Dir.Path(QStringLiteral("srec_cat.s19"));
    const struct {
        const char* Name;
        QString In;
        QStringList Extra;
        uint32_t Base;
        QByteArray Last;
    } cases[] = {
        {"as it comes", bin, {}, 0, "S5"},
        {"offset", bin, {"-offset", "0x08000000"}, 0x08000000, "S5"},
        {"252-byte blocks", bin, {"-Output_Block_Size=252"}, 0, "S5"},
        {"offset, 250-byte blocks", bin, {"-offset", "0x08000000", "-Output_Block_Size=250"}, 0x08000000, "S5"},
        {"start address", bin, {"-execution-start-address=0x100"}, 0, "S9"},
        {"more records than S5 counts", manyBin, {"-Output_Block_Size=1"}, 0, "S6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Run(QStringLiteral("srec_cat"), QStringList{c.In, "-binary"} + c.Extra + QStringList{"-o", out}));
        const QByteArray file = Dir.Read(QStringLiteral("srec_cat.s19"));
        QList<QByteArray> lines = file.trimmed().split('\n');
        EXPECT_TRUE(lines.last().startsWith(c.Last)) << lines.last().constData();
        ASSERT_EQ(LoadPath(out), QString());
        EXPECT_EQ(Loaded(c.Base), c.In == bin ? binary : many);

        while (!lines.last().startsWith("S1") && !lines.last().startsWith("S3"))
            lines.removeLast();
        EXPECT_EQ(LoadBytes(lines.join('\n') + '\n'), "S-record end record missing\n");
    }
}

TEST(FirmwareIncTest, TwelveBytesToALine)
{
    tBoardMem mem;
    mem.LowestAddress = 0x100;
    mem.Image[0x110] = std::vector<unsigned char>(12, 0xAB);
    mem.Image[0x100] = std::vector<unsigned char>(12, 0x01);
    const QString ones = QStringLiteral(" 0x01,").repeated(12);
    const QString abs = QStringLiteral(" 0xAB,").repeated(12);
    // A full last line keeps its comma; only a partly filled one loses it.
    EXPECT_EQ(FirmwareIncLines(mem),
              QStringList({"static DWORD Addr = 0x0100;", "static BYTE Data[] = {", ones, abs, "};"}));

    mem.Image[0x120] = {0x0F};
    const QStringList lines = FirmwareIncLines(mem);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[4], QStringLiteral(" 0x0F"));

    mem.LowestAddress = 0x123456;
    EXPECT_EQ(FirmwareIncLines(mem).first(), QStringLiteral("static DWORD Addr = 0x123456;"));
}

TEST(FirmwareIncTest, WrittenFileAndUnwritablePlace)
{
    TestDir dir;
    tBoardMem mem;
    mem.LowestAddress = 0;
    mem.Image[0] = {1, 2};
    ASSERT_TRUE(WriteFirmwareInc(mem, dir.Path(QStringLiteral("firmware.inc"))));
    EXPECT_EQ(dir.Read(QStringLiteral("firmware.inc")),
              QByteArray("static DWORD Addr = 0x0000;\r\nstatic BYTE Data[] = {\r\n 0x01, 0x02\r\n};\r\n"));
    // Only logged: the update goes on without it.
    EXPECT_FALSE(WriteFirmwareInc(mem, dir.Path(QStringLiteral("no/such/folder/firmware.inc"))));
}

TEST(FirmwareProgressTest, AddressShownWithAtLeastSixDigits)
{
    EXPECT_EQ(BootProgressText(256, 56), QStringLiteral("Writting at address 0x000100 data size 56"));
    EXPECT_EQ(BootProgressText(0x3FFFFFC8, 44), QStringLiteral("Writting at address 0x3FFFFFC8 data size 44"));
    EXPECT_EQ(BootProgressText(-1, 1), QStringLiteral("Writting at address 0xFFFFFFFF data size 1"));
}

} // namespace
