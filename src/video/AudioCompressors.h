#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// A sound compressor for AVI recordings: the name users see, the FFmpeg encoder behind it and, for
// encoders that have one, the bit rate chosen from the rates the encoder accepts.
struct tAudioCompressor {
    QString Name;
    QByteArray Encoder;
    std::vector<int> BitRates; // kbit/s; empty when the encoder has no bit rate to choose
    int BitRate = 0;           // kbit/s

    // The bit rates the encoder takes at `sampleRate` (all of BitRates when 0): MPEG audio allows
    // lower ones only at the half rates (16, 22.05 and 24 kHz) and lower still at the quarter rates.
    std::vector<int> BitRatesAt(int sampleRate) const;
    // BitRate where the encoder takes it at `sampleRate`, else the nearest one it takes (the lower
    // of two as near); 0 without a bit rate to choose.
    int BitRateAt(int sampleRate) const;

    // 16-bit PCM, what a recording gets with the compressor "Отсутствует" and where an encoder
    // refuses the sound's format.
    static tAudioCompressor Pcm();
};

// The sound compressors that an AVI file can hold and that the linked FFmpeg can encode, in a
// fixed order; each keeps its bit rate for as long as the list lives.
class tAudioCompressorList {
public:
    tAudioCompressorList();

    const std::vector<tAudioCompressor>& Items() const { return FItems; }
    // The compressor of that exact name; null for "Отсутствует" and unknown names.
    tAudioCompressor* Find(const QString& name);

private:
    std::vector<tAudioCompressor> FItems;
};
