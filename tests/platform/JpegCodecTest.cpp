#include "platform/Exception.h"
#include "platform/JpegCodec.h"
#include "support/TestDir.h"

#include <QBuffer>
#include <algorithm>
#include <cstdlib>
#include <QColor>
#include <QImage>
#include <cstdio>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <vector>

namespace {

QByteArray QtJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 95));
    return bytes;
}

QImage Filled(QSize size, QImage::Format format, QColor color)
{
    QImage image(size, format);
    image.fill(color);
    return image;
}

// A CMYK picture as print programs write it: the library adds the Adobe marker, and the inks are
// stored inverted, as those programs store them.
QByteArray AdobeCmykJpeg(int width, int height, const unsigned char ink[4])
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> line(width * 4);
    for (int x = 0; x < width; ++x) {
        for (int i = 0; i < 4; ++i)
            line[x * 4 + i] = 255 - ink[i];
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    free(out);
    return bytes;
}

void ExpectNear(QColor actual, QColor expected)
{
    EXPECT_NEAR(actual.red(), expected.red(), 6) << actual.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), 6) << actual.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), 6) << actual.name().toStdString();
}

} // namespace

TEST(JpegCodecTest, PicturesQtWritesDecodeAtSizeAsRgb)
{
    TestDir dir;
    // An odd size, so the last partial blocks count; colour and greyscale files.
    const QString colour = dir.Write("colour.jpg", QtJpeg(Filled({37, 23}, QImage::Format_RGB32, QColor(200, 40, 90))));
    const QImage image = tJpegCodec::DecodeFile(colour);
    EXPECT_EQ(image.size(), QSize(37, 23));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    ExpectNear(image.pixelColor(36, 22), QColor(200, 40, 90));

    const QImage grey = tJpegCodec::Decode(QtJpeg(Filled({16, 9}, QImage::Format_Grayscale8, QColor(120, 120, 120))));
    EXPECT_EQ(grey.size(), QSize(16, 9));
    EXPECT_EQ(grey.format(), QImage::Format_RGB888);
    ExpectNear(grey.pixelColor(3, 4), QColor(120, 120, 120));
}

TEST(JpegCodecTest, CmykPicturesComeOutAsRgb)
{
    const unsigned char red[4] = {0, 255, 255, 0};
    const QImage image = tJpegCodec::Decode(AdobeCmykJpeg(12, 8, red));
    EXPECT_EQ(image.size(), QSize(12, 8));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    ExpectNear(image.pixelColor(5, 5), QColor(255, 0, 0));
}

TEST(JpegCodecTest, UndecodablePicturesRaiseTheLibrarysMessage)
{
    // A busy picture, so that most of the file is scan data.
    QImage busy(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            busy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
    }
    const QByteArray whole = QtJpeg(busy);
    // An end-of-picture marker in the middle of the scan data.
    QByteArray damaged = whole;
    damaged[damaged.size() / 2] = char(0xFF);
    damaged[damaged.size() / 2 + 1] = char(0xD9);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"cut short", whole.left(whole.size() / 2), "Premature end of JPEG file"},
        {"header only", whole.left(20), "Premature end of JPEG file"},
        {"a bitmap", QByteArray("BM\x36\x00\x00\x00", 6), "Not a JPEG file: starts with 0x42 0x4d"},
        {"empty", QByteArray(), "Empty input file"},
        {"damaged", damaged, "Corrupt JPEG data: premature end of data segment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            tJpegCodec::Decode(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const EFOpenError&) {
            ADD_FAILURE() << "reported as a file that cannot be opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toStdString(), c.message);
        }
    }
}

TEST(JpegCodecTest, AFileThatCannotBeShownNamesTheFileAndTheReason)
{
    TestDir dir;
    try {
        tJpegCodec::DecodeFile(dir.Path("absent.jpg"));
        ADD_FAILURE() << "decoded";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Невозможно открыть файл '%1'.\r\nСистема сообщает: Файл или папка не найдены.")
                                   .arg(dir.Path("absent.jpg")));
    }
    const QString zipped = dir.Write("zipped.jpg", QByteArray("\x78\xff\x01\x02", 4));
    try {
        tJpegCodec::DecodeFile(zipped);
        ADD_FAILURE() << "decoded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось открыть рисунок \"%1\".\r\nПричина: Файл повреждён или не является "
                                              "рисунком JPEG (Not a JPEG file: starts with 0x78 0xff).")
                                   .arg(zipped));
    }
}

namespace {

// The picture with an EXIF segment right after its start marker holding only the orientation, in
// the byte order a camera chose.
QByteArray WithOrientation(const QByteArray& jpeg, int orientation, bool littleEndian)
{
    const auto u16 = [littleEndian](int v) {
        const char low = char(v & 0xFF), high = char(v >> 8 & 0xFF);
        return littleEndian ? QByteArray(1, low) + high : QByteArray(1, high) + low;
    };
    const auto u32 = [&](int v) { return littleEndian ? u16(v & 0xFFFF) + u16(v >> 16) : u16(v >> 16) + u16(v & 0xFFFF); };
    QByteArray tiff = littleEndian ? "II" : "MM";
    tiff += u16(42) + u32(8);
    tiff += u16(2);                                        // two entries:
    tiff += u16(0x010F) + u16(2) + u32(4) + "Cam" + '\0';  // the maker, a text that fits the entry
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);
    tiff += u32(0);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(body.size()) + 2;
    return jpeg.left(2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + body + jpeg.mid(2);
}

} // namespace

// A phone saves the picture as its sensor reads it and says in EXIF how it was held: the picture
// comes out standing as a viewer shows it, for every orientation and both byte orders.
TEST(JpegCodecTest, ExifOrientationTurnsThePicture)
{
    QImage source(48, 32, QImage::Format_RGB32);
    const QColor r(255, 0, 0), g(0, 255, 0), b(0, 0, 255), w(255, 255, 255);
    source.fill(w);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            source.setPixelColor(x, y, y < 16 ? (x < 24 ? r : g) : (x < 24 ? b : w));
    const QByteArray plain = QtJpeg(source);
    struct tCase {
        int Orientation;
        QColor TopLeft, TopRight, BottomLeft, BottomRight;
    } cases[] = {
        {1, r, g, b, w}, {2, g, r, w, b}, {3, w, b, g, r}, {4, b, w, r, g},
        {5, r, b, g, w}, {6, b, r, w, g}, {7, w, g, b, r}, {8, g, w, r, b},
    };
    for (const tCase& c : cases) {
        for (bool little : {true, false}) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.Orientation << (little ? " II" : " MM"));
            const QImage image = tJpegCodec::Decode(WithOrientation(plain, c.Orientation, little));
            EXPECT_EQ(image.size(), c.Orientation >= 5 ? QSize(32, 48) : QSize(48, 32));
            const int right = image.width() - 4, bottom = image.height() - 4;
            ExpectNear(image.pixelColor(3, 3), c.TopLeft);
            ExpectNear(image.pixelColor(right, 3), c.TopRight);
            ExpectNear(image.pixelColor(3, bottom), c.BottomLeft);
            ExpectNear(image.pixelColor(right, bottom), c.BottomRight);
        }
    }
    // An orientation out of range or a damaged segment leave the picture as stored.
    for (const QByteArray& odd : {WithOrientation(plain, 9, true), WithOrientation(plain, 6, true).replace("II*", "XX*")})
        EXPECT_EQ(tJpegCodec::Decode(odd).size(), QSize(48, 32));
}

// A header may claim any size; the picture's memory is taken before its data is read, so a size
// beyond the bounds is refused before anything of it is allocated.
TEST(JpegCodecTest, PicturesBeyondTheBoundsAreRefusedBeforeDecoding)
{
    const QByteArray small = QtJpeg(Filled({16, 8}, QImage::Format_RGB32, QColor(10, 20, 30)));
    // The frame header (SOF0): marker, length, precision, then height and width, big-endian.
    const qsizetype sof = small.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    const auto claiming = [&](unsigned width, unsigned height) {
        QByteArray bytes = small;
        bytes[sof + 5] = char(height >> 8);
        bytes[sof + 6] = char(height & 0xFF);
        bytes[sof + 7] = char(width >> 8);
        bytes[sof + 8] = char(width & 0xFF);
        return bytes;
    };
    const struct {
        unsigned width, height;
    } refused[] = {{40000, 8}, {16, 65000}, {20000, 20000}};
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        try {
            tJpegCodec::Decode(claiming(c.width, c.height));
            ADD_FAILURE() << "decoded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Рисунок слишком велик (%1 x %2 точек): открыть его нельзя.")
                                       .arg(c.width)
                                       .arg(c.height));
        }
    }
    // From a file the message names it and gives the size as the reason: the file is not damaged.
    TestDir dir;
    const QString path = dir.Write(QStringLiteral("wide.jpg"), claiming(40000, 8));
    try {
        tJpegCodec::DecodeFile(path);
        ADD_FAILURE() << "decoded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось открыть рисунок \"%1\".\r\nПричина: Рисунок слишком велик (40000 x 8 "
                                              "точек): открыть его нельзя.")
                                   .arg(path));
    }
    // Within the bounds the header's size is taken, and the missing data is the library's to report.
    try {
        tJpegCodec::Decode(claiming(32768, 64));
        ADD_FAILURE() << "decoded";
    } catch (const Exception& e) {
        EXPECT_FALSE(e.Message().contains(QStringLiteral("велик"))) << e.Message().toStdString();
    }
}

// A frame saved as JPEG opens again at its size and with its colours; a null picture gives no
// bytes.
TEST(JpegCodecTest, EncodedPicturesDecodeAsTheyWere)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x * 4, y * 5, 128));
    for (const QImage& source : {picture, picture.convertToFormat(QImage::Format_Grayscale8)}) {
        const QByteArray bytes = tJpegCodec::Encode(source);
        ASSERT_TRUE(bytes.startsWith("\xFF\xD8\xFF"));
        const QImage decoded = tJpegCodec::Decode(bytes);
        ASSERT_EQ(decoded.size(), source.size());
        int worst = 0;
        const QImage expected = source.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < decoded.height(); ++y)
            for (int x = 0; x < decoded.width(); ++x) {
                const QColor a = decoded.pixelColor(x, y), b = expected.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        EXPECT_LE(worst, 12);
    }
    EXPECT_TRUE(tJpegCodec::Encode(QImage()).isEmpty());
}
