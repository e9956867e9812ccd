#pragma once
#include "services/UiPrompts.h"

#include <QString>
#include <functional>

class QByteArray;
class QImage;
class QWidget;

// Pictures and exports the windows write to files the user chose.

// Runs `write` for `path`; the file is written whole or not at all (the writers go through
// QSaveFile), and any failure reaches the caller as EFOpenError with the system's reason.
void WriteWholeFile(const QString& path, const std::function<void(const QString&)>& write);

// `image` as the bytes of a complete Windows bitmap file (file header included); empty for a
// picture that cannot be encoded (a null one).
QByteArray BitmapFileBytes(const QImage& image);

// False when the bytes of a Windows bitmap file are fewer than its header says its pixels take: a
// file cut short, which a decoder would show with black where the rest was.
bool BitmapPixelsComplete(const QByteArray& bytes);

// Writes `image` as a Windows bitmap file (file header included) through WriteWholeFile.
// A picture that cannot be encoded (a null one) raises EFOpenError with `encodeError` and
// touches no file.
void SaveBitmapFile(const QString& path, const QImage& image, const QString& encodeError);

// A picture of `widget` as it is drawn now (pending paints done first), saved by SaveBitmapFile.
void SaveWidgetPicture(const QString& path, QWidget& widget, const QString& encodeError);

// The save dialog of the windows' bitmap pictures: "Экспорт данных", bitmap files or all files,
// ".bmp" appended, asking before replacing a file, in an existing folder.
tFileDialogOptions BitmapSaveOptions();
// The same for text exports: text files or all files, ".txt" appended.
tFileDialogOptions TextSaveOptions();
