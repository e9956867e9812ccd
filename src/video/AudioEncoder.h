#pragma once
#include "video/AudioCompressors.h"
#include "video/FFmpeg.h"

#include <cstdint>
#include <functional>
#include <memory>

struct AVAudioFifo;

// The sound stream of an AVI recording: takes 16-bit interleaved samples, converts them to what
// the encoder takes, cuts them into the encoder's frames and hands on the packets, timed in
// samples from the first.
class tAudioEncoder {
public:
    using tWrite = std::function<void(AVPacket&)>;

    // Opens the encoder of `compressor` for the rate and channels and adds its stream to `context`.
    // An encoder that refuses the format gives way to 16-bit PCM (written to the log). Throws
    // Exception when not even that can be opened.
    tAudioEncoder(AVFormatContext& context, int sampleRate, int channels, const tAudioCompressor& compressor);
    ~tAudioEncoder();
    tAudioEncoder(const tAudioEncoder&) = delete;
    tAudioEncoder& operator=(const tAudioEncoder&) = delete;

    // `frames` samples of every channel, interleaved; `write` gets the packets that are ready.
    // Throws Exception when the encoder fails.
    void Write(const int16_t* samples, int64_t frames, const tWrite& write);
    void WriteSilence(int64_t frames, const tWrite& write);
    // Encodes what is left (a short last frame is filled with silence where the encoder needs whole
    // frames) and drains the encoder.
    void Finish(const tWrite& write);

    // Samples of every channel taken so far.
    int64_t Samples() const { return FTaken; }
    // Samples the stream holds once finished: those taken, and the silence that fills up the last
    // block of an encoder that takes whole blocks only.
    int64_t EndSamples() const;
    int SampleRate() const { return FSampleRate; }
    int Channels() const { return FChannels; }
    // The compressor in use: the one asked for, or PCM where that one refused.
    const tAudioCompressor& Compressor() const { return FCompressor; }

private:
    // The encoder of `compressor`, opened; throws Exception with the reason when it refuses.
    tCodecContext Open(const tAudioCompressor& compressor, AVFormatContext& context) const;
    // Sends the whole frames waiting (and, at the end, the rest) to the encoder.
    void Drain(bool last, const tWrite& write);
    void Send(AVFrame* frame, const tWrite& write);

    int FSampleRate;
    int FChannels;
    tAudioCompressor FCompressor;
    tCodecContext FEncoder;
    AVStream* FStream = nullptr;
    tResampler FResampler;
    AVAudioFifo* FFifo = nullptr;
    int FFrameSize = 0; // samples per encoder frame; 0 when any number will do
    tPacketPtr FPacket;
    int64_t FTaken = 0;
    int64_t FSent = 0;
    int64_t FSkip = 0; // samples still to leave out for the encoder's delay
};
