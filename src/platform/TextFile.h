#pragma once
class QFile;
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Text files as the program reads and writes them: reads accept UTF-8 (with or without BOM),
// UTF-16 with its BOM or Windows-1251, and CR LF, LF or CR line ends, so files of the Windows-era
// program still open; writes are UTF-8 with CR LF and replace the file atomically.

// What a reader takes in, by kind of file: far above anything the program writes, far below what
// would stall it. Settings, INI files, scenarios, experiment lists and processing templates:
inline constexpr qint64 kTextFileLimit = 4 * 1024 * 1024;
// Calibration tables (tens or hundreds of rows; 1 MB holds tens of thousands):
inline constexpr qint64 kTableFileLimit = 1024 * 1024;
// Pictures and reports with pictures in them:
inline constexpr qint64 kPictureFileLimit = 64 * 1024 * 1024;

// Decodes by the byte order mark (UTF-8, UTF-16 LE or BE); without one, as UTF-8 when the bytes
// are valid UTF-8, else line by line: each line that is valid UTF-8 as UTF-8, the others as
// Windows-1251, so one line of the old encoding does not turn the rest of a file into garbage.
QString DecodeText(const QByteArray& bytes);

// Splits at CR LF, LF or CR. A final line end does not make an extra empty line.
QStringList SplitLines(const QString& text);

// Reads a regular file of at most `limit` bytes. Throws EFOpenError with the file's name and the
// reason (in Russian) when it cannot be read, is a folder, a pipe or a device, or is larger.
QStringList ReadTextFile(const QString& path, qint64 limit = kTextFileLimit);
QByteArray ReadFileBytes(const QString& path, qint64 limit = kTextFileLimit);
// The same checks and errors for a reader that takes the file in pieces as they arrive, so that
// what it keeps is its own affair (a parser that refuses at the first bad line reads no further):
// `take` gets each piece and returns false to stop reading.
void ReadFilePieces(const QString& path, qint64 limit, const std::function<bool(const char* data, qsizetype size)>& take);
// The same checks without reading, for a reader that takes a file in pieces (a video): throws
// EFOpenError as above unless `path` is a regular file that can be opened for reading.
void CheckReadableFile(const QString& path);

// `stem` followed by `tail` as one file name in `folder`, with the stem shortened at its end, a
// whole character at a time, where the name would be longer than the folder's file system takes
// (NAME_MAX bytes as the system spells names). A temporary named after its target ("<name>.~veltrana-save-…",
// "<name> (запись).avi") thus fits wherever the target's own name does.
QString FitFileName(const QString& folder, const QString& stem, const QString& tail);

// The file a save of `path` replaces: a symbolic link stays a link and its target gets the new
// contents.
QString SaveTarget(const QString& path);
// The permission bits of `target` (SaveTarget of `path`), which a new file is to replace; nothing
// when there is no such file. Throws Exception with the name `path` and the reason when the
// target cannot be replaced: a folder, not a regular file, or write-protected.
std::optional<unsigned> ReplacedFileMode(const QString& path, const QString& target);

// Removes the temporaries that saves of `path` (through WriteTextFile) left beside the file they
// were to replace when the program was ended in the middle of one: plain files of this user named
// exactly as a save names them today, which no save still holds and which have not changed for
// some seconds. Nothing else goes: not a copy a person made, nor what the saves of earlier
// versions left. Returns the paths removed.
QStringList RemoveSaveTemporaries(const QString& path);

// Writes every line followed by CR LF. Every write and the final flush to the disk are checked
// before the new file takes the old one's place: on any failure (a full disk, a file-size limit,
// no permission) Exception is thrown with the file's name and the reason, the old file keeps every
// byte and the temporary file is removed.
// The temporary stays locked until it has taken the target's place.
void WriteTextFile(const QString& path, const QStringList& lines);
void WriteTextFileRaw(const QString& path, const QByteArray& bytes);
// For tests: `hook` is called by every save once its temporary is written and closed, just before
// it takes the target's place, with the temporary's path, so a test can look at what another copy
// of the program would find at that moment. An empty hook (the default) calls nothing. Set it
// only while no save runs.
void SetBeforeSaveRenameHook(std::function<void(const QString& temporary)> hook);
// Adds every line followed by CR LF at the end of the file (made when missing), so a file that
// grows line by line costs per line, not per file. The lines go in whole or not at all: on a
// failure what part of them got in is cut off again and Exception is thrown with the reason.
void AppendTextFile(const QString& path, const QStringList& lines);
// Opens `file` (its name set) for adding at its end, made when missing, without a buffer, so a
// write the disk refuses shows at once; throws Exception with the file's name and the reason.
void OpenAppendFile(QFile& file);
