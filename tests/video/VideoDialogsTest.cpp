/*
 * Builds the video dialogs with made-up devices, files and rates and checks what they show, return
 * or throw. The preview tests put a fixed device list in place before the dialog exists, because
 * its constructor already picks the device and asks through a prompt when there are several. The
 * answer to that prompt has to be set up beforehand too, and ErrorOf turns a refusal thrown by the
 * constructor into text to compare. The other tests work straight on the dialogs' public widgets,
 * without running them modally.
 */
#include "VideoTestKit.h"
#include "platform/FormatSettings.h"
#include "platform/ValueListEditor.h"
#include "support/UiFixture.h"
#include "video/DxCaptureManager.h"
#include "video/PreviewFM.h"
#include "video/VideoCompressFM.h"
#include "video/VideoFileInfoFM.h"
#include "video/VideoStepFM.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using videotest::ErrorOf;

namespace {

class VideoDialogsTest : public tUiFixture {};

// The device is FFmpeg's testsrc filter graph, so frames of a known size (160x120) arrive without
// any camera attached.
tVideoDevice Camera(const QString& name) { return {name, tVideoDevice::tKind::Lavfi, "testsrc=size=160x120:rate=25"}; }

// One message serves three cases below: no device at all, OK pressed on the "none" entry, and a
// cancelled prompt.
const QString kDeclined = QStringLiteral("Пользователь отказался от вставки фото.");

// Both a widget and an ICompressorOwner, so it can be passed as the dialog's owner and still be
// asked to configure. It only records the names it gets, in order.
class tCompressorOwner : public QWidget, public ICompressorOwner {
public:
    void ConfigureCompressor(const QString& name) override { Names << name; }
    QStringList Names;
};

} // namespace

TEST_F(VideoDialogsTest, PreviewWithoutADeviceThrowsAndShowsNothing)
{
    tFixedVideoDevices none({});
    tScopedVideoDeviceSource use(none);
    EXPECT_EQ(ErrorOf([] { TfmPreview preview(nullptr); }), kDeclined);
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

// With a single device there is no choice to make, so the prompt records must stay empty.
TEST_F(VideoDialogsTest, PreviewOfTheOnlyDeviceAsksNothingAndGivesFrames)
{
    tFixedVideoDevices one({Camera("Камера")});
    tScopedVideoDeviceSource use(one);
    TfmPreview preview(nullptr);
    EXPECT_TRUE(Prompts.Records().isEmpty());
    EXPECT_EQ(preview.windowTitle(), "Предпросмотр");
    EXPECT_EQ(preview.pnPreview->size(), QSize(640, 480));
    ASSERT_NE(preview.CaptureManager(), nullptr);
    EXPECT_EQ(preview.CaptureManager()->VideoDevice()->Name, "Камера");
    EXPECT_EQ(preview.CaptureManager()->View()->parentWidget(), preview.pnPreview);
    QImage frame;
    // GetFrame returns 0 once it has a picture. Capture needs time to deliver the first one, so
    // the call is repeated for up to five seconds while events are processed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.GetFrame(frame) == 0; }, 5000));
    // The frame keeps the device's own size and is not scaled to the 640x480 panel.
    EXPECT_EQ(frame.size(), QSize(160, 120));
}

TEST_F(VideoDialogsTest, PreviewOfSeveralDevicesAsksForOne)
{
    tFixedVideoDevices three({Camera("Первая"), Camera("Вторая"), Camera("Третья")});
    tScopedVideoDeviceSource use(three);
    QStringList offered;
    // -2 is a value currentIndex() cannot give (an empty choice is -1), so a prompt that never ran
    // or has no combo box fails the check below.
    int selected = -2;
    Prompts.AnswerDialog([&](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>("cbSource");
        for (int i = 0; combo && i < combo->count(); ++i)
            offered << combo->itemText(i);
        selected = combo ? combo->currentIndex() : -2;
        EXPECT_EQ(d.windowTitle(), "Источник");
        return int(QDialog::Accepted); // OK without a change
    });
    EXPECT_EQ(ErrorOf([] { TfmPreview preview(nullptr); }), kDeclined);
    EXPECT_EQ(offered, QStringList({"Отсутствует", "Первая", "Вторая", "Третья"}));
    EXPECT_EQ(selected, 0);

    Prompts.AnswerDialog(QDialog::Rejected);
    EXPECT_EQ(ErrorOf([] { TfmPreview preview(nullptr); }), kDeclined);

    Prompts.AnswerDialog([](QDialog& d) {
        // Entry 0 means "none", so devices start at 1 and index 2 is the second camera.
        d.findChild<QComboBox*>("cbSource")->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    TfmPreview preview(nullptr);
    EXPECT_EQ(preview.CaptureManager()->VideoDevice()->Name, "Вторая");
}

TEST_F(VideoDialogsTest, FramePreviewCreatorIsFoundWhereItWasSet)
{
    tFixedVideoDevices one({Camera("Камера")});
    tScopedVideoDeviceSource use(one);
    SetFramePreviewCreator([](QWidget* owner) { return std::make_unique<TfmPreview>(owner); });
    ASSERT_TRUE(FindFramePreviewCreator());
    std::unique_ptr<IFramePreview> preview = FindFramePreviewCreator()(nullptr);
    QImage frame;
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->GetFrame(frame) == 0; }, 5000));
    // The creator is kept outside the test, so it is cleared here, which also shows that an empty
    // one counts as not set.
    SetFramePreviewCreator({});
    EXPECT_FALSE(FindFramePreviewCreator());
}

TEST_F(VideoDialogsTest, CompressDialogNamesTheSelectionAndAsksOnlyACompressorOwner)
{
    // Declared before the dialog that is given its address, so it outlives it.
    tCompressorOwner owner;
    TfmVideoCompress dialog(&owner);
    EXPECT_EQ(dialog.windowTitle(), "Параметры сжатия");
    dialog.lbVideoCompress->addItems({"Отсутствует", "Motion JPEG"});
    // Adding items selects no row, so asking for the name at this point must throw.
    EXPECT_FALSE(ErrorOf([&] { dialog.GetCompressorName(); }).isEmpty()) << "nothing selected";
    dialog.lbVideoCompress->setCurrentRow(1);
    EXPECT_EQ(dialog.GetCompressorName(), "Motion JPEG");
    QTest::mouseClick(dialog.bbParams, Qt::LeftButton);
    EXPECT_EQ(owner.Names, QStringList({"Motion JPEG"}));

    // A plain widget does not implement ICompressorOwner, and the last dialog has no owner at all;
    // in both cases the click must pass quietly.
    QWidget stranger;
    TfmVideoCompress other(&stranger);
    other.lbVideoCompress->addItems({"Отсутствует"});
    other.lbVideoCompress->setCurrentRow(0);
    other.bbParamsClick(); // nothing happens, nothing is thrown
    TfmVideoCompress orphan(nullptr);
    orphan.bbParamsClick();
}

TEST_F(VideoDialogsTest, StepDialogMaximaFollowLengthAndRate)
{
    struct tCase {
        int Rate, Frames, FramesMax, TimeMax;
    };
    // Time is capped at 60 s and frames at 60 s worth of them or 32767, whichever is less: 10000
    // frames at 25 give 60 * 25 = 1500. In the third case the time is 40000 / 1000 = 40, taken
    // from the uncapped frame count. A rate of 0 counts as 1, so 100 frames become 60.
    for (const tCase c : {tCase{25, 250, 250, 10}, tCase{25, 10000, 1500, 60}, tCase{1000, 40000, 32767, 40},
                          tCase{0, 100, 60, 60}, tCase{25, 0, 0, 0}}) {
        TfmVideoStep dialog(nullptr, c.Rate, c.Frames);
        EXPECT_EQ(dialog.udFrames->Max(), c.FramesMax) << c.Rate << " " << c.Frames;
        EXPECT_EQ(dialog.udTime->Max(), c.TimeMax) << c.Rate << " " << c.Frames;
        // At 25 frames a second one frame lasts 0.040 s, so a conversion run during construction
        // would have replaced this 1.
        EXPECT_EQ(dialog.edTime->text(), "1") << "setting the maxima converts nothing";
        EXPECT_EQ(dialog.edFrames->text(), "1");
    }
}

TEST_F(VideoDialogsTest, StepDialogConvertsBetweenFramesAndSeconds)
{
    struct tCase {
        QChar Separator;
        const char* Edit; // "f" frames, "t" time
        QString Typed;
        QString Frames, Time;
    };
    // At 25 frames a second 7 frames are 7 / 25 = 0.280 s, and 0.5 s is 12.5 frames, which gives
    // 12. Empty or unreadable text leaves the other edit at its starting 1. 1e9 s would be 2.5e10
    // frames, so the result stops at the largest 32-bit int.
    const std::vector<tCase> cases = {
        {'.', "f", "7", "7", "0.280"},      {',', "f", "7", "7", "0,280"},
        {'.', "t", "0.5", "12", "0.5"},     {',', "t", "0,5", "12", "0,5"},
        {'.', "f", "", "", "1"},            {'.', "t", "abc", "1", "abc"},
        {'.', "t", "-3", "-75", "-3"},      {'.', "f", "-3", "-3", "-0.120"},
        {'.', "t", "1e9", "2147483647", "1e9"},
    };
    for (const tCase& c : cases) {
        SetDecimalSeparator(c.Separator);
        // FormShow is not called here: it would make edTime read-only, and the keys typed into it
        // would be lost.
        TfmVideoStep dialog(nullptr, 25, 250);
        QLineEdit* edit = QString(c.Edit) == "f" ? dialog.edFrames : dialog.edTime;
        // Removes the starting 1 so the keys make up the whole text. In the row with nothing
        // typed, this clearing is itself the edit being tested.
        edit->clear();
        if (!c.Typed.isEmpty())
            QTest::keyClicks(edit, c.Typed);
        EXPECT_EQ(dialog.edFrames->text(), c.Frames) << c.Edit << " " << c.Typed.toStdString();
        EXPECT_EQ(dialog.edTime->text(), c.Time) << c.Edit << " " << c.Typed.toStdString();
    }
    EXPECT_TRUE(Prompts.Records().isEmpty()) << "no message for bad text";
}

TEST_F(VideoDialogsTest, StepDialogGreysTheEditOfTheUnitNotChosen)
{
    TfmVideoStep dialog(nullptr, 25, 250);
    dialog.FormShow();
    EXPECT_FALSE(dialog.edFrames->isReadOnly());
    EXPECT_TRUE(dialog.edTime->isReadOnly());
    QTest::mouseClick(dialog.rbTime, Qt::LeftButton);
    EXPECT_TRUE(dialog.edFrames->isReadOnly());
    EXPECT_FALSE(dialog.edTime->isReadOnly());
    dialog.UpdateEditState(nullptr, dialog.edTime); // nothing
    // The limit is the clip's 250 frames, so 400 is pulled back to it.
    dialog.udFrames->SetPosition(400);
    EXPECT_EQ(dialog.udFrames->Position(), 250);
}

TEST_F(VideoDialogsTest, FileInfoRowsInOrder)
{
    SetDecimalSeparator(',');
    const QString file = Home.Write("clip.avi", QByteArray(1536, 'x'));
    struct tCase {
        uint32_t Length, Rate, Scale;
        QString Duration, Fps;
    };
    // 300 frames at 30000/1001 last 10.01 s and show as 10.0, with the rate rounded to 30. 180000
    // frames at 25 last 7200 s, exactly two hours, and only the minutes within the hour are shown.
    // The 1536 bytes written above are 1.5 units of 1024.
    for (const tCase& c : {tCase{250, 25, 1, "00:10.0", "25"}, tCase{300, 30000, 1001, "00:10.0", "30"},
                           tCase{5400, 30, 1, "03:00.0", "30"}, tCase{180000, 25, 1, "00:00.0", "25"}}) {
        tAviFileInfo info;
        info.dwWidth = 640;
        info.dwHeight = 480;
        info.dwLength = c.Length;
        info.dwRate = c.Rate;
        info.dwScale = c.Scale;
        TfmVideoFileInfo dialog(nullptr, info, file);
        EXPECT_EQ(dialog.windowTitle(), "Информация о файле ");
        EXPECT_EQ(dialog.vleData->Strings(),
                  QStringList({"Имя файла=" + file, "Размер файла=1,5 Кб", "Разрешение=640x480",
                               "Длительность, сек=" + c.Duration, "Количество кадров=" + QString::number(c.Length),
                               "Кадров в секунду=" + c.Fps}));
    }
    tAviFileInfo info;
    info.dwRate = 25;
    info.dwScale = 1;
    // This file was never written, so the size row is left out and five of the six rows remain.
    TfmVideoFileInfo gone(nullptr, info, Home.Path("gone.avi"));
    EXPECT_EQ(gone.vleData->FindRow("Размер файла"), -1);
    EXPECT_EQ(gone.vleData->RowCount(), 5);
}
