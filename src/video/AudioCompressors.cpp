/*
 * Describes the sound encoders for AVI recordings and fits a chosen bit rate to a sample rate. The
 * list is filled once, in its constructor, from a fixed table checked against the linked FFmpeg. A
 * BitRate set through the pointer from Find stays in the list, and BitRateAt adapts it on each
 * call without changing it.
 */
#include "video/AudioCompressors.h"

#include "video/FFmpeg.h"
#include "video/VideoCompressors.h"

#include <cstdlib>

tAudioCompressor tAudioCompressor::Pcm() { return {kNoVideoDevice, "pcm_s16le", {}, 0}; }

namespace {

// The bit rates of MPEG-2 audio at the half sample rates, and of its extension at the quarter ones
// (layers II and III alike).
const std::vector<int> kMpegHalfRate = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
const std::vector<int> kMpegQuarterRate = {8, 16, 24, 32, 40, 48, 56, 64};

} // namespace

std::vector<int> tAudioCompressor::BitRatesAt(int sampleRate) const
{
    const bool mpeg = Encoder == "mp2" || Encoder == "libmp3lame";
    // Other encoders, an unknown rate and rates from 32000 up use the full list; 22050 goes on to
    // the half-rate one.
    if (!mpeg || sampleRate <= 0 || sampleRate >= 32000)
        return BitRates;
    if (sampleRate >= 16000)
        return kMpegHalfRate;
    return Encoder == "libmp3lame" ? kMpegQuarterRate : BitRates;
}

int tAudioCompressor::BitRateAt(int sampleRate) const
{
    const std::vector<int> allowed = BitRatesAt(sampleRate);
    if (allowed.empty())
        return 0;
    int nearest = allowed.front();
    // The strict comparison keeps the earlier rate on a tie, which is the lower one as the lists
    // ascend. 192 at 22050 Hz gives 160.
    for (const int rate : allowed)
        if (std::abs(rate - BitRate) < std::abs(nearest - BitRate))
            nearest = rate;
    return nearest;
}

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
    // Null when FFmpeg has no AVI muxer; the list then stays empty.
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    for (const tAudioCompressor& compressor : known) {
        const AVCodec* codec = avcodec_find_encoder_by_name(compressor.Encoder.constData());
        // Only 1 means the container can hold the codec; 0 is a no and a negative result means
        // unknown, so both are left out.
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
