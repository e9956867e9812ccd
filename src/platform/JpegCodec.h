#pragma once
#include "platform/Exception.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// JPEG pictures as the camera and picture windows open and save them, over libjpeg-turbo.
class tJpegCodec {
public:
    // The largest picture taken: a side of 32768 points and 2^27 points in all (384 MiB as
    // RGB888). A header may claim any size, and the picture's memory is taken before its data is
    // read.
    static constexpr unsigned kMaxSide = 32768;
    static constexpr unsigned long long kMaxPoints = 1ULL << 27;

    // The picture as RGB888 (greyscale and CMYK pictures converted), turned and mirrored as its
    // EXIF orientation says, so it stands as a viewer shows it. A file that cannot be read
    // raises EFOpenError; a picture the library cannot decode (not a JPEG, corrupt, cut short)
    // raises Exception with the library's message, one larger than the bounds above an Exception
    // that says so.
    static QImage DecodeFile(const QString& path);
    static QImage Decode(const QByteArray& bytes);
    // The picture as the bytes of a baseline JPEG file of the given quality (1 to 100); empty for
    // a null picture or one the library cannot encode.
    static QByteArray Encode(const QImage& image, int quality = 90);

    // What Decode raises for a picture larger than the bounds.
    class ETooLarge : public Exception {
    public:
        using Exception::Exception;
    };
};
