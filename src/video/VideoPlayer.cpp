/*
 * Moves a position through an AVI file and hands each frame it shows to OnFrame. The position and
 * the end of play are kept in frames whatever the time format; values are converted on the way in
 * and out. Play shows its first frame and starts the ticker, each tick advances by one, and
 * EndCommand stops the ticker, sets the mode and notifies. Play, Step and Seek throw without an
 * open file, while Pause, Resume and Stop do nothing in a mode they do not apply to.
 */
#include "video/VideoPlayer.h"

#include "platform/Exception.h"
#include "services/Guarded.h"

#include <QTimer>

namespace {

class tTimerTicker : public tPlayerTicker {
public:
    explicit tTimerTicker(tVideoPlayer& player)
    {
        // The player owns this ticker and the ticker owns the timer, so the captured reference is
        // valid for as long as the timer can fire. Tick may throw, and an exception must not
        // travel through Qt's event loop, hence Guarded.
        QObject::connect(&FTimer, &QTimer::timeout, [&player] { Guarded([&] { player.Tick(); }); });
    }
    void Start(int intervalMs) override { FTimer.start(intervalMs); }
    void Stop() override { FTimer.stop(); }
    bool IsActive() const override { return FTimer.isActive(); }

private:
    QTimer FTimer;
};

} // namespace

tVideoPlayer::tVideoPlayer(std::unique_ptr<tPlayerTicker> ticker) : FTicker(std::move(ticker))
{
    if (!FTicker)
        FTicker = std::make_unique<tTimerTicker>(*this);
}

tVideoPlayer::~tVideoPlayer() { FTicker->Stop(); }

void tVideoPlayer::Open(const QString& fileName)
{
    // Closing first and setting the fields only after the reader exists means that a throwing
    // constructor leaves no trace of the old file or the new one.
    Close();
    FReader = std::make_unique<tAviReader>(fileName);
    FFileName = fileName;
    FMode = tMode::Stopped;
    FPosition = 0;
}

void tVideoPlayer::Close()
{
    FTicker->Stop();
    FReader.reset();
    FFileName.clear();
    FMode = tMode::NotReady;
    FPosition = 0;
    FPlayTo = 0;
}

void tVideoPlayer::RequireOpen() const
{
    if (!FReader)
        throw Exception(QStringLiteral("Видеофайл не открыт"));
}

int64_t tVideoPlayer::FramesToMs(int64_t frames) const
{
    if (!FReader || FReader->Info().dwRate == 0)
        return 0;
    // Multiplying before dividing drops the fraction only once: 50 frames at scale 1 and rate 25
    // are 50 * 1 * 1000 / 25 = 2000 ms.
    return frames * FReader->Info().dwScale * 1000 / FReader->Info().dwRate;
}

int64_t tVideoPlayer::MsToFrames(int64_t ms) const
{
    if (!FReader || FReader->Info().dwScale == 0)
        return 0;
    // The fraction is dropped here too: at 30 frames per second frame 1 is 33 ms, and 33 ms is
    // frame 0.
    return ms * FReader->Info().dwRate / (int64_t(FReader->Info().dwScale) * 1000);
}

int64_t tVideoPlayer::ToFormat(int64_t frames) const
{
    return FTimeFormat == tTimeFormat::Frames ? frames : FramesToMs(frames);
}

int64_t tVideoPlayer::FromFormat(int64_t value) const
{
    return FTimeFormat == tTimeFormat::Frames ? value : MsToFrames(value);
}

// The upper bound is the length, not the last index: in a file of 100 frames position 100 is the
// end.
int64_t tVideoPlayer::Clamp(int64_t frames) const { return std::clamp<int64_t>(frames, 0, LengthFrames()); }

void tVideoPlayer::ShowPosition()
{
    if (!OnFrame || LengthFrames() == 0)
        return;
    // The end position shows the last frame.
    const int64_t index = std::min(FPosition, LengthFrames() - 1);
    OnFrame(FReader->Frame(index), index);
}

void tVideoPlayer::EndCommand(tMode mode)
{
    FTicker->Stop();
    FMode = mode;
    if (OnNotify)
        OnNotify();
}

void tVideoPlayer::Play(int64_t from, int64_t to)
{
    RequireOpen();
    FTicker->Stop();
    FPosition = Clamp(FromFormat(from));
    FPlayTo = Clamp(FromFormat(to));
    FMode = tMode::Playing;
    try {
        ShowPosition();
    } catch (...) {
        // The ticker is already stopped, so only the mode has to go back. The error reaches the
        // caller and OnNotify is not called.
        FMode = tMode::Stopped;
        throw;
    }
    // A range whose start is at or behind its end shows that one frame and finishes at once,
    // without starting the ticker.
    if (FPosition >= FPlayTo) {
        EndCommand(tMode::Stopped);
        return;
    }
    StartTicks();
}

void tVideoPlayer::StartTicks()
{
    const tAviFileInfo& info = FReader->Info();
    // One frame per tick at the file's rate; a file without a usable rate plays at 25 per second.
    const int64_t interval = info.dwRate && info.dwScale ? int64_t(info.dwScale) * 1000 / info.dwRate : 40;
    // A rate above 1000 per second would divide down to 0, which makes a QTimer fire as fast as
    // the event loop allows; the lower bound prevents that. The upper bound also makes the cast to
    // int fit.
    FTicker->Start(static_cast<int>(std::clamp<int64_t>(interval, 1, 10000)));
}

void tVideoPlayer::Tick()
{
    if (FMode != tMode::Playing)
        return;
    // Play has shown the first frame already, so a tick moves before it shows: from 0 to 3, the
    // ticks show 1, 2 and 3 and the third one ends playback. If the file has just 3 frames,
    // position 3 shows frame 2 again.
    ++FPosition;
    try {
        ShowPosition();
    } catch (...) {
        // A frame that cannot be read ends the playback; the error is shown once, not per tick.
        FTicker->Stop();
        FMode = tMode::Stopped;
        throw;
    }
    if (FPosition >= FPlayTo)
        EndCommand(tMode::Stopped);
}

void tVideoPlayer::Pause()
{
    if (FMode == tMode::Playing)
        EndCommand(tMode::Paused);
}

void tVideoPlayer::Resume()
{
    if (FMode != tMode::Paused)
        return;
    // FPlayTo still holds the end given to Play. If a Step made while paused has moved to or past
    // it, the first tick ends the playback.
    FMode = tMode::Playing;
    StartTicks();
}

void tVideoPlayer::Stop()
{
    if (FMode == tMode::Playing || FMode == tMode::Paused)
        EndCommand(tMode::Stopped);
}

void tVideoPlayer::Step(int64_t frames)
{
    RequireOpen();
    FTicker->Stop();
    FPosition = Clamp(FPosition + frames);
    ShowPosition();
    // Stepping while paused stays paused, so Resume can go on from the new position; from any
    // other mode the step ends in Stopped.
    EndCommand(FMode == tMode::Paused ? tMode::Paused : tMode::Stopped);
}

void tVideoPlayer::Seek(int64_t position)
{
    RequireOpen();
    FTicker->Stop();
    FPosition = Clamp(FromFormat(position));
    ShowPosition();
    EndCommand(tMode::Stopped);
}
