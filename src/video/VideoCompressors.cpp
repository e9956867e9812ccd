/*
 * Keeps the table of compressors offered for recordings, reduced to those the linked FFmpeg can
 * encode. The settings live in the list's own items, so a change made through the pointer from
 * Find is what a later Find or Items shows.
 */
#include "video/VideoCompressors.h"

#include "video/FFmpeg.h"

namespace {

// The numbers are minimum, maximum and starting value: quality runs from 1 to 100 and starts at
// 75.
tCompressorOption QualityOption() { return {"quality", QStringLiteral("Качество"), 1, 100, 75}; }
tCompressorOption KeyIntervalOption() { return {"keyint", QStringLiteral("Интервал ключевых кадров"), 1, 300, 12}; }

} // namespace

int tVideoCompressor::Option(const QByteArray& key, int fallback) const
{
    for (const tCompressorOption& option : Options)
        if (option.Key == key)
            return option.Value;
    return fallback;
}

tVideoCompressor tVideoCompressor::Uncompressed() { return {kNoVideoDevice, "rawvideo", {}}; }

tVideoCompressorList::tVideoCompressorList()
{
    InitFFmpeg();
    const std::vector<tVideoCompressor> known = {
        {QStringLiteral("Motion JPEG"), "mjpeg", {QualityOption()}},
        {QStringLiteral("MPEG-4 Part 2"), "mpeg4", {QualityOption(), KeyIntervalOption()}},
        {QStringLiteral("FFV1"), "ffv1", {}},
        {QStringLiteral("Huffyuv"), "huffyuv", {}},
    };
    // An encoder left out of the FFmpeg build is skipped, and the others keep their order.
    for (const tVideoCompressor& compressor : known)
        if (avcodec_find_encoder_by_name(compressor.Encoder.constData()))
            FItems.push_back(compressor);
}

QStringList tVideoCompressorList::Names() const
{
    QStringList names;
    for (const tVideoCompressor& compressor : FItems)
        names << compressor.Name;
    return names;
}

tVideoCompressor* tVideoCompressorList::Find(const QString& name)
{
    for (tVideoCompressor& compressor : FItems)
        if (compressor.Name == name)
            return &compressor;
    return nullptr;
}

const tVideoCompressor* tVideoCompressorList::Find(const QString& name) const
{
    // The cast is harmless because the other overload only reads the items.
    return const_cast<tVideoCompressorList*>(this)->Find(name);
}
