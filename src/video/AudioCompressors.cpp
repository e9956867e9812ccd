#include "video/AudioCompressors.h"

#include "video/FFmpeg.h"
#include "video/VideoCompressors.h"

tAudioCompressor tAudioCompressor::Pcm() { return {kNoVideoDevice, "pcm_s16le", {}, 0}; }

tAudioCompressorList::tAudioCompressorList()
{
    InitFFmpeg();
    const std::vector<int> mpeg3 = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const std::vector<int> mpeg2 = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    const std::vector<int> ac3 = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
    const std::vector<tAudioCompressor> known = {
        {QStringLiteral("MPEG Layer-3"), "libmp3lame", mpeg3, 128},
        {QStringLiteral("MPEG Layer-2"), "mp2", mpeg2, 192},
        {QStringLiteral("AC-3"), "ac3", ac3, 192},
        {QStringLiteral("IMA ADPCM"), "adpcm_ima_wav", {}, 0},
        {QStringLiteral("Microsoft ADPCM"), "adpcm_ms", {}, 0},
        {QStringLiteral("CCITT A-Law"), "pcm_alaw", {}, 0},
        {QStringLiteral("CCITT u-Law"), "pcm_mulaw", {}, 0},
    };
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    for (const tAudioCompressor& compressor : known) {
        const AVCodec* codec = avcodec_find_encoder_by_name(compressor.Encoder.constData());
        if (codec && avi && avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) == 1)
            FItems.push_back(compressor);
    }
}

tAudioCompressor* tAudioCompressorList::Find(const QString& name)
{
    for (tAudioCompressor& compressor : FItems)
        if (compressor.Name == name)
            return &compressor;
    return nullptr;
}
