/*
 * Encodes pictures as Windows bitmap bytes, checks such bytes for a missing tail, and runs file
 * writers so that their failures reach callers as one error type. Saving a widget repaints and
 * grabs it, encodes the image in memory and only then starts the writer, so an encoding failure is
 * known before the target path is used. The two dialog option builders share one helper and differ
 * only in filter and extension.
 */
#include "windows/BitmapFile.h"

#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include <cstdlib>

void WriteWholeFile(const QString& path, const std::function<void(const QString&)>& write)
{
    try {
        write(path);
    } catch (const EFOpenError&) {
        throw;
    } catch (const Exception& e) {
        throw EFOpenError(e.Message());
    }
}

QByteArray BitmapFileBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "BMP"))
        return {};
    return bytes;
}

namespace {

// Builds the number from the last byte down, as the format is little-endian: bytes 36 01 with size
// 2 give 0x01, then 0x0136 = 310. No bounds are checked here, so the caller tests the length
// first.
uint32_t Le(const QByteArray& bytes, qsizetype at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uchar(bytes[at + i]);
    return value;
}

} // namespace

bool BitmapPixelsComplete(const QByteArray& bytes)
{
    // The fields of the 12-byte header variant end at byte 26, so this length covers every read
    // made for it.
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return true; // not a bitmap the header of which can be checked: the decoder decides
    const uint64_t offset = Le(bytes, 10, 4);
    const uint32_t headerSize = Le(bytes, 14, 4);
    uint64_t width = 0, height = 0, bits = 0, compression = 0, imageSize = 0;
    if (headerSize == 12) {
        width = Le(bytes, 18, 2);
        height = Le(bytes, 20, 2);
        bits = Le(bytes, 24, 2);
    } else if (headerSize >= 40 && bytes.size() >= 38) {
        width = uint64_t(std::abs(int64_t(int32_t(Le(bytes, 18, 4)))));
        // Height is negative in a top-down bitmap. Widening to 64 bits before abs keeps the
        // smallest 32-bit value from overflowing.
        height = uint64_t(std::abs(int64_t(int32_t(Le(bytes, 22, 4)))));
        bits = Le(bytes, 28, 2);
        compression = Le(bytes, 30, 4);
        imageSize = Le(bytes, 34, 4);
    } else {
        return true;
    }
    // Rows of whole 32-bit words for plain pixels; compressed ones say their size in the header.
    const bool plain = compression == 0 || compression == 3 || compression == 6;
    // A row of 3 pixels at 24 bits has 72 bits, which round up to 3 words, or 12 bytes.
    const uint64_t row = (width * bits + 31) / 32 * 4;
    // Dividing the file size avoids an overflow in row * height: once this test passes, the
    // product below is at most the file size.
    if (plain && height != 0 && row > uint64_t(bytes.size()) / height)
        return false;
    const uint64_t needed = plain ? row * height : imageSize;
    return offset + needed <= uint64_t(bytes.size());
}

void SaveBitmapFile(const QString& path, const QImage& image, const QString& encodeError)
{
    const QByteArray bytes = BitmapFileBytes(image);
    if (bytes.isEmpty())
        throw EFOpenError(encodeError);
    WriteWholeFile(path, [&bytes](const QString& p) { WriteTextFileRaw(p, bytes); });
}

void SaveWidgetPicture(const QString& path, QWidget& widget, const QString& encodeError)
{
    widget.repaint();
    SaveBitmapFile(path, widget.grab().toImage(), encodeError);
}

namespace {

tFileDialogOptions ExportOptions(const QString& filter, const QString& extension)
{
    tFileDialogOptions options;
    options.Title = QStringLiteral("Экспорт данных");
    options.Filter = filter;
    options.DefaultExt = extension;
    options.OverwritePrompt = true;
    options.PathMustExist = true;
    return options;
}

} // namespace

tFileDialogOptions BitmapSaveOptions()
{
    return ExportOptions(QStringLiteral("Графические файлы (*.bmp)|*.bmp|Все файлы (*.*)|*.*"), QStringLiteral("bmp"));
}

tFileDialogOptions TextSaveOptions()
{
    return ExportOptions(QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"), QStringLiteral("txt"));
}
