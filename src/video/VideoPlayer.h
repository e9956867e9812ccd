#pragma once
#include "video/AviReader.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// Drives playback ticks; the player's default is a QTimer, tests drive the ticks themselves.
class tPlayerTicker {
public:
    virtual ~tPlayerTicker() = default;
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// The media player of the camera window's file page, over an AVI reader, on the GUI thread.
// Positions and lengths are in the current time format (frames, or milliseconds: n * scale * 1000
// / rate); a command that leaves the player stopped or paused calls OnNotify once; every frame
// shown goes to OnFrame. Playing shows one frame per tick at the file's rate.
class tVideoPlayer {
public:
    enum class tMode { NotReady, Stopped, Playing, Paused };
    enum class tTimeFormat { Frames, Milliseconds };

    // `ticker` null: a QTimer whose ticks run inside the program's exception guard.
    explicit tVideoPlayer(std::unique_ptr<tPlayerTicker> ticker = nullptr);
    ~tVideoPlayer();
    tVideoPlayer(const tVideoPlayer&) = delete;
    tVideoPlayer& operator=(const tVideoPlayer&) = delete;

    // Opens a file (the AVI errors of tAviReader leave the player closed); stopped at 0.
    void Open(const QString& fileName);
    void Close();
    bool IsOpen() const { return FReader != nullptr; }
    const QString& FileName() const { return FFileName; }
    tMode Mode() const { return FMode; }
    // Null while closed.
    tAviReader* Reader() const { return FReader.get(); }

    tTimeFormat TimeFormat() const { return FTimeFormat; }
    void SetTimeFormat(tTimeFormat format) { FTimeFormat = format; }
    int64_t Position() const { return ToFormat(FPosition); }
    int64_t Length() const { return ToFormat(LengthFrames()); }
    // Frames per step of Step() callers (the camera window's step length).
    int Frames() const { return FFrames; }
    void SetFrames(int frames) { FFrames = frames; }

    // Conversions between frames and milliseconds for this file (0 while closed).
    int64_t FramesToMs(int64_t frames) const;
    int64_t MsToFrames(int64_t ms) const;

    // Plays from `from` up to `to` (current time format, clamped to the file) and stops there.
    void Play(int64_t from, int64_t to);
    void Pause();
    void Resume();
    void Stop();
    // Moves by `frames` (either way, clamped to 0 .. length) and shows that frame.
    void Step(int64_t frames);
    // Goes to `position` (current time format) and stops.
    void Seek(int64_t position);

    // One playback tick: the next frame, and the stop at the end. The ticker calls it.
    void Tick();

    std::function<void()> OnNotify;
    std::function<void(const QImage& frame, int64_t index)> OnFrame;

private:
    int64_t LengthFrames() const { return FReader ? FReader->FrameCount() : 0; }
    int64_t ToFormat(int64_t frames) const;
    int64_t FromFormat(int64_t value) const;
    int64_t Clamp(int64_t frames) const;
    void ShowPosition();
    void StartTicks();
    void EndCommand(tMode mode);
    void RequireOpen() const;

    std::unique_ptr<tPlayerTicker> FTicker;
    std::unique_ptr<tAviReader> FReader;
    QString FFileName;
    tMode FMode = tMode::NotReady;
    tTimeFormat FTimeFormat = tTimeFormat::Frames;
    int64_t FPosition = 0;
    int64_t FPlayTo = 0;
    int FFrames = 1;
};
