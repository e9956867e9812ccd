#include "VideoTestKit.h"
#include "support/TestDir.h"
#include "support/UiFixture.h"
#include "video/AviReader.h"
#include "video/AviWriter.h"

#include <QCryptographicHash>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace videotest;

class AviAudioTest : public tUiFixture {};

// `frames` samples of a 440 Hz tone, interleaved over `channels`.
std::vector<int16_t> Tone(int64_t first, int64_t frames, int rate, int channels)
{
    std::vector<int16_t> samples;
    for (int64_t i = first; i < first + frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * double(i) / rate)));
    return samples;
}

// The durations of the video and the sound stream of `file` as ffprobe reads them; -1 for a
// stream it does not find.
std::pair<double, double> Durations(const QString& file)
{
    double video = -1, audio = -1;
    for (const tProbedStream& s : ProbeStreams(file))
        (s.Type == "video" ? video : audio) = s.Duration;
    return {video, audio};
}

} // namespace

// The sound card's clock runs 10% slow against the steady clock: the pictures follow the sound, so
// two seconds of steady time hold the slots of the sound's 1.8 seconds, the last frame written is
// the last one sent, and both streams last as long within a frame.
TEST_F(AviAudioTest, PicturesFollowTheSoundClock)
{
    const int rate = 8000, block = 800; // 0.1 s of sound in every block, arriving every 0.11 s
    const QString file = Home.Path("master.avi");
    {
        tAviWriter writer(file, tVideoTrack{{kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed()},
                          tAudioTrack{rate, 1, tAudioCompressor::Pcm()});
        int64_t samples = 0;
        int nextFrame = 0;
        for (int64_t arrivalMs = 110; arrivalMs <= 2000; arrivalMs += 110) {
            for (; nextFrame * 40 < arrivalMs; ++nextFrame)
                writer.Write(PatternFrame(nextFrame), int64_t(nextFrame) * 40000);
            const std::vector<int16_t> tone = Tone(samples, block, rate, 1);
            writer.WriteAudio(tone.data(), block, arrivalMs * 1000);
            samples += block;
        }
        for (; nextFrame < 50; ++nextFrame)
            writer.Write(PatternFrame(nextFrame), int64_t(nextFrame) * 40000);
        writer.Close();
    }
    tAviReader reader(file);
    EXPECT_GE(reader.FrameCount(), 44);
    EXPECT_LE(reader.FrameCount(), 47) << "not the 50 slots of the steady clock";
    EXPECT_EQ(PatternIndex(reader.Frame(0)), 0);
    EXPECT_EQ(PatternIndex(reader.Frame(reader.FrameCount() - 1)), 49);
    const auto [video, audio] = Durations(file);
    ASSERT_GT(video, 0);
    ASSERT_GT(audio, 0);
    EXPECT_NEAR(video, audio, 0.04);
}

// The sound stops half-way: the picture goes on, and the sound is made up with silence at the end.
// The picture stops half-way: its last frame stands until the sound ends.
TEST_F(AviAudioTest, TheShorterStreamIsMadeUpAtTheEnd)
{
    const int rate = 8000;
    for (const bool soundStops : {true, false}) {
        SCOPED_TRACE(soundStops ? "sound stops" : "picture stops");
        const QString file = Home.Path(soundStops ? "silence.avi" : "still.avi");
        {
            tAviWriter writer(file, tVideoTrack{{kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed()},
                              tAudioTrack{rate, 2, tAudioCompressor::Pcm()});
            for (int k = 0; k < 25; ++k) {
                const int64_t us = int64_t(k) * 40000;
                if (!soundStops || k < 12) {
                    const std::vector<int16_t> tone = Tone(k * 320, 320, rate, 2);
                    writer.WriteAudio(tone.data(), 320, us + 40000);
                }
                if (soundStops || k < 12)
                    writer.Write(PatternFrame(k), us);
            }
            writer.Close();
        }
        const auto [video, audio] = Durations(file);
        EXPECT_NEAR(video, 1.0, 0.081);
        EXPECT_NEAR(audio, video, 0.04);
        tAviReader reader(file);
        EXPECT_EQ(PatternIndex(reader.Frame(reader.FrameCount() - 1)), soundStops ? 24 : 11);
    }
}

// Every sound compressor writes a stream ffprobe reads as its own codec beside the picture, both
// as long; one that refuses the rate gives way to PCM and says so in the log; sound alone makes a
// file of one stream.
TEST_F(AviAudioTest, CompressorsAndTheirFallBack)
{
    struct tCase {
        const char* Encoder;
        int Rate;
        const char* Expected;
    };
    const tCase cases[] = {
        {"pcm_s16le", 44100, "pcm_s16le"}, {"libmp3lame", 44100, "mp3"},   {"mp2", 44100, "mp2"},
        {"ac3", 44100, "ac3"},             {"adpcm_ima_wav", 44100, "adpcm_ima_wav"}, {"adpcm_ms", 22050, "adpcm_ms"},
        {"pcm_alaw", 8000, "pcm_alaw"},    {"ac3", 11025, "pcm_s16le"},   {"mp2", 8000, "pcm_s16le"},
        {"mp2", 22050, "mp2"},
    };
    tAudioCompressorList list;
    for (const tCase& c : cases) {
        SCOPED_TRACE(std::string(c.Encoder) + " at " + std::to_string(c.Rate));
        tAudioCompressor compressor = tAudioCompressor::Pcm();
        for (const tAudioCompressor& known : list.Items())
            if (known.Encoder == c.Encoder)
                compressor = known;
        if (compressor.Encoder != c.Encoder && std::string(c.Encoder) != "pcm_s16le")
            continue; // not built into this FFmpeg
        const bool fellBack = std::string(c.Expected) == "pcm_s16le" && std::string(c.Encoder) != "pcm_s16le";
        const QString file = Home.Path(QStringLiteral("%1-%2.avi").arg(c.Encoder).arg(c.Rate));
        {
            tAviWriter writer(file, tVideoTrack{{kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed()},
                              tAudioTrack{c.Rate, 2, compressor});
            EXPECT_EQ(writer.AudioCompressor()->Encoder, fellBack ? QByteArray("pcm_s16le") : QByteArray(c.Encoder));
            const int block = c.Rate / 25;
            for (int k = 0; k < 25; ++k) {
                const std::vector<int16_t> tone = Tone(int64_t(k) * block, block, c.Rate, 2);
                writer.WriteAudio(tone.data(), block, int64_t(k + 1) * 40000);
                writer.Write(PatternFrame(k), int64_t(k) * 40000 + 1000);
            }
            writer.Close();
        }
        const std::vector<tProbedStream> streams = ProbeStreams(file);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0].Type, "video");
        EXPECT_EQ(streams[1].Type, "audio");
        EXPECT_EQ(streams[1].Codec, c.Expected);
        EXPECT_NEAR(streams[1].Duration, streams[0].Duration, 0.04 + 0.001);
        EXPECT_EQ(LogText().contains(QStringLiteral("\"%1\" cannot record %2 Hz").arg(compressor.Name).arg(c.Rate)), fellBack);
        tAviReader reader(file);
        EXPECT_EQ(PatternIndex(reader.Frame(24)), 24);
    }

    const QString alone = Home.Path("alone.avi");
    {
        tAviWriter writer(alone, std::nullopt, tAudioTrack{8000, 1, tAudioCompressor::Pcm()});
        const std::vector<int16_t> tone = Tone(0, 8000, 8000, 1);
        writer.WriteAudio(tone.data(), 8000, 1000000);
        writer.Close();
    }
    const std::vector<tProbedStream> streams = ProbeStreams(alone);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].Type, "audio");
    EXPECT_NEAR(streams[0].Duration, 1.0, 0.001);
    EXPECT_FALSE(ErrorOf([&] { tAviWriter(Home.Path("none.avi"), std::nullopt, std::nullopt); }).isEmpty());
}

// Encoders of whole blocks (ADPCM, AC-3) fill up their last block with silence, and a block lasts
// about a frame (46 ms of mono IMA ADPCM at 44.1 kHz): for every frame count the picture and the
// sound still end within one frame.
TEST_F(AviAudioTest, BlockEncodersEndWithThePicture)
{
    tAudioCompressorList list;
    for (const auto& [rate, channels] : {std::pair{44100, 1}, std::pair{48000, 2}, std::pair{32000, 1}})
    for (const char* name : {"IMA ADPCM", "Microsoft ADPCM", "AC-3"}) {
        const int block = rate / 25;
        const tAudioCompressor* compressor = list.Find(name);
        if (!compressor)
            continue; // not built into this FFmpeg
        for (int frames = 100; frames <= 103; ++frames) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(rate) + " Hz, channels: " + std::to_string(channels) +
                         ", frames: " + std::to_string(frames));
            const QString file =
                Home.Path(QStringLiteral("%1-%2-%3.avi").arg(QString::fromLatin1(compressor->Encoder)).arg(rate).arg(frames));
            {
                tAviWriter writer(file, tVideoTrack{{kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed()},
                                  tAudioTrack{rate, channels, *compressor});
                for (int k = 0; k < frames; ++k) {
                    const std::vector<int16_t> tone = Tone(int64_t(k) * block, block, rate, channels);
                    writer.WriteAudio(tone.data(), block, int64_t(k + 1) * 40000);
                    writer.Write(PatternFrame(k), int64_t(k) * 40000 + 1000);
                }
                writer.Close();
            }
            const auto [video, audio] = Durations(file);
            EXPECT_GE(video, frames * 0.04);
            // Within one frame, as a player needs; the picture is made up to the nearest frame, so half.
            EXPECT_LE(std::abs(audio - video), 0.021) << "video " << video << " s, sound " << audio << " s";
        }
    }
}

// MPEG audio at the half sample rates takes at most 160 kbit/s: the page offers only what the rate
// allows, and a recording takes the nearest allowed rate and says why in the log rather than
// falling back to PCM.
TEST_F(AviAudioTest, MpegBitRatesFollowTheSampleRate)
{
    const std::vector<int> full = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    const std::vector<int> half = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    struct tCase {
        const char* Encoder;
        int SampleRate;
        int Asked;
        std::vector<int> Offered;
        int Taken;
    };
    const tCase cases[] = {
        {"mp2", 44100, 192, full, 192},       {"mp2", 32000, 384, full, 384},   {"mp2", 24000, 192, half, 160},
        {"mp2", 22050, 150, half, 144},       {"mp2", 16000, 36, half, 32},     {"mp2", 0, 192, full, 192},
        {"libmp3lame", 22050, 320, half, 160}, {"libmp3lame", 11025, 128, {8, 16, 24, 32, 40, 48, 56, 64}, 64},
        {"ac3", 44100, 192, {}, 0},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(std::string(c.Encoder) + " at " + std::to_string(c.SampleRate));
        const tAudioCompressor compressor{"x", c.Encoder, c.Offered.empty() ? std::vector<int>{} : full, c.Asked};
        EXPECT_EQ(compressor.BitRatesAt(c.SampleRate), c.Offered);
        EXPECT_EQ(compressor.BitRateAt(c.SampleRate), c.Taken);
    }

    tAudioCompressorList list;
    const tAudioCompressor* mp2 = list.Find("MPEG Layer-2");
    if (!mp2)
        GTEST_SKIP() << "no MPEG Layer-2 encoder in this FFmpeg";
    ASSERT_EQ(mp2->BitRate, 192);
    for (const int rate : {16000, 22050, 24000}) {
        SCOPED_TRACE(rate);
        const QString file = Home.Path(QStringLiteral("mp2-%1.avi").arg(rate));
        {
            tAviWriter writer(file, std::nullopt, tAudioTrack{rate, 2, *mp2});
            EXPECT_EQ(writer.AudioCompressor()->Encoder, "mp2");
            EXPECT_EQ(writer.AudioCompressor()->BitRate, 160);
            const std::vector<int16_t> tone = Tone(0, rate / 2, rate, 2);
            writer.WriteAudio(tone.data(), rate / 2, 500000);
            writer.Close();
        }
        const std::vector<tProbedStream> streams = ProbeStreams(file);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].Codec, "mp2");
        EXPECT_TRUE(LogText().contains(
            QStringLiteral("\"MPEG Layer-2\" does not take 192 kbit/s at %1 Hz; recording at 160 kbit/s").arg(rate)));
    }
    EXPECT_FALSE(LogText().contains("cannot record"));
}

// A frame the camera missed: with sound its slot repeats the frame before, so a reader that seeks
// straight to the frame after it (FFmpeg's AVI reader numbers that one wrong after an empty slot
// of an interleaved file) still finds every frame in its slot.
TEST_F(AviAudioTest, AMissedFrameLeavesNoEmptySlotBesideSound)
{
    const int rate = 8000, block = 320;
    const QString file = Home.Path("missed.avi");
    {
        tAviWriter writer(file, tVideoTrack{{kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed()},
                          tAudioTrack{rate, 1, tAudioCompressor::Pcm()});
        for (int k = 0; k < 30; ++k) {
            const std::vector<int16_t> tone = Tone(int64_t(k) * block, block, rate, 1);
            writer.WriteAudio(tone.data(), block, int64_t(k + 1) * 40000);
            if (k != 13 && k != 20 && k != 21)
                writer.Write(PatternFrame(k), int64_t(k) * 40000 + 1000);
        }
        writer.Close();
    }
    const std::vector<std::pair<int64_t, QByteArray>> decoded = FFmpegFrameHashes(file);
    EXPECT_EQ(decoded.size(), 30u) << "one picture in every slot";
    for (const int64_t slot : {14, 22, 13, 21, 29, 0}) {
        SCOPED_TRACE(slot);
        tAviReader reader(file);
        EXPECT_EQ(reader.FrameCount(), 30);
        const int expected = slot == 13 ? 12 : slot == 21 ? 19 : int(slot);
        EXPECT_EQ(PatternIndex(reader.Frame(slot)), expected);
    }
}
