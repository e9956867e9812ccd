/*
 * Exercises the whole camera window: the camera page with preview, stills and recording, and the
 * file page with stepping, playback, pictures and the markers shared with other windows.
 * CameraTest captures from a synthetic source and waits for frames in the event loop;
 * CameraFileTest has no device, turns timers and player by hand and reads the frame index drawn
 * into the generated pictures. Their common fixture makes the window only when a test asks for it,
 * so devices and dialog answers can be set up first. Prompts gives its answers in the order the
 * dialogs appear, and posted markers are read back from Bus.
 */
#include "VideoTestKit.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/FileError.h"
#include "platform/PanelStatusBar.h"
#include "support/FakeMainServices.h"
#include "support/FileSizeLimit.h"
#include "support/TestDir.h"
#include "support/UiFixture.h"
#include "video/CameraFM.h"
#include "video/DxCaptureManager.h"
#include "video/MarkupView.h"
#include "video/VideoStepFM.h"
#include "windows/BitmapFile.h"
#include "platform/chart/ChartTypes.h"
#include "services/Paths.h"
#include "windows/MarkerMessage.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace videotest;

namespace {

// An FFmpeg test source of 160x120 pixels at 25 frames per second; the picture sizes expected
// below come from here.
const char* const kCamera = "testsrc=size=160x120:rate=25";

// A device list that cannot be read: the capture cannot be set up at all.
class tBrokenDevices : public tVideoDeviceSource {
public:
    // Thrown while the window sets up its capture. The text has to reach the user's message
    // unchanged.
    std::vector<tVideoDevice> Devices() const override { throw Exception(QStringLiteral("Список устройств недоступен")); }
};

// A camera window as the main window makes it: the form, then the capture; the device list is
// the derived fixture's.
class tCameraFixture : public tUiFixture {
protected:
    // A test may have destroyed the window already; the QPointer is then null and Teardown is
    // skipped. Deferred deletes are carried out here, while Services and Files still exist.
    ~tCameraFixture() override
    {
        if (Window)
            Window->Teardown();
        FlushDeferredDeletes();
    }
    TfmCamera& Make()
    {
        auto ticker = std::make_unique<tManualTicker>();
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // ticker goes to the window, so Ticker is to be used only while the window lives.
        Ticker = ticker.get();
        Window = new TfmCamera(&Services, nullptr, std::move(ticker));
        Window->AfterConstruction();
        return *Window;
    }

    tFakeMainServices Services;
    TestDir Files;
    tManualTicker* Ticker = nullptr;
    QPointer<TfmCamera> Window;
};

class CameraTest : public tCameraFixture {
protected:
    // Only the test cameras count, never the machine's own V4L2 nodes.
    CameraTest() : FCameras(kCamera), FDevices(ScanFolder.Root()), FUse(FDevices) {}

    // Runs the event loop until GetFrame() delivers a picture that isn't null, and returns false
    // when none has come within 5 seconds.
    static bool WaitForFrame(TfmCamera& w)
    {
        return QTest::qWaitFor([&] {
            QImage frame;
            return w.GetFrame(frame) && !frame.isNull();
        }, 5000);
    }
    // Counts the slots written to the recording and not the frames of the preview. The capture
    // manager and its source may be null; the wait then simply runs out and returns false.
    static bool WaitForRecordedFrames(TfmCamera& w, int frames)
    {
        return QTest::qWaitFor([&] {
            tCaptureSource* source = w.CaptureManager() ? w.CaptureManager()->Source() : nullptr;
            return source && source->RecordedSlots() >= frames;
        }, 5000);
    }
    // The enabled state of the capture actions, in a fixed order.
    static std::vector<bool> CaptureEnabling(TfmCamera& w)
    {
        // The states are refreshed first, so the vector describes the window as it is now. Its
        // order is record, setup, compression, source, still.
        w.alCamera->UpdateAll();
        return {w.acViewRecord->Enabled(), w.acViewSetup->Enabled(), w.acViewCompress->Enabled(),
                w.acViewSource->Enabled(), w.acViewSave->Enabled()};
    }

    // An empty folder for the device scan to look in. It has to be declared before FDevices, whose
    // construction reads its Root().
    TestDir ScanFolder;

private:
    tScopedCameras FCameras;
    tSystemVideoDevices FDevices;
    tScopedVideoDeviceSource FUse;
};

// The file page's tests need no camera at all.
class CameraFileTest : public tCameraFixture {
protected:
    CameraFileTest() : FUse(FNoDevices) {}

    // 100 frames at 25 per second: 4 seconds, each frame showing its index.
    QString Clip(int frames = 100)
    {
        // The frame count is part of the name, so clips of two lengths can stand side by side in
        // one test.
        return WritePatternClip(Files.Path(QStringLiteral("clip%1.avi").arg(frames)), frames, tVideoCompressor::Uncompressed());
    }
    static int ShownIndex(TfmCamera& w) { return PatternIndex(w.Picture()); }
    // The marker times posted so far, seconds.
    QList<double> PostedMarkers()
    {
        // Posted events are delivered first, or a marker still in the queue would be missed. The
        // bus is emptied at the end, so a call returns just the markers since the one before, in
        // posting order, and drops any other message waiting there. Some tests call it for that
        // effect alone.
        FlushPostedEvents();
        QList<double> times;
        for (const tAppMessage& m : Bus.Messages())
            if (m.Msg == WM_LINE_MARKER_MOVED) {
                EXPECT_EQ(m.WParam, -1);
                const tMarkerMoved marker = m.Value.value<tMarkerMoved>();
                // The marker carries the tag of the window that sent it, and this window's Tag()
                // is -1.
                EXPECT_EQ(marker.SourceTag, -1);
                EXPECT_EQ(marker.Role, int(chart::MarkerRole::Moving));
                times.append(marker.Position);
            }
        Bus.Clear();
        return times;
    }

private:
    tFixedVideoDevices FNoDevices{{}};
    tScopedVideoDeviceSource FUse;
};

} // namespace

TEST_F(CameraTest, ListsTheCameraAfterNonePreviewsItAndEnablesCaptureByRecordingState)
{
    TfmCamera& w = Make();
    EXPECT_EQ(w.Caption(), "Устройство видеозахвата");
    EXPECT_EQ(w.Tag(), -1);
    EXPECT_EQ(ComboItems(w.cbCamera), QStringList({"Отсутствует", "Тестовая камера"}));
    EXPECT_EQ(w.cbCamera->currentIndex(), 1) << "the one device is chosen at start";
    auto* compressors = Child<QListWidget>(&w, QStringLiteral("lbVideoCompress"));
    ASSERT_NE(compressors, nullptr);
    EXPECT_EQ(compressors->item(0)->text(), "Отсутствует");
    EXPECT_EQ(compressors->currentRow(), 0);
    ASSERT_TRUE(WaitForFrame(w)) << "the live picture runs";
    EXPECT_EQ(w.CaptureManager()->View()->parentWidget(), w.pnCamera);
    EXPECT_EQ(w.pnCamera->size(), QSize(800, 600));
    EXPECT_EQ(w.pcMain->tabText(0), "&Камера");
    EXPECT_EQ(w.pcMain->tabText(1), "&Файл");
    EXPECT_FALSE(w.acViewStart->Visible());
    EXPECT_FALSE(w.acViewDisplay->Visible());
    EXPECT_EQ(w.acViewSource->Caption(), "&Источник...");

    EXPECT_EQ(CaptureEnabling(w), std::vector<bool>({true, true, true, true, true}));
    Prompts.AnswerFile(Files.Path(QStringLiteral("rec.avi")));
    ASSERT_TRUE(w.acViewRecord->Execute());
    EXPECT_TRUE(w.acViewRecord->Checked());
    EXPECT_FALSE(w.cbCamera->isEnabled());
    // The record action stays usable because the same command stops the recording. Device, format
    // and compression must not change under a file being written.
    EXPECT_EQ(CaptureEnabling(w), std::vector<bool>({true, false, false, false, false})) << "only the stop of the recording";
    EXPECT_EQ(Prompts.Records()[0].File.InitialDir, ProgramFolder());
    EXPECT_TRUE(Prompts.Records()[0].File.OverwritePrompt);

    // A device of none: nothing to record or to set.
    ASSERT_TRUE(WaitForRecordedFrames(w, 2));
    // The second Execute() stops the recording. That has to come before the change of device,
    // since the combo box is disabled until then.
    w.acViewRecord->Execute();
    w.cbCamera->setCurrentIndex(0);
    w.cbCameraChange();
    EXPECT_EQ(CaptureEnabling(w), std::vector<bool>({false, false, false, false, false}));
    QImage untouched(4, 4, QImage::Format_RGB888);
    EXPECT_FALSE(w.GetFrame(untouched));
}

TEST_F(CameraTest, RecordingOverAnExistingFileOpensTheNewVideoOnTheFilePage)
{
    TfmCamera& w = Make();
    ASSERT_TRUE(WaitForFrame(w));
    // The old content is no video, so if the recording didn't replace it, the player couldn't open
    // the file below.
    const QString path = Files.Write(QStringLiteral("old.avi"), QByteArrayLiteral("not a video at all"));
    Prompts.AnswerFile(path);
    ASSERT_TRUE(w.acViewRecord->Execute());
    ASSERT_TRUE(WaitForRecordedFrames(w, 5));
    EXPECT_TRUE(w.tm->isActive());
    // The status timer runs every 100 ms during a recording, against every 500 ms with a video
    // open.
    EXPECT_EQ(w.tm->interval(), 100);
    w.tmTimer();
    EXPECT_EQ(w.stbCamera->PanelText(1), "") << "no status texts while recording";

    // Stopping leads straight on to the file page, with the recording open under the path that was
    // chosen and not under a working name.
    ASSERT_TRUE(w.acViewRecord->Execute());
    EXPECT_FALSE(w.acViewRecord->Checked());
    EXPECT_TRUE(w.cbCamera->isEnabled());
    EXPECT_EQ(w.pcMain->currentWidget(), w.tsFile);
    ASSERT_TRUE(w.MediaPlayer1().IsOpen());
    EXPECT_EQ(w.MediaPlayer1().FileName(), path);
    EXPECT_GE(w.MediaPlayer1().Length(), 5);
    EXPECT_EQ(w.Picture().size(), QSize(160, 120));
    EXPECT_EQ(w.pcMain->tabText(1), CompactPath(path, 25));
    ASSERT_NE(w.Controller().Axis(), nullptr) << "a new axis for the video";
    EXPECT_TRUE(w.CaptureManager()->IsRunning()) << "the preview goes on";
    // One file in the folder means that any working file used during the recording has been
    // renamed or removed.
    EXPECT_EQ(QDir(Files.Root()).entryList(QDir::Files), QStringList({"old.avi"})) << "nothing left beside it";
}

// The disk fills up (a file-size limit stands for it) while recording over a video: the recording
// stops at once with a message naming the file, the old video keeps every byte, and what was
// recorded is kept under the name the message gives and opens on the file page.
TEST_F(CameraTest, AFullDiskStopsTheRecordingAtOnceAndKeepsTheOldVideo)
{
    TfmCamera& w = Make();
    ASSERT_TRUE(WaitForFrame(w));
    const QString path = WritePatternClip(Files.Path(QStringLiteral("old.avi")), 100, tVideoCompressor::Uncompressed());
    const QByteArray old = Files.Read(QStringLiteral("old.avi"));
    const QString kept = Files.Path(QStringLiteral("old (запись).avi"));
    Prompts.AnswerFile(path).AnswerMessage(mbOK);
    {
        // The old clip is written before the limit is set, since its 100 uncompressed frames
        // wouldn't fit under it. At 24 bits a pixel a frame takes 160 x 120 x 3 = 57,600 bytes, so
        // 400 KiB would be full after about seven. The limit ends with the block, and the checks
        // below run without it.
        tFileSizeLimit limit(400 * 1024);
        ASSERT_TRUE(w.acViewRecord->Execute());
        // The action unchecks itself when a write fails. The test waits for that and never
        // executes it a second time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.acViewRecord->Checked(); }, 5000)) << "no Stop needed";
    }
    ASSERT_EQ(Prompts.MessageTexts().size(), 1);
    // %1 is the chosen path and appears twice; %2 is the name the recording was kept under. The
    // system's reason reads "file too large" because a size limit stands in for the full disk.
    EXPECT_EQ(Prompts.MessageTexts()[0],
              QStringLiteral("Запись видео прервана.\r\nНевозможно записать файл '%1'.\r\nСистема сообщает: Файл слишком велик."
                             "\r\nЗаписанное до сбоя сохранено в файле '%2'.\r\nПрежний файл '%1' не изменён.")
                  .arg(path, kept));
    EXPECT_EQ(Prompts.Records().last().CaptionId, 20001);
    EXPECT_EQ(Files.Read(QStringLiteral("old.avi")), old);
    EXPECT_TRUE(w.cbCamera->isEnabled());
    ASSERT_TRUE(w.MediaPlayer1().IsOpen());
    EXPECT_EQ(w.MediaPlayer1().FileName(), kept);
    EXPECT_GE(w.MediaPlayer1().Length(), 2);
    EXPECT_EQ(w.Picture().size(), QSize(160, 120));
    EXPECT_TRUE(WaitForFrame(w)) << "the preview goes on";
}

TEST_F(CameraTest, ClosingWhileRecordingLeavesAFinishedVideo)
{
    TfmCamera& w = Make();
    ASSERT_TRUE(WaitForFrame(w));
    const QString path = Files.Path(QStringLiteral("closed.avi"));
    Prompts.AnswerFile(path);
    ASSERT_TRUE(w.acViewRecord->Execute());
    ASSERT_TRUE(WaitForRecordedFrames(w, 3));
    // close() leaves the deletion of the window pending and the flush carries it out, so the file
    // is read only after the window and its recording are gone.
    w.close();
    FlushDeferredDeletes();
    EXPECT_TRUE(Window.isNull());
    tAviReader reader(path);
    EXPECT_GE(reader.FrameCount(), 3);
    // Decoding the last frame proves more than the count does: the picture data at the very end
    // was written in full.
    EXPECT_EQ(reader.Frame(reader.FrameCount() - 1).size(), QSize(160, 120));
}

TEST_F(CameraTest, ARecordingThatCannotStartIsReportedAndTheLivePictureComesBack)
{
    TfmCamera& w = Make();
    ASSERT_TRUE(WaitForFrame(w));
    // A name longer than the file system takes (256 and 300 bytes) could never hold the
    // recording: it is refused before the recording begins, not at its Stop.
    const struct {
        // The 256 bytes are 2 + 125 x 2 + 4, as the Cyrillic letter takes two bytes in UTF-8;
        // counted in characters the name has only 131. A check by characters would let it through.
        QString Name;
        // Null where the system's own wording isn't compared, just the text in front of it.
        const char* Reason;
    } cases[] = {
        {QStringLiteral("no/such/folder/rec.avi"), "Файл или папка не найдены."},
        {QStringLiteral("ab") + QString(125, u'ж') + QStringLiteral(".avi"), nullptr},
        {QString(296, u'a') + QStringLiteral(".avi"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        const QString path = Files.Path(c.Name);
        // Cleared on each pass, so that record 0 is the file dialog and record 1 the message.
        Prompts.Clear();
        Prompts.AnswerFile(path).AnswerMessage(mbOK);
        ASSERT_TRUE(w.acViewRecord->Execute());
        ASSERT_EQ(Prompts.Records().size(), 2);
        EXPECT_EQ(Prompts.Records()[1].CaptionId, 20001);
        const QString start = QStringLiteral("Невозможно начать запись видео.\r\nНевозможно записать файл '%1'.\r\n").arg(path);
        if (c.Reason)
            EXPECT_EQ(Prompts.Records()[1].Text, start + QStringLiteral("Система сообщает: ") + QString::fromUtf8(c.Reason));
        else
            EXPECT_TRUE(Prompts.Records()[1].Text.startsWith(start)) << Prompts.Records()[1].Text.toStdString();
        EXPECT_FALSE(w.acViewRecord->Checked());
        EXPECT_TRUE(w.cbCamera->isEnabled());
        EXPECT_FALSE(w.CaptureManager()->IsCapturing());
        // Hidden files are listed as well, so a working file left behind under a dotted name would
        // be found.
        const QStringList left = QDir(Files.Root()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        EXPECT_TRUE(WaitForFrame(w));
    }
}

TEST_F(CameraTest, AStillIsSavedAndOpenedOnlyOnceAFrameHasArrived)
{
    TfmCamera& w = Make();
    // No frame (no device running): nothing is written.
    const QString early = Files.Path(QStringLiteral("early.bmp"));
    w.cbCamera->setCurrentIndex(0);
    w.cbCameraChange();
    Prompts.AnswerFile(early).AnswerMessage(mbOK);
    // The handler is called directly, past the action's enabled state, which is false without a
    // device. It therefore needs its own check for a missing frame.
    w.acViewSaveExecute();
    EXPECT_FALSE(QFile::exists(early));
    EXPECT_EQ(Prompts.MessageTexts(), QStringList({"Кадр с камеры ещё не получен."}));
    EXPECT_EQ(Prompts.Records().last().CaptionId, 20001);

    w.cbCamera->setCurrentIndex(1);
    w.cbCameraChange();
    ASSERT_TRUE(WaitForFrame(w));
    // Each file holds what its name says, whatever the dialog's filter, and opens again here.
    const struct {
        const char* Name;
        // The first bytes tell the real format: BM for a bitmap, FF D8 FF for a JPEG. An extension
        // in capitals counts too, and a name without one is written as a bitmap.
        QByteArray Start;
    } stills[] = {{"still.bmp", "BM"}, {"still.jpg", "\xFF\xD8\xFF"}, {"STILL.JPEG", "\xFF\xD8\xFF"}, {"still", "BM"}};
    // On the first pass no file is open and no question comes. From the second on, the still saved
    // before is on the file page, and No drops its axis so that a new one has to be made.
    bool first = true;
    for (const auto& c : stills) {
        SCOPED_TRACE(c.Name);
        const QString still = Files.Path(QLatin1String(c.Name));
        Prompts.AnswerFile(still);
        // The picture saved before, with its axis, is closed first.
        if (!first)
            Prompts.AnswerMessage(mbNo);
        first = false;
        w.acViewSaveExecute();
        ASSERT_TRUE(QFile::exists(still));
        EXPECT_TRUE(Files.Read(QLatin1String(c.Name)).startsWith(c.Start));
        // The file just written is the one shown.
        EXPECT_EQ(w.pcMain->currentWidget(), w.tsFile);
        EXPECT_EQ(w.Picture().size(), QSize(160, 120));
        EXPECT_NE(w.Controller().Axis(), nullptr);
    }
}

TEST_F(CameraTest, AnAttachedLabelGetsLiveFramesUntilDetachedOrGone)
{
    TfmCamera& w = Make();
    ASSERT_TRUE(WaitForFrame(w));
    auto label = std::make_unique<QLabel>();
    w.AttachImage(label.get());
    EXPECT_TRUE(w.tmGrabFrame->isActive());
    // The timer's handler is called by hand, so the test doesn't wait for the interval to pass.
    w.tmGrabFrameTimer();
    EXPECT_EQ(label->pixmap().size(), QSize(160, 120));

    w.DetachImage();
    EXPECT_FALSE(w.tmGrabFrame->isActive());
    // Emptied first, so that a picture put there by a tick after the detach would show.
    label->clear();
    w.tmGrabFrameTimer();
    EXPECT_TRUE(label->pixmap().isNull());

    // The processing window went without detaching: the timer stops at its next tick.
    w.AttachImage(label.get());
    // The label dies while still attached. The window has to notice this by itself, and its next
    // tick must stop the timer without touching the label.
    label.reset();
    w.tmGrabFrameTimer();
    EXPECT_FALSE(w.tmGrabFrame->isActive());
}

TEST_F(CameraTest, ACaptureThatCannotBeSetUpIsShownAndFilesStillOpen)
{
    tBrokenDevices broken;
    // Put in force after the fixture's own device list and before the window is made, so this is
    // the list the window reads.
    tScopedVideoDeviceSource use(broken);
    // Queued before Make(), because the message appears while the window is still being set up.
    Prompts.AnswerMessage(mbOK);
    TfmCamera& w = Make();
    EXPECT_EQ(Prompts.MessageTexts(), QStringList({"Список устройств недоступен"}));
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
    // After a failed setup there is no capture manager for the rest of the window's life here, so
    // code on the camera page has to allow for null.
    EXPECT_EQ(w.CaptureManager(), nullptr);
    EXPECT_EQ(CaptureEnabling(w), std::vector<bool>({false, false, false, false, false}));
    QImage untouched(4, 4, QImage::Format_RGB888);
    EXPECT_FALSE(w.GetFrame(untouched));
    EXPECT_EQ(untouched.size(), QSize(4, 4)) << "left as it was";

    const QString picture = Files.Path(QStringLiteral("p.bmp"));
    SaveBitmapFile(picture, PatternFrame(7), QStringLiteral("x"));
    Prompts.AnswerFile(picture, 2);
    ASSERT_TRUE(w.acFileOpen->Execute());
    EXPECT_EQ(PatternIndex(w.Picture()), 7);
}

TEST_F(CameraTest, ADeviceThatStopsMidRecordingEndsTheRecordingWithAWarning)
{
    // 0.6 seconds at 25 frames per second make 15 frames; then the source runs dry in the middle
    // of the recording, and nobody presses Stop.
    tScopedCameras shortLived("testsrc=size=160x120:rate=25:duration=0.6");
    TfmCamera& w = Make();
    ASSERT_TRUE(WaitForFrame(w));
    Prompts.AnswerFile(Files.Path(QStringLiteral("cut.avi"))).AnswerMessage(mbOK);
    ASSERT_TRUE(w.acViewRecord->Execute());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.acViewRecord->Checked(); }, 5000));
    EXPECT_TRUE(Prompts.MessageTexts().value(0).startsWith("Устройство видеозахвата перестало передавать изображение."));
    EXPECT_TRUE(w.cbCamera->isEnabled());
    EXPECT_TRUE(w.MediaPlayer1().IsOpen()) << "what was recorded opens";
}

// --- The file page ---------------------------------------------------------------------------------

TEST(CameraCompactPath, KeepsTheStartAndTheNameWithinTheSize)
{
    const struct {
        const char* Path;
        // The text shown has to stay below Size, not just reach it: the path of 25 characters is
        // left whole at 26 and shortened at 25. "/home/user/v", "..." and "/clip.avi" are 12 + 3 +
        // 9 = 24 characters.
        int Size;
        const char* Shown;
    } cases[] = {
        {"/tmp/a.avi", 25, "/tmp/a.avi"},
        {"/home/user/video/clip.avi", 26, "/home/user/video/clip.avi"},
        {"/home/user/video/clip.avi", 25, "/home/user/v.../clip.avi"},
        {"/home/user/videos/lessons/2026/clip.avi", 25, "/home/user/v.../clip.avi"},
        {"/a/very-long-file-name-of-a-recording.avi", 25, "very-long-file-name-o..."},
        {"no-folder-at-all-but-long-name.avi", 25, "no-folder-at-all-but-..."},
        {"", 25, ""},
    };
    // When the file name alone is too long, the folder is dropped and the name is cut at its end,
    // to 21 characters and three dots. An empty path stays empty.
    for (const auto& c : cases) {
        const QString shown = CompactPath(QString::fromUtf8(c.Path), c.Size);
        EXPECT_EQ(shown, QString::fromUtf8(c.Shown)) << c.Path;
        EXPECT_LT(shown.size(), c.Size) << c.Path;
    }
}

TEST(CameraFramesPerSecond, IsAtLeastOneWhateverTheFileSays)
{
    const struct {
        uint32_t Rate, Scale;
        // Rate / Scale is rounded: 30000 / 1001 = 29.97 gives 30. 49 / 100 = 0.49 would round to 0
        // and is raised to 1, and a scale of zero also gives 1 instead of a division by zero.
        int Fps;
    } cases[] = {{25, 1, 25}, {30000, 1001, 30}, {1, 3, 1}, {0, 1, 1}, {25, 0, 1}, {49, 100, 1}};
    for (const auto& c : cases) {
        tAviFileInfo info;
        info.dwRate = c.Rate;
        info.dwScale = c.Scale;
        EXPECT_EQ(FramesPerSecond(info), c.Fps) << c.Rate << "/" << c.Scale;
    }
}

TEST_F(CameraFileTest, AVideoOpensWithAStepOfOneSecondOrOneFrameAndAnAxisNearItsCorner)
{
    TfmCamera& w = Make();
    EXPECT_EQ(ComboItems(w.cbCamera), QStringList({"Отсутствует"}));
    EXPECT_EQ(w.pcFile->tabText(w.pcFile->currentIndex()), "&Отрезки");
    const struct {
        int Frames;
        // 100 frames last longer than a second, so the step is 25 frames, one second. A clip of 10
        // frames is shorter than that and is stepped frame by frame.
        int Step;
    } cases[] = {{100, 25}, {10, 1}};
    for (const auto& c : cases) {
        if (w.MediaPlayer1().IsOpen()) {
            // No drops the axis of the first clip, so the second pass checks a newly made one.
            Prompts.AnswerMessage(mbNo);
            w.acFileCloseExecute();
        }
        w.OpenVideo(Clip(c.Frames));
        EXPECT_EQ(w.MediaPlayer1().Frames(), c.Step) << c.Frames;
        // The maximum is the number of frames and not the last index: position 100 is the end, one
        // past frame 99.
        EXPECT_EQ(w.pbNavigate->maximum(), c.Frames);
        EXPECT_EQ(ShownIndex(w), 0);
        EXPECT_TRUE(w.tm->isActive());
        EXPECT_EQ(w.tm->interval(), 500);
        const tAxis* axis = w.Controller().Axis();
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(axis->FOrigin.X, 50);
        // Measured from the bottom edge, as y grows downwards: 50 pixels up from it, like the 50
        // from the left.
        EXPECT_EQ(axis->FOrigin.Y, kHeight - 50);
    }
}

TEST_F(CameraFileTest, StepsStopAtTheEndWhichShowsTheLastFrameAndTheStatusNamesTimeAndFrame)
{
    TfmCamera& w = Make();
    w.show();
    w.OpenVideo(Clip());
    w.MediaPlayer1().Seek(90);
    // Called for its effect: the markers of opening and seeking are dropped, so the message of the
    // step stands alone.
    PostedMarkers();
    ASSERT_TRUE(w.acVideoStep->Execute());
    // 90 + 25 = 115 is held at 100. The end has no picture of its own, so frame 99 is shown, while
    // the marker gives the time of the end, 100 / 25 = 4.0 seconds.
    EXPECT_EQ(w.MediaPlayer1().Position(), 100);
    EXPECT_EQ(ShownIndex(w), 99);
    EXPECT_EQ(PostedMarkers(), QList<double>({4.0})) << "one marker message per step";
    w.acVideoStep->Update();
    EXPECT_FALSE(w.acVideoStep->Enabled()) << "nothing after the end";

    ASSERT_TRUE(w.acVideoBack->Execute());
    ASSERT_TRUE(w.acVideoBack->Execute());
    // Two steps back from the end: 100 - 25 - 25 = 50.
    EXPECT_EQ(w.MediaPlayer1().Position(), 50);
    EXPECT_EQ(ShownIndex(w), 50);
    // The timer's handler writes the status texts, so it is called once by hand. Position 50 is 50
    // / 25 = 2 seconds of 100 / 25 = 4.
    w.tmTimer();
    EXPECT_EQ(w.stbCamera->PanelText(1), "00:02.000 / 00:04.000");
    EXPECT_EQ(w.stbCamera->PanelText(2), "50 / 100");
    EXPECT_EQ(w.pbNavigate->value(), 50);
    EXPECT_DOUBLE_EQ(w.LineMarker0, 2.0);
    // The three panels together fill the bar exactly, with no gap and no overhang. The window was
    // shown at the start so that the bar is laid out.
    EXPECT_EQ(w.stbCamera->PanelWidth(0) + w.stbCamera->PanelWidth(1) + w.stbCamera->PanelWidth(2), w.stbCamera->width());

    w.MediaPlayer1().Seek(10);
    ASSERT_TRUE(w.acVideoBack->Execute());
    // 10 - 25 would be negative and is held at 0. The two steps back from the end have posted
    // markers since the last reading as well, so just the last one is compared.
    EXPECT_EQ(w.MediaPlayer1().Position(), 0) << "never before the start";
    EXPECT_EQ(PostedMarkers().last(), 0.0);
}

TEST_F(CameraFileTest, PlaybackShowsFramesAndEndsWithOneMarkerMessage)
{
    TfmCamera& w = Make();
    w.OpenVideo(Clip(10));
    ASSERT_TRUE(w.acVideoPlay->Execute());
    EXPECT_EQ(w.MediaPlayer1().Mode(), tVideoPlayer::tMode::Playing);
    // The ticker is marked as running by hand, and each Tick() moves the clip on by one frame:
    // four of them from frame 0 show frame 4.
    Ticker->Active = true;
    for (int i = 0; i < 4; ++i)
        w.MediaPlayer1().Tick();
    EXPECT_EQ(ShownIndex(w), 4);
    ASSERT_TRUE(w.acVideoPause->Execute());
    EXPECT_EQ(w.MediaPlayer1().Mode(), tVideoPlayer::tMode::Paused);
    // Playing posts no marker for its frames. The pause posts a single one for the place where it
    // stopped, 4 / 25 = 0.16 seconds.
    QList<double> posted = PostedMarkers();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_NEAR(posted[0], 0.16, 1e-9);
    // Executing Pause a second time goes on playing from the frame it stopped at.
    ASSERT_TRUE(w.acVideoPause->Execute());
    while (w.MediaPlayer1().Mode() == tVideoPlayer::tMode::Playing)
        w.MediaPlayer1().Tick();
    // Playback ends on the last frame, 9, and not on the position after it that a step reaches.
    // The one marker is therefore 9 / 25 = 0.36 seconds.
    EXPECT_EQ(w.MediaPlayer1().Position(), 9);
    EXPECT_EQ(ShownIndex(w), 9);
    posted = PostedMarkers();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_NEAR(posted[0], 0.36, 1e-9);
}

TEST_F(CameraFileTest, BackwardPlaybackVisitsEveryFrameDownToTheTargetWithAMarkerEach)
{
    TfmCamera& w = Make();
    w.OpenVideo(Clip());
    w.MediaPlayer1().Seek(30);
    PostedMarkers();
    ASSERT_TRUE(w.acVideoPlayStepBack->Execute());
    EXPECT_TRUE(w.tmPlayBack->isActive());
    // 40 ms is one frame at 25 per second, so the backward run keeps the clip's own speed.
    EXPECT_EQ(w.tmPlayBack->interval(), 40);
    QList<int> shown;
    while (w.tmPlayBack->isActive()) {
        w.tmPlayBackTimer();
        shown.append(ShownIndex(w));
        // Ends the test if the playback never finds its target, where the loop would otherwise run
        // for ever.
        ASSERT_LT(shown.size(), 40);
    }
    QList<int> expected;
    QList<double> times;
    // The target is one step back from the start, 30 - 25 = 5. Frames 29 to 5 take 25 ticks, and
    // with the repeated last one 26 pictures and 26 markers are expected.
    for (int frame = 29; frame >= 5; --frame) {
        expected.append(frame);
        times.append(frame * 0.04);
    }
    expected.append(5); // the tick that finds the target stops the timer and posts once more
    times.append(5 * 0.04);
    EXPECT_EQ(shown, expected);
    const QList<double> posted = PostedMarkers();
    ASSERT_EQ(posted.size(), times.size());
    for (qsizetype i = 0; i < times.size(); ++i)
        EXPECT_NEAR(posted[i], times[i], 1e-9) << i;
}

TEST_F(CameraFileTest, ClosingDuringBackwardPlaybackStopsItAndYesKeepsTheAxisForTheNextFile)
{
    TfmCamera& w = Make();
    w.OpenVideo(Clip());
    // The address is kept to recognise the very same axis object after the close and again in the
    // next file.
    const tAxis* axis = w.Controller().Axis();
    ASSERT_NE(axis, nullptr);
    w.MediaPlayer1().Seek(30);
    w.acVideoPlayStepBack->Execute();
    // One tick puts the backward playback properly under way, so the close meets a running timer.
    w.tmPlayBackTimer();

    // Yes keeps the axis with its scale. Everything else about the file has to go: both timers,
    // the picture, the file name on the tab and the status text.
    Prompts.AnswerMessage(mbYes);
    ASSERT_TRUE(w.acFileClose->Execute());
    EXPECT_EQ(Prompts.Records().last().Text, "Сохранить положение осей координат и масштабный отрезок?");
    EXPECT_EQ(Prompts.Records().last().CaptionId, 20003);
    EXPECT_FALSE(w.tmPlayBack->isActive());
    EXPECT_FALSE(w.tm->isActive());
    EXPECT_FALSE(w.MediaPlayer1().IsOpen());
    EXPECT_TRUE(w.Picture().isNull());
    EXPECT_EQ(w.pcMain->tabText(1), "Файл");
    EXPECT_EQ(w.stbCamera->PanelText(2), "");
    w.tmPlayBackTimer(); // a tick already queued does no harm
    w.acFileClose->Update();
    EXPECT_FALSE(w.acFileClose->Enabled());
    ASSERT_EQ(w.Controller().Objects().size(), 1u);
    EXPECT_EQ(w.Controller().Axis(), axis);

    w.OpenVideo(Clip(10));
    EXPECT_EQ(w.Controller().Axis(), axis) << "no new axis";
    Prompts.AnswerMessage(mbNo);
    // No removes the axis as well, so not a single object is left.
    w.acFileCloseExecute();
    EXPECT_TRUE(w.Controller().Objects().empty());
}

TEST_F(CameraFileTest, TheOpenDialogsFilterDecidesHowAFileIsRead)
{
    TfmCamera& w = Make();
    const QString video = Clip(10);
    // "Все файлы": the picture loader refuses an AVI, which then opens as a video.
    Prompts.AnswerFile(video);
    ASSERT_TRUE(w.acFileOpen->Execute());
    // The answer named no filter, so the index recorded is the one the dialog was opened with.
    EXPECT_EQ(Prompts.Records().last().File.FilterIndex, 3);
    EXPECT_TRUE(Prompts.Records().last().File.FileMustExist);
    EXPECT_TRUE(w.MediaPlayer1().IsOpen());
    EXPECT_EQ(w.pcMain->currentWidget(), w.tsFile);

    // Pictures: as a picture, the video closed; JPEG by its extension in any letter case.
    const QString bmp = Files.Path(QStringLiteral("frame.bmp"));
    SaveBitmapFile(bmp, PatternFrame(3), QStringLiteral("x"));
    const QString jpeg = Files.Path(QStringLiteral("frame.JPG"));
    ASSERT_TRUE(PatternFrame(5).save(jpeg, "JPEG", 95));
    // The dialog is answered first and the question about the axis second. Index 2 is the picture
    // filter, and it stays chosen for the next dialog.
    Prompts.AnswerFile(bmp, 2).AnswerMessage(mbYes);
    ASSERT_TRUE(w.acFileOpen->Execute());
    EXPECT_EQ(ShownIndex(w), 3);
    EXPECT_FALSE(w.MediaPlayer1().IsOpen());
    Prompts.AnswerFile(jpeg).AnswerMessage(mbYes);
    ASSERT_TRUE(w.acFileOpen->Execute());
    // The last record is the question about the axis, so the file dialog stands one before it.
    EXPECT_EQ(Prompts.Records()[Prompts.Records().size() - 2].File.FilterIndex, 2) << "the filter chosen last time";
    EXPECT_EQ(ShownIndex(w), 5);

    // An AVI under the picture filter: the picture loader's error, and no video.
    Prompts.AnswerFile(video, 2).AnswerMessage(mbYes);
    // The handler is called directly, so that its exception reaches ErrorOf() with the text to
    // compare.
    EXPECT_TRUE(ErrorOf([&] { w.acFileOpenExecute(); }).startsWith("Не удалось открыть рисунок"));
    EXPECT_FALSE(w.MediaPlayer1().IsOpen());
    // A file that is neither: the video reader's error after the picture loader's, in Russian and
    // naming the file; a pipe under the video filter is refused at once, not waited on.
    const QString junk = Files.Write(QStringLiteral("junk.dat"), QByteArrayLiteral("RIFF....AVI junk"));
    Prompts.AnswerFile(junk, 3).AnswerMessage(mbYes);
    EXPECT_EQ(ErrorOf([&] { w.acFileOpenExecute(); }),
              VideoFailure(junk, QStringLiteral("Файл повреждён или не является видеофайлом AVI.")));
    EXPECT_FALSE(w.MediaPlayer1().IsOpen());
    const QString pipe = Files.Path(QStringLiteral("pipe.avi"));
    // A pipe without a writer: an ordinary blocking open for reading would wait until a writer
    // comes, and the test would hang here instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Prompts.AnswerFile(pipe, 1).AnswerMessage(mbYes);
    EXPECT_EQ(ErrorOf([&] { w.acFileOpenExecute(); }), FileReadFailure(pipe, NotRegularFileReason()));
    EXPECT_FALSE(w.MediaPlayer1().IsOpen());
}

// Videos with B-frames as FFmpeg writes them open on their first frame, and every step shows the
// frame of its slot.
TEST_F(CameraFileTest, VideosWithBFramesOpenAndStepFrameExactly)
{
    TfmCamera& w = Make();
    const struct {
        const char* Encoder;
        int BFrames;
    } cases[] = {{"mpeg4", 2}, {"libx264", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Encoder);
        const QString path = WriteEncodedClip(Files.Path(QStringLiteral("%1.avi").arg(c.Encoder)), 60, c.Encoder, c.BFrames);
        if (path.isEmpty())
            continue; // that encoder is not there
        if (w.MediaPlayer1().IsOpen()) {
            Prompts.AnswerMessage(mbNo);
            w.acFileCloseExecute();
        }
        w.OpenVideo(path);
        ASSERT_TRUE(w.MediaPlayer1().IsOpen());
        EXPECT_EQ(w.pbNavigate->maximum(), 60);
        EXPECT_EQ(ShownIndex(w), 0);
        // B-frames are stored out of display order, so counting pictures as they come from the
        // file would show a neighbour of the wanted frame. The index drawn into each picture makes
        // an error of even one frame visible.
        ASSERT_TRUE(w.acVideoStep->Execute());
        EXPECT_EQ(ShownIndex(w), 25);
        ASSERT_TRUE(w.acVideoStep->Execute());
        EXPECT_EQ(ShownIndex(w), 50);
        ASSERT_TRUE(w.acVideoBack->Execute());
        EXPECT_EQ(ShownIndex(w), 25);
        // 37 - 25 = 12: the step back lands on a frame that no earlier step has shown and that is
        // off the multiples of 25.
        w.MediaPlayer1().Seek(37);
        ASSERT_TRUE(w.acVideoBack->Execute());
        EXPECT_EQ(ShownIndex(w), 12);
    }
}

// The end of a video with B-frames shows its last picture without a message: where Xvid lost its
// last frames (the file has more slots than pictures) and where the camera dropped frames on the
// way (empty chunks between the pictures).
TEST_F(CameraFileTest, TheEndOfAVideoWithBFramesShowsItsLastPicture)
{
    TfmCamera& w = Make();
    w.show();
    const struct {
        const char* Encoder;
        bool Drops;
        // With drops, every seventh source frame is missing, from 0 up to 98. Frame 99 is there,
        // so nothing less than 99 will do at the end. For libxvid up to three frames may be lost
        // there, and 96 is enough.
        int Last; // the last source frame the end may show
    } cases[] = {{"libxvid", false, 96}, {"mpeg4", true, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Encoder);
        const QString path = WriteEncodedClip(Files.Path(QStringLiteral("end-%1.avi").arg(c.Encoder)), 100, c.Encoder, 2, 12,
                                              [&](int n) { return c.Drops && n % 7 == 0; });
        if (path.isEmpty())
            continue; // that encoder is not there
        if (w.MediaPlayer1().IsOpen()) {
            Prompts.AnswerMessage(mbNo);
            w.acFileCloseExecute();
            // The question asked on closing is recorded as a message too and would spoil the check
            // for no messages at the end of the pass.
            Prompts.Clear();
        }
        w.OpenVideo(path);
        ASSERT_TRUE(w.MediaPlayer1().IsOpen());
        // Ten slots before the end a step of 25 overshoots and is held at the end. The maximum is
        // read from the bar and not taken as 100, because the file decides how many slots there
        // are.
        w.MediaPlayer1().Seek(w.pbNavigate->maximum() - 10);
        ASSERT_TRUE(w.acVideoStep->Execute());
        EXPECT_EQ(w.MediaPlayer1().Position(), w.pbNavigate->maximum());
        EXPECT_GE(ShownIndex(w), c.Last);
        EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join('\n').toStdString();
    }
}

// A bitmap cut short is refused with the picture loader's error instead of showing black where its
// end was; whole ones of every depth open. A phone's JPEG stands as the phone was held, and the axis
// goes to the bottom of the picture as shown.
TEST_F(CameraFileTest, CutBitmapsAreRefusedAndJpegsStandAsTaken)
{
    TfmCamera& w = Make();
    const QImage frame = PatternFrame(7);
    // These are bitmaps of 32, 24, 8 and 1 bit per pixel. Row length and colour table differ
    // between them, and so does the file size the header has to account for.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_Mono}) {
        SCOPED_TRACE(int(format));
        const QImage picture = format == QImage::Format_RGB32 || format == QImage::Format_RGB888
                                   ? frame.convertToFormat(format)
                                   : frame.convertToFormat(format, Qt::ThresholdDither);
        const QByteArray whole = BitmapFileBytes(picture);
        w.OpenPicture(Files.Write(QStringLiteral("whole.bmp"), whole));
        EXPECT_EQ(w.Picture().size(), frame.size());
        // One missing byte is the smallest cut that a check of the length has to catch; a third of
        // the file takes whole rows away.
        for (int cut : {1, int(whole.size()) / 3}) {
            const QString path = Files.Write(QStringLiteral("cut.bmp"), whole.chopped(cut));
            const QString error = ErrorOf([&] { w.OpenPicture(path); });
            EXPECT_EQ(error, QStringLiteral("Не удалось открыть рисунок \"%1\".\r\nПричина: файл короче, чем указано в его заголовке").arg(path))
                << cut;
        }
    }

    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(frame.save(&buffer, "JPEG", 95));
    }
    // EXIF, big-endian, one entry: the orientation 6 (held turned a quarter clockwise).
    const QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    // The EXIF data is built with its length of 32, since it has zero bytes inside at which a C
    // string would end. The segment goes right after the two bytes that open a JPEG, and its
    // length field counts itself: 32 + 2 = 34, so the high byte is zero.
    const QByteArray turned = jpeg.left(2) + "\xFF\xE1" + char(0) + char(exif.size() + 2) + exif + jpeg.mid(2);
    // No drops the axis made for the bitmaps. Kept, it would stay where it was and say nothing
    // about the placing on the turned picture.
    Prompts.AnswerMessage(mbNo);
    w.acFileCloseExecute();
    w.OpenPicture(Files.Write(QStringLiteral("phone.jpg"), turned));
    EXPECT_EQ(w.Picture().size(), QSize(kHeight, kWidth));
    // Turning the picture back by a quarter has to give the frame again. A turn in the wrong
    // direction would pass the size check above but not this one.
    EXPECT_EQ(PatternIndex(w.Picture().transformed(QTransform().rotate(-90))), 7);
    ASSERT_NE(w.Controller().Axis(), nullptr);
    EXPECT_EQ(w.Controller().Axis()->FOrigin.Y, kWidth - 50);
}

TEST_F(CameraFileTest, AVideoWithoutFramesIsRefusedAndLeavesNothingOpen)
{
    TfmCamera& w = Make();
    const QString empty = Files.Path(QStringLiteral("empty.avi"));
    {
        // A writer closed before it has taken a frame leaves an AVI file with no picture to show.
        tAviWriter writer(empty, {kWidth, kHeight}, {25, 1}, tVideoCompressor::Uncompressed());
        writer.Close();
    }
    const QString error = ErrorOf([&] { w.OpenVideo(empty); });
    EXPECT_FALSE(error.isEmpty());
    // A refusal has to undo what the opening began: neither the player nor the status timer may
    // stay on, and the playback commands stay disabled.
    EXPECT_FALSE(w.MediaPlayer1().IsOpen());
    EXPECT_FALSE(w.tm->isActive());
    w.alControl->UpdateAll();
    EXPECT_FALSE(w.acVideoPlay->Enabled());
    EXPECT_FALSE(w.acVideoPlayStepBack->Enabled());
}

TEST_F(CameraFileTest, StepSizeAndFileInformationDialogsGetTheOpenVideo)
{
    TfmCamera& w = Make();
    w.OpenVideo(Clip());
    // The function stands in for the user while the dialog is up, and its return value is the
    // dialog's result. A dialog of any other type makes the cast to a reference throw.
    Prompts.AnswerDialog([](QDialog& d) {
        auto& step = dynamic_cast<TfmVideoStep&>(d);
        EXPECT_EQ(step.FrameRate(), 25);
        EXPECT_EQ(step.FrameCount(), 100);
        EXPECT_TRUE(step.rbFrames->isChecked());
        EXPECT_EQ(step.udFrames->Position(), 25);
        // The same step in seconds: 25 frames at 25 per second.
        EXPECT_EQ(step.edTime->text(), "1.000");
        step.edFrames->setText(QStringLiteral("7"));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(w.acVideoStepSize->Execute());
    // The 7 typed into the field has replaced the 25 frames the video was opened with.
    EXPECT_EQ(w.MediaPlayer1().Frames(), 7);
    Prompts.AnswerDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Информация о файле ");
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(w.acProcessInfo->Execute());
}

TEST_F(CameraFileTest, AnotherWindowsMarkerMovesTheVideoToItsFrame)
{
    TfmCamera& w = Make();
    // With no video open there is no frame to go to, so the marker is ignored and LineMarker0
    // stays at 0.
    w.SyncLineMarker({3, 1.0, int(chart::MarkerRole::Moving)});
    EXPECT_EQ(w.LineMarker0, 0.0) << "no video";
    w.OpenVideo(Clip());
    PostedMarkers();
    // 1.23 x 25 = 30.75 is cut to frame 30 and not rounded to 31. The window's own marker then
    // takes that frame's time, 30 / 25 = 1.2 seconds.
    w.SyncLineMarker({3, 1.23, int(chart::MarkerRole::Moving)});
    EXPECT_EQ(w.MediaPlayer1().Position(), 30);
    EXPECT_EQ(ShownIndex(w), 30);
    EXPECT_NEAR(w.LineMarker0, 1.2, 1e-9);
    // A marker sent back in answer to one received could set the windows off answering each other
    // without end.
    EXPECT_TRUE(PostedMarkers().isEmpty()) << "no echo back to the other windows";
    w.SyncStaticMarker({3, 2.5, int(chart::MarkerRole::Static)});
    // A static marker is stored exactly as given. 2.5 x 25 = 62.5 falls between two frames, so a
    // value fitted to a frame would differ.
    EXPECT_EQ(w.StaticMarker0, 2.5);
}
namespace {

// Opened in the main window's area as the program opens it, the camera window shows the whole
// picture; its source command has a Russian caption on the tool bar, and the device's format
// page leaves room for its title, the device's name.
TEST_F(CameraTest, TheWindowOpensShowingTheWholePictureWithItsCommandsNamed)
{
    // The area is a local and owns what is added to it, so the window goes with it at the end of
    // the test and the fixture's destructor finds Window null.
    QMdiArea area;
    area.resize(1280, 800);
    area.show();
    // Built here and not with Make(), because the window has to be in the area and shown before
    // AfterConstruction() runs.
    Window = new TfmCamera(&Services, nullptr, std::make_unique<tManualTicker>());
    area.addSubWindow(Window)->show();
    Window->AfterConstruction();
    TfmCamera& w = *Window;
    ASSERT_TRUE(WaitForFrame(w));
    // Lets pending layout events run, so that the size of the viewport is settled before it is
    // read.
    QCoreApplication::processEvents();
    const QSize shown = w.scbCamera->viewport()->size();
    EXPECT_GE(shown.width(), w.pnCamera->width());
    EXPECT_GE(shown.height(), w.pnCamera->height());

    QStringList buttons;
    // Collects the captions the user sees, in order, leaving out separators and hidden actions.
    for (QAction* a : w.tbMDI->actions())
        if (a->isVisible() && !a->isSeparator())
            buttons << a->iconText();
    EXPECT_EQ(buttons.join(u'|'), QStringLiteral("Запись|Сохранить|Настройки|Сжатие|Источник"));

    Prompts.AnswerDialog([](QDialog& d) {
        d.show();
        // The width is compared with the title as drawn in the dialog's font, with 150 pixels left
        // over, so a longer device name has to widen the page.
        EXPECT_GE(d.width(), d.fontMetrics().horizontalAdvance(d.windowTitle()) + 150);
        return QDialog::Rejected;
    });
    w.acViewSetup->Execute();
}

} // namespace
