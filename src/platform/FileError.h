#pragma once
#include <QString>

// What users read when a file cannot be read or written: the file's name, then the reason in
// Russian. A reason the system gave (an errno value) follows "Система сообщает: "; a reason of the
// program's own (a file too large for its kind, a pipe where a file was expected) or a library's
// detail follows "Причина: ", as in the program's other messages.

// The reason for an errno value of a file operation, as a sentence. Codes without a reason of
// their own give the code and the system's text, so nothing is lost.
QString FileErrorReason(int error);

// "Невозможно открыть файл '<path>'." and "Невозможно записать файл '<path>'." followed by the
// system's reason for `error`.
QString FileReadFailure(const QString& path, int error);
QString FileWriteFailure(const QString& path, int error);

// The same first lines followed by "Причина: " and `reason`.
QString FileReadFailure(const QString& path, const QString& reason);
QString FileWriteFailure(const QString& path, const QString& reason);

// The reason for a file that is larger than a reader takes in for its kind.
QString FileTooLargeReason(qint64 limit);
// The reason for a path that names a pipe, a device or a socket where a file was expected.
QString NotRegularFileReason();

// "Не удалось открыть рисунок "<path>"." followed by "Причина: ": the file was read but its
// bytes are not a picture of `format` ("JPEG", "BMP"); the decoder's own words follow in brackets.
QString PictureFailure(const QString& path, const QString& format, const QString& detail);
// The same first line followed by "Причина: " and `reason`, a sentence of its own (a picture
// larger than the program takes).
QString PictureRefused(const QString& path, const QString& reason);
// "Не удалось открыть видеофайл "<path>"." followed by "Причина: " and `reason`: the file opened
// but is no video the program can show.
QString VideoFailure(const QString& path, const QString& reason);
