#include "device/Firmware.h"

#include "device/Device.h"
#include "device/ProgressFM.h"
#include "device/ServiceText.h"
#include "platform/Exception.h"
#include "platform/TextFile.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

tBoardMem BOARD_MEM;

namespace {

// The longest record there is: "S3", a count of 255 and that many bytes in two digits each.
constexpr int MaxLineLength = 4 + 2 * 255;

// The most a file holds between two data records, or ahead of the first: blank lines, blanks and
// records without data (headers, counts). A writer puts a header and a few blank lines there; this
// is room for thousands of the longest headers. A file that goes on longer without data before
// its data is no firmware, and reading it on would only stall the window. After the last data
// it is what the writer left at the end and does no harm.
constexpr qint64 MaxStretchWithoutData = qint64(1) << 20;
const char* const StretchWithoutDataError = "S-record holds more than 1 MiB without data at line %1\n";

[[noreturn]] void Fail(const char* pattern, qint64 lineNumber)
{
    throw Exception(QString::fromLatin1(pattern).arg(lineNumber));
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits at `pos`; false when the line ends first or a digit is not one.
bool ReadHex(const QByteArray& line, int pos, int digits, uint32_t& value)
{
    if (pos + digits > line.size())
        return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(line[pos + i]);
        if (d < 0)
            return false;
        value = value << 4 | uint32_t(d);
    }
    return true;
}

int AddressDigits(char type)
{
    switch (type) {
    case '1': return 4;
    case '2': return 6;
    case '3': return 8;
    default: return 0;
    }
}

bool IsEndRecord(const QByteArray& line)
{
    return line.size() >= 2 && line[0] == 'S' && line[1] >= '7' && line[1] <= '9';
}

bool IsCountRecord(const QByteArray& line)
{
    return line.size() >= 2 && line[0] == 'S' && (line[1] == '5' || line[1] == '6');
}

// Any "S" and type digit; what follows is the record's to check.
bool IsRecord(const QByteArray& line)
{
    return line.size() >= 2 && line[0] == 'S' && line[1] >= '0' && line[1] <= '9';
}

void LoadDataLine(const QByteArray& line, qint64 lineNumber, tBoardMem& mem)
{
    const int addressDigits = AddressDigits(line[1]);
    uint32_t count = 0;
    uint32_t address = 0;
    if (!ReadHex(line, 2, 2, count) || !ReadHex(line, 4, addressDigits, address))
        Fail("S-record parse error at line %1\n", lineNumber);
    // A count below its own address and checksum bytes would make a negative data length; a line
    // longer than its count says has something after the record that is no part of it.
    const int dataBytes = int(count) - (addressDigits / 2 + 1);
    if (dataBytes < 0 || line.size() > 4 + 2 * int(count))
        Fail("S-record parse error at line %1\n", lineNumber);
    // The record's last byte decides: one that starts below the limit may still reach past it.
    if (uint64_t(address) + uint64_t(std::max(dataBytes, 1)) > tBoardMem::AddressLimit)
        Fail("Address out of range at line %1\n", lineNumber);

    uint32_t sum = count + (address & 0xFF) + (address >> 8 & 0xFF) + (address >> 16 & 0xFF) + (address >> 24);
    std::vector<unsigned char>& entry = mem.Image[int(address)];
    entry.clear();
    entry.reserve(size_t(dataBytes));
    int pos = 4 + addressDigits;
    for (int i = 0; i < dataBytes; ++i, pos += 2) {
        uint32_t byte = 0;
        if (!ReadHex(line, pos, 2, byte))
            Fail("S-record data parse error at line %1\n", lineNumber);
        entry.push_back(static_cast<unsigned char>(byte));
        sum += byte;
        ++mem.ByteCount;
        const uint32_t at = address + uint32_t(i);
        mem.LowestAddress = std::min(mem.LowestAddress, at);
        mem.HighestAddress = std::max(mem.HighestAddress, at);
    }
    uint32_t checksum = 0;
    if (!ReadHex(line, pos, 2, checksum) || ((sum + checksum) & 0xFF) != 0xFF)
        Fail("S-record checksum error at line %1\n", lineNumber);
}

// A record that holds one number and no data: S5/S6 count the data records before them (4 or 6
// digits), S7/S8/S9 give the start address (8, 6 or 4 digits). Checked as strictly as a data
// record: its count, its length and its checksum. Returns the number.
uint32_t ReadValueRecord(const QByteArray& line, qint64 lineNumber, int digits)
{
    uint32_t count = 0, value = 0, checksum = 0;
    if (!ReadHex(line, 2, 2, count) || int(count) != digits / 2 + 1 || line.size() > 4 + 2 * int(count) ||
        !ReadHex(line, 4, digits, value))
        Fail("S-record parse error at line %1\n", lineNumber);
    const uint32_t sum = count + (value & 0xFF) + (value >> 8 & 0xFF) + (value >> 16 & 0xFF) + (value >> 24);
    if (!ReadHex(line, 4 + digits, 2, checksum) || ((sum + checksum) & 0xFF) != 0xFF)
        Fail("S-record checksum error at line %1\n", lineNumber);
    return value;
}

void CheckCountRecord(const QByteArray& line, qint64 lineNumber, int dataRecords)
{
    if (ReadValueRecord(line, lineNumber, line[1] == '5' ? 4 : 6) != uint32_t(dataRecords))
        Fail("S-record count error at line %1\n", lineNumber);
}

void CheckEndRecord(const QByteArray& line, qint64 lineNumber)
{
    ReadValueRecord(line, lineNumber, 2 * (11 - (line[1] - '0')));
}

QString Hex(uint32_t value, int minDigits)
{
    return QString::number(value, 16).toUpper().rightJustified(minDigits, QLatin1Char('0'));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Blanks and line ends: the layout between records.
bool IsLayout(char c) { return IsBlank(c) || IsLineEnd(c); }

// A file may hold gigabytes of layout or of short records that carry nothing, and the answer
// must not wait on a walk byte by byte: the scans below look at sixteen bytes at a time where the
// processor can, and finish the last few one by one.
#if defined(__SSE2__)
__m128i Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// One bit per byte that is layout: tab, LF, VT, FF and CR are one range, the blank the other.
unsigned LayoutMask(__m128i x)
{
    const __m128i low = _mm_set1_epi8('\t'), high = _mm_set1_epi8('\r');
    const __m128i inRange = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(x, low), x), _mm_cmpeq_epi8(_mm_min_epu8(x, high), x));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(inRange, _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')))));
}

unsigned ByteMask(__m128i x, char c) { return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c)))); }
#endif

// The first byte from `i` on that is no layout, or `end`, with the line ends passed on the way:
// CR LF is one line end, CR or LF alone is one too; `afterCr` says whether the byte before `i`
// was a CR, and comes back saying it of the byte before the one returned.
qsizetype ScanLayout(const char* data, qsizetype i, qsizetype end, qint64& lines, bool& afterCr)
{
#if defined(__SSE2__)
    // Each byte of `counts` adds up the line ends at its place, for at most 255 blocks at a time.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    const auto sum = [&zero](__m128i counts) {
        const __m128i sums = _mm_sad_epu8(counts, zero);
        return qint64(_mm_cvtsi128_si32(sums)) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    };
    __m128i counts = zero;
    __m128i crBefore = _mm_cvtsi32_si128(afterCr ? 0xFF : 0);
    int blocks = 0;
    for (; i + 16 <= end; i += 16) {
        const __m128i x = Load16(data + i);
        if (LayoutMask(x) != 0xFFFF)
            break;
        const __m128i crs = _mm_cmpeq_epi8(x, cr);
        const __m128i afterCrs = _mm_or_si128(_mm_slli_si128(crs, 1), crBefore);
        counts = _mm_sub_epi8(counts, _mm_or_si128(crs, _mm_andnot_si128(afterCrs, _mm_cmpeq_epi8(x, lf))));
        crBefore = _mm_srli_si128(crs, 15);
        if (++blocks == 255) {
            lines += sum(counts);
            counts = zero;
            blocks = 0;
        }
    }
    lines += sum(counts);
    afterCr = _mm_cvtsi128_si32(crBefore) != 0;
#endif
    for (; i < end; ++i) {
        const char c = data[i];
        const bool cr = c == '\r', lf = c == '\n';
        if (!cr && !lf && !IsBlank(c))
            break;
        lines += int(cr) | int(lf && !afterCr);
        afterCr = cr;
    }
    return i;
}

// The first line end from `i` on, or `end`.
qsizetype FindLineEnd(const char* data, qsizetype i, qsizetype end)
{
#if defined(__SSE2__)
    for (; i + 16 <= end; i += 16) {
        const __m128i x = Load16(data + i);
        if (const unsigned ends = ByteMask(x, '\r') | ByteMask(x, '\n'))
            return i + std::countr_zero(ends);
    }
#endif
    for (; i < end; ++i)
        if (IsLineEnd(data[i]))
            return i;
    return end;
}

// The first byte from `i` on that is no blank, or `end`, in a stretch without line ends.
qsizetype SkipBlanks(const char* data, qsizetype i, qsizetype end)
{
#if defined(__SSE2__)
    for (; i + 16 <= end; i += 16)
        if (const unsigned layout = LayoutMask(Load16(data + i)); layout != 0xFFFF)
            return i + std::countr_zero(~layout);
#endif
    while (i < end && IsBlank(data[i]))
        ++i;
    return i;
}

// Reads an S-record file as it comes, a line at a time, keeping no more of the text than one
// record: a damaged file is refused at its first bad line, and what stays in memory is the image.
// Editors save a byte order mark, and blanks around a record or between records are layout;
// anything else that is not a record is damage, and a firmware with a hole must not be flashed.
// A line that lies whole in the piece read is taken where it lies; one cut by the end of a piece
// is gathered until its end comes.
class tSRecordReader {
public:
    explicit tSRecordReader(tBoardMem& mem) : FMem(mem) { FMem.Reset(); }

    // The next bytes of the file; false once the end record was read (nothing after it counts).
    bool Feed(const char* data, qsizetype size)
    {
        qsizetype i = 0;
        while (i < size && !FDone) {
            if (FHead.size() < kBom.size()) {
                TakeHead(data[i++]);
                continue;
            }
            if (FLine.isEmpty()) {
                i = SkipLayout(data, i, size);
                if (i == size)
                    break;
                // The byte that passes the bound is taken on its own.
                if (IsLayout(data[i])) {
                    TakeByte(data[i++]);
                    continue;
                }
                if (SkipUncheckedRecords(data, i, size) || TakeWholeLine(data, i, size))
                    continue;
            }
            const qsizetype end = FindLineEnd(data, i, size);
            TakeSpan(data + i, end - i);
            i = end;
            if (i < size)
                TakeByte(data[i++]);
        }
        return !FDone;
    }

    // The file ended: its last line, then the checks of the whole.
    void Finish()
    {
        if (!FDone && FHead.size() > 0 && FHead.size() < kBom.size()) {
            const QByteArray head = FHead;
            FHead = kBom; // no mark: what was held is text
            for (char c : head)
                TakeByte(c);
        }
        if (!FDone && !FLine.isEmpty())
            EndLine();
        if (FMem.ByteCount == 0)
            throw Exception(QStringLiteral("S-record contains no valid data!\n"));
        if (!FEnded)
            throw Exception(QStringLiteral("S-record end record missing\n"));
    }

private:
    void CountWithoutData()
    {
        if (++FWithoutData == MaxStretchWithoutData + 1)
            PassStretchWithoutData();
    }

    // True when taking `count` more bytes passes the bound: they are taken one stretch at a time.
    bool PassesBound(qint64 count) const
    {
        return FWithoutData <= MaxStretchWithoutData && FWithoutData + count > MaxStretchWithoutData;
    }

    // The first bytes wait until they show whether they are a byte order mark.
    void TakeHead(char c)
    {
        FHead += c;
        if (kBom.startsWith(FHead))
            return;
        const QByteArray head = FHead;
        FHead = kBom;
        for (char h : head)
            TakeByte(h);
    }

    // Between lines, blank lines and blanks are taken in bulk, up to the byte that passes the
    // bound, which is left to TakeByte.
    qsizetype SkipLayout(const char* data, qsizetype i, qsizetype size)
    {
        const qsizetype end = FWithoutData > MaxStretchWithoutData
                                  ? size
                                  : std::min(size, i + qsizetype(MaxStretchWithoutData - FWithoutData));
        const qsizetype stop = ScanLayout(data, i, end, FLineNumber, FAfterCr);
        FWithoutData += stop - i;
        return stop;
    }

    // Headers (S0) and S4 records are not looked into, and a file may hold millions of them in a
    // row: they are passed over here, as TakeWholeLine would take them, without going through
    // the checks of the records that carry something. True when any was passed.
    bool SkipUncheckedRecords(const char* data, qsizetype& i, qsizetype size)
    {
        const qsizetype start = i;
        while (i + 1 < size && data[i] == 'S' && (data[i + 1] == '0' || data[i + 1] == '4')) {
            const qsizetype limit = std::min(size, i + MaxLineLength + 1);
            const qsizetype end = FindLineEnd(data, i + 2, limit);
            if (end == limit)
                break;
            // CR LF is one line end, taken together when both are in the piece.
            const bool crLf = data[end] == '\r' && end + 1 < size && data[end + 1] == '\n';
            const qsizetype next = end + 1 + qsizetype(crLf);
            if (PassesBound(next - i))
                break;
            FWithoutData += next - i;
            FAfterCr = data[end] == '\r' && !crLf;
            FEnded = false;
            ++FLineNumber;
            i = next;
        }
        return i > start;
    }

    // A record whose line ends within the piece and within the longest record's length, where
    // the bound is not passed: taken where it lies, as TakeSpan and TakeByte would take it.
    bool TakeWholeLine(const char* data, qsizetype& i, qsizetype size)
    {
        const qsizetype limit = std::min(size, i + MaxLineLength + 1);
        const qsizetype end = FindLineEnd(data, i, limit);
        if (end == limit || PassesBound(end - i + 1))
            return false;
        FWithoutData += end - i + 1;
        FAfterCr = data[end] == '\r';
        qsizetype last = end;
        while (IsBlank(data[last - 1]))
            --last;
        ++FLineNumber;
        TakeRecord(QByteArray::fromRawData(data + i, last - i));
        i = end + 1;
        return true;
    }

    // Bytes of a line, without its end.
    void TakeSpan(const char* p, qsizetype n)
    {
        if (n == 0)
            return;
        FAfterCr = false;
        if (PassesBound(n)) {
            const qsizetype before = qsizetype(MaxStretchWithoutData - FWithoutData);
            FWithoutData += before;
            AddToLine(p, before);
            CountWithoutData();
            AddToLine(p + before, 1);
            p += before + 1;
            n -= before + 1;
        }
        FWithoutData += n;
        AddToLine(p, n);
    }

    void TakeByte(char c)
    {
        CountWithoutData();
        if (FAfterCr) {
            FAfterCr = false;
            if (c == '\n')
                return;
        }
        if (IsLineEnd(c)) {
            FAfterCr = c == '\r';
            EndLine();
            return;
        }
        AddToLine(&c, 1);
    }

    // Blanks before a record are dropped; after it they count only when more follows. No record
    // is longer than MaxLineLength: the rest of a longer line is not read.
    void AddToLine(const char* p, qsizetype n)
    {
        qsizetype j = FLine.isEmpty() ? SkipBlanks(p, 0, n) : 0;
        if (j == n)
            return;
        if (!FOverlong) {
            const qsizetype take = std::min(n - j, qsizetype(MaxLineLength) - FLine.size() - FBlanks.size());
            qsizetype last = j + take;
            while (last > j && IsBlank(p[last - 1]))
                --last;
            if (last > j) {
                FLine += FBlanks;
                FBlanks.truncate(0);
                FLine.append(p + j, last - j);
            }
            FBlanks.append(p + last, j + take - last);
            j += take;
            if (j == n)
                return;
            // As long as the longest record: one blank more is left out, anything else is no record.
            FOverlong = true;
        }
        if (SkipBlanks(p, j, n) < n)
            Fail("S-record parse error at line %1\n", FLineNumber + 1);
    }

    void EndLine()
    {
        ++FLineNumber;
        FBlanks.truncate(0);
        FOverlong = false;
        if (FLine.isEmpty())
            return;
        TakeRecord(FLine);
        FLine.truncate(0);
    }

    void TakeRecord(const QByteArray& line)
    {
        if (!IsRecord(line))
            Fail("S-record parse error at line %1\n", FLineNumber);
        if (IsEndRecord(line)) {
            CheckEndRecord(line, FLineNumber);
            FEnded = true;
            FDone = true;
            return;
        }
        // A file cut at a line end looks whole line by line; only its end says it is: a
        // start-address record, or a count of every data record as the last record (writers that
        // have no start address to give end there).
        FEnded = IsCountRecord(line);
        if (AddressDigits(line[1]) > 0) {
            const int before = FMem.ByteCount;
            LoadDataLine(line, FLineNumber, FMem);
            ++FDataRecords;
            if (FMem.ByteCount == before)
                return;
            if (FStretchLine > 0)
                Fail(StretchWithoutDataError, FStretchLine);
            FWithoutData = 0;
        } else if (FEnded) {
            CheckCountRecord(line, FLineNumber, FDataRecords);
        }
    }

    // Ahead of any data the file is refused where it passes the bound. After data only more data
    // tells that the stretch lay between two: until then the line is noted and reading goes on.
    void PassStretchWithoutData()
    {
        if (FMem.ByteCount == 0)
            Fail(StretchWithoutDataError, FLineNumber + 1);
        FStretchLine = FLineNumber + 1;
    }

    inline static const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

    tBoardMem& FMem;
    QByteArray FHead;
    QByteArray FLine;
    QByteArray FBlanks;
    bool FOverlong = false;
    bool FAfterCr = false;
    qint64 FLineNumber = 0;
    int FDataRecords = 0;
    // Bytes taken since the last record that brought data ended (or since the start), and the
    // line where they passed the bound after data (0 while they have not).
    qint64 FWithoutData = 0;
    qint64 FStretchLine = 0;
    bool FEnded = false;
    bool FDone = false;
};

// Lets the window stay responsive during the byte loop. The pumping is bounded, so a burst of
// events cannot hold the update up for long.
void ProcessPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Sends one block; true when it was written, false when it was refused and the user chose to go
// on without it.
bool SendBootBlock(const QPointer<TfmProgress>& progress, tDevice& device, int address, const QByteArray& hex)
{
    const int size = int(hex.size() / 2);
    const QString text = BootProgressText(address, size);
    if (progress) {
        progress->SetText(text);
        progress->StepBy(size);
    }
    QByteArray reply;
    if (device.Boot(address, hex, reply))
        return true;
    LogWrite(text + QStringLiteral(" failed: ") + DecodeDeviceText(Trim(reply)));
    const QString question = text + QStringLiteral(" failed\r\n") + ShownDeviceText(Trim(reply)) + QStringLiteral("\r\nContinue?");
    if (Prompts().Message(tMsgKind::Warning, 20001, question, mbYes | mbNo) == mbYes)
        return false;
    throw Exception(QStringLiteral("Boot failed."));
}

} // namespace

void LoadSRecords(const QString& fileName, tBoardMem& mem, tLoadProgress* progress)
{
    tSRecordReader reader(mem);
    ReadFilePieces(fileName, kFirmwareFileLimit, [&reader, progress](const char* data, qsizetype size) {
        if (progress) {
            if (progress->Cancelled)
                throw EAbort();
            progress->BytesRead += size;
        }
        return reader.Feed(data, size);
    });
    reader.Finish();
}

void ParseSRecords(const QByteArray& bytes, tBoardMem& mem)
{
    tSRecordReader reader(mem);
    reader.Feed(bytes.constData(), bytes.size());
    reader.Finish();
}

int LoadSRecordFile(const QString& fileName)
{
    LoadSRecords(fileName, BOARD_MEM);
    return 0;
}

QStringList FirmwareIncLines(const tBoardMem& mem)
{
    QStringList lines;
    lines << QStringLiteral("static DWORD Addr = 0x") + Hex(mem.LowestAddress, 4) + QStringLiteral(";");
    lines << QStringLiteral("static BYTE Data[] = {");
    QString line;
    for (const auto& [address, bytes] : mem.Image) {
        for (unsigned char byte : bytes) {
            line += QStringLiteral(" 0x") + Hex(byte, 2) + QStringLiteral(",");
            if (line.size() > 70) {
                lines << line;
                line.clear();
            }
        }
    }
    if (!line.isEmpty()) {
        line.chop(1);
        lines << line;
    }
    lines << QStringLiteral("};");
    return lines;
}

bool WriteFirmwareInc(const tBoardMem& mem, const QString& path)
{
    try {
        WriteTextFile(path, FirmwareIncLines(mem));
        return true;
    } catch (const Exception& e) {
        LogWrite(QStringLiteral("Can't write ") + path + QStringLiteral(": ") + e.Message());
        return false;
    }
}

QString BootProgressText(int address, int size)
{
    return QStringLiteral("Writting at address 0x") + Hex(uint32_t(address), 6) + QStringLiteral(" data size ") +
           QString::number(size);
}

int FlashImage(TfmProgress* progress, tDevice* device, const std::vector<unsigned char>& bytes, int count, int address)
{
    if (!device)
        throw Exception(QStringLiteral("Boot failed."));
    const QPointer<TfmProgress> shown(progress);
    count = std::clamp(count, 0, int(bytes.size()));
    int skipped = 0;
    QByteArray hex;
    for (int i = 0; i < count; ++i) {
        hex += Hex(bytes[size_t(i)], 2).toLatin1();
        ProcessPendingEvents();
        // The window went away under the update (the program is closing): stop quietly.
        if (progress && !shown)
            throw EAbort();
        if (hex.size() == 2 * BootBlockSize) {
            skipped += SendBootBlock(shown, *device, address, hex) ? 0 : 1;
            hex.clear();
            address += BootBlockSize;
        }
    }
    if (!hex.isEmpty())
        skipped += SendBootBlock(shown, *device, address, hex) ? 0 : 1;
    return skipped;
}
