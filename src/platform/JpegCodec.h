#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// JPEG pictures as the camera and picture windows open them, over libjpeg-turbo. Only decoding:
// the program never writes JPEG files.
class tJpegCodec {
public:
    // The picture as RGB888 (greyscale and CMYK pictures converted), turned and mirrored as its
    // EXIF orientation says, so it stands as a viewer shows it. A file that cannot be read
    // raises EFOpenError; a picture the library cannot decode (not a JPEG, corrupt, cut short)
    // raises Exception with the library's message.
    static QImage DecodeFile(const QString& path);
    static QImage Decode(const QByteArray& bytes);
};
