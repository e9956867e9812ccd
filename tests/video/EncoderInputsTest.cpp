#include "video/EncoderInputs.h"

#include <gtest/gtest.h>

namespace {

constexpr int kResolution = 25; // Xvid at 25 frames a second: one tick a frame

tMpeg4Vop I(int frame) { return {0, true, frame % kResolution}; }
tMpeg4Vop P(int frame) { return {1, true, frame % kResolution}; }
tMpeg4Vop B(int frame) { return {2, true, frame % kResolution}; }
tMpeg4Vop Placeholder(int frame) { return {1, false, frame % kResolution}; }

struct tChunk {
    int64_t Chunk;
    std::vector<tMpeg4Vop> Vops;
};

std::vector<int64_t> TimeLine(const std::vector<tChunk>& chunks)
{
    tEncoderInputs inputs(kResolution, 1);
    for (const tChunk& c : chunks)
        inputs.Add(c.Chunk, c.Vops);
    return inputs.Chunks();
}

} // namespace

// Packed Xvid with two B-frames: nothing comes out for the two frames held at the start (chunks 1
// and 2), a placeholder for each later one. A camera that dropped frames 6 to 8 leaves empty
// chunks that are no frames fed in; a second later the encoder takes on a third B-frame and holds
// one more frame, whose empty chunk is told from the dropped ones by the pictures' times.
TEST(EncoderInputs, HeldFramesAreToldFromDroppedOnesByThePicturesTimes)
{
    const std::vector<tChunk> chunks = {
        {0, {I(0)}},         {3, {P(3), B(1)}},   {4, {B(2)}},         {5, {Placeholder(3)}},
        {9, {P(6), B(4)}},   {10, {B(5)}},        {11, {Placeholder(6)}}, {13, {P(10), B(7)}},
        {14, {B(8)}},        {15, {B(9)}},        {16, {P(13), B(11)}}, {17, {B(12)}},
    };
    // Frames 0 to 5 at chunks 0 to 5, the camera's gap, frames 6 to 8 at 9 to 11, the held frame 9
    // at the empty chunk 12 and frames 10 to 13 on.
    EXPECT_EQ(TimeLine(chunks), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
}

// A file cut out of a longer one begins at a key frame whose B-frames lean on pictures it lost;
// the frames fed in before its first chunk show at its first slot, and where the writer put the
// key frame at 0 ahead of a gap, the frames held for the next picture take the empty chunks just
// before it. Times a second apart wrap.
TEST(EncoderInputs, AFileCutFromALongerOneKeepsItsFramesInOrder)
{
    EXPECT_EQ(TimeLine({{0, {I(24), B(22)}}, {1, {B(23)}}, {2, {P(27), B(25)}}, {3, {B(26)}}, {4, {Placeholder(27)}}}),
              (std::vector<int64_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(TimeLine({{0, {I(48)}}, {9, {P(51), B(49)}}, {10, {B(50)}}, {11, {P(52)}}}),
              (std::vector<int64_t>{0, 7, 8, 9, 10, 11}));
}

// A file cut inside a run of P-frames begins at the placeholder after a key frame it lost, or with
// B-pictures that lean on pictures it lost: those chunks are frames fed in before its first
// P-picture, which was given out when its own frame was fed in. The key frame after them is the
// frame those chunks and the VOP times make it, not the first.
TEST(EncoderInputs, AFileCutInsideARunOfPFramesCountsTheChunksBeforeItsFirstPicture)
{
    const auto keyFrames = [](const std::vector<tChunk>& chunks) {
        tEncoderInputs inputs(kResolution, 1);
        for (const tChunk& c : chunks)
            inputs.Add(c.Chunk, c.Vops);
        return inputs.KeyFrames();
    };
    const tMpeg4Vop lostKeyPlaceholder{0, false, 13};
    const std::vector<tChunk> atPlaceholder = {{0, {lostKeyPlaceholder}}, {1, {P(16), B(15)}}, {2, {Placeholder(16)}},
                                               {3, {P(18), B(17)}},       {4, {Placeholder(18)}}, {5, {I(20), B(19)}}};
    EXPECT_EQ(TimeLine(atPlaceholder), (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(keyFrames(atPlaceholder), (std::vector<std::pair<int64_t, int64_t>>{{5, 5}}));
    const std::vector<tChunk> atBPictures = {{0, {B(15)}}, {1, {Placeholder(16)}}, {2, {P(19), B(17)}},
                                             {3, {B(18)}}, {4, {Placeholder(19)}}, {5, {I(22), B(20)}}};
    EXPECT_EQ(TimeLine(atBPictures), (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(keyFrames(atBPictures), (std::vector<std::pair<int64_t, int64_t>>{{5, 5}}));
}

// Damaged times cost no more than the file's chunks and the most frames an encoder holds back
// before it; without the time of a frame the chunks with data are the time line.
TEST(EncoderInputs, DamagedOrUnknownTimesStayBounded)
{
    tEncoderInputs damaged(65535, 1);
    std::vector<int64_t> data;
    for (int64_t c = 0; c < 200; c += 2) {
        damaged.Add(c, {tMpeg4Vop{c == 0 ? 0 : 1, true, int((c * 30011) % 65535)}});
        data.push_back(c);
    }
    EXPECT_LE(damaged.Chunks().size(), 200u + 16u); // chunks 0 to 199

    tEncoderInputs unknown(0, 0);
    for (int64_t c : data)
        unknown.Add(c, {P(int(c))});
    EXPECT_EQ(unknown.Chunks(), data);
}
