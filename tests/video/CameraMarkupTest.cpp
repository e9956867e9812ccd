/*
 * Drives the markup half of the camera window through its actions and synthetic mouse clicks:
 * drawing shapes over a clip, listing, filtering, colouring, deleting, exporting and sending them
 * to a processing table. The fixture builds a real window with a hand-turned ticker and an empty
 * device list, opens a generated clip, and lets Mark() turn a tool action plus clicks into a
 * shape. Results are read back from the list rows, the controller's objects and its draw list.
 * Dialog answers are queued in Prompts before the action that asks, so their order has to match
 * the order of the questions.
 */
#include "VideoTestKit.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/IniFile.h"
#include "support/FakeMainServices.h"
#include "support/FakeProcessWindow.h"
#include "support/TestDir.h"
#include "support/UiFixture.h"
#include "video/CameraFM.h"
#include "video/MarkupList.h"
#include "video/MarkupView.h"
#include "video/VideoDevices.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace videotest;

namespace {

// Flattens a tool bar to object names in display order, with "|" for a separator, so one
// comparison checks membership, order and grouping together.
QStringList ObjectNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (const QAction* a : actions)
        names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    return names;
}

// The camera window on its file page, with no capture device and a 100-frame clip at 25 frames
// per second whose frames show their index.
class CameraMarkupTest : public tUiFixture {
protected:
    // The empty device source is in force before the window exists, so its start finds no camera,
    // not even one attached to the machine.
    CameraMarkupTest() : FUse(FNoDevices)
    {
        auto ticker = std::make_unique<tManualTicker>();
        W = new TfmCamera(&Services, nullptr, std::move(ticker));
        W->AfterConstruction();
        W->show();
    }
    ~CameraMarkupTest() override
    {
        // W is a QPointer and reads null once the window has been destroyed. Teardown and the
        // flush run in the destructor's body, while Services, Files and the device source are
        // still alive; members are destroyed only afterwards.
        if (W)
            W->Teardown();
        FlushDeferredDeletes();
    }

    // Opening a clip also places an axis with its origin at (50, 70), so object counts in these
    // tests are one higher than the number of shapes marked.
    void OpenClip(int frames = 100)
    {
        W->OpenVideo(WritePatternClip(Files.Path(QStringLiteral("clip.avi")), frames, tVideoCompressor::Uncompressed()));
    }
    // Coordinates are pixels of the picture view, with y growing downwards. List values grow
    // upwards from the axis, so a smaller y gives a larger Y.
    void ClickAt(int x, int y) { QTest::mouseClick(W->pbView, Qt::LeftButton, {}, QPoint(x, y)); }
    // A completed shape of `tool` through its clicks.
    void Mark(tAction* tool, std::initializer_list<QPoint> clicks)
    {
        // ASSERT_TRUE returns only from Mark(), so after a failure here the calling test goes on
        // without the shape. Fewer clicks than the tool needs leave the shape unfinished, to be
        // completed with ClickAt().
        ASSERT_TRUE(tool->Execute());
        for (const QPoint& p : clicks)
            ClickAt(p.x(), p.y());
    }
    QStringList Row(tMarkupList* list, int row)
    {
        QStringList texts;
        const QTreeWidgetItem* item = list->topLevelItem(row);
        // A row that doesn't exist gives a null item and so an empty list, and a comparison of the
        // whole row then fails readably. Code that indexes the result needs the row to be there.
        for (int c = 0; item && c < list->columnCount(); ++c)
            texts << item->text(c);
        return texts;
    }
    void Update() { W->alProcess->UpdateAll(); }

    tFakeMainServices Services;
    TestDir Files;
    QPointer<TfmCamera> W;

private:
    // FUse is built from FNoDevices, and members are built in declaration order, so FNoDevices has
    // to stay declared first.
    tFixedVideoDevices FNoDevices{{}};
    tScopedVideoDeviceSource FUse;
};

} // namespace

TEST_F(CameraMarkupTest, TheToolBarHoldsTheMarkupCommandsInTwoRowsEnabledByThePicture)
{
    const QList<QToolBar*> rows = W->tbProcess->findChildren<QToolBar*>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(ObjectNames(rows[0]->actions()),
              QStringList({"acActionsMove", "acActionsPin", "|", "acFiguresPoint", "acFiguresLine", "acFiguresAngle",
                           "acFiguresCircle", "|", "acFiguresAxis"}));
    EXPECT_EQ(ObjectNames(rows[1]->actions()),
              QStringList({"acFiguresRuler", "|", "acActionsDelete", "acActionClear", "|", "acActionsHide", "|",
                           "acActionsColor", "|", "acActionsExport", "|", "acActionProcess"}));
    EXPECT_EQ(W->acActionsPin->Caption(), "acFixTool");
    EXPECT_EQ(W->acActionProcess->Hint(), "Отправить данные в таблицу обработки");
    EXPECT_TRUE(W->acActionsMove->Checked());

    // The commands are checked in three states: no picture, a picture with the axis alone, and a
    // picture with one segment. Update() comes before each group so that the states read are those
    // after the change.
    Update();
    for (tAction* a : {W->acActionsMove, W->acFiguresPoint, W->acFiguresAxis, W->acActionsPin, W->acActionsExport,
                       W->acFiguresRuler, W->acActionsHide, W->acActionProcess, W->acActionClear})
        EXPECT_FALSE(a->Enabled()) << a->objectName().toStdString() << " without a picture";

    OpenClip();
    Update();
    for (tAction* a : {W->acActionsMove, W->acFiguresPoint, W->acFiguresAxis, W->acActionsPin, W->acActionsExport,
                       W->acFiguresRuler})
        EXPECT_TRUE(a->Enabled()) << a->objectName().toStdString();
    // Only the axis, and the segments page is empty.
    EXPECT_FALSE(W->acActionsHide->Enabled());
    EXPECT_FALSE(W->acActionProcess->Enabled());
    EXPECT_FALSE(W->acActionClear->Enabled());
    EXPECT_FALSE(W->acActionsDelete->Enabled());

    Mark(W->acFiguresLine, {{10, 10}, {60, 10}});
    Update();
    EXPECT_TRUE(W->acActionsHide->Enabled());
    EXPECT_TRUE(W->acActionProcess->Enabled());
    EXPECT_TRUE(W->acActionClear->Enabled());
    // The row is selected before Delete is checked, because Delete works on the selected object
    // and not on the whole page.
    W->lvLines->topLevelItem(0)->setSelected(true);
    Update();
    EXPECT_TRUE(W->acActionsDelete->Enabled());
}

TEST_F(CameraMarkupTest, ShapesOnAVideoFrameCarryItsFrameAndTimeAndTheSelectionToolComesBack)
{
    OpenClip();
    W->MediaPlayer1().Seek(40);

    Mark(W->acFiguresPoint, {{90, 50}});
    EXPECT_EQ(W->pcFile->currentWidget(), W->lvPoints);
    ASSERT_EQ(W->lvPoints->topLevelItemCount(), 1);
    // 40 px right of and 20 px above the origin (50, 70): 2 and 1 ruler lengths.
    EXPECT_EQ(Row(W->lvPoints, 0), QStringList({"1", "40", "01.600", "2.0", "1.0", "2.2361", "26.5651"}));
    EXPECT_EQ(W->MediaPlayer1().TimeFormat(), tVideoPlayer::tTimeFormat::Frames) << "the time format is put back";
    // Without the pin a finished shape ends its tool: the point action is released and the
    // selection tool is checked again.
    EXPECT_TRUE(W->acActionsMove->Checked());
    EXPECT_FALSE(W->acFiguresPoint->Checked());

    // A segment takes two clicks, an angle three, a circle two.
    Mark(W->acFiguresLine, {{10, 10}});
    // The first click alone lists nothing; the row appears with the click that completes the
    // shape.
    EXPECT_EQ(W->lvLines->topLevelItemCount(), 0);
    ClickAt(30, 10);
    EXPECT_EQ(W->lvLines->topLevelItemCount(), 1);
    Mark(W->acFiguresAngle, {{100, 100}, {120, 100}});
    EXPECT_EQ(W->lvAngles->topLevelItemCount(), 0);
    ClickAt(100, 80);
    ASSERT_EQ(W->lvAngles->topLevelItemCount(), 1);
    // The first click is the vertex. From (100, 100) the other two points lie to the right and
    // straight up, which makes 90 degrees; measured at either of them the angle would be 45.
    EXPECT_EQ(Row(W->lvAngles, 0)[3], "90.0");
    Mark(W->acFiguresCircle, {{100, 50}, {110, 50}});
    EXPECT_EQ(W->lvCircle->topLevelItemCount(), 1);

    // With the pin the tool stays for the next shape.
    ASSERT_TRUE(W->acActionsPin->Execute());
    EXPECT_TRUE(W->acActionsPin->Checked());
    // One Execute() followed by two clicks gives two points, which together with the earlier one
    // makes three rows.
    Mark(W->acFiguresPoint, {{20, 20}, {30, 30}});
    EXPECT_EQ(W->lvPoints->topLevelItemCount(), 3);
    EXPECT_TRUE(W->acFiguresPoint->Checked());
    EXPECT_EQ(W->Controller().Tool(), tMarkupTool::Point);

    // A picture has neither frame nor time.
    Prompts.AnswerMessage(mbYes);
    // Yes answers the question whether to keep the axis and its scale. Closing still empties the
    // lists and releases the pin, so row 0 below is the point on the still and not the one from
    // frame 40.
    W->acFileCloseExecute();
    EXPECT_FALSE(W->acActionsPin->Checked());
    EXPECT_TRUE(W->acActionsMove->Checked());
    QImage still(160, 120, QImage::Format_RGB32);
    still.fill(Qt::gray);
    ASSERT_TRUE(still.save(Files.Path("still.bmp")));
    W->OpenPicture(Files.Path("still.bmp"));
    Mark(W->acFiguresPoint, {{60, 60}});
    EXPECT_EQ(Row(W->lvPoints, 0).mid(1, 2), QStringList({"0", "00.000"}));
}

TEST_F(CameraMarkupTest, TheFilterDrawsTheShapesOfTheCurrentFrameAndTheAxis)
{
    OpenClip();
    Mark(W->acFiguresPoint, {{20, 20}});
    W->MediaPlayer1().Seek(40);
    Mark(W->acFiguresPoint, {{40, 40}});
    Mark(W->acFiguresLine, {{60, 20}, {80, 20}});
    // Reduces the draw list to frame numbers, with -1 for the axis, so one vector shows both what
    // is drawn and in which order.
    const auto drawn = [this] {
        std::vector<int> frames;
        for (const tMarkupDrawItem& item : W->Controller().DrawList(W->pbView->CurrentFrame()))
            frames.push_back(item.Shape == W->Controller().Axis() ? -1 : item.Shape->FFrame);
        return frames;
    };
    // With the filter off, the point of frame 0 is drawn although frame 40 is shown. Switched on,
    // the filter leaves the axis and the two shapes of frame 40.
    EXPECT_EQ(drawn(), std::vector<int>({-1, 0, 40, 40}));
    ASSERT_TRUE(W->acActionsHide->Execute());
    EXPECT_EQ(drawn(), std::vector<int>({-1, 40, 40}));
    // The filter follows the frame shown: after the seek the list changes to the shape of frame 0
    // without another command.
    W->MediaPlayer1().Seek(0);
    EXPECT_EQ(drawn(), std::vector<int>({-1, 0}));
    // The axis is lime, the shapes yellow.
    EXPECT_EQ(W->Controller().DrawList(0)[0].Color, QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(W->Controller().DrawList(0)[1].Color, QColor(0xFF, 0xFF, 0x00));
}

TEST_F(CameraMarkupTest, ASelectClickOnTheAxisStampsItWithTheFrameShown)
{
    OpenClip();
    W->MediaPlayer1().Seek(40);
    const tAxis* axis = W->Controller().Axis();
    ASSERT_NE(axis, nullptr);
    const QPoint origin(axis->FOrigin.X, axis->FOrigin.Y);
    // Press and release at one point leave no movement between them, so the axis is hit without
    // being dragged.
    QTest::mousePress(W->pbView, Qt::LeftButton, {}, origin);
    QTest::mouseRelease(W->pbView, Qt::LeftButton, {}, origin);
    EXPECT_EQ(axis->FFrame, 40);
    // FTime is kept in days, so it is multiplied by the 86,400 seconds of a day to compare it with
    // 40 / 25 = 1.6 seconds.
    EXPECT_DOUBLE_EQ(axis->FTime * 86400.0, 1.6);
    EXPECT_EQ(W->Controller().Objects().size(), 1u) << "not inserted again";

    // A new axis goes in first and refreshes no row until the next ruler change.
    Mark(W->acFiguresPoint, {{90, 50}});
    const QString x = Row(W->lvPoints, 0)[3];
    // The axis tool takes one click. The controller holds a single axis, so with the point there
    // are two objects afterwards and not three.
    Mark(W->acFiguresAxis, {{10, 110}});
    EXPECT_EQ(W->Controller().Objects().size(), 2u);
    EXPECT_EQ(W->Controller().Objects().front().get(), W->Controller().Axis());
    EXPECT_EQ(Row(W->lvPoints, 0)[3], x);
    Prompts.AnswerInput(QStringLiteral("1.0"));
    ASSERT_TRUE(W->acFiguresRuler->Execute());
    // (90 - 10) / 20 = 4 lengths of 1.0. The row went on showing 2.0, measured from the old
    // origin, until the ruler command rewrote the lists.
    EXPECT_EQ(Row(W->lvPoints, 0)[3], "4.0") << "80 px right of the new origin";
}

TEST_F(CameraMarkupTest, RowSelectionHighlightsItsShapeUntilThePageIsLeft)
{
    OpenClip();
    Mark(W->acFiguresPoint, {{20, 20}});
    Mark(W->acFiguresPoint, {{40, 40}});
    // A row leads to its shape, so the test can watch the shape's flag directly. The controller
    // owns the shape, and the pointer is good only until the shape is deleted.
    tGraphicObject* second = tMarkupList::Shape(W->lvPoints->topLevelItem(1));
    W->lvPoints->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(second->FSelected);
    EXPECT_FALSE(tMarkupList::Shape(W->lvPoints->topLevelItem(0))->FSelected);
    // Leaving the page clears its row selection and the shape's flag with it; otherwise a shape
    // would stay highlighted while its list is out of view.
    W->pcFile->setCurrentWidget(W->lvLines);
    EXPECT_TRUE(W->lvPoints->selectedItems().isEmpty());
    EXPECT_FALSE(second->FSelected);
}

TEST_F(CameraMarkupTest, TheRulerLengthScalesEveryListAndATextThatIsNoNumberKeepsIt)
{
    OpenClip();
    Mark(W->acFiguresPoint, {{90, 50}});
    Mark(W->acFiguresLine, {{50, 70}, {90, 70}});
    // Both shapes span 40 pixels, two ruler lengths, so each expected value is twice the typed
    // one: 0.5 gives 1.0 and -1 gives -2.0. Zero and negative lengths are taken as typed.
    const struct {
        const char* Typed;
        const char* PointX;
        const char* Length;
    } cases[] = {{"0", "0.0", "0.0"}, {"-1", "-2.0", "-2.0"}, {"0.5", "1.0", "1.0"}};
    for (const auto& c : cases) {
        Prompts.AnswerInput(QString::fromLatin1(c.Typed));
        ASSERT_TRUE(W->acFiguresRuler->Execute());
        EXPECT_EQ(Row(W->lvPoints, 0)[3], c.PointX) << c.Typed;
        EXPECT_EQ(Row(W->lvLines, 0)[7], c.Length) << c.Typed;
    }
    // The last record is the third prompt, opened while the -1 of the second case was still in
    // force.
    EXPECT_EQ(Prompts.Records().last().Initial, "-1.0") << "the input box offers the current length";

    // The input box is answered first and the error message second, as they appear. The length
    // stays at 0.5 from the last valid case.
    Prompts.AnswerInput(QStringLiteral("abc"));
    Prompts.AnswerMessage(mbOK);
    ASSERT_TRUE(W->acFiguresRuler->Execute());
    EXPECT_EQ(Prompts.Records().last().CaptionId, 20000);
    EXPECT_EQ(W->Controller().Axis()->FRulerLength, 0.5);
}

// A column is never narrower than its caption or any of its texts, and a column the user widened
// stays as wide after the lists are rewritten.
TEST_F(CameraMarkupTest, ListColumnsWidenToTheirCaptionsAndTextsButKeepAUsersWidth)
{
    OpenClip();
    Mark(W->acFiguresPoint, {{90, 50}});
    // This length turns the point's X of two lengths into 246913578, a text far wider than its
    // caption, so the column's width has to come from the row.
    Prompts.AnswerInput(QStringLiteral("123456789"));
    ASSERT_TRUE(W->acFiguresRuler->Execute());
    ASSERT_GE(Row(W->lvPoints, 0)[3].size(), 9);

    for (tMarkupList* list : std::initializer_list<tMarkupList*>{W->lvPoints, W->lvLines, W->lvAngles, W->lvCircle}) {
        const QFontMetrics metrics = list->fontMetrics();
        for (int c = 0; c < list->columnCount(); ++c) {
            const int width = list->header()->sectionSize(c);
            EXPECT_GE(width, metrics.horizontalAdvance(list->headerItem()->text(c)))
                << list->objectName().toStdString() << " caption " << c;
            for (int r = 0; r < list->topLevelItemCount(); ++r)
                EXPECT_GT(width, metrics.horizontalAdvance(list->topLevelItem(r)->text(c)))
                    << list->objectName().toStdString() << " row " << r << " column " << c;
        }
    }

    // Stands for a width dragged by the user. Column 0 holds just the row number, so a column
    // fitted anew would shrink well below 300.
    W->lvPoints->header()->resizeSection(0, 300);
    Prompts.AnswerInput(QStringLiteral("2"));
    ASSERT_TRUE(W->acFiguresRuler->Execute());
    EXPECT_EQ(W->lvPoints->header()->sectionSize(0), 300);
}

TEST_F(CameraMarkupTest, DeleteAndClearAskFirstAndForgetTheShapeADragHeld)
{
    OpenClip();
    Mark(W->acFiguresPoint, {{20, 20}});
    Mark(W->acFiguresPoint, {{40, 40}});
    Mark(W->acFiguresPoint, {{60, 60}});
    // Row 1 is the point at (40, 40), which the hover below finds too, so the selection and the
    // drag concern the same shape.
    W->lvPoints->topLevelItem(1)->setSelected(true);

    // No leaves both the list and the selection alone; the second attempt below deletes without
    // selecting the row again.
    Prompts.AnswerMessage(mbNo);
    ASSERT_TRUE(W->acActionsDelete->Execute());
    EXPECT_EQ(W->lvPoints->topLevelItemCount(), 3);
    EXPECT_EQ(Prompts.Records().last().Text, "Удалить выделенный объект?");
    EXPECT_EQ(Prompts.Records().last().CaptionId, 20003);

    // The pointer hovers over the point first, so a drag would move it.
    QMouseEvent hover(QEvent::MouseMove, QPointF(40, 40), W->pbView->mapToGlobal(QPointF(40, 40)), Qt::NoButton, Qt::NoButton, {});
    // sendEvent() delivers the move before it returns, so the controller has already picked up the
    // shape when Dragged() is read.
    QApplication::sendEvent(W->pbView, &hover);
    ASSERT_NE(W->Controller().Dragged(), nullptr);
    Prompts.AnswerMessage(mbYes);
    ASSERT_TRUE(W->acActionsDelete->Execute());
    EXPECT_EQ(W->lvPoints->topLevelItemCount(), 2);
    EXPECT_EQ(W->Controller().Objects().size(), 3u);
    // The controller has to let go of its pointer together with the object, or a drag begun next
    // would move a deleted shape.
    EXPECT_EQ(W->Controller().Dragged(), nullptr);

    Mark(W->acFiguresLine, {{10, 100}, {50, 100}});
    // Drawing the segment turned to the segments page. Clear works on the page shown, so the
    // points page is brought back first.
    W->pcFile->setCurrentWidget(W->lvPoints);
    Prompts.AnswerMessage(mbNo);
    ASSERT_TRUE(W->acActionClear->Execute());
    EXPECT_EQ(W->lvPoints->topLevelItemCount(), 2);
    Prompts.AnswerMessage(mbYes);
    ASSERT_TRUE(W->acActionClear->Execute());
    EXPECT_EQ(Prompts.Records().last().Text, "Вы действительно хотите удалить все объекты данного типа?");
    EXPECT_EQ(W->lvPoints->topLevelItemCount(), 0);
    EXPECT_EQ(W->lvLines->topLevelItemCount(), 1) << "other kinds stay";
    EXPECT_EQ(W->Controller().Objects().size(), 2u);
}

TEST_F(CameraMarkupTest, TheColourDialogColoursEveryShapeButTheAxis)
{
    OpenClip();
    Mark(W->acFiguresPoint, {{20, 20}});
    // nullopt answers as a cancelled dialog. The record then gives the colour the dialog was
    // opened with, the yellow of the shapes.
    Prompts.AnswerColor(std::nullopt);
    ASSERT_TRUE(W->acActionsColor->Execute());
    EXPECT_EQ(Prompts.Records().last().Color, QColor(0xFF, 0xFF, 0x00));
    Prompts.AnswerColor(QColor(Qt::blue));
    ASSERT_TRUE(W->acActionsColor->Execute());
    const std::vector<tMarkupDrawItem> items = W->Controller().DrawList(0);
    EXPECT_EQ(items[0].Color, QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(items[1].Color, QColor(Qt::blue));
}

TEST_F(CameraMarkupTest, ExportWritesTheListShownWithATabAfterEveryFieldOrNoFileWhenEmpty)
{
    OpenClip();
    W->pcFile->setCurrentWidget(W->lvPoints);
    // A file name is chosen, yet an empty list writes nothing, not even a file with the captions
    // alone.
    Prompts.AnswerFile(Files.Path("empty.txt"));
    ASSERT_TRUE(W->acActionsExport->Execute());
    EXPECT_FALSE(QFile::exists(Files.Path("empty.txt")));
    EXPECT_EQ(Prompts.Records().last().File.Title, "Экспорт данных");
    EXPECT_EQ(Prompts.Records().last().File.DefaultExt, "txt");

    W->MediaPlayer1().Seek(40);
    Mark(W->acFiguresPoint, {{90, 50}});
    Mark(W->acFiguresPoint, {{50, 70}});
    Prompts.AnswerFile(Files.Path("points.txt"));
    ASSERT_TRUE(W->acActionsExport->Execute());
    // The byte comparison fixes the format as well: captions first, a tab after the last field
    // too, CRLF line ends, and UTF-8 without a byte order mark. The second point lies on the
    // origin, where the radius is 0.0 and the angle reads 180.0.
    EXPECT_EQ(Files.Read("points.txt"),
              QStringLiteral("№\tКадр\tВремя, с\tX\tY\tРадиус\tУгол\t\r\n"
                             "1\t40\t01.600\t2.0\t1.0\t2.2361\t26.5651\t\r\n"
                             "2\t40\t01.600\t0.0\t0.0\t0.0\t180.0\t\r\n")
                  .toUtf8());

    // A folder that does not exist: the write error, and no file.
    const QString bad = Files.Path("missing/points.txt");
    Prompts.AnswerFile(bad);
    Prompts.AnswerMessage(mbOK);
    // Through the action a write error ends as a message naming the path, while ExportList()
    // called directly lets EFOpenError through to its caller.
    ASSERT_TRUE(W->acActionsExport->Execute());
    EXPECT_EQ(Prompts.Records().last().CaptionId, 20000);
    EXPECT_TRUE(Prompts.Records().last().Text.contains(bad));
    EXPECT_FALSE(QFile::exists(bad));
    EXPECT_THROW(W->ExportList(W->lvPoints, bad), EFOpenError);
}

TEST_F(CameraMarkupTest, SaveExperimentWritesTheCameraEntryInOrder)
{
    const QString path = Files.Path("scenario.ini");
    {
        // The block ends the life of the ini object before the file is read back. No clip is
        // opened, so the entry doesn't depend on a video.
        tIniFile ini(path);
        W->SaveExperiment(ini, QStringLiteral("Sensor0"));
        ini.UpdateFile();
    }
    EXPECT_EQ(Files.Read("scenario.ini"), QByteArray("[Sensor0]\r\nID=7\r\nName=CAMERA\r\nFreq=20000\r\n"));
}

// The transfer to a processing window's table, by its write mode.
class CameraTransferTest : public CameraMarkupTest {
protected:
    // X is the one point value with columns here: the plain name and two numbered ones. "Other"
    // has no camera prefix and must not count as a camera cell.
    CameraTransferTest()
        : Process(tProcessKind::Plain, {"_Camera_Point_X", "_Camera_Point_X_0", "_Camera_Point_X_1", "Other"})
    {
        Services.Process = &Process;
        OpenClip();
        // In ruler lengths the points lie at X 2.0, Y 1.0 and at X 1.0, Y 0.0, so the rows can be
        // told apart. The points page is selected because the transfer sends the list shown.
        Mark(W->acFiguresPoint, {{90, 50}});
        Mark(W->acFiguresPoint, {{70, 70}});
        W->pcFile->setCurrentWidget(W->lvPoints);
    }
    tMemTable& Table() { return Process.Table(); }
    QList<double> Column(const char* name)
    {
        QList<double> values;
        tField& field = Table().FieldByName(QString::fromLatin1(name));
        for (int i = 0; i < Table().RowCount(); ++i)
            values << Table().RowValue(i, field.Index()).toDouble();
        return values;
    }

    tFakeProcessWindow Process;
};

TEST_F(CameraTransferTest, EditModeWritesTheCurrentRowThenMovesOnBetweenItsLogLines)
{
    // Edit mode writes into existing rows, so two empty ones are posted and the first is made
    // current.
    for (int i = 0; i < 2; ++i) {
        Table().Append();
        Table().Post();
    }
    Table().First();
    Process.Mode = int(tTableWriteMode::Edit);
    ASSERT_TRUE(W->acActionProcess->Execute());
    EXPECT_EQ(Services.DataProcessCalls, 2);
    ASSERT_EQ(Process.CameraObjects.size(), 1);
    const auto& sent = Process.CameraObjects[0];
    EXPECT_EQ(sent.Prefix, "_Camera_Point_");
    EXPECT_EQ(sent.Names, QStringList({"N", "Frame", "Time", "X", "Y", "Radius", "Angle"}));
    EXPECT_FALSE(sent.Append);
    ASSERT_EQ(sent.Rows.size(), 2u);
    // N is not among the subItems, so index 2 is X, after Frame and Time: (70 - 50) / 20 = 1.0 for
    // the second point.
    EXPECT_EQ(sent.Rows[1].subItems.value(2), "1.0");
    EXPECT_EQ(Table().RecNo(), 2) << "moved on one record";
    const QString log = LogText();
    // indexOf() gives -1 for a line that is missing, so the chained comparison below checks
    // presence and order in one go.
    const qsizetype one = log.indexOf("Camera add: 1"), two = log.indexOf("Camera add: 2"), three = log.indexOf("Camera add: 3");
    EXPECT_TRUE(one >= 0 && one < two && two < three) << log.toStdString();
}

TEST_F(CameraTransferTest, AppendModeAddsRowsOnlyWhenTheCurrentRowsCameraCellsAreFilled)
{
    Process.Mode = int(tTableWriteMode::Append);
    // An empty table: the camera cells read as null, so the rows go into the current record.
    ASSERT_TRUE(W->acActionProcess->Execute());
    EXPECT_FALSE(Process.CameraObjects.last().Append) << "one camera cell null";
    // Now every camera cell of the current row is filled.
    ASSERT_TRUE(W->acActionProcess->Execute());
    EXPECT_TRUE(Process.CameraObjects.last().Append) << "no camera cell null";
    // mid(1) skips the row filled by the first transfer; the two appended rows hold X 2.0 and 1.0.
    EXPECT_EQ(Column("_Camera_Point_X").mid(1), QList<double>({2.0, 1.0}));

    // A table without camera columns.
    tFakeProcessWindow plain(tProcessKind::Plain, {"Other"});
    plain.Mode = int(tTableWriteMode::Append);
    Services.Process = &plain;
    ASSERT_TRUE(W->acActionProcess->Execute());
    ASSERT_EQ(plain.CameraObjects.size(), 1);
    EXPECT_FALSE(plain.CameraObjects[0].Append);
    EXPECT_EQ(plain.Table().RecordCount(), 0);
}

TEST_F(CameraTransferTest, RewriteModesWriteUnderOneRecalculationAndRestoreEvenWhenTheWriteFails)
{
    for (const int mode : {int(tTableWriteMode::Rewrite), int(tTableWriteMode::RewriteAppend)}) {
        SCOPED_TRACE(mode);
        // Each pass starts from one existing row and zeroed counters. The error text left by the
        // previous pass is cleared too, or the first transfer would fail.
        Table().Clear();
        Table().Append();
        Table().Post();
        Process.Mode = mode;
        Process.Recalculated = 0;
        Process.ClearCalls = 0;
        Process.GuardChanges.clear();
        Process.CameraObjectsError.clear();
        ASSERT_TRUE(W->acActionProcess->Execute());
        EXPECT_TRUE(Process.CameraObjects.last().Append);
        EXPECT_EQ(Process.ClearCalls, mode == int(tTableWriteMode::Rewrite) ? 1 : 0);
        // Rewrite clears the table first and leaves the two points; RewriteAppend keeps the old
        // row, so 1 + 2 = 3.
        EXPECT_EQ(Table().RecordCount(), mode == int(tTableWriteMode::Rewrite) ? 2 : 3);
        EXPECT_EQ(Process.Recalculated, 1) << "one recalculation at the end";
        // The guard goes to false once and back to true once around the whole write, so two posted
        // rows lead to a single recalculation.
        EXPECT_EQ(Process.GuardChanges, QList<bool>({false, true}));
        EXPECT_FALSE(Table().ControlsDisabled());

        // From here the write fails. The table's handlers, the guard and the controls have to be
        // back all the same, or the table would stop reacting to later edits.
        Process.CameraObjectsError = QStringLiteral("Ошибка записи");
        Process.Recalculated = 0;
        Process.GuardChanges.clear();
        Prompts.AnswerMessage(mbOK);
        ASSERT_TRUE(W->acActionProcess->Execute());
        EXPECT_EQ(Prompts.Records().last().Text, "Ошибка записи");
        EXPECT_TRUE(static_cast<bool>(Table().AfterPost));
        EXPECT_TRUE(static_cast<bool>(Table().AfterDelete));
        EXPECT_TRUE(Process.RecalcGuard());
        EXPECT_EQ(Process.Recalculated, 1);
        EXPECT_FALSE(Table().ControlsDisabled());
    }
}

TEST_F(CameraTransferTest, NothingIsWrittenInRewriteMultiModeDuringARecordingOrWithoutAProcessingWindow)
{
    Process.Mode = int(tTableWriteMode::RewriteMulti);
    ASSERT_TRUE(W->acActionProcess->Execute());
    EXPECT_TRUE(Process.CameraCalls.isEmpty());
    EXPECT_EQ(Table().RecordCount(), 0);

    Process.Mode = int(tTableWriteMode::Append);
    Services.Process = nullptr;
    // Called directly, past the action's enabled state, so that the method's own check for a
    // missing window is reached. The count of calls runs from the start of the test and includes
    // the transfer above.
    W->AddToProcess();
    EXPECT_EQ(Services.DataProcessCalls, 3) << "it tried to show the window once";
    EXPECT_TRUE(Process.CameraCalls.isEmpty());

    Services.Process = &Process;
    // Checking the action stands for a recording, without any capture. The action is disabled and
    // the direct call writes nothing either: each path has its own check.
    W->acViewRecord->SetChecked(true);
    W->alProcess->UpdateAll();
    EXPECT_FALSE(W->acActionProcess->Enabled());
    W->AddToProcess();
    EXPECT_TRUE(Process.CameraCalls.isEmpty());
    // Released again, so that the disabled state below comes from the empty angle list alone.
    W->acViewRecord->SetChecked(false);

    // An empty list sends nothing.
    W->pcFile->setCurrentWidget(W->lvAngles);
    W->alProcess->UpdateAll();
    EXPECT_FALSE(W->acActionProcess->Enabled());
}

TEST_F(CameraTransferTest, PhotoModeSavesThePictureAsTheRowsPhotoAndDropsTheEmptyRow)
{
    QLabel photo;
    W->AttachImage(&photo);
    Services.Experiment = 3;
    Services.ProcessValues[QStringLiteral("UseAutoAdd")] = QStringLiteral("true");
    Process.Mode = int(tTableWriteMode::Append);
    Process.HasSavePoint = true;
    Table().Append();
    Table().Post();
    ASSERT_TRUE(W->acActionProcess->Execute());
    // The save point runs first and the empty row is dropped after it; the reverse order would
    // take away the record before the save.
    EXPECT_EQ(Process.CameraCalls, QStringList({"RunSavePoint", "DropRecord"}));
    EXPECT_EQ(Table().RecordCount(), 1);
    EXPECT_EQ(PatternIndex(photo.pixmap().toImage()), 0) << "the frame shown";

    // Without a save point nothing is dropped.
    Process.HasSavePoint = false;
    Process.CameraCalls.clear();
    ASSERT_TRUE(W->acActionProcess->Execute());
    EXPECT_EQ(Process.CameraCalls, QStringList({"RunSavePoint"}));
    // The label is a local and dies before the fixture's window, so it is detached while it still
    // exists.
    W->DetachImage();
}
