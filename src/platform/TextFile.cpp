#include "platform/TextFile.h"

#include "platform/Exception.h"
#include "platform/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor closed when its scope ends, however it ends.
class tFd {
public:
    explicit tFd(int fd) : FFd(fd) {}
    ~tFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    tFd(const tFd&) = delete;
    tFd& operator=(const tFd&) = delete;
    int Get() const { return FFd; }
    int Release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }
    // Closes now and tells whether the system took the close: a late write error shows here.
    bool Close()
    {
        const int fd = FFd;
        FFd = -1;
        return ::close(fd) == 0;
    }

private:
    int FFd;
};

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Writes all of `bytes`; false with errno set when the system refused any part of them.
bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool IsUtf8(const QByteArray& bytes, QString* text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = QString(utf8.decode(bytes));
    return !utf8.hasError();
}

QString DecodeCp1251(const QByteArray& bytes)
{
    QStringDecoder cp1251("windows-1251");
    return cp1251.isValid() ? QString(cp1251.decode(bytes)) : QString::fromLatin1(bytes);
}

QString DecodeLineByLine(const QByteArray& bytes)
{
    // Line ends are ASCII and never part of a UTF-8 sequence, so each piece can be judged alone.
    QString text;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        while (end < n && (bytes[end] == '\n' || bytes[end] == '\r'))
            ++end;
        const QByteArray piece = bytes.mid(start, end - start);
        QString decoded;
        text += IsUtf8(piece, &decoded) ? decoded : DecodeCp1251(piece);
        start = end;
    }
    return text;
}

// A half of a surrogate pair without its other half is no character: it becomes U+FFFD, as an
// invalid UTF-8 sequence does, so the text saves as UTF-8 and reads back the same.
QString DecodeUtf16(const QByteArray& bytes, QStringDecoder::Encoding encoding)
{
    QString text = QStringDecoder(encoding, QStringDecoder::Flag::Stateless).decode(bytes);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// The tail of a save's temporary: a dot and a random number in base 36 from 36^6 up to 2^32 - 1,
// so always seven letters and digits beginning with "1": nothing a person names a copy, and a
// temporary a killed program left is known again by its name.
constexpr quint64 kTemporaryLow = 2176782336ULL; // 36^6
constexpr quint64 kTemporaryHigh = 0xFFFFFFFFULL;

QString TemporaryTail()
{
    return u'.' + QString::number(QRandomGenerator::global()->bounded(kTemporaryLow, kTemporaryHigh + 1), 36);
}

// True for the tail of a temporary: one TemporaryTail makes, or one of six or seven letters and
// digits (with a digit among them) that the earlier unbounded numbers made; a copy a person named
// ".bak", ".old" or ".backup" is none.
bool IsTemporaryTail(const QString& tail)
{
    if (tail.size() < 7 || tail.size() > 8 || tail.front() != u'.')
        return false;
    bool digit = false;
    for (qsizetype i = 1; i < tail.size(); ++i) {
        const QChar c = tail.at(i);
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'z'))
            return false;
        digit = digit || c.isDigit();
    }
    bool ok = false;
    const quint64 value = tail.mid(1).toULongLong(&ok, 36);
    // No leading zero: QString::number never writes one.
    return digit && ok && tail.at(1) != u'0' && value <= kTemporaryHigh;
}

// A new file beside `target`, with a name no other file has.
int CreateTemporary(const QString& target, mode_t mode, QByteArray* name)
{
    const QFileInfo info(target);
    const QString folder = info.path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString tail = TemporaryTail();
        *name = Native(QDir(folder).filePath(FitFileName(folder, info.fileName(), tail)));
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

[[noreturn]] void FailWrite(const QString& path, int error) { throw Exception(FileWriteFailure(path, error)); }

QByteArray LinesBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

// Opens a regular file for reading; throws EFOpenError with its name and the reason otherwise.
int OpenRegularFile(const QString& path, struct stat& st)
{
    const auto fail = [&path](int error) { return EFOpenError(FileReadFailure(path, error)); };
    // Not blocking: a pipe given as a file must not hang the reader until something writes to it.
    tFd fd(::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        throw fail(errno);
    if (::fstat(fd.Get(), &st) != 0)
        throw fail(errno);
    if (S_ISDIR(st.st_mode))
        throw fail(EISDIR);
    if (!S_ISREG(st.st_mode))
        throw EFOpenError(FileReadFailure(path, NotRegularFileReason()));
    return fd.Release();
}

} // namespace

QString FitFileName(const QString& folder, const QString& stem, const QString& tail)
{
    const long limit = ::pathconf(Native(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), _PC_NAME_MAX);
    const qsizetype room = limit > 0 ? qsizetype(limit) : NAME_MAX;
    QString kept = stem;
    while (!kept.isEmpty() && Native(kept + tail).size() > room) {
        kept.chop(1);
        // Half of a surrogate pair is no character of its own.
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return kept + tail;
}

QString SaveTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

std::optional<unsigned> ReplacedFileMode(const QString& path, const QString& target)
{
    struct stat st {};
    if (::stat(Native(target).constData(), &st) != 0)
        return std::nullopt;
    if (S_ISDIR(st.st_mode))
        FailWrite(path, EISDIR);
    if (!S_ISREG(st.st_mode))
        throw Exception(FileWriteFailure(path, NotRegularFileReason()));
    // A file the user made read-only stays as it is, although its folder would let us replace it.
    if (::access(Native(target).constData(), W_OK) != 0)
        FailWrite(path, errno);
    return st.st_mode & 07777;
}

namespace {

QString DecodeByMark(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE"))
        return DecodeUtf16(bytes.mid(2), QStringDecoder::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return DecodeUtf16(bytes.mid(2), QStringDecoder::Utf16BE);
    QString text;
    if (IsUtf8(bytes, &text))
        return text;
    return DecodeLineByLine(bytes);
}

} // namespace

QString DecodeText(const QByteArray& bytes)
{
    // An editor that adds its mark to a file that has one already leaves several: none of them is
    // text. Kept, the first line would save as UTF-8 with a mark in front and read back without it.
    QString text = DecodeByMark(bytes);
    qsizetype marks = 0;
    while (marks < text.size() && text.at(marks) == QChar::ByteOrderMark)
        ++marks;
    text.remove(0, marks);
    return text;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

void CheckReadableFile(const QString& path)
{
    struct stat st {};
    tFd fd(OpenRegularFile(path, st));
}

QByteArray ReadFileBytes(const QString& path, qint64 limit)
{
    const auto fail = [&path](int error) { return EFOpenError(FileReadFailure(path, error)); };
    struct stat st {};
    tFd fd(OpenRegularFile(path, st));
    if (st.st_size > limit)
        throw EFOpenError(FileReadFailure(path, FileTooLargeReason(limit)));
    // The size may change while the file is read: never take in more than the bound.
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit)
                throw EFOpenError(FileReadFailure(path, FileTooLargeReason(limit)));
            bytes.resize(std::min<qint64>(limit + 1, used * 2 + 4096));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + used, size_t(bytes.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw fail(errno);
        if (n == 0)
            break;
        used += n;
    }
    if (used > limit)
        throw EFOpenError(FileReadFailure(path, FileTooLargeReason(limit)));
    bytes.truncate(used);
    return bytes;
}

void ReadFilePieces(const QString& path, qint64 limit, const std::function<bool(const char* data, qsizetype size)>& take)
{
    constexpr qsizetype kPiece = 64 * 1024;
    struct stat st {};
    tFd fd(OpenRegularFile(path, st));
    if (st.st_size > limit)
        throw EFOpenError(FileReadFailure(path, FileTooLargeReason(limit)));
    std::vector<char> piece(kPiece);
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(fd.Get(), piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFOpenError(FileReadFailure(path, errno));
        if (n == 0)
            return;
        total += n;
        // The file grew while it was read.
        if (total > limit)
            throw EFOpenError(FileReadFailure(path, FileTooLargeReason(limit)));
        if (!take(piece.data(), qsizetype(n)))
            return;
    }
}

QStringList ReadTextFile(const QString& path, qint64 limit)
{
    return SplitLines(DecodeText(ReadFileBytes(path, limit)));
}

void WriteTextFileRaw(const QString& path, const QByteArray& bytes)
{
    // Qt's QSaveFile renames its temporary over the old file even when the last flush of its
    // buffer failed, so a save on a full disk left an empty or cut file and reported success.
    // Here every write, the flush to the disk and the close are checked before the rename.
    const QString target = SaveTarget(path);
    const std::optional<unsigned> mode = ReplacedFileMode(path, target);
    const bool exists = mode.has_value();

    QByteArray temporary;
    tFd fd(CreateTemporary(target, exists ? 0600 : 0666, &temporary));
    if (fd.Get() < 0)
        FailWrite(path, errno);
    const auto failAndClean = [&](int error) {
        ::unlink(temporary.constData());
        FailWrite(path, error);
    };
    if (exists && ::fchmod(fd.Get(), *mode) != 0)
        failAndClean(errno);
    if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0 || !fd.Close())
        failAndClean(errno);
    if (::rename(temporary.constData(), Native(target).constData()) != 0)
        failAndClean(errno);
}

void WriteTextFile(const QString& path, const QStringList& lines)
{
    WriteTextFileRaw(path, LinesBytes(lines));
}

void AppendTextFile(const QString& path, const QStringList& lines)
{
    const QByteArray bytes = LinesBytes(lines);
    tFd fd(::open(Native(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        FailWrite(path, errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        FailWrite(path, errno);
    if (!S_ISREG(st.st_mode))
        throw Exception(FileWriteFailure(path, NotRegularFileReason()));
    if (WriteAll(fd.Get(), bytes))
        return;
    const int error = errno;
    // Whole lines or none: a reader of the file never meets half a row.
    [[maybe_unused]] const int cut = ::ftruncate(fd.Get(), st.st_size);
    FailWrite(path, error);
}

void OpenAppendFile(QFile& file)
{
    const int fd = ::open(Native(file.fileName()).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        FailWrite(file.fileName(), errno);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        FailWrite(file.fileName(), EBADF);
    }
}

QStringList RemoveSaveTemporaries(const QString& path)
{
    const QFileInfo info(SaveTarget(path));
    const QString folder = info.path();
    const QDir dir(folder);
    QStringList removed;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The part before the tail is the target's name, shortened as FitFileName shortens it.
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot <= 0 || !IsTemporaryTail(name.mid(dot)) || FitFileName(folder, info.fileName(), name.mid(dot)) != name)
            continue;
        const QByteArray native = Native(dir.filePath(name));
        struct stat st {};
        // Only a plain file of this user: never what a link points to, nor another user's save.
        if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::unlink(native.constData()) == 0)
            removed << dir.filePath(name);
    }
    return removed;
}
