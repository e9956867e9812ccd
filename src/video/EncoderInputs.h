#pragma once
#include <cstdint>
#include <optional>
#include <vector>

// What the headers of an MPEG-4 part 2 stream tell of its pictures without decoding them.
struct tMpeg4Vop {
    int Type = 0;      // 0 I, 1 P, 2 B, 3 S (sprite, predicted like P)
    bool Coded = true; // false: a placeholder that holds no picture
    int TimeIncrement = 0;
};

// The ticks a second of the video object layer whose header `data` holds; nothing when it holds none.
std::optional<int> Mpeg4TimeResolution(const uint8_t* data, int size);
// The VOPs in `data`, in order, their times read at `resolution` ticks a second.
std::vector<tMpeg4Vop> Mpeg4Vops(const uint8_t* data, int size, int resolution);
// True when `data` holds the user data Xvid or DivX writes ("XviD0069", "DivX503b1393p").
bool Mpeg4SaysXvidOrDivX(const uint8_t* data, int size);

// The time line of a stream whose writer put each chunk at the frame it fed the encoder when the
// encoder gave that chunk out, as Xvid and DivX are written: a chunk with data stands for one frame
// fed in, and so does an empty chunk where the encoder held a frame back for its B-frames and gave
// nothing out; the other empty chunks are frames the camera dropped. Frames are fed in in their
// order, so the slot of frame f is the chunk of the f-th frame fed in.
//
// Which empty chunks were held frames the VOP times tell: they count the frames fed in, and no
// picture is coded before its frame was fed in. Where the pictures coded so far run ahead of the
// chunks with data, the encoder held that many frames back, on the empty chunks just before; where
// there are no such chunks the frames were fed in before the file began (a file cut out of a longer
// one) and their slot is its first. A file cut inside a run of P-frames begins with chunks before
// its first I- or P-picture (the placeholder after a key frame, B-pictures that lean on what it
// lost): the encoder gave that picture out when its frame was fed in, so those chunks are frames
// fed in before it, where VOP times do not run ahead of the chunks.
class tEncoderInputs {
public:
    // `ticksPerFrame`: the VOP time of one frame at `resolution` ticks a second; 0 when not known
    // (the held frames are then not found, and the chunks with data alone are the time line).
    tEncoderInputs(int resolution, int ticksPerFrame) : FResolution(resolution), FTicksPerFrame(ticksPerFrame) {}

    // The chunks with data, in order, with their VOPs.
    void Add(int64_t chunk, const std::vector<tMpeg4Vop>& vops);

    // The chunk at which each frame was fed in. Frames count from the first chunk with data; the
    // B-pictures that lean on what came before the file have none.
    std::vector<int64_t> Chunks() const;
    // The key frames the file holds: their chunk and their frame.
    const std::vector<std::pair<int64_t, int64_t>>& KeyFrames() const { return FKeys; }

private:
    std::optional<int64_t> FrameOf(const tMpeg4Vop& vop);

    int FResolution;
    int FTicksPerFrame;
    std::vector<int64_t> FData;  // the chunks with data
    std::vector<int64_t> FHeld;  // the empty chunks of held frames, in order
    int64_t FBefore = 0;         // frames fed in before the file began
    int64_t FCoded = -1;         // the last frame coded so far
    std::optional<int64_t> FAnchorTicks; // the time of the last I- or P-picture, counted on...
    int FAnchorIncrement = 0;            // ...from this increment
    int64_t FFirstTicks = 0;             // the time of the first I- or P-picture...
    int64_t FLead = 0;                   // ...whose frame follows the chunks with data before it
    std::vector<std::pair<int64_t, int64_t>> FKeys;
};
