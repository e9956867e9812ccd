#include "platform/JpegCodec.h"

#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/TextFile.h"

#include <QTransform>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

namespace {

// The library reports errors through this manager: the message is kept and control jumps back
// to the decoder, which turns it into an exception once no library frame is on the stack. The
// default manager would end the process.
struct tJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = {};
    bool TooLarge = false; // the header's size is beyond the bounds: nothing was decoded
};

extern "C" void OnJpegError(j_common_ptr info)
{
    auto* error = reinterpret_cast<tJpegError*>(info->err);
    (*info->err->format_message)(info, error->Message);
    std::longjmp(error->Jump, 1);
}

// Warnings mean lost picture data (a file cut short, a damaged segment): the picture would come
// out partly grey, so they end the decoding too. Stray bytes between segments lose nothing.
extern "C" void OnJpegMessage(j_common_ptr info, int level)
{
    if (level == -1 && info->err->msg_code != JWRN_EXTRANEOUS_DATA)
        OnJpegError(info);
}

// One pixel of a CMYK scan line as RGB. Pictures written by Adobe programs store the inks
// inverted (0 is full ink); the others store them as they are.
void CmykToRgb(const JSAMPLE* cmyk, uchar* rgb, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int i = 0; i < 3; ++i) {
            const int ink = inverted ? cmyk[i] : 255 - cmyk[i];
            rgb[i] = static_cast<uchar>(ink * k / 255);
        }
    }
}

// The EXIF orientation (1 to 8) a camera saved with the picture; 1 (as stored) when there is none
// or it cannot be read.
int ExifOrientation(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 + 8 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        const JOCTET* tiff = m->data + 6;
        const uint64_t size = m->data_length - 6;
        const bool little = tiff[0] == 'I' && tiff[1] == 'I';
        if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
            continue;
        const auto u16 = [&](uint64_t at) { return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1]; };
        const auto u32 = [&](uint64_t at) { return uint64_t(u16(little ? at + 2 : at)) << 16 | uint64_t(u16(little ? at : at + 2)); };
        const uint64_t ifd = u32(4);
        if (ifd + 2 > size)
            continue;
        const int entries = u16(ifd);
        for (int i = 0; i < entries; ++i) {
            const uint64_t entry = ifd + 2 + 12 * uint64_t(i);
            if (entry + 12 > size)
                break;
            // The orientation tag, a short.
            if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
                const int value = u16(entry + 8);
                return value >= 1 && value <= 8 ? value : 1;
            }
        }
    }
    return 1;
}

// The picture turned as the camera was held: the stored rows mirrored or flipped first, then
// turned a quarter clockwise where the orientation says so.
QImage Oriented(QImage image, int orientation)
{
    const bool mirror = orientation == 2 || orientation == 7;
    const bool flip = orientation == 4 || orientation == 5;
    if (orientation == 3)
        return image.mirrored(true, true);
    if (mirror || flip)
        image = image.mirrored(mirror, flip);
    if (orientation >= 5)
        image = image.transformed(QTransform().rotate(orientation == 8 ? 270 : 90));
    return image;
}

// Decodes into `image`; false with the library's message in `error` when it gave up. No object
// with a destructor lives in this frame, so the library's jump back skips nothing: the scan-line
// buffer comes from the library's own pool, freed with the decompressor.
bool DecodeInto(jpeg_decompress_struct& info, tJpegError& error, const QByteArray& bytes, QImage& image, int& orientation)
{
    if (setjmp(error.Jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    orientation = ExifOrientation(info);
    if (info.image_width > tJpegCodec::kMaxSide || info.image_height > tJpegCodec::kMaxSide
        || static_cast<unsigned long long>(info.image_width) * info.image_height > tJpegCodec::kMaxPoints) {
        error.TooLarge = true;
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB888);
    if (image.isNull())
        ERREXIT(&info, JERR_OUT_OF_MEMORY);
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    while (info.output_scanline < info.output_height) {
        uchar* target = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, line, 1);
        if (cmyk)
            CmykToRgb(line[0], target, info.output_width, info.saw_Adobe_marker);
        else
            std::copy_n(line[0], info.output_width * 3, target);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// Encodes `rgb` (RGB888) into `out`, a buffer the library allocates; false with the library's
// message in `error` when it gave up. As in the decoder no object with a destructor lives here.
bool EncodeInto(jpeg_compress_struct& info, tJpegError& error, const QImage& rgb, int quality, unsigned char*& out,
                unsigned long& size)
{
    if (setjmp(error.Jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

QImage tJpegCodec::Decode(const QByteArray& bytes)
{
    jpeg_decompress_struct info{};
    tJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = OnJpegError;
    error.Manager.emit_message = OnJpegMessage;
    QImage image;
    int orientation = 1;
    const bool decoded = DecodeInto(info, error, bytes, image, orientation);
    const unsigned width = info.image_width;
    const unsigned height = info.image_height;
    jpeg_destroy_decompress(&info);
    if (error.TooLarge)
        throw ETooLarge(QStringLiteral("Рисунок слишком велик (%1 x %2 точек): открыть его нельзя.").arg(width).arg(height));
    if (!decoded)
        throw Exception(QString::fromLocal8Bit(error.Message));
    // Marks go on the picture as the user sees it, so it is turned as a viewer would show it.
    return Oriented(std::move(image), orientation);
}

QImage tJpegCodec::DecodeFile(const QString& path)
{
    const QByteArray bytes = ReadFileBytes(path, kPictureFileLimit);
    try {
        return Decode(bytes);
    } catch (const ETooLarge& e) {
        // Whole and readable, only larger than the program takes: not a damaged file.
        throw Exception(PictureRefused(path, e.Message()));
    } catch (const Exception& e) {
        // The library's English says what is wrong inside; the user also needs to know which file.
        throw Exception(PictureFailure(path, QStringLiteral("JPEG"), e.Message()));
    }
}

QByteArray tJpegCodec::Encode(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    tJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = OnJpegError;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool encoded = EncodeInto(info, error, rgb, std::clamp(quality, 1, 100), out, size);
    jpeg_destroy_compress(&info);
    QByteArray bytes;
    if (encoded && out)
        bytes = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    return bytes;
}
