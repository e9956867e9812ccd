/*
 * Builds the messages for failed files, pictures and videos in two steps: a head line naming the
 * path, then a second line with a label and the reason. An errno value passes through
 * FileErrorReason, which turns it into a sentence, while a ready reason is appended as given. The
 * type of the second argument, int or QString, picks between these two routes.
 */
#include "platform/FileError.h"

#include "platform/SystemError.h"

#include <cerrno>

namespace {

QString ReadHead(const QString& path) { return QStringLiteral("Невозможно открыть файл '%1'.").arg(path); }
QString WriteHead(const QString& path) { return QStringLiteral("Невозможно записать файл '%1'.").arg(path); }
// The parts are joined with + and not with a further arg(), so a path that contains "%1" is not
// taken for a place marker.
QString SystemSays(const QString& head, int error) { return head + QStringLiteral("\r\nСистема сообщает: ") + FileErrorReason(error); }
QString Because(const QString& head, const QString& reason) { return head + QStringLiteral("\r\nПричина: ") + reason; }

} // namespace

QString FileErrorReason(int error)
{
    switch (error) {
    // A used-up quota reads the same to the user as a full disk.
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Недостаточно места на диске.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет прав доступа к файлу или папке.");
    case EISDIR:
        return QStringLiteral("Это папка, а не файл.");
    case ENOENT:
        return QStringLiteral("Файл или папка не найдены.");
    case ENOTDIR:
        return QStringLiteral("Часть пути не является папкой.");
    case EROFS:
        return QStringLiteral("Диск доступен только для чтения.");
    case EFBIG:
        return QStringLiteral("Файл слишком велик.");
    case ENAMETOOLONG:
        return QStringLiteral("Слишком длинное имя файла.");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода при обращении к диску.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Файл занят другой программой.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Открыто слишком много файлов.");
    case ENOMEM:
        return QStringLiteral("Недостаточно памяти.");
    case ELOOP:
        return QStringLiteral("Слишком много символических ссылок в пути.");
    // Opening a socket as a file gives ENXIO, so these codes share the sentence used for pipes and
    // devices.
    case ENXIO:
    case ENODEV:
        return NotRegularFileReason();
    default:
        // The number is filled in first and the text last, so a '%' in the system's text is not
        // substituted again.
        return QStringLiteral("Ошибка %1 (%2).").arg(error).arg(SystemErrorText(error));
    }
}

QString FileReadFailure(const QString& path, int error) { return SystemSays(ReadHead(path), error); }
QString FileWriteFailure(const QString& path, int error) { return SystemSays(WriteHead(path), error); }
QString FileReadFailure(const QString& path, const QString& reason) { return Because(ReadHead(path), reason); }
QString FileWriteFailure(const QString& path, const QString& reason) { return Because(WriteHead(path), reason); }

QString FileTooLargeReason(qint64 limit)
{
    const qint64 mb = 1024 * 1024;
    // Whole megabytes are shown as such and other limits in bytes, so the bound is never rounded:
    // 10485760 gives "10 МБ", 1500000 gives "1500000 байт".
    const QString bound = limit % mb == 0 ? QStringLiteral("%1 МБ").arg(limit / mb) : QStringLiteral("%1 байт").arg(limit);
    return QStringLiteral("Файл слишком велик: файлы этого рода не бывают больше %1.").arg(bound);
}

QString NotRegularFileReason()
{
    return QStringLiteral("Это не обычный файл (канал, устройство или сокет).");
}

QString PictureFailure(const QString& path, const QString& format, const QString& detail)
{
    QString reason = QStringLiteral("Файл повреждён или не является рисунком %1").arg(format);
    // Without a detail the brackets are left out; the full stop comes after this step so that it
    // closes the sentence in both cases.
    if (!detail.isEmpty())
        reason += QStringLiteral(" (%1)").arg(detail);
    return PictureRefused(path, reason + QLatin1Char('.'));
}

QString PictureRefused(const QString& path, const QString& reason)
{
    return Because(QStringLiteral("Не удалось открыть рисунок \"%1\".").arg(path), reason);
}

QString VideoFailure(const QString& path, const QString& reason)
{
    return Because(QStringLiteral("Не удалось открыть видеофайл \"%1\".").arg(path), reason);
}
