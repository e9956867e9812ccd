#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Plays 16-bit interleaved sound through the default output of the machine (the PulseAudio server,
// else ALSA's default device) on a thread of its own, so a slow or stuck output never holds up
// the capture. Where no output can be opened the sound is dropped without a word (written to the
// log once): a preview without a loudspeaker stays a silent preview. At most a quarter of a
// second waits; older sound is dropped, so the sound keeps up with the picture.
class tAudioOutput {
public:
    tAudioOutput(int sampleRate, int channels);
    ~tAudioOutput();
    tAudioOutput(const tAudioOutput&) = delete;
    tAudioOutput& operator=(const tAudioOutput&) = delete;

    // Any thread.
    void Play(const int16_t* samples, int64_t frames);
    // The output gave up (none could be opened, or it failed); what comes is dropped.
    bool IsSilent() const;

private:
    void Run();

    int FSampleRate;
    int FChannels;
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::vector<int16_t>> FQueue;
    int64_t FQueuedFrames = 0;
    bool FStopping = false;
    bool FSilent = false;
    std::thread FThread;
};
