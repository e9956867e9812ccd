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
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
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
    void Reset(int fd)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }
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

// The tail of a save's temporary: a marker no person gives a copy, then letters and digits drawn
// at random. A temporary a killed save left is known again by exactly this form, and by nothing
// less: a copy a person made ("veltrana.ini.241216", ".old123", ".copy01") never has it.
const QString kTemporaryMarker = QStringLiteral(".~veltrana-save-");
constexpr qsizetype kTemporaryRandom = 12;
const qsizetype kTemporaryTailSize = kTemporaryMarker.size() + kTemporaryRandom;

QString TemporaryTail()
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString tail = kTemporaryMarker;
    for (qsizetype i = 0; i < kTemporaryRandom; ++i)
        tail += QChar::fromLatin1(alphabet[QRandomGenerator::global()->bounded(36)]);
    return tail;
}

bool IsTemporaryTail(QStringView tail)
{
    if (tail.size() != kTemporaryTailSize || !tail.startsWith(kTemporaryMarker))
        return false;
    return std::all_of(tail.begin() + kTemporaryMarker.size(), tail.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); });
}

// A new file beside `target`, with a name no other file has, locked against the start-up clean-up
// of another copy of the program for as long as it is open.
int CreateTemporary(const QString& target, mode_t mode, QByteArray* name)
{
    const QFileInfo info(target);
    const QString folder = info.path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = Native(QDir(folder).filePath(FitFileName(folder, info.fileName(), TemporaryTail())));
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        // A file system without locks still saves: the clean-up then goes by the file's age alone.
        if (fd >= 0)
            ::flock(fd, LOCK_EX | LOCK_NB);
        return fd;
    }
    return -1;
}

std::function<void(const QString& temporary)> gBeforeSaveRename;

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
    if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0)
        failAndClean(errno);
    // The lock belongs to the open file, not to the descriptor: a second descriptor holds it while
    // the first one's close is checked and until the temporary has taken the target's place. Let
    // go earlier, a copy of the program starting meanwhile takes the temporary for a leftover.
    const tFd lock(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (lock.Get() < 0 || !fd.Close())
        failAndClean(errno);
    if (gBeforeSaveRename)
        gBeforeSaveRename(QFile::decodeName(temporary));
    if (::rename(temporary.constData(), Native(target).constData()) != 0)
        failAndClean(errno);
}

void SetBeforeSaveRenameHook(std::function<void(const QString& temporary)> hook)
{
    gBeforeSaveRename = std::move(hook);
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

namespace {

// A save's temporary that changed this recently may belong to a save going on, locked or not yet.
constexpr time_t kTemporaryQuietSeconds = 10;

// Removes `path` when it is a temporary of a save that no longer runs: a plain file of this user,
// not held by a save's lock and not changed for a while. Never follows a link.
bool RemoveLeftTemporary(const QByteArray& path)
{
    // Looked at before it is opened: opening a device or a pipe is not without effect.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Opened for writing, without truncating: a file system may grant an exclusive lock only on
    // a descriptor open for writing, and a write-only target gives its temporary no read access.
    // One that cannot be written is looked at through a read-only descriptor.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    tFd fd(::open(path.constData(), O_WRONLY | flags));
    if (fd.Get() < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY))
        fd.Reset(::open(path.constData(), O_RDONLY | flags));
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP)
        return false;
    if (st.st_mtime > ::time(nullptr) - kTemporaryQuietSeconds)
        return false;
    // Still the file that was judged, not one put in its place meanwhile.
    struct stat now {};
    if (::lstat(path.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return false;
    return ::unlink(path.constData()) == 0;
}

} // namespace

QStringList RemoveSaveTemporaries(const QString& path)
{
    const QFileInfo info(SaveTarget(path));
    const QString folder = info.path();
    const QDir dir(folder);
    QStringList removed;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The part before the tail is the target's name, shortened as FitFileName shortens it.
        const QStringView tail = QStringView(name).right(kTemporaryTailSize);
        if (!IsTemporaryTail(tail) || FitFileName(folder, info.fileName(), tail.toString()) != name)
            continue;
        if (RemoveLeftTemporary(Native(dir.filePath(name))))
            removed << dir.filePath(name);
    }
    return removed;
}
