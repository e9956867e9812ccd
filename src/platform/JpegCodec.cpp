#include "platform/JpegCodec.h"

#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <csetjmp>
#include <cstdio>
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

// Decodes into `image`; false with the library's message in `error` when it gave up. No object
// with a destructor lives in this frame, so the library's jump back skips nothing: the scan-line
// buffer comes from the library's own pool, freed with the decompressor.
bool DecodeInto(jpeg_decompress_struct& info, tJpegError& error, const QByteArray& bytes, QImage& image)
{
    if (setjmp(error.Jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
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

} // namespace

QImage tJpegCodec::Decode(const QByteArray& bytes)
{
    jpeg_decompress_struct info{};
    tJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = OnJpegError;
    error.Manager.emit_message = OnJpegMessage;
    QImage image;
    const bool decoded = DecodeInto(info, error, bytes, image);
    jpeg_destroy_decompress(&info);
    if (!decoded)
        throw Exception(QString::fromLocal8Bit(error.Message));
    return image;
}

QImage tJpegCodec::DecodeFile(const QString& path) { return Decode(ReadFileBytes(path)); }
