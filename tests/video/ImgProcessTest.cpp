/*
 * Drives the picture markup window as a user would: actions choose a tool, mouse events on
 * pbObjects place or drag shapes, and the outcome is read from the list rows, the controller or
 * the painted pixels. The fixture opens the window on a 300 x 200 picture with the axis at (50,
 * 50) and a ruler of 20 px for 1.0, from which the expected cells follow. Questions to the user go
 * through Prompts, so an answer has to be set before the action that asks for it is executed.
 */
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "support/UiFixture.h"
#include "video/ImgProcessFM.h"
#include "video/MarkupList.h"
#include "video/MarkupView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One flat colour, so a single pixel tells whether something was drawn over the picture.
QImage Picture(int width, int height, QColor color = QColor(30, 90, 160))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

class ImgProcessTest : public tUiFixture {
protected:
    ImgProcessTest()
    {
        W = std::make_unique<TfmImgProcess>(nullptr);
        W->LoadPicture(Picture(300, 200));
        W->show();
    }

    // A user's left click on the picture.
    void ClickAt(int x, int y) { QTest::mouseClick(W->pbObjects, Qt::LeftButton, {}, QPoint(x, y)); }
    // The mouse over the picture, with `buttons` held.
    void MoveTo(int x, int y, Qt::MouseButtons buttons = Qt::NoButton)
    {
        const QPoint to(x, y);
        // A move is not caused by a button, so the changed button is NoButton and the held ones go
        // in separately. sendEvent delivers the event before it returns, so the result can be
        // checked at once.
        QMouseEvent move(QEvent::MouseMove, to, W->pbObjects->mapToGlobal(to), Qt::NoButton, buttons, {});
        QApplication::sendEvent(W->pbObjects, &move);
    }
    // A drag with the left button.
    void Drag(QPoint from, QPoint to)
    {
        // One press, one move and one release: the shape reaches its new place in a single step.
        QTest::mousePress(W->pbObjects, Qt::LeftButton, {}, from);
        MoveTo(to.x(), to.y(), Qt::LeftButton);
        QTest::mouseRelease(W->pbObjects, Qt::LeftButton, {}, to);
    }
    // How many pixels of the shown picture around (x, y) have the colour.
    int PixelsAround(int x, int y, QColor color)
    {
        // grab paints the widget afresh, picture and shapes together. The square counted is 7 x 7
        // pixels, so (x, y) should be at least 3 px inside the picture.
        const QImage shown = W->pbObjects->grab().toImage();
        int count = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx)
                count += shown.pixelColor(x + dx, y + dy) == color;
        }
        return count;
    }
    // A failed ASSERT here leaves only this helper, and the calling test goes on. Unless the pin
    // is on, the selection tool is active again after the click, so each further point needs its
    // own call.
    void AddPoint(int x, int y)
    {
        ASSERT_TRUE(W->acFiguresPoint->Execute());
        ClickAt(x, y);
    }
    // Index 0 is the row's number, 1 the frame, 2 the time, and the measured values start at 3. A
    // line has its two ends at 3 to 6, its length at 7 and its direction at 8.
    QStringList Texts(tMarkupKind kind, int row)
    {
        const tMarkupRow r = W->Rows(kind).at(row);
        return QStringList{r.caption} + r.subItems;
    }
    // The controller is handed out as const, and the cast gives access to the axis behind it. The
    // axis is looked up on every call; do not keep the reference across a step that puts a new
    // axis in place of the old one.
    tAxis& Axis() { return *const_cast<tMarkupController&>(W->Controller()).Axis(); }

    // A member of the derived fixture, so the window is destroyed before the tUiFixture base it
    // was made under.
    std::unique_ptr<TfmImgProcess> W;
};

} // namespace

TEST_F(ImgProcessTest, OpensOnTheCirclesPageWithTheAxisAndTheSelectionTool)
{
    EXPECT_EQ(W->windowTitle(), "Фотография");
    EXPECT_EQ(W->pcFile->currentWidget(), W->lvCircle);
    EXPECT_EQ(W->pcFile->tabText(0), "&Точки");
    EXPECT_EQ(W->pcFile->tabText(3), "О&кружности");
    EXPECT_EQ(W->lvLines->headerItem()->text(7), "Длина");
    // The axis is one of the controller's objects, so later counts are one higher than the number
    // of shapes drawn.
    ASSERT_EQ(W->Controller().Objects().size(), 1u);
    EXPECT_EQ(QPoint(Axis().FOrigin.X, Axis().FOrigin.Y), QPoint(50, 50));
    EXPECT_TRUE(W->acActionsMove->Checked());
    EXPECT_EQ(W->acActionsDelete->ShortCuts(), QStringList{"Ctrl+Del"});
    EXPECT_FALSE(W->acActionsHide->Visible());
    EXPECT_EQ(W->jvcbOK->text(), "OK     ");
    EXPECT_EQ(W->pbObjects->size(), QSize(300, 200));
}

// The first click fixes one end of the line and the second click the other. Until the second click
// the line exists only as the controller's current shape and has no row.
TEST_F(ImgProcessTest, ShapesAreDrawnWithTheMouseAndListedWithFrameAndTimeZero)
{
    ASSERT_TRUE(W->acFiguresLine->Execute());
    EXPECT_EQ(W->pcFile->currentWidget(), W->lvLines);
    EXPECT_TRUE(W->acFiguresLine->Checked());
    EXPECT_FALSE(W->acActionsMove->Checked());
    ClickAt(90, 50);
    MoveTo(130, 50);
    const auto* line = dynamic_cast<const tLine*>(W->Controller().Current());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->FP2.X, 130); // the free end follows the mouse
    EXPECT_TRUE(W->Rows(tMarkupKind::Lines).empty());
    ClickAt(130, 50);
    ASSERT_EQ(W->Rows(tMarkupKind::Lines).size(), 1u);
    // Parallel to the axis, 40 px on a ruler of 20 px for 1.0.
    EXPECT_EQ(Texts(tMarkupKind::Lines, 0),
              QStringList({"1", "0", "00.000", "2.0", "0.0", "4.0", "0.0", "2.0", "360.0"}));
    // Without the pin, finishing a shape brings the selection tool back.
    EXPECT_TRUE(W->acActionsMove->Checked());

    // With the pin the point tool stays for the next point.
    ASSERT_TRUE(W->acActionsPin->Execute());
    AddPoint(90, 30);
    // The tool is still active, so a click alone adds the second point.
    ClickAt(70, 70);
    EXPECT_TRUE(W->acFiguresPoint->Checked());
    ASSERT_EQ(W->Rows(tMarkupKind::Points).size(), 2u);
    EXPECT_EQ(Texts(tMarkupKind::Points, 0), QStringList({"1", "0", "00.000", "2.0", "1.0", "2.2361", "26.5651"}));
    EXPECT_EQ(Texts(tMarkupKind::Points, 1)[0], "2");
}

TEST_F(ImgProcessTest, ASecondPictureKeepsTheAxisTurnAndRulerAndEmptiesTheLists)
{
    AddPoint(90, 30);
    Drag({100, 50}, {100, 40}); // the X axis's positive end up by 10
    ASSERT_TRUE(W->acFiguresCircle->Execute());
    ClickAt(200, 100);
    MoveTo(210, 100); // a circle under way
    // A comma works as the decimal mark: this is read as 2.5.
    Prompts.AnswerInput(QStringLiteral("2,5"));
    ASSERT_TRUE(W->acFiguresRuler->Execute());
    EXPECT_EQ(Prompts.Records().back().Caption, "Ввод данных");
    EXPECT_EQ(Prompts.Records().back().Text, "Введите длину масштабного отрезка");
    EXPECT_EQ(Prompts.Records().back().Initial, "1.0");
    // A copy, because Axis() refers to the live object that the next steps may change.
    const tAxis before = Axis();

    // The point and the unfinished circle are dropped with the old picture; the axis remains as
    // the only object.
    W->LoadPicture(Picture(400, 300));
    EXPECT_EQ(W->pbObjects->size(), QSize(400, 300));
    EXPECT_EQ(W->Controller().Objects().size(), 1u);
    EXPECT_EQ(W->Controller().Current(), nullptr);
    for (auto kind : {tMarkupKind::Points, tMarkupKind::Lines, tMarkupKind::Angles, tMarkupKind::Circles})
        EXPECT_TRUE(W->Rows(kind).empty());
    EXPECT_EQ(Axis().FRulerLength, 2.5);
    EXPECT_EQ(QPoint(Axis().FAxisX.FP2.X, Axis().FAxisX.FP2.Y), QPoint(100, 40));
    EXPECT_EQ(QPoint(Axis().FAxisY.FP1.X, Axis().FAxisY.FP1.Y), QPoint(before.FAxisY.FP1.X, before.FAxisY.FP1.Y));
    // The Y axis has turned along with X. The X end went to (100, 40), which is (50, -10) from the
    // origin, so the Y end at right angles to it is at (-10, -50) from the origin, that is (40,
    // 0).
    EXPECT_EQ(QPoint(Axis().FAxisY.FP1.X, Axis().FAxisY.FP1.Y), QPoint(40, 0));

    // A null picture changes nothing.
    AddPoint(90, 30);
    W->LoadPicture(QImage());
    EXPECT_EQ(W->Rows(tMarkupKind::Points).size(), 1u);
    EXPECT_EQ(W->pbObjects->size(), QSize(400, 300));
}

TEST_F(ImgProcessTest, TheRulerTakesPointOrCommaAndIgnoresTheRest)
{
    AddPoint(90, 30);
    // Text that is not a number, empty text and a cancelled question (no value) all leave the
    // length at 1.0.
    for (const std::optional<QString>& text : {std::optional<QString>("abc"), std::optional<QString>(""), std::optional<QString>()}) {
        Prompts.AnswerInput(text);
        ASSERT_TRUE(W->acFiguresRuler->Execute());
        EXPECT_EQ(Axis().FRulerLength, 1.0);
    }
    EXPECT_EQ(Texts(tMarkupKind::Points, 0)[3], "2.0");
    // The point is 40 px from the origin; with 20 px now standing for 0.5 its cell becomes 1.0.
    Prompts.AnswerInput(QStringLiteral("0.5"));
    ASSERT_TRUE(W->acFiguresRuler->Execute());
    EXPECT_EQ(Texts(tMarkupKind::Points, 0)[3], "1.0"); // every row follows at once
}

TEST_F(ImgProcessTest, ANewAxisResetsTheRulerAndRefreshesEveryRow)
{
    Prompts.AnswerInput(QStringLiteral("2"));
    ASSERT_TRUE(W->acFiguresRuler->Execute());
    AddPoint(90, 30);
    ASSERT_TRUE(W->acFiguresLine->Execute());
    ClickAt(90, 50);
    ClickAt(130, 50);
    // 40 px on a ruler of 20 px for 2.0.
    EXPECT_EQ(Texts(tMarkupKind::Points, 0)[3], "4.0");
    ASSERT_TRUE(W->acFiguresAxis->Execute());
    // A single click places an axis. It replaces the old one, so there are still three objects:
    // axis, point and line.
    ClickAt(90, 50);
    EXPECT_EQ(Axis().FRulerLength, 1.0);
    EXPECT_EQ(W->Controller().Objects().size(), 3u);
    // Seen from the new origin (90, 50), the point (90, 30) is 0 px across and 20 px up.
    EXPECT_EQ(Texts(tMarkupKind::Points, 0).mid(3, 2), QStringList({"0.0", "1.0"}));
    EXPECT_EQ(Texts(tMarkupKind::Lines, 0).mid(3, 4), QStringList({"0.0", "0.0", "2.0", "0.0"}));
    EXPECT_TRUE(W->acActionsMove->Checked());
}

// While a shape is dragged its row is not rewritten at every move; the drag starts tmUpdate and
// the cells follow at its next tick. The point ends 60 px from the origin, which is 3.0.
TEST_F(ImgProcessTest, DraggingAShapeRefreshesTheRowsOnTheTimer)
{
    AddPoint(90, 30);
    Drag({90, 30}, {110, 30});
    EXPECT_TRUE(W->tmUpdate->isActive());
    EXPECT_EQ(Texts(tMarkupKind::Points, 0)[3], "2.0"); // not yet
    // timeout is a private signal that other code cannot emit directly, so it is invoked by name,
    // without waiting for the interval.
    QMetaObject::invokeMethod(W->tmUpdate, "timeout");
    EXPECT_EQ(Texts(tMarkupKind::Points, 0)[3], "3.0");
    EXPECT_FALSE(W->tmUpdate->isActive()); // the drag is over
}

TEST_F(ImgProcessTest, OkSelectsOnlyTheLastRowOfEachList)
{
    W->acFiguresPoint->Execute();
    // The pin keeps the point tool active, so the three clicks below give three points.
    W->acActionsPin->Execute();
    for (int x : {60, 70, 80})
        ClickAt(x, 30);
    // An earlier row is selected first, to see that it does not stay selected after OK.
    W->lvPoints->topLevelItem(0)->setSelected(true);
    ASSERT_TRUE(W->acFiguresLine->Execute());
    ClickAt(60, 100);
    ClickAt(90, 100);

    // The function runs while Exec has the dialog open; the click on OK sets the result that it
    // passes back.
    Prompts.AnswerDialog([](QDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>("jvcbOK"), Qt::LeftButton);
        return d.result();
    });
    EXPECT_TRUE(W->Exec());
    const auto points = W->Rows(tMarkupKind::Points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FALSE(points[0].selected);
    EXPECT_FALSE(points[1].selected);
    EXPECT_TRUE(points[2].selected);
    EXPECT_TRUE(W->Rows(tMarkupKind::Lines).at(0).selected);
    EXPECT_TRUE(W->Rows(tMarkupKind::Angles).empty());

    Prompts.AnswerDialog(QDialog::Rejected); // closed another way
    EXPECT_FALSE(W->Exec());
}

TEST_F(ImgProcessTest, DeleteAsksThenRemovesTheRowAndTheShape)
{
    W->acFiguresPoint->Execute();
    W->acActionsPin->Execute();
    for (int x : {60, 70, 80})
        ClickAt(x, 30);
    W->pcFile->setCurrentWidget(W->lvPoints);
    // Brings the actions' enabled state up to date before it is read.
    W->alProcess->UpdateAll();
    EXPECT_FALSE(W->acActionsDelete->Enabled()); // no selected row
    QTest::mouseClick(W->lvPoints->viewport(), Qt::LeftButton, {},
                      W->lvPoints->visualItemRect(W->lvPoints->topLevelItem(1)).center());
    ASSERT_TRUE(W->lvPoints->topLevelItem(1)->isSelected());
    // The axis is object 0, so the row with index 1 belongs to object 2.
    EXPECT_EQ(W->Controller().Dragged(), W->Controller().Objects()[2].get()); // the row's shape is highlighted
    EXPECT_TRUE(W->Controller().Objects()[2]->FSelected);

    Prompts.AnswerMessage(mbNo);
    // Execute tells that the action ran, not that something was deleted: it returns true after the
    // answer No as well.
    ASSERT_TRUE(W->acActionsDelete->Execute());
    EXPECT_EQ(Prompts.Records().back().Text, "Удалить выделенный объект?");
    EXPECT_EQ(Prompts.Records().back().CaptionId, 20003);
    EXPECT_EQ(Prompts.Records().back().Kind, tMsgKind::Confirmation);
    EXPECT_EQ(W->Rows(tMarkupKind::Points).size(), 3u);

    Prompts.AnswerMessage(mbYes);
    ASSERT_TRUE(W->acActionsDelete->Execute());
    ASSERT_EQ(W->Rows(tMarkupKind::Points).size(), 2u);
    // The axis and two points are left.
    EXPECT_EQ(W->Controller().Objects().size(), 3u);
    EXPECT_EQ(W->Controller().Dragged(), nullptr);
    EXPECT_EQ(Texts(tMarkupKind::Points, 1)[0], "3"); // renumbered at the next refresh
    W->RefreshList(W->lvPoints);
    EXPECT_EQ(Texts(tMarkupKind::Points, 1)[0], "2");
    // This is the former third point: (80 - 50) / 20 = 1.5.
    EXPECT_EQ(Texts(tMarkupKind::Points, 1)[3], "1.5");
}

TEST_F(ImgProcessTest, LeavingAPageClearsItsSelection)
{
    AddPoint(60, 30);
    W->lvPoints->topLevelItem(0)->setSelected(true);
    W->pcFile->setCurrentWidget(W->lvAngles);
    EXPECT_FALSE(W->lvPoints->topLevelItem(0)->isSelected());
}

TEST_F(ImgProcessTest, SavesAndCopiesThePictureWithoutTheShapes)
{
    // The point lies on the very pixel read back below, so a picture saved together with its
    // shapes would show another colour there. BMP stores colours without loss, which allows an
    // exact comparison.
    AddPoint(10, 10);
    const QString path = Home.Path("picture.bmp");
    Prompts.AnswerFile(path);
    ASSERT_TRUE(W->acCopyToFile->Execute());
    const tFileDialogOptions& options = Prompts.Records().back().File;
    EXPECT_EQ(options.Title, "Экспорт данных");
    EXPECT_EQ(options.Filter, "Графические файлы (*.bmp)|*.bmp|Все файлы (*.*)|*.*");
    EXPECT_EQ(options.DefaultExt, "bmp");
    EXPECT_TRUE(options.OverwritePrompt);
    const QImage saved(path, "BMP");
    EXPECT_EQ(saved.size(), QSize(300, 200));
    EXPECT_EQ(saved.pixelColor(10, 10), QColor(30, 90, 160));

    ASSERT_TRUE(W->acCopyToClipboard->Execute());
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(300, 200));
    EXPECT_EQ(copied.pixelColor(10, 10), QColor(30, 90, 160));
}

TEST_F(ImgProcessTest, ASaveIntoAMissingFolderSaysSoAndLeavesNoFile)
{
    const QString path = Home.Path("absent/picture.bmp");
    Prompts.AnswerFile(path);
    // The failed write raises a message, which needs an answer of its own. The action still counts
    // as executed.
    Prompts.AnswerMessage(mbOK);
    ASSERT_TRUE(W->acCopyToFile->Execute());
    ASSERT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(Prompts.MessageTexts()[0].startsWith("Невозможно записать файл")) << Prompts.MessageTexts()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    // Nothing may be left behind in the folder above the missing one either.
    EXPECT_TRUE(QDir(Home.Root()).entryList(QDir::Files).filter(".bmp").isEmpty());
}

TEST_F(ImgProcessTest, TheColourAppliesToEveryShapeButTheAxis)
{
    AddPoint(60, 30);
    Prompts.AnswerColor(QColor(Qt::blue));
    ASSERT_TRUE(W->acActionsColor->Execute());
    EXPECT_EQ(Prompts.Records().back().Color, QColor(0xFF, 0xFF, 0x00)); // yellow at first
    // The axis comes first in the drawing order and keeps its yellow; the point follows in the
    // chosen colour.
    const auto items = W->Controller().DrawList();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Color, QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(items[1].Color, QColor(Qt::blue));
    // No value stands for a cancelled colour dialog, after which the shapes stay blue.
    Prompts.AnswerColor(std::nullopt);
    ASSERT_TRUE(W->acActionsColor->Execute());
    EXPECT_EQ(W->Controller().ShapeColor(), QColor(Qt::blue));
    // What the user sees: the shape in blue over the picture, the axis in yellow.
    EXPECT_GT(PixelsAround(60, 30, QColor(Qt::blue)), 0);
    // (75, 50) is on the X axis, halfway between the origin and its right end, and well away from
    // the point.
    EXPECT_EQ(PixelsAround(75, 50, QColor(Qt::blue)), 0);
    EXPECT_GT(PixelsAround(75, 50, QColor(0xFF, 0xFF, 0x00)), 0);
}

TEST_F(ImgProcessTest, ALargePictureScrolls)
{
    W->resize(600, 400);
    W->LoadPicture(Picture(2000, 1500));
    // The ranges of the scroll bars depend on the layout, which settles only when the pending
    // events are handled.
    QApplication::processEvents();
    EXPECT_EQ(W->pbObjects->size(), QSize(2000, 1500));
    EXPECT_GT(W->scbImage->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(W->scbImage->verticalScrollBar()->maximum(), 0);
}

TEST_F(ImgProcessTest, IsMadeThroughTheInstalledCreator)
{
    SetPictureMarkupCreator([](QWidget* owner) { return std::make_unique<TfmImgProcess>(owner); });
    ASSERT_TRUE(FindPictureMarkupCreator());
    std::unique_ptr<IPictureMarkup> markup = FindPictureMarkupCreator()(nullptr);
    EXPECT_NE(dynamic_cast<TfmImgProcess*>(markup.get()), nullptr);
    // The creator is kept outside the window and outlives this test; setting an empty one keeps it
    // from reaching the tests that run later.
    SetPictureMarkupCreator({});
    EXPECT_FALSE(FindPictureMarkupCreator());
}
