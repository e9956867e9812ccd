#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The name of "no device" / "no compressor" in every list of the video layer.
inline const QString kNoVideoDevice = QStringLiteral("Отсутствует");

// One setting of a compressor, shown by its settings dialog as a number in a range.
struct tCompressorOption {
    QByteArray Key; // what the writer looks for: "quality", "keyint"
    QString Caption;
    int Minimum = 0;
    int Maximum = 0;
    int Value = 0;
};

// A video compressor for AVI recordings: the name users see, the FFmpeg encoder behind it and its
// settings.
struct tVideoCompressor {
    QString Name;
    QByteArray Encoder;
    std::vector<tCompressorOption> Options;

    // The value of the option `key`, or `fallback` when the compressor has no such option.
    int Option(const QByteArray& key, int fallback) const;
    // Uncompressed 24-bit frames, what a recording gets with the compressor "Отсутствует".
    static tVideoCompressor Uncompressed();
};

// The compressors that fit an AVI file and that the linked FFmpeg can encode, in a fixed order;
// each keeps its settings for as long as the list lives.
class tVideoCompressorList {
public:
    tVideoCompressorList();

    const std::vector<tVideoCompressor>& Items() const { return FItems; }
    QStringList Names() const;
    // The compressor of that exact name; null for "Отсутствует" and unknown names.
    tVideoCompressor* Find(const QString& name);
    const tVideoCompressor* Find(const QString& name) const;

private:
    std::vector<tVideoCompressor> FItems;
};
