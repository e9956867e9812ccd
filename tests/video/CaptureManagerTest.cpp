/*
 * Drives TdxCaptureManager end to end without real hardware: FFmpeg filter strings stand in for
 * cameras and microphones, and recorded AVI files are read back to judge the result. A typical
 * test names its devices, calls ConstructGraph to bind them and start the picture, sets
 * FCaptureFileName, then calls StartCapture and StopCapture. StartCapture needs a graph already
 * built and rebuilds it, which RebuildCount makes visible. Recordings are checked through
 * tAviReader and, for sound, through ffmpeg itself. The property pages are modal, so their answers
 * are queued before the call that opens them.
 */
#include "VideoTestKit.h"
#include "support/TestDir.h"
#include "support/UiFixture.h"
#include "video/AviReader.h"
#include "video/DxCaptureManager.h"
#include "video/VideoPropertiesFM.h"

#include <QComboBox>
#include <cmath>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using videotest::tScopedCameras;
using videotest::tScopedEnv;

// The camera a test gets unless its body declares its own tScopedCameras, which then counts until
// the end of that scope.
const char* const kCamera = "testsrc=size=640x480:rate=25";

// Members are built in declaration order and destroyed in reverse, so each source exists before
// the scoped object that installs it and outlives it. Keep FSource above FUse and FAudioSource
// above FUseAudio when adding members.
class CaptureManagerTest : public tUiFixture {
protected:
    // Keeps the machine's own V4L2 nodes and sound devices out: only the test cameras and
    // microphones count.
    CaptureManagerTest()
        : FCameras(kCamera), FSource(ScanFolder.Root()), FUse(FSource), FMicrophones("VELTRANA_TEST_MICROPHONE", ""),
          FAudioSource([] { return std::vector<tAudioDevice>{}; }), FUseAudio(FAudioSource)
    {
    }

    // Polls GetFrame for up to five seconds, since the first picture arrives some time after
    // ConstructGraph returns. qWaitFor keeps the event loop running meanwhile. On success `frame`
    // holds the picture from the last call.
    static bool WaitForFrame(TdxCaptureManager& m, QImage& frame)
    {
        return QTest::qWaitFor([&] { return m.GetFrame(frame) == 0; }, 5000);
    }

    TestDir ScanFolder;
    QWidget Host;
    tScopedCameras FCameras;
    tSystemVideoDevices FSource;
    tScopedVideoDeviceSource FUse;
    // An empty list means no test microphone, so a manager here binds no sound device unless the
    // test sets the variable again.
    tScopedEnv FMicrophones;
    tSystemAudioDevices FAudioSource;
    tScopedAudioDeviceSource FUseAudio;
};

} // namespace

TEST_F(CaptureManagerTest, ListsAppendAfterNone)
{
    TdxCaptureManager m(&Host, {0, 0, 320, 240}, true);
    // Each list starts with the "none" entry, so the exact comparisons below also prove that the
    // Enum calls append and do not clear what the caller put there.
    QStringList video{kNoVideoDevice}, compressors{kNoVideoDevice}, audio{kNoVideoDevice}, audioCompressors{kNoVideoDevice};
    m.EnumVideoCaptureDevices(video);
    m.EnumVideoCompressDevices(compressors);
    m.EnumAudioCaptureDevices(audio);
    m.EnumAudioCompressDevices(audioCompressors);
    EXPECT_EQ(video, QStringList({"Отсутствует", "Тестовая камера"}));
    EXPECT_EQ(compressors, QStringList({"Отсутствует", "Motion JPEG", "MPEG-4 Part 2", "FFV1", "Huffyuv"}));
    EXPECT_EQ(audio, QStringList({"Отсутствует"})) << "no sound card and no test microphone";
    // A lower bound and not an exact list, because which sound compressors exist depends on the
    // FFmpeg build. It stands for the "none" entry and at least three more.
    ASSERT_GE(audioCompressors.size(), 4);
    EXPECT_EQ(audioCompressors.indexOf("Отсутствует"), 0);
    EXPECT_EQ(audioCompressors.lastIndexOf("Отсутствует"), 0) << "16-bit PCM is \"Отсутствует\" only";
    EXPECT_TRUE(audioCompressors.contains("MPEG Layer-2"));
    EXPECT_TRUE(audioCompressors.contains("IMA ADPCM"));
    EXPECT_EQ(m.RebuildCount(), 0) << "the constructor builds nothing";
    EXPECT_EQ(m.DisplayAudioCaptureDeviceProperty(&Host), E_FAIL_RESULT) << "no device bound";
    EXPECT_EQ(m.DisplayAudioCompressDeviceProperty(&Host), E_FAIL_RESULT) << "no compressor bound";
}

TEST_F(CaptureManagerTest, EmptyNameBindsTheFirstDeviceThatOpensAndPreviewsIt)
{
    // A semicolon separates cameras. The first cannot open, so the empty name must move on to the
    // second, whose name keeps its place in the list: "Тестовая камера 2".
    tScopedCameras cameras("nosuchfilter;testsrc=size=640x480:rate=25");
    TdxCaptureManager m(&Host, {10, 20, 320, 240}, true);
    ASSERT_EQ(m.ConstructGraph(true, true), 0);
    ASSERT_TRUE(m.VideoDevice().has_value());
    EXPECT_EQ(m.VideoDevice()->Name, "Тестовая камера 2");
    QImage frame;
    ASSERT_TRUE(WaitForFrame(m, frame));
    // GetFrame hands out the camera's own 640x480 picture, not one scaled to the 320x240 view.
    EXPECT_EQ(frame.size(), QSize(640, 480));
    EXPECT_EQ(frame.format(), QImage::Format_RGB888);
    ASSERT_NE(m.View(), nullptr);
    EXPECT_EQ(m.View()->parentWidget(), &Host);
    EXPECT_EQ(m.View()->geometry(), QRect(10, 20, 320, 240));
    // Painting lags behind the frames GetFrame already returns, so this waits for the view
    // separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.View()->Shown().isNull(); }, 3000)) << "the view paints frames";
}

TEST_F(CaptureManagerTest, NamesBindExactlyOrNothing)
{
    // A wrong letter case counts as another name. A name that matches nothing is no error:
    // ConstructGraph still returns 0 and leaves the manager without a camera.
    struct tCase {
        const char* Name;
        bool Bound;
    };
    for (const tCase c : {tCase{"Тестовая камера", true}, tCase{"тестовая камера", false}, tCase{"Отсутствует", false}}) {
        TdxCaptureManager m(&Host, {0, 0, 320, 240}, true);
        m.SetVideoCaptureDeviceName(c.Name);
        EXPECT_EQ(m.ConstructGraph(true, true), 0) << c.Name;
        EXPECT_EQ(m.VideoDevice().has_value(), c.Bound) << c.Name;
        if (c.Bound)
            continue;
        EXPECT_EQ(m.ShowPreviewWindow(), E_FAIL_RESULT);
        // The image starts non-null on purpose; otherwise isNull below would pass even if GetFrame
        // left its argument alone on failure.
        QImage frame(4, 4, QImage::Format_RGB888);
        EXPECT_EQ(m.GetFrame(frame), E_FAIL_RESULT);
        EXPECT_TRUE(frame.isNull()) << "emptied first";
    }
}

TEST_F(CaptureManagerTest, StartCaptureTwiceFailsWithoutARebuildAndStopWithoutCaptureDoesNothing)
{
    TdxCaptureManager m(&Host, {0, 0, 320, 240}, true);
    m.SetVideoCaptureDeviceName("Тестовая камера");
    ASSERT_EQ(m.ConstructGraph(true, true), 0);
    // Stopping while nothing records must leave the preview graph as it is, so the count stays at
    // the one build made by ConstructGraph.
    m.StopCapture();
    EXPECT_EQ(m.RebuildCount(), 1);
    m.FCaptureFileName = Home.Path("twice.avi");
    EXPECT_EQ(m.StartCapture(), 0);
    // Going from preview to recording costs one rebuild, 1 to 2. The second StartCapture has to be
    // refused before that step, so the count stays at 2 and the running recording is untouched.
    EXPECT_EQ(m.RebuildCount(), 2);
    EXPECT_TRUE(m.IsRecording());
    EXPECT_EQ(m.StartCapture(), E_FAIL_RESULT);
    EXPECT_EQ(m.RebuildCount(), 2);
    EXPECT_TRUE(m.IsRecording());
    m.StopCapture();
    EXPECT_FALSE(m.IsRecording());
    EXPECT_TRUE(m.IsRunning()) << "back to preview";
}

TEST_F(CaptureManagerTest, StartCaptureIntoAnUnwritableFolderFailsAndStopsThePipeline)
{
    TdxCaptureManager m(&Host, {0, 0, 320, 240}, true);
    m.SetVideoCaptureDeviceName("Тестовая камера");
    ASSERT_EQ(m.ConstructGraph(true, true), 0);
    // The parent folders do not exist, so the output file cannot be created. The failure also
    // takes down the preview that was running, and LastError carries the reason.
    m.FCaptureFileName = Home.Path("no/such/folder/x.avi");
    EXPECT_LT(m.StartCapture(), 0);
    EXPECT_FALSE(m.IsRunning());
    EXPECT_FALSE(m.LastError().isEmpty());
}

// About a second of recording with each compressor reads back at the camera's size and rate.
TEST_F(CaptureManagerTest, RecordingPerCompressorReadsBack)
{
    tScopedCameras cameras("testsrc=size=160x120:rate=25");
    QStringList names{kNoVideoDevice};
    // Serves just to list the compressors; it needs no host window and never builds a graph. The
    // list keeps its leading "none" entry, so recording without a compressor is tried as well.
    TdxCaptureManager probe(nullptr, {}, false);
    probe.EnumVideoCompressDevices(names);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = Home.Path(QStringLiteral("rec%1.avi").arg(names.indexOf(name)));
        {
            // The inner scope destroys the manager before the file is read, so nothing still holds
            // it open.
            TdxCaptureManager m(&Host, {0, 0, 160, 120}, true);
            m.SetVideoCompressDeviceName(name);
            ASSERT_EQ(m.ConstructGraph(true, true), 0);
            m.FCaptureFileName = file;
            ASSERT_EQ(m.StartCapture(), 0);
            QTest::qWait(600);
            m.StopCapture();
        }
        tAviReader reader(file);
        EXPECT_EQ(reader.Info().dwWidth, 160u);
        EXPECT_EQ(reader.Info().dwRate, 25u);
        // 600 ms at 25 frames a second is 15 frames. The tolerance of 7 accepts 8 to 22, as
        // start-up and timer delays vary with the load of the machine.
        EXPECT_NEAR(double(reader.FrameCount()), 15.0, 7.0);
        // Reading the last frame shows that the end of the file is complete, not just its header.
        EXPECT_EQ(reader.Frame(reader.FrameCount() - 1).size(), QSize(160, 120));
    }
}

TEST_F(CaptureManagerTest, DestroyedMidRecordingFinishesTheFile)
{
    const QString file = Home.Path("mid.avi");
    {
        TdxCaptureManager m(&Host, {0, 0, 320, 240}, true);
        ASSERT_EQ(m.ConstructGraph(true, true), 0);
        m.FCaptureFileName = file;
        ASSERT_EQ(m.StartCapture(), 0);
        // Waits for three recorded slots and then leaves the scope without StopCapture, so the
        // destructor alone has to finish the file.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.Source()->RecordedSlots() >= 3; }, 5000));
    }
    tAviReader reader(file);
    EXPECT_GE(reader.FrameCount(), 2);
    EXPECT_EQ(reader.Frame(reader.FrameCount() - 1).size(), QSize(640, 480));
}

TEST_F(CaptureManagerTest, SourceDyingWhileRecordingFinishesTheFileAndGetFrameFails)
{
    // The camera ends by itself after 0.3 s, about 7 frames at 25 a second. The test asks for at
    // least 3 of them.
    tScopedCameras cameras("testsrc=size=160x120:rate=25:duration=0.3");
    TdxCaptureManager m(&Host, {0, 0, 160, 120}, true);
    ASSERT_EQ(m.ConstructGraph(true, true), 0);
    m.FCaptureFileName = Home.Path("dying.avi");
    ASSERT_EQ(m.StartCapture(), 0);
    // No StopCapture is called: the manager has to notice the end of the source, close the file
    // and drop out of the running state unaided. The file is read below while the manager is still
    // alive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.IsRunning(); }, 3000));
    QImage frame;
    EXPECT_EQ(m.GetFrame(frame), E_FAIL_RESULT);
    EXPECT_TRUE(frame.isNull());
    EXPECT_FALSE(m.IsRecording());
    tAviReader reader(Home.Path("dying.avi"));
    EXPECT_GE(reader.FrameCount(), 3);
}

TEST_F(CaptureManagerTest, PinPageNeedsADeviceAndItsChoiceHoldsAfterTheRebuild)
{
    // With no camera bound the page must refuse at once; the count of 1 is the build made by
    // ConstructGraph just above.
    TdxCaptureManager none(&Host, {0, 0, 320, 240}, true);
    none.SetVideoCaptureDeviceName(kNoVideoDevice);
    none.ConstructGraph(true, true);
    EXPECT_EQ(none.DisplayVideoCapturePinPropertyPage(&Host), E_FAIL_RESULT);
    EXPECT_EQ(none.RebuildCount(), 1) << "no rebuild";
    EXPECT_EQ(none.DisplayVideoCaptureDeviceProperty(&Host), E_FAIL_RESULT);

    TdxCaptureManager m(&Host, {0, 0, 320, 240}, true);
    ASSERT_EQ(m.ConstructGraph(true, true), 0);
    // The page opens on what the camera streams, though no format was asked for.
    Prompts.AnswerDialog([](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>("cbFormat");
        // EXPECT and an early return are used because the ASSERT macros return void and cannot
        // stand in a lambda that returns int. Rejecting also closes the dialog, so the test does
        // not hang.
        EXPECT_NE(combo, nullptr);
        if (!combo)
            return int(QDialog::Rejected);
        EXPECT_EQ(combo->currentText(), "640x480, 25 кадр/с");
        combo->setCurrentIndex(combo->findText("320x240, 15 кадр/с"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(m.DisplayVideoCapturePinPropertyPage(&Host), 0);
    // Accepting a new format rebuilds the graph, as the camera has to be opened again at 320x240
    // and 15 frames a second.
    EXPECT_EQ(m.RebuildCount(), 2);
    EXPECT_TRUE(m.IsRunning());
    QImage frame;
    ASSERT_TRUE(WaitForFrame(m, frame));
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(m.Source()->FrameRate().num, 15);
    // OK alone keeps the format the camera runs.
    QString shown;
    Prompts.AnswerDialog([&shown](QDialog& d) {
        // `shown` is captured by reference and filled while the modal page is open, so it can be
        // checked after the Display call returns.
        shown = d.findChild<QComboBox*>("cbFormat")->currentText();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(m.DisplayVideoCapturePinPropertyPage(&Host), 0);
    EXPECT_EQ(shown, "320x240, 15 кадр/с");
    // The test camera names no pixel format, hence the empty third field.
    EXPECT_EQ(m.CaptureFormat(), tCaptureFormat({QSize(320, 240), {15, 1}, {}}));
    EXPECT_EQ(m.DisplayVideoCaptureDeviceProperty(&Host), E_FAIL_RESULT) << "the test camera has no controls";
}

// Exercises the page alone, with a made-up list of formats and no capture manager.
TEST(CapturePinPage, OpensOnTheRunningFormatAndAddsItWhenTheListLacksIt)
{
    const std::vector<tFormatChoice> choices{{{QSize(640, 480), {30, 1}, "yuyv422"}},
                                             {{QSize(640, 480), {15, 1}, "yuyv422"}},
                                             {{QSize(1280, 720), {30, 1}, "mjpeg"}}};
    const struct {
        tCaptureFormat Running;
        QString Shown;
        // Entries expected in the box: 3 when the running format matches a choice, 4 when it had
        // to be added. 30000/1000 equals 30/1, so rates compare by value and that case stays at 3,
        // while 800x600 is not in the list and makes 4.
        int Count;
    } cases[] = {
        {{QSize(640, 480), {15, 1}, "yuyv422"}, "640x480, 15 кадр/с, yuyv422", 3},
        // One rate named two ways.
        {{QSize(1280, 720), {30000, 1000}, "mjpeg"}, "1280x720, 30 кадр/с, mjpeg", 3},
        {{QSize(800, 600), {20, 1}, "yuyv422"}, "800x600, 20 кадр/с, yuyv422", 4},
        {{}, "640x480, 30 кадр/с, yuyv422", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown.toStdString());
        TfmCapturePin page(nullptr, "Камера", choices, c.Running);
        EXPECT_EQ(page.cbFormat->currentText(), c.Shown);
        EXPECT_EQ(page.cbFormat->count(), c.Count);
        // The last case has no running format. Its default QSize is invalid, so the page falls
        // back to the first choice and there is no size to compare.
        if (c.Running.Size.isValid()) {
            EXPECT_EQ(page.Format().Size, c.Running.Size);
        }
    }
}

TEST_F(CaptureManagerTest, CompressorPageEditsTheOptionsOfCompressorsThatHaveThem)
{
    TdxCaptureManager m(&Host, {0, 0, 320, 240}, false);
    // Neither of these has options to edit, so the page fails without opening a dialog; no answer
    // is queued for them.
    for (const char* name : {"Отсутствует", "FFV1"}) {
        m.SetVideoCompressDeviceName(name);
        m.ConstructGraph(false, false);
        EXPECT_EQ(m.DisplayVideoCompressDeviceProperty(&Host), E_FAIL_RESULT) << name;
    }
    m.SetVideoCompressDeviceName("Motion JPEG");
    // A compressor name set earlier takes effect at the next ConstructGraph, even with both flags
    // false.
    m.ConstructGraph(false, false);
    Prompts.AnswerDialog([](QDialog& d) {
        // The editors are found by object name, numbered from 0 in the order of the options.
        auto* spin = d.findChild<QSpinBox*>("ed0");
        EXPECT_NE(spin, nullptr);
        if (spin)
            spin->setValue(40);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(m.DisplayVideoCompressDeviceProperty(&Host), 0);
    // The accepted value lands in the manager's own compressor list, where later recordings with
    // this compressor can find it.
    EXPECT_EQ(m.Compressors().Find("Motion JPEG")->Option("quality", 0), 40);
}

namespace {

const char* const kMicrophone = "sine=frequency=440:sample_rate=44100";

// Hashes the whole pixel buffer, including any padding Qt puts at the end of a row. With three
// bytes a pixel a 160-pixel row takes 480 bytes, a multiple of 4, so it has none; a width such as
// 161 would add a byte to each row and change the hash.
QByteArray FrameHash(const QImage& image)
{
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()),
                                    QCryptographicHash::Md5)
        .toHex();
}

} // namespace

TEST_F(CaptureManagerTest, TestMicrophonesComeAfterTheMachineDevices)
{
    tScopedEnv microphones("VELTRANA_TEST_MICROPHONE", "sine=frequency=440;sine=frequency=880");
    // Replaces the fixture's empty machine list with two fixed devices, so the order of the result
    // can be compared exactly. `machine` is declared before `use` and so outlives it.
    const tSystemAudioDevices machine([] {
        return std::vector<tAudioDevice>{{"HDA Intel PCH, ALC892 Analog", tAudioDevice::tKind::Alsa, "plughw:CARD=PCH,DEV=0"},
                                         {"USB Microphone", tAudioDevice::tKind::Alsa, "plughw:CARD=Mic,DEV=0"}};
    });
    tScopedAudioDeviceSource use(machine);
    TdxCaptureManager m(&Host, {0, 0, 320, 240}, true);
    QStringList audio{kNoVideoDevice};
    m.EnumAudioCaptureDevices(audio);
    EXPECT_EQ(audio, QStringList({"Отсутствует", "HDA Intel PCH, ALC892 Analog", "USB Microphone", "Тестовый микрофон",
                                  "Тестовый микрофон 2"}));

    // Without sound cards ALSA has nothing to offer, and saying so is no error.
    const std::vector<tAudioDevice> real = MachineAudioDevices();
    // The real list differs from machine to machine and may be empty, so just properties that hold
    // anywhere are checked: no blank names or addresses, and no ALSA device where /dev/snd is
    // missing.
    for (const tAudioDevice& device : real) {
        EXPECT_FALSE(device.Name.isEmpty());
        EXPECT_FALSE(device.Url.isEmpty());
        if (!QFileInfo::exists("/dev/snd")) {
            EXPECT_NE(device.Kind, tAudioDevice::tKind::Alsa) << device.Url.toStdString();
        }
    }
}

TEST_F(CaptureManagerTest, SoundDevicesBindByTheNameRules)
{
    // Two microphones, of which the first cannot open. This separates the empty name, which skips
    // to one that works, from an exact name, which does not.
    tScopedEnv microphones("VELTRANA_TEST_MICROPHONE", QByteArray("nosuchfilter;") + kMicrophone);
    struct tCase {
        const char* Name;
        const char* Bound; // null: none
        bool Fails;
    };
    // The last case names the broken microphone exactly: the device counts as bound, yet
    // ConstructGraph fails. An unknown name, by contrast, binds nothing and succeeds.
    for (const tCase c : {tCase{"", "Тестовый микрофон 2", false}, tCase{"Отсутствует", nullptr, false},
                          tCase{"тестовый микрофон 2", nullptr, false}, tCase{"Тестовый микрофон", "Тестовый микрофон", true}}) {
        SCOPED_TRACE(c.Name);
        TdxCaptureManager m(&Host, {0, 0, 320, 240}, true);
        m.SetAudioCaptureDeviceName(c.Name);
        const int rc = m.ConstructGraph(true, true);
        EXPECT_EQ(rc, c.Fails ? E_FAIL_RESULT : 0);
        ASSERT_EQ(m.AudioDevice().has_value(), c.Bound != nullptr);
        if (c.Bound) {
            EXPECT_EQ(m.AudioDevice()->Name, c.Bound);
        }
        if (c.Fails) {
            EXPECT_TRUE(m.LastError().startsWith("Не удаётся открыть устройство звукозаписи \"Тестовый микрофон\""))
                << m.LastError().toStdString();
            // A named microphone that will not open stops the picture too.
            EXPECT_FALSE(m.IsRunning());
            continue;
        }
        EXPECT_TRUE(m.IsRunning()) << "the picture runs with or without sound";
        if (!c.Bound)
            continue;
        // No loudspeaker here: the preview goes on silent, the microphone is still heard.
        ASSERT_NE(m.AudioSource(), nullptr);
        EXPECT_TRUE(m.AudioSource()->IsMonitoring());
        // 44100 / 5 is 8820 samples, a fifth of a second of sound, enough to show that samples
        // keep arriving.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m.AudioSource()->SampleCounter() > 44100 / 5; }, 3000));
        EXPECT_EQ(m.AudioSource()->Format(), (tAudioFormat{44100, 1}));

        // The bound device stays until a rebuild resets it.
        m.SetAudioCaptureDeviceName(kNoVideoDevice);
        // The second flag decides whether the sound device is chosen anew. With false the old
        // microphone stays although the name now says none; with true, two lines below, it is
        // released.
        EXPECT_EQ(m.ConstructGraph(true, false), 0);
        EXPECT_TRUE(m.AudioDevice().has_value());
        EXPECT_EQ(m.ConstructGraph(false, true), 0);
        EXPECT_FALSE(m.AudioDevice().has_value());
    }
}

// Two seconds of the test camera and the test microphone: one video and one audio stream that last
// as long within a frame, and our reader gives every frame ffmpeg decodes, in its slot, exactly.
TEST_F(CaptureManagerTest, RecordingWritesPictureAndSoundThatAgree)
{
    tScopedCameras cameras("testsrc=size=160x120:rate=25");
    tScopedEnv microphones("VELTRANA_TEST_MICROPHONE", kMicrophone);
    const QString file = Home.Path("both.avi");
    {
        TdxCaptureManager m(&Host, {0, 0, 160, 120}, true);
        ASSERT_EQ(m.ConstructGraph(true, true), 0);
        ASSERT_TRUE(m.AudioDevice().has_value()) << "an empty name binds the first sound device";
        m.FCaptureFileName = file;
        ASSERT_EQ(m.StartCapture(), 0);
        QTest::qWait(2000);
        m.StopCapture();
        EXPECT_TRUE(m.LastError().isEmpty()) << m.LastError().toStdString();
    }
    const std::vector<videotest::tProbedStream> streams = videotest::ProbeStreams(file);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].Type, "video");
    EXPECT_EQ(streams[1].Type, "audio");
    EXPECT_EQ(streams[1].Codec, "pcm_s16le");
    EXPECT_NEAR(streams[0].Duration, 2.0, 0.5);
    // Both streams must end within one frame, 0.04 s at 25 a second; the extra 0.0005 absorbs
    // rounding in the probed durations.
    EXPECT_NEAR(streams[1].Duration, streams[0].Duration, 0.04 + 0.0005);

    const std::vector<std::pair<int64_t, QByteArray>> decoded = videotest::FFmpegFrameHashes(file);
    // Two seconds give about 50 frames; 30 leaves room for a slow start and for slots that ffmpeg
    // does not return as frames of their own.
    ASSERT_GE(decoded.size(), 30u);
    tAviReader reader(file);
    EXPECT_EQ(reader.FrameCount(), std::llround(streams[0].Duration * 25));
    // Index of the next decoded frame not yet matched to a slot.
    size_t next = 0;
    QByteArray expected;
    for (int64_t slot = 0; slot < reader.FrameCount(); ++slot) {
        // A slot for which ffmpeg returns no frame repeats the picture before it. With decoded
        // frames at slots 0 and 2, slot 1 is compared with the hash of slot 0 and `next` moves on
        // at slot 2.
        if (next < decoded.size() && decoded[next].first == slot)
            expected = decoded[next++].second;
        ASSERT_EQ(FrameHash(reader.Frame(slot)), expected) << "slot " << slot;
    }
    // A decoded frame out of order or past the reader's last slot would hold `next` back and show
    // up here.
    EXPECT_EQ(next, decoded.size()) << "every decoded frame has its slot";
}

TEST_F(CaptureManagerTest, SoundDeviceEndingMidRecordingEndsTheRecordingCleanly)
{
    tScopedCameras cameras("testsrc=size=160x120:rate=25");
    // The microphone falls silent for good after 0.6 s while the camera goes on.
    tScopedEnv microphones("VELTRANA_TEST_MICROPHONE", "sine=frequency=440:sample_rate=22050:duration=0.6");
    const QString file = Home.Path("ended.avi");
    TdxCaptureManager m(&Host, {0, 0, 160, 120}, true);
    ASSERT_EQ(m.ConstructGraph(true, true), 0);
    m.FCaptureFileName = file;
    ASSERT_EQ(m.StartCapture(), 0);
    // Nobody calls StopCapture, so the end of the sound must end the recording by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.IsRecording(); }, 5000));
    EXPECT_TRUE(m.AudioSource()->Error().contains("перестало передавать звук")) << m.AudioSource()->Error().toStdString();
    EXPECT_TRUE(m.IsRunning()) << "the picture goes on";
    const std::vector<videotest::tProbedStream> streams = videotest::ProbeStreams(file);
    ASSERT_EQ(streams.size(), 2u);
    // The file keeps the sound up to the point where the device ended, and the picture is held to
    // the same length within one frame.
    EXPECT_NEAR(streams[1].Duration, 0.6, 0.1);
    EXPECT_NEAR(streams[1].Duration, streams[0].Duration, 0.04 + 0.0005);
    tAviReader reader(file);
    // 0.6 s at 25 frames a second is 15 frames; 10 leaves room for a late start.
    ASSERT_GE(reader.FrameCount(), 10);
    EXPECT_EQ(reader.Frame(reader.FrameCount() - 1).size(), QSize(160, 120));
    // The recording has already ended, so this has to be harmless.
    m.StopCapture();
}

TEST_F(CaptureManagerTest, SoundPagesSetTheFormatAndTheBitRate)
{
    tScopedEnv microphones("VELTRANA_TEST_MICROPHONE", kMicrophone);
    TdxCaptureManager m(&Host, {0, 0, 320, 240}, true);
    m.SetAudioCompressDeviceName("IMA ADPCM");
    ASSERT_EQ(m.ConstructGraph(true, true), 0);
    EXPECT_EQ(m.DisplayAudioCompressDeviceProperty(&Host), E_FAIL_RESULT) << "no bit rate to choose";

    // Queues the answer for the next sound page: `first` goes into box ed0 and `second` into ed1,
    // and a value of 0 or less leaves its box alone. The inner lambda copies both values because
    // it runs after `choose` has returned.
    const auto choose = [this](int first, int second) {
        Prompts.AnswerDialog([=](QDialog& d) {
            int i = 0;
            for (const int value : {first, second}) {
                auto* combo = d.findChild<QComboBox*>(QStringLiteral("ed%1").arg(i++));
                EXPECT_NE(combo, nullptr);
                if (combo && value > 0)
                    combo->setCurrentIndex(combo->findData(value));
            }
            return int(QDialog::Accepted);
        });
    };
    choose(22050, 1);
    // Taken just before the page opens, so the check does not depend on how many builds came
    // earlier.
    const int builds = m.RebuildCount();
    EXPECT_EQ(m.DisplayAudioCaptureDeviceProperty(&Host), 0);
    EXPECT_EQ(m.RebuildCount(), builds + 1) << "the device opens again in its new format";
    ASSERT_NE(m.AudioSource(), nullptr);
    EXPECT_EQ(m.AudioSource()->Format(), (tAudioFormat{22050, 1}));

    m.SetAudioCompressDeviceName("MPEG Layer-2");
    // Both flags are false, so the microphone stays bound in its new 22050 Hz format while the
    // compressor changes. The bit rates offered below depend on that rate.
    ASSERT_EQ(m.ConstructGraph(false, false), 0);
    // At 22.05 kHz the page offers only what MPEG-2 audio takes there, and shows the 192 kbit/s
    // set so far as the nearest of those.
    Prompts.AnswerDialog([](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>("ed0");
        EXPECT_NE(combo, nullptr);
        if (!combo)
            return int(QDialog::Rejected);
        QList<int> offered;
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemData(i).toInt();
        EXPECT_EQ(offered, QList<int>({8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}));
        // 192 is above the highest rate offered, so the nearest one is 160.
        EXPECT_EQ(combo->currentData().toInt(), 160);
        combo->setCurrentIndex(combo->findData(64));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(m.DisplayAudioCompressDeviceProperty(&Host), 0);
    EXPECT_EQ(m.AudioCompressors().Find("MPEG Layer-2")->BitRate, 64);
}

namespace {

// Flashes and beeps once a second, from 0.6 s (the camera's frame 15) for 0.2 s: the test camera
// and the test microphone as one clapperboard.
const char* const kFlashingCamera =
    "color=c=black:size=160x120:rate=25,format=yuv420p,geq=lum='if(between(mod(T,1),0.59,0.79),235,16)':cb=128:cr=128";
// The beep begins at 0.59 s, while the first frame inside the same window comes at 0.60 s. About
// 10 ms of the 40 ms the comparison allows are therefore there from the start.
const char* const kBeepingMicrophone =
    "aevalsrc=exprs='if(between(mod(t,1),0.59,0.79),0.8*sin(2*PI*1000*t),0)':s=44100";

// The times of the frames of `file` that are bright after a dark one, seconds.
std::vector<double> FlashOnsets(const QString& file)
{
    tAviReader reader(file);
    // Seconds per frame: a scale of 1 and a rate of 25 give 0.04.
    const double frame = double(reader.Info().dwScale) / reader.Info().dwRate;
    std::vector<double> onsets;
    // Starts dark, so a first frame that is already bright counts as an onset at 0.
    bool lit = false;
    for (int i = 0; i < reader.FrameCount(); ++i) {
        const QImage picture = reader.Frame(i);
        // The whole picture changes at once, so the centre pixel is enough. Its luma is 235 lit
        // and 16 dark, far from the threshold of 128 even after lossy compression.
        const bool bright = qGray(picture.pixel(picture.width() / 2, picture.height() / 2)) > 128;
        if (bright && !lit)
            onsets.push_back(i * frame);
        lit = bright;
    }
    return onsets;
}

constexpr int kDecodedRate = 44100;

// The sound of `file` as ffmpeg decodes it, mono at kDecodedRate; empty when it cannot.
std::vector<int16_t> DecodedSound(const QString& file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-map", "0:a:0", "-ac", "1", "-ar",
                                            QString::number(kDecodedRate), "-f", "s16le", "-"});
    // An ffmpeg that is missing, takes over 30 seconds or reports an error gives an empty result,
    // which the callers' size checks turn into a failure.
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray pcm = ffmpeg.readAllStandardOutput();
    // Reads the s16le bytes as native integers, which fits a little-endian machine. The pointer
    // goes into `pcm`, so the samples are copied out before it is destroyed.
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
    return std::vector<int16_t>(samples, samples + pcm.size() / 2);
}

// The times at which the sound of `file`, as ffmpeg decodes it, turns loud after a tenth of a
// second of silence, seconds.
std::vector<double> BeepOnsets(const QString& file)
{
    constexpr int kRate = kDecodedRate;
    std::vector<double> onsets;
    const std::vector<int16_t> sound = DecodedSound(file);
    const int16_t* samples = sound.data();
    const qsizetype count = qsizetype(sound.size());
    // Index just after the last loud sample, or 0 before the first one.
    qsizetype quietSince = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (std::abs(samples[i]) <= 3000)
            continue;
        // A sine drops below the threshold around each zero crossing, but for a few samples, far
        // fewer than the 4410 asked for here, so one beep gives one onset. A beep at 0.59 s starts
        // near sample 26019 after silence from 0 and is counted; sound that is loud within the
        // first tenth of a second is not.
        if (i - quietSince >= kRate / 10)
            onsets.push_back(double(i) / kRate);
        quietSince = i + 1;
    }
    return onsets;
}

// When the test device `kind` ("camera", "microphone") last started, by the log; seconds.
double LastStart(const QString& log, const QString& kind)
{
    // The log gains a line whenever a test device starts, and each rebuild may start it again. The
    // loop keeps the last match, turned from microseconds into seconds, or -1 when there is none.
    const QRegularExpression line(QStringLiteral("Test %1 \"[^\"]*\" starts at (\\d+) us").arg(kind));
    double start = -1;
    for (auto it = line.globalMatch(log); it.hasNext();)
        start = it.next().captured(1).toDouble() / 1e6;
    return start;
}

} // namespace

// A clap in front of the camera and the microphone at once: through the capture manager, with each
// sound compressor, the flash and the beep come out of the file within one frame of each other. The
// test devices clap at the same time after each started, and a busy machine may start one later
// than the other: the beep comes out as much after the flash as the microphone started after the
// camera.
TEST_F(CaptureManagerTest, PictureAndSoundOfOneMomentStayTogether)
{
    tScopedCameras cameras(kFlashingCamera);
    tScopedEnv microphones("VELTRANA_TEST_MICROPHONE", kBeepingMicrophone);
    // Asked just for which compressors this FFmpeg has; the manager keeps its own list.
    tAudioCompressorList available;
    for (const QString& name : {QString(kNoVideoDevice), QStringLiteral("MPEG Layer-3"), QStringLiteral("MPEG Layer-2"),
                                QStringLiteral("IMA ADPCM")}) {
        if (name != kNoVideoDevice && !available.Find(name))
            continue; // not built into this FFmpeg
        SCOPED_TRACE(name.toStdString());
        const QString file = Home.Path(QStringLiteral("clap%1.avi").arg(name.size()));
        double skew = 0;
        {
            TdxCaptureManager m(nullptr, {}, false);
            m.SetAudioCompressDeviceName(name);
            ASSERT_EQ(m.ConstructGraph(true, true), 0);
            ASSERT_TRUE(m.AudioDevice().has_value());
            m.FCaptureFileName = file;
            ASSERT_EQ(m.StartCapture(), 0);
            // 50 slots are two seconds, long enough for the claps at 0.6 s and 1.6 s.
            ASSERT_TRUE(QTest::qWaitFor([&] { return m.Source()->RecordedSlots() >= 50; }, 10000));
            // Read while the recording still runs, so the last start of each device in the log
            // belongs to this recording and not to anything started after the stop.
            const QString log = LogText();
            skew = LastStart(log, QStringLiteral("microphone")) - LastStart(log, QStringLiteral("camera"));
            m.StopCapture();
            ASSERT_EQ(m.LastRecording().Failure, "");
        }
        // The claps repeat each second. With a skew below half of that, flash i and beep i belong
        // to the same clap and can be compared by index.
        ASSERT_LT(std::abs(skew), 0.5);
        const std::vector<double> flashes = FlashOnsets(file);
        const std::vector<double> beeps = BeepOnsets(file);
        ASSERT_GE(flashes.size(), 1u);
        ASSERT_EQ(beeps.size(), flashes.size());
        // A positive skew means that the microphone started later, so its beep sits that much
        // later in the file. With a skew of 0.02, a flash at 0.60 and a beep at 0.63 differ by
        // 0.01, within the 0.04 of one frame.
        for (size_t i = 0; i < flashes.size(); ++i)
            EXPECT_LT(std::abs(beeps[i] - flashes[i] - skew), 0.04)
                << "flash at " << flashes[i] << " s, beep at " << beeps[i] << " s, the microphone started " << skew
                << " s after the camera";
    }
}

// A microphone that hands on its sound in blocks of a fifth of a second, sounding throughout: the
// recording holds what it heard up to the stop (its last block comes after the stop and is cut
// there), so the sound is silent at most where the picture's last frame outlasts the stop.
TEST_F(CaptureManagerTest, TheSoundGoesOnUpToTheStop)
{
    tScopedCameras cameras("testsrc=size=160x120:rate=25");
    // 8820 samples at 44100 Hz make the block of 0.2 s.
    tScopedEnv microphones("VELTRANA_TEST_MICROPHONE", "sine=frequency=440:sample_rate=44100:samples_per_frame=8820");
    // The lengths differ by amounts that are not whole blocks of 200 ms, so the stop falls at
    // different points within a block and the last one is cut at different places.
    for (const int ms : {1000, 1070, 1130}) {
        SCOPED_TRACE(ms);
        const QString file = Home.Path(QStringLiteral("tail%1.avi").arg(ms));
        {
            TdxCaptureManager m(nullptr, {}, false);
            ASSERT_EQ(m.ConstructGraph(true, true), 0);
            ASSERT_TRUE(m.AudioDevice().has_value());
            m.FCaptureFileName = file;
            ASSERT_EQ(m.StartCapture(), 0);
            QTest::qWait(ms);
            m.StopCapture();
            ASSERT_EQ(m.LastRecording().Failure, "");
        }
        const std::vector<int16_t> sound = DecodedSound(file);
        ASSERT_GT(sound.size(), size_t(kDecodedRate / 2));
        // Walks back from the end to the last sample of at least 1000. If the whole recording were
        // silent, `loud` would reach 0 and the tail would be its full length.
        size_t loud = sound.size();
        while (loud > 0 && std::abs(sound[loud - 1]) < 1000)
            --loud;
        // The limit below is 40 ms for the last frame, up to 20 ms for moving it to its nearest
        // slot, and 5 ms to spare.
        const double silentTail = double(sound.size() - loud) / kDecodedRate;
        // The last frame lasts a frame from when it came, and is put at its nearest slot.
        EXPECT_LE(silentTail, 0.065) << "of " << double(sound.size()) / kDecodedRate << " s";
    }
}
