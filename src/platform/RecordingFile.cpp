#include "platform/RecordingFile.h"

#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reserve grows by at least this much, so a recording costs one reservation per megabyte
// rather than one per frame.
constexpr int64_t kReserveStep = 1024 * 1024;

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

[[noreturn]] void FailWrite(const QString& path, int error) { throw Exception(FileWriteFailure(path, error)); }

// "<name> (запись).<ext>" beside `target`, or "<name> (запись 2).<ext>" and so on where that is
// taken: a name that says what the file holds when it is left behind.
QString TemporaryName(const QString& target, int attempt)
{
    const QFileInfo info(target);
    const QString mark = attempt == 0 ? QStringLiteral(" (запись)") : QStringLiteral(" (запись %1)").arg(attempt + 1);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return info.dir().filePath(FitFileName(info.path(), info.completeBaseName(), mark + suffix));
}

} // namespace

tRecordingFile::tRecordingFile(const QString& target) : FTarget(target)
{
    FTarget = SaveTarget(target);
    // The temporary's name is shortened to fit beside the target, but the target's own name has to
    // fit too: a recording that could never take its place is refused before it begins.
    const QFileInfo info(FTarget);
    if (FitFileName(info.path(), info.fileName(), QString()) != info.fileName())
        FailWrite(target, ENAMETOOLONG);
    const std::optional<unsigned> mode = ReplacedFileMode(target, FTarget);
    const bool exists = mode.has_value();

    for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
        FTemporary = TemporaryName(FTarget, attempt);
        // Read access too: where the file system cannot reserve room itself, the C library does it
        // by reading and writing single bytes.
        FFd = ::open(Native(FTemporary).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (FFd < 0 && errno != EEXIST)
            FailWrite(target, errno);
    }
    if (FFd < 0)
        FailWrite(target, EEXIST);
    if (exists && ::fchmod(FFd, *mode) != 0) {
        const int error = errno;
        ::close(FFd);
        ::unlink(Native(FTemporary).constData());
        FailWrite(target, error);
    }
}

tRecordingFile::~tRecordingFile()
{
    if (FFd < 0)
        return;
    ::close(FFd);
    ::unlink(Native(FTemporary).constData());
}

int tRecordingFile::WriteAt(int64_t offset, const uint8_t* data, int64_t size)
{
    if (FFd < 0)
        return EBADF;
    int64_t at = offset;
    while (size > 0) {
        const ssize_t n = ::pwrite(FFd, data, size_t(size), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? EIO : errno;
        data += n;
        size -= n;
        at += n;
        FEnd = std::max(FEnd, at);
    }
    return 0;
}

int tRecordingFile::Reserve(int64_t size)
{
    if (FFd < 0)
        return EBADF;
    if (size <= FReserved)
        return 0;
    // A generous step first; where that does not fit, just what is needed.
    for (const int64_t wanted : {std::max(size, FReserved + kReserveStep), size}) {
        const int rc = ::posix_fallocate(FFd, off_t(FReserved), off_t(wanted - FReserved));
        if (rc == 0) {
            FReserved = wanted;
            return 0;
        }
        if (wanted == size)
            return rc;
    }
    return ENOSPC;
}

void tRecordingFile::Finish()
{
    // The reserve goes: the file ends where its data ends. Then the data is on the disk before
    // anything takes it for finished.
    const auto fail = [this](int error) {
        ::close(FFd);
        FFd = -1;
        FailWrite(FTarget, error);
    };
    if (::ftruncate(FFd, off_t(FEnd)) != 0 || ::fsync(FFd) != 0)
        fail(errno);
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
        FailWrite(FTarget, errno);
}

void tRecordingFile::Commit()
{
    if (FFd < 0)
        FailWrite(FTarget, EBADF);
    Finish();
    if (::rename(Native(FTemporary).constData(), Native(FTarget).constData()) != 0)
        FailWrite(FTarget, errno);
}

QString tRecordingFile::Keep()
{
    if (FFd < 0)
        return FTemporary;
    try {
        Finish();
    } catch (const Exception&) {
        // What is there stays there: a kept file is the last resort and has no better place to go.
    }
    if (FEnd > 0)
        return FTemporary;
    ::unlink(Native(FTemporary).constData());
    return {};
}
