/*
 * Exercises live capture end to end: synthetic lavfi graphs stand in for a camera, a source is
 * started, polled for its latest picture, optionally recorded to an AVI, then stopped or left to
 * end by itself. Recordings are read back from a temporary folder after they are closed, so the
 * file is judged as well as the source's state. Further tests cover how devices are found or
 * substituted, and how a pacer turns timestamps into delays. Several checks depend on real time,
 * hence their wide tolerances.
 */
#include "VideoTestKit.h"
#include "platform/Exception.h"
#include "support/TestDir.h"
#include "video/AviReader.h"
#include "video/CaptureSource.h"
#include "video/VideoDevices.h"
#include "video/VideoPlayer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

tVideoDevice Camera(const QString& graph) { return {QStringLiteral("Тестовая камера"), tVideoDevice::tKind::Lavfi, graph}; }

// Polls until a picture is available or the time runs out, leaving it in frame. qWaitFor keeps the
// event loop turning meanwhile, which a plain sleep would not.
bool WaitForFrame(tCaptureSource& source, QImage& frame, int ms = 5000)
{
    return QTest::qWaitFor([&] { return source.LatestFrame(frame); }, ms);
}

} // namespace

TEST(CaptureSource, TestCameraGivesItsFirstFrameSoonAndStopsPromptly)
{
    tCaptureSource source(Camera("testsrc=size=640x480:rate=25"));
    QSignalSpy newFrames(&source, &tCaptureSource::NewFrame);
    QImage frame;
    EXPECT_FALSE(source.LatestFrame(frame));
    source.Start();
    EXPECT_TRUE(source.IsRunning());
    EXPECT_EQ(source.FrameSize(), QSize(640, 480));
    // av_cmp_q compares values, not fields, so an equal rate written as 50/2 would pass too.
    EXPECT_EQ(av_cmp_q(source.FrameRate(), AVRational{25, 1}), 0);
    ASSERT_TRUE(WaitForFrame(source, frame, 3000));
    EXPECT_EQ(frame.size(), QSize(640, 480));
    EXPECT_EQ(frame.format(), QImage::Format_RGB888);
    // The count gets its own wait, since a readable picture does not prove that the signal has
    // already been counted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return newFrames.count() > 0; }, 2000));

    QElapsedTimer timer;
    timer.start();
    source.Stop();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(source.IsRunning());
    // A requested stop leaves no error, unlike a device that ends by itself.
    EXPECT_TRUE(source.Error().isEmpty());
}

// Frames of one grey level each, changing every frame at a high rate: a copy taken while the
// thread replaces the frame must still be of one level throughout.
TEST(CaptureSource, LatestFrameIsNeverTorn)
{
    // Frame N has grey level N*37 mod 256: frame 6 gives 222, frame 7 gives 259 - 256 = 3.
    // Neighbouring frames therefore always differ, and a mix of two would show. Chroma 128 is
    // neutral, so the picture stays grey.
    tCaptureSource source(Camera("color=c=black:s=160x120:r=200,format=yuv420p,geq=lum='mod(N*37\\,256)':cb=128:cr=128"));
    source.Start();
    QImage frame;
    ASSERT_TRUE(WaitForFrame(source, frame));
    uint64_t previous = source.FrameCounter();
    int changes = 0;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(source.LatestFrame(frame));
        const QRgb first = frame.pixel(0, 0);
        // The first, middle and last pixels are compared, as a copy overwritten partway would
        // differ between them.
        EXPECT_EQ(frame.pixel(frame.width() - 1, frame.height() - 1), first);
        EXPECT_EQ(frame.pixel(frame.width() / 2, frame.height() / 2), first);
        const uint64_t now = source.FrameCounter();
        // Adds one for each poll that sees the counter moved, however far it moved. At 200 frames
        // a second a new frame is due every 5 ms, against polls at least 3 ms apart.
        changes += now != previous;
        previous = now;
        QTest::qWait(3);
    }
    EXPECT_GT(changes, 3) << "frames kept coming while read";
}

TEST(CaptureSource, RecordingOfAboutOneSecondHasAboutRateTimesTimeFrames)
{
    TestDir dir;
    tCaptureSource source(Camera("testsrc=size=160x120:rate=25"));
    source.Start();
    QImage frame;
    ASSERT_TRUE(WaitForFrame(source, frame));
    source.StartRecording(dir.Path("rec.avi"), tVideoCompressor::Uncompressed());
    EXPECT_TRUE(source.IsRecording());
    QTest::qWait(1000);
    source.StopRecording();
    EXPECT_FALSE(source.IsRecording());
    source.Stop();

    tAviReader reader(dir.Path("rec.avi"));
    EXPECT_EQ(reader.Info().dwWidth, 160u);
    EXPECT_EQ(reader.Info().dwRate, 25u);
    EXPECT_EQ(reader.Info().dwScale, 1u);
    // One second at 25/1 gives 25 frames; the tolerance accepts 17 to 33, as the wait is not
    // exact.
    EXPECT_NEAR(double(reader.FrameCount()), 25.0, 8.0);
    for (int64_t n = 0; n < reader.FrameCount(); ++n)
        EXPECT_EQ(reader.Frame(n).size(), QSize(160, 120));

    // And it plays through the player, every frame once.
    auto ticker = std::make_unique<videotest::tManualTicker>();
    // Taken before the move: the player then owns the ticker, and the reference reaches it only
    // while the player lives.
    videotest::tManualTicker& ticks = *ticker;
    tVideoPlayer player(std::move(ticker));
    int64_t frames = 0;
    // Only pictures of the right size count, so a dropped or misshapen frame lowers the total and
    // a repeated one raises it.
    player.OnFrame = [&](const QImage& image, int64_t) { frames += image.size() == QSize(160, 120); };
    player.Open(dir.Path("rec.avi"));
    player.Play(0, player.Length() - 1);
    while (ticks.Active)
        player.Tick();
    EXPECT_EQ(frames, reader.FrameCount());
}

// The device ends by itself (here a graph of 0.3 s): the thread ends, the recording is finished
// and readable, and the error stays as a value.
TEST(CaptureSource, DeviceEndingMidStreamFinishesTheRecording)
{
    TestDir dir;
    tCaptureSource source(Camera("testsrc=size=160x120:rate=25:duration=0.3"));
    QSignalSpy failed(&source, &tCaptureSource::Failed);
    source.Start();
    // Recording starts without waiting for a first picture, because the graph yields only about
    // 0.3 * 25 = 7 or 8 frames.
    source.StartRecording(dir.Path("cut.avi"), tVideoCompressor::Uncompressed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !source.IsRunning(); }, 3000));
    EXPECT_FALSE(source.Error().isEmpty());
    EXPECT_FALSE(source.IsRecording());
    // The interrupted recording reports an error even though its file is complete enough to read
    // below.
    EXPECT_FALSE(source.RecordingError().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 1000));
    tAviReader reader(dir.Path("cut.avi"));
    EXPECT_GE(reader.FrameCount(), 3);
    EXPECT_EQ(reader.Frame(reader.FrameCount() - 1).size(), QSize(160, 120));
    source.Stop(); // after the failure, a no-op that does not throw
}

TEST(CaptureSource, BadGraphOrUnwritableFileFailsWithAMessage)
{
    tCaptureSource bad(Camera("nosuchfilter=size=1x1"));
    try {
        bad.Start();
        FAIL() << "a bad graph started";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Не удаётся открыть устройство видеозахвата \"Тестовая камера\""))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(bad.IsRunning());

    tCaptureSource good(Camera("testsrc=size=160x120:rate=25"));
    good.Start();
    // A failed recording throws to the caller and must not leave the source marked as recording.
    EXPECT_THROW(good.StartRecording("/nonexistent-folder/x.avi", tVideoCompressor::Uncompressed()), Exception);
    EXPECT_FALSE(good.IsRecording());
}

TEST(VideoDevices, ScanFindsNoCaptureNodeInAnEmptyOrFakeFolder)
{
    TestDir dir;
    EXPECT_TRUE(ScanV4l2Devices(dir.Root()).empty());
    // These are ordinary files, so a name like that of a capture node must not be enough to be
    // listed.
    dir.Write("video0", "not a device");
    dir.Write("video12", {});
    dir.Write("media0", {});
    EXPECT_TRUE(ScanV4l2Devices(dir.Root()).empty());
    EXPECT_TRUE(ScanV4l2Devices(dir.Path("missing")).empty());
}

TEST(VideoDevices, TestCamerasComeFromTheEnvironment)
{
    // Graphs are separated by semicolons and blank pieces are dropped before numbering: smptebars
    // is the third piece but becomes camera 2.
    const std::vector<tVideoDevice> cameras = TestCameras("testsrc=size=640x480:rate=25; ;smptebars;");
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].Name, "Тестовая камера");
    EXPECT_EQ(cameras[0].Url, "testsrc=size=640x480:rate=25");
    EXPECT_EQ(cameras[1].Name, "Тестовая камера 2");
    EXPECT_EQ(cameras[1].Kind, tVideoDevice::tKind::Lavfi);

    TestDir empty;
    qputenv("VELTRANA_TEST_CAMERA", "testsrc");
    const std::vector<tVideoDevice> devices = tSystemVideoDevices(empty.Root()).Devices();
    // Unset before the assertions, since a failing ASSERT returns at once and would leave the
    // variable set for later tests.
    qunsetenv("VELTRANA_TEST_CAMERA");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].Name, "Тестовая камера");

    tFixedVideoDevices fixed({{"A", tVideoDevice::tKind::Lavfi, "testsrc"}});
    {
        // The substitution lasts for this block only; fixed is declared outside it and so outlives
        // its use.
        tScopedVideoDeviceSource use(fixed);
        EXPECT_EQ(tVideoDeviceList::Names(), QStringList({"A"}));
    }
    EXPECT_NE(&tVideoDeviceList::Source(), &fixed);
}

// A block of sound is handed on when its last sample is in, as a sound card hands it on, for the
// writer takes that moment for its last sample's time; a picture, lasting no time, at once.
TEST(CapturePacer, ABlockIsDueWhenItEnds)
{
    const AVRational sample{1, 44100};
    tPacer sound;
    // The block ends at sample 0 + 1024, and 1024/44100 s is 23220 microseconds. The tolerance
    // absorbs time that passes during the calls.
    EXPECT_NEAR(double(sound.Delay(0, sample, 1024)), 23220.0, 3000.0);
    // Due at 2048/44100 s, or 46440 microseconds. Delay reports the wait without sleeping, so
    // nearly all of it still remains.
    EXPECT_NEAR(double(sound.Delay(1024, sample, 1024)), 46440.0, 3000.0);
    tPacer picture;
    EXPECT_EQ(picture.Delay(0, AVRational{1, 25}), 0);
    EXPECT_NEAR(double(picture.Delay(1, AVRational{1, 25})), 40000.0, 3000.0);
}
