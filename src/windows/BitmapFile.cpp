#include "windows/BitmapFile.h"

#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <QBuffer>
#include <QImage>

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

void SaveBitmapFile(const QString& path, const QImage& image, const QString& encodeError)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "BMP"))
        throw EFOpenError(encodeError);
    WriteWholeFile(path, [&bytes](const QString& p) { WriteTextFileRaw(p, bytes); });
}

tFileDialogOptions BitmapSaveOptions()
{
    tFileDialogOptions options;
    options.Title = QStringLiteral("Экспорт данных");
    options.Filter = QStringLiteral("Графические файлы (*.bmp)|*.bmp|Все файлы (*.*)|*.*");
    options.DefaultExt = QStringLiteral("bmp");
    options.OverwritePrompt = true;
    options.PathMustExist = true;
    return options;
}
