#include "VideoTestKit.h"
#include "support/TestDir.h"
#include "support/UiFixture.h"
#include "video/AviReader.h"
#include "video/DxCaptureManager.h"
#include "video/VideoPropertiesFM.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using videotest::tScopedCameras;

const char* const kCamera = "testsrc=size=640x480:rate=25";

class CaptureManagerTest : public tUiFixture {
protected:
    // Keeps the machine's own V4L2 nodes out: only the test cameras count.
    CaptureManagerTest() : FCameras(kCamera), FSource(ScanFolder.Root()), FUse(FSource) {}

    static bool WaitForFrame(TdxCaptureManager& m, QImage& frame)
    {
        return QTest::qWaitFor([&] { return m.GetFrame(frame) == 0; }, 5000);
    }

    TestDir ScanFolder;
    QWidget Host;
    tScopedCameras FCameras;
    tSystemVideoDevices FSource;
    tScopedVideoDeviceSource FUse;
};

} // namespace

TEST_F(CaptureManagerTest, ListsAppendAfterNoneAndAudioListsStayEmpty)
{
    TdxCaptureManager m(&Host, {0, 0, 320, 240}, true);
    QStringList video{kNoVideoDevice}, compressors{kNoVideoDevice}, audio{kNoVideoDevice};
    m.EnumVideoCaptureDevices(video);
    m.EnumVideoCompressDevices(compressors);
    m.EnumAudioCaptureDevices(audio);
    m.EnumAudioCompressDevices(audio);
    EXPECT_EQ(video, QStringList({"Отсутствует", "Тестовая камера"}));
    EXPECT_EQ(compressors, QStringList({"Отсутствует", "Motion JPEG", "MPEG-4 Part 2", "FFV1", "Huffyuv"}));
    EXPECT_EQ(audio, QStringList({"Отсутствует"}));
    EXPECT_EQ(m.RebuildCount(), 0) << "the constructor builds nothing";
    EXPECT_EQ(m.DisplayAudioCaptureDeviceProperty(&Host), E_FAIL_RESULT);
    EXPECT_EQ(m.DisplayAudioCompressDeviceProperty(&Host), E_FAIL_RESULT);
}

TEST_F(CaptureManagerTest, EmptyNameBindsTheFirstDeviceThatOpensAndPreviewsIt)
{
    tScopedCameras cameras("nosuchfilter;testsrc=size=640x480:rate=25");
    TdxCaptureManager m(&Host, {10, 20, 320, 240}, true);
    ASSERT_EQ(m.ConstructGraph(true, true), 0);
    ASSERT_TRUE(m.VideoDevice().has_value());
    EXPECT_EQ(m.VideoDevice()->Name, "Тестовая камера 2");
    QImage frame;
    ASSERT_TRUE(WaitForFrame(m, frame));
    EXPECT_EQ(frame.size(), QSize(640, 480));
    EXPECT_EQ(frame.format(), QImage::Format_RGB888);
    ASSERT_NE(m.View(), nullptr);
    EXPECT_EQ(m.View()->parentWidget(), &Host);
    EXPECT_EQ(m.View()->geometry(), QRect(10, 20, 320, 240));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.View()->Shown().isNull(); }, 3000)) << "the view paints frames";
}

TEST_F(CaptureManagerTest, NamesBindExactlyOrNothing)
{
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
    m.StopCapture();
    EXPECT_EQ(m.RebuildCount(), 1);
    m.FCaptureFileName = Home.Path("twice.avi");
    EXPECT_EQ(m.StartCapture(), 0);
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
    TdxCaptureManager probe(nullptr, {}, false);
    probe.EnumVideoCompressDevices(names);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = Home.Path(QStringLiteral("rec%1.avi").arg(names.indexOf(name)));
        {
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
        EXPECT_NEAR(double(reader.FrameCount()), 15.0, 7.0);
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.Source()->RecordedSlots() >= 3; }, 5000));
    }
    tAviReader reader(file);
    EXPECT_GE(reader.FrameCount(), 2);
    EXPECT_EQ(reader.Frame(reader.FrameCount() - 1).size(), QSize(640, 480));
}

TEST_F(CaptureManagerTest, SourceDyingWhileRecordingFinishesTheFileAndGetFrameFails)
{
    tScopedCameras cameras("testsrc=size=160x120:rate=25:duration=0.3");
    TdxCaptureManager m(&Host, {0, 0, 160, 120}, true);
    ASSERT_EQ(m.ConstructGraph(true, true), 0);
    m.FCaptureFileName = Home.Path("dying.avi");
    ASSERT_EQ(m.StartCapture(), 0);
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
        EXPECT_NE(combo, nullptr);
        if (!combo)
            return int(QDialog::Rejected);
        EXPECT_EQ(combo->currentText(), "640x480, 25 кадр/с");
        combo->setCurrentIndex(combo->findText("320x240, 15 кадр/с"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(m.DisplayVideoCapturePinPropertyPage(&Host), 0);
    EXPECT_EQ(m.RebuildCount(), 2);
    EXPECT_TRUE(m.IsRunning());
    QImage frame;
    ASSERT_TRUE(WaitForFrame(m, frame));
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(m.Source()->FrameRate().num, 15);
    // OK alone keeps the format the camera runs.
    QString shown;
    Prompts.AnswerDialog([&shown](QDialog& d) {
        shown = d.findChild<QComboBox*>("cbFormat")->currentText();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(m.DisplayVideoCapturePinPropertyPage(&Host), 0);
    EXPECT_EQ(shown, "320x240, 15 кадр/с");
    EXPECT_EQ(m.CaptureFormat(), tCaptureFormat({QSize(320, 240), {15, 1}, {}}));
    EXPECT_EQ(m.DisplayVideoCaptureDeviceProperty(&Host), E_FAIL_RESULT) << "the test camera has no controls";
}

TEST(CapturePinPage, OpensOnTheRunningFormatAndAddsItWhenTheListLacksIt)
{
    const std::vector<tFormatChoice> choices{{{QSize(640, 480), {30, 1}, "yuyv422"}},
                                             {{QSize(640, 480), {15, 1}, "yuyv422"}},
                                             {{QSize(1280, 720), {30, 1}, "mjpeg"}}};
    const struct {
        tCaptureFormat Running;
        QString Shown;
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
        if (c.Running.Size.isValid()) {
            EXPECT_EQ(page.Format().Size, c.Running.Size);
        }
    }
}

TEST_F(CaptureManagerTest, CompressorPageEditsTheOptionsOfCompressorsThatHaveThem)
{
    TdxCaptureManager m(&Host, {0, 0, 320, 240}, false);
    for (const char* name : {"Отсутствует", "FFV1"}) {
        m.SetVideoCompressDeviceName(name);
        m.ConstructGraph(false, false);
        EXPECT_EQ(m.DisplayVideoCompressDeviceProperty(&Host), E_FAIL_RESULT) << name;
    }
    m.SetVideoCompressDeviceName("Motion JPEG");
    m.ConstructGraph(false, false);
    Prompts.AnswerDialog([](QDialog& d) {
        auto* spin = d.findChild<QSpinBox*>("ed0");
        EXPECT_NE(spin, nullptr);
        if (spin)
            spin->setValue(40);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(m.DisplayVideoCompressDeviceProperty(&Host), 0);
    EXPECT_EQ(m.Compressors().Find("Motion JPEG")->Option("quality", 0), 40);
}
