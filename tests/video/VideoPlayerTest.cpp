/*
 * Plays short generated clips and checks position, mode, notices and the frames shown. Each
 * picture carries its own index, which the fixture's frame handler decodes and compares with the
 * index the player reports, so a wrong picture fails even when the counting is right. The fixture
 * replaces the timer with a ticker that never fires by itself, which makes every step exact; the
 * last test uses the player's own timer.
 */
#include "VideoTestKit.h"
#include "support/TestDir.h"
#include "video/VideoPlayer.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace videotest;

namespace {

struct PlayerFixture : ::testing::Test {
    PlayerFixture()
    {
        auto t = std::make_unique<tManualTicker>();
        // The player takes ownership of the ticker, so this plain pointer is valid only while the
        // player lives.
        ticker = t.get();
        player = std::make_unique<tVideoPlayer>(std::move(t));
        // Stores the mode as it is at the moment of the notice, so the order of changes can be
        // checked afterwards.
        player->OnNotify = [this] { notices.push_back(player->Mode()); };
        player->OnFrame = [this](const QImage& image, int64_t index) {
            shown.push_back(index);
            EXPECT_EQ(PatternIndex(image), index);
        };
    }
    // Ticks while the player plays, at most `limit` times.
    int TickOut(int limit = 1000)
    {
        // The limit keeps a player that never stops from hanging the test. The count returned is
        // the number of ticks used.
        int n = 0;
        while (ticker->Active && n < limit) {
            player->Tick();
            ++n;
        }
        return n;
    }
    // Declared before the player and so destroyed after it: the directory outlives the player that
    // opened clips in it.
    TestDir dir;
    tManualTicker* ticker = nullptr;
    std::unique_ptr<tVideoPlayer> player;
    std::vector<tVideoPlayer::tMode> notices;
    std::vector<int64_t> shown;
};

using Mode = tVideoPlayer::tMode;

} // namespace

TEST_F(PlayerFixture, PlayToTheEndShowsEveryFrameAndNotifiesOnceStopped)
{
    EXPECT_EQ(player->Mode(), Mode::NotReady);
    player->Open(WritePatternClip(dir.Path("p.avi"), 10, tVideoCompressor::Uncompressed()));
    EXPECT_EQ(player->Mode(), Mode::Stopped);
    EXPECT_EQ(player->Length(), 10);
    player->Play(0, player->Length() - 1);
    EXPECT_EQ(player->Mode(), Mode::Playing);
    // 1000 ms / 25 frames a second.
    EXPECT_EQ(ticker->Interval, 40);
    EXPECT_TRUE(notices.empty());
    // Play shows frame 0 at once, so ten frames need nine ticks, and the ninth also stops the
    // player.
    EXPECT_EQ(TickOut(), 9);
    EXPECT_EQ(player->Mode(), Mode::Stopped);
    EXPECT_EQ(player->Position(), 9);
    EXPECT_EQ(notices, std::vector<Mode>({Mode::Stopped}));
    EXPECT_EQ(shown, std::vector<int64_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    player->Tick(); // a late tick after the end does nothing
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(PlayerFixture, PauseAndResumeGoOnFromWherePlaybackStood)
{
    player->Open(WritePatternClip(dir.Path("p.avi"), 10, tVideoCompressor::Uncompressed()));
    player->Play(2, 8);
    player->Tick();
    player->Tick();
    player->Pause();
    EXPECT_EQ(player->Mode(), Mode::Paused);
    EXPECT_FALSE(ticker->Active);
    EXPECT_EQ(player->Position(), 4);
    EXPECT_EQ(notices, std::vector<Mode>({Mode::Paused}));
    player->Tick(); // no ticks count while paused
    EXPECT_EQ(player->Position(), 4);
    player->Resume();
    EXPECT_EQ(player->Mode(), Mode::Playing);
    // From 4 to 8 takes four ticks. Resume does not show frame 4 again, as the list of shown
    // frames confirms.
    EXPECT_EQ(TickOut(), 4);
    EXPECT_EQ(player->Position(), 8);
    EXPECT_EQ(notices, std::vector<Mode>({Mode::Paused, Mode::Stopped}));
    EXPECT_EQ(shown, std::vector<int64_t>({2, 3, 4, 5, 6, 7, 8}));

    player->Play(3, 9);
    player->Stop();
    EXPECT_EQ(player->Mode(), Mode::Stopped);
    EXPECT_EQ(notices.back(), Mode::Stopped);
    player->Resume(); // only a paused player resumes
    EXPECT_EQ(player->Mode(), Mode::Stopped);
}

TEST_F(PlayerFixture, StepsAndSeeksStayInsideTheFileAndTheEndShowsTheLastFrame)
{
    player->Open(WritePatternClip(dir.Path("p.avi"), 10, tVideoCompressor::Uncompressed()));
    player->Seek(7);
    EXPECT_EQ(player->Position(), 7);
    player->Step(5);
    // 7 + 5 is held at the length, 10, one past the last frame. The picture shown there is frame
    // 9, but the next step counts back from 10 and lands on 7.
    EXPECT_EQ(player->Position(), 10);
    player->Step(-3);
    EXPECT_EQ(player->Position(), 7);
    player->Step(-30);
    EXPECT_EQ(player->Position(), 0);
    EXPECT_EQ(shown, std::vector<int64_t>({7, 9, 7, 0}));
    // Each seek or step gives one notice, even when it is cut short at an end.
    EXPECT_EQ(notices.size(), 4u);
    player->Play(player->Length(), player->Length()); // nothing to play: stops at once
    EXPECT_EQ(player->Mode(), Mode::Stopped);
    EXPECT_EQ(notices.size(), 5u);
    player->Close();
    EXPECT_EQ(player->Mode(), Mode::NotReady);
    EXPECT_THROW(player->Step(1), Exception);
}

TEST_F(PlayerFixture, MillisecondsConvertByScaleAndRate)
{
    player->Open(WritePatternClip(dir.Path("ntsc.avi"), 30, tVideoCompressor::Uncompressed(), {30000, 1001}));
    // Opening a clip does not start the ticker; its interval is set by Play.
    EXPECT_EQ(ticker->Interval, 0);
    struct tCase {
        int64_t Frames, Ms;
    };
    // A frame lasts 1001 / 30 = 33.37 ms and results are cut, not rounded: 29 frames are 967.63
    // ms, giving 967. The other way, 1000 ms is 29.97 frames, giving 29.
    for (const tCase c : {tCase{0, 0}, tCase{1, 33}, tCase{30, 1001}, tCase{29, 967}})
        EXPECT_EQ(player->FramesToMs(c.Frames), c.Ms) << c.Frames;
    EXPECT_EQ(player->MsToFrames(1001), 30);
    EXPECT_EQ(player->MsToFrames(1000), 29);
    player->SetTimeFormat(tVideoPlayer::tTimeFormat::Milliseconds);
    EXPECT_EQ(player->Length(), 1001);
    player->Seek(500);
    // 500 ms falls in frame 14 (14.985 cut), and the position is that frame's start, 467 ms, not
    // the 500 asked for.
    EXPECT_EQ(player->Position(), player->FramesToMs(14));
    EXPECT_EQ(shown.back(), 14);
    player->Play(0, 1001);
    EXPECT_EQ(ticker->Interval, 33);
}

TEST(VideoPlayer, PlaysOnItsOwnTimer)
{
    TestDir dir;
    tVideoPlayer player;
    int notices = 0;
    int64_t last = -1;
    player.OnNotify = [&] { ++notices; };
    player.OnFrame = [&](const QImage&, int64_t index) { last = index; };
    // At 100 frames a second a frame lasts 10 ms, so the clip ends long before the three-second
    // limit.
    player.Open(WritePatternClip(dir.Path("t.avi"), 5, tVideoCompressor::Uncompressed(), {100, 1}));
    player.Play(0, 4);
    // Waiting this way keeps the event loop running, so timer events can be delivered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices == 1; }, 3000));
    EXPECT_EQ(last, 4);
    EXPECT_EQ(player.Mode(), tVideoPlayer::tMode::Stopped);
}
