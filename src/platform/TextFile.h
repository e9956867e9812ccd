#pragma once
#include <QString>
#include <QStringList>

// Text files as the program reads and writes them: reads accept UTF-8 (with or without BOM) or
// Windows-1251, and CR LF, LF or CR line ends, so files of the Windows-era program still open;
// writes are UTF-8 with CR LF and replace the file atomically.

// Decodes bytes that are UTF-8 when they are valid UTF-8, else Windows-1251.
QString DecodeText(const QByteArray& bytes);

// Splits at CR LF, LF or CR. A final line end does not make an extra empty line.
QStringList SplitLines(const QString& text);

// Throws EFOpenError with the system's reason when the file cannot be read.
QStringList ReadTextFile(const QString& path);
QByteArray ReadFileBytes(const QString& path);

// Writes every line followed by CR LF; throws Exception with the reason on failure, leaving any
// old file intact.
void WriteTextFile(const QString& path, const QStringList& lines);
void WriteTextFileRaw(const QString& path, const QByteArray& bytes);
// Adds every line followed by CR LF at the end of the file (made when missing) and flushes it, so
// a file that grows line by line costs per line, not per file; throws Exception with the reason on
// failure.
void AppendTextFile(const QString& path, const QStringList& lines);
