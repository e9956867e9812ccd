#include "windows/BitmapFile.h"

#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <QBuffer>
#include <QImage>
#include <QWidget>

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
