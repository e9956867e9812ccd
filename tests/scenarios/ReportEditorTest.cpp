// The report editor: pictures as rich text, placeholder replacement, the tool bar against the
// selection, the caret and modified panels, saving, and the three ways pictures go in.
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Exception.h"
#include "platform/PanelStatusBar.h"
#include "platform/RtfReader.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Plot.h"
#include "scenarios/PreProcessFM.h"
#include "scenarios/ReportFR.h"
#include "scenarios/ReportKit.h"
#include "support/FakeDependencyWindow.h"
#include "support/FakeProcessWindow.h"
#include "support/WindowProbe.h"

#include <QApplication>
#include <QClipboard>
#include <QFontComboBox>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A dependency window with only the base's chart.
class tDependencyProbe : public TfmPreProcess {
public:
    using TfmPreProcess::TfmPreProcess;
    // This probe adds nothing but a fixed kind, so the only chart it can offer the report is the
    // Plot0 it inherits.
    tDependencyKind Kind() const override { return tDependencyKind::BX; }
};

// Positions count document characters, with each paragraph break taking one. The caret ends at
// `to` and the anchor stays at `from`, so from > to gives a backward selection and equal values
// just move the caret.
QTextCursor Select(QTextEdit* editor, int from, int to)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    return cursor;
}

// A cursor reports the format of the character before it, so the character at `position` is read
// from position + 1. The position must be below the text length.
bool BoldAt(QTextEdit* editor, int position)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().fontWeight() >= QFont::Bold;
}

// Which characters of the text are bold, as '*' (bold) and '.' (not).
QString BoldMap(QTextEdit* editor)
{
    QString map;
    // characterCount() includes the final paragraph separator, which is not text: "hello world"
    // counts 12 and gives a map of 11.
    const int length = editor->document()->characterCount() - 1;
    for (int i = 0; i < length; ++i)
        map += BoldAt(editor, i) ? u'*' : u'.';
    return map;
}

TEST(BitmapToRtfTest, TwoPixelsGiveTheHeaderAndOnePaddedRow)
{
    // All six channel values differ, so a swapped channel or pixel shows up in the hex.
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0x01, 0x02, 0x03));
    image.setPixel(1, 0, qRgb(0xAA, 0xBB, 0xCC));
    // Every number is little-endian hex, lowest byte first: 28000000 is 0x28, or 40.
    const QByteArray header = "28000000"   // header size 40
                              "02000000"   // width
                              "01000000"   // height, positive: bottom-up
                              "0100"       // planes
                              "1800"       // 24 bits
                              "00000000"   // no compression
                              "08000000"   // image size: one row of 6 bytes padded to 8
                              "00000000" "00000000" "00000000" "00000000";
    // Pixels are written blue, green, red: 01 02 03 becomes 030201 and AA BB CC becomes CCBBAA.
    // Two zero bytes then pad the 6 byte row to 8.
    EXPECT_EQ(BitmapToRtf(image), "{\\rtf1 {\\pict\\dibitmap " + header + "030201CCBBAA0000 }}");
    // A null image must give no RTF at all, not a picture group with an empty body.
    EXPECT_TRUE(BitmapToRtf(QImage()).isEmpty());
}

TEST(BitmapToRtfTest, PicturesReadBackWithTheSamePixels)
{
    QImage wide(2, 1, QImage::Format_RGB32);
    wide.setPixel(0, 0, qRgb(1, 2, 3));
    wide.setPixel(1, 0, qRgb(200, 100, 50));
    // Three pixels make a row of 9 bytes padded to 12; the rows must come back top-down.
    QImage tall(3, 2, QImage::Format_RGB32);
    // Red changes with x and green with y, so each of the six pixels is unique and a flipped row
    // or a shift caused by the padding cannot go unnoticed.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tall.setPixel(x, y, qRgb(40 * x, 100 * y, 7));
    // Transparency is not kept: the picture is a 24-bit copy.
    QImage alpha(1, 1, QImage::Format_ARGB32);
    // The pixel is opaque, so the RGB32 copy it is compared with still holds 10, 20, 30.
    alpha.setPixel(0, 0, qRgba(10, 20, 30, 255));
    for (const QImage& image : {wide, tall, alpha}) {
        QTextDocument document;
        tRtfReader::Load(document, BitmapToRtf(image));
        const QList<QImage> images = DocumentImages(document);
        // Stops here on a wrong count, because the next line indexes the list.
        ASSERT_EQ(images.size(), 1);
        // QImage equality also compares the pixel format, so the source is converted to the RGB32
        // that the reader is expected to return.
        EXPECT_EQ(images[0], image.convertToFormat(QImage::Format_RGB32));
    }
}

// One row of the table: `What` is replaced by `With` in the document loaded from `Rtf`, and the
// plain text must then equal `Expected`. `Name` labels a failure.
struct tReplaceCase {
    const char* Name;
    QByteArray Rtf;
    QString What, With;
    QString Expected;
};

TEST(ReplaceTextTest, WholeWordsWithoutRegardToCase)
{
    // The rows pin the matching rules. A replacement that contains the searched word must not be
    // searched again, or the loop would never end. A letter touching the placeholder blocks the
    // match, while a full stop does not. A placeholder whose halves have different formats is
    // still found, and an empty replacement leaves the surrounding blank alone.
    const tReplaceCase cases[] = {
        {"both of two, one blank between", "{\\rtf1 %USER% %USER%}", "%USER%", "", " "},
        {"replacement holding the word", "{\\rtf1 a %X% b %X%}", "%X%", "%X% %X%", "a %X% %X% b %X% %X%"},
        {"lower case", "{\\rtf1 by %user%.}", "%USER%", "Ann", "by Ann."},
        {"inside a word", "{\\rtf1 x%USER%y}", "%USER%", "Ann", "x%USER%y"},
        {"split over two runs", "{\\rtf1 A {\\b %EXPER}{\\i IMENT%} B}", "%EXPERIMENT%", "Lab", "A Lab B"},
        {"over paragraphs", "{\\rtf1 %D%\\par %D%}", "%D%", "1.2", "1.2\n1.2"},
        {"nothing to find", "{\\rtf1 plain}", "%DATE%", "x", "plain"},
    };
    for (const tReplaceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTextEdit editor;
        tRtfReader::Load(*editor.document(), c.Rtf);
        TfrReport::ReplaceText(&editor, c.What, c.With);
        EXPECT_EQ(editor.toPlainText(), c.Expected);
    }
}

TEST(ReplaceTextTest, IsOneUndoStepAndKeepsThePlaceholdersFormat)
{
    QTextEdit editor;
    tRtfReader::Load(*editor.document(), "{\\rtf1 Date: {\\b %DATE%} and %DATE%}");
    // Drops whatever loading left in the history, so the single undo below can only revert the
    // replacement.
    editor.document()->clearUndoRedoStacks();
    TfrReport::ReplaceText(&editor, QStringLiteral("%DATE%"), QStringLiteral("01.02.2026"));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Date: 01.02.2026 and 01.02.2026"));
    // "Date: " takes 6 characters, so the first date fills 6 to 15, " and " fills 16 to 20 and the
    // second date starts at 21. Only the first placeholder was bold.
    EXPECT_TRUE(BoldAt(&editor, 6));
    EXPECT_FALSE(BoldAt(&editor, 21));
    // One undo has to bring back both placeholders, so the two replacements must share one edit
    // block.
    editor.undo();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Date: %DATE% and %DATE%"));
}

// Holds a shown report frame for the tests below and keeps weak track of the sensor windows they
// create.
class ReportEditorTest : public tWindowTest {
protected:
    ReportEditorTest()
    {
        Frame.resize(700, 400);
        Frame.show();
        // Starts each test with no preview creator, so the camera command can open a preview only
        // where a test installs one with tScopedPreview.
        SetFramePreviewCreator({});
    }
    // Runs before the members and the base are destroyed. A window that has already been deleted
    // leaves a null QPointer and is skipped.
    ~ReportEditorTest() override
    {
        for (auto& w : FWindows)
            if (w)
                w->SetPostOnClose(false);
    }
    QTextEdit* Editor() const { return Frame.Editor; }
    // Refreshes the tool bar and panels by a direct call, so a test starts from a known state
    // whether or not replacing the text signalled a selection change.
    void SetText(const QString& text)
    {
        Editor()->setPlainText(text);
        Frame.EditorSelectionChange();
    }
    // A sensor window shown with a chart per width (each picture is as wide as its chart).
    tProbeWindow* SensorWithCharts(std::initializer_list<int> widths)
    {
        auto* window = Make();
        FWindows << window;
        // The charts become children of the window, which owns them. Their creation order matters
        // to the data test.
        for (int width : widths)
            (new chart::Plot(window))->setGeometry(0, 0, width, 40);
        window->resize(300, 200);
        window->show();
        return window;
    }
    int Inserted() const { return int(DocumentImages(*Editor()->document()).size()); }

    TfrReport Frame{&Main};

private:
    // QPointer turns null when a window is deleted elsewhere, which is what the destructor checks
    // for.
    QList<QPointer<TfmMDI>> FWindows;
};

TEST_F(ReportEditorTest, BoldActsOnTheWordAtTheCaretOrOnTheSelection)
{
    SetText(QStringLiteral("hello world"));
    // "world" starts at 6, so the caret at 8 is inside it with nothing selected, and the whole
    // word, 6 to 10, must turn bold.
    Select(Editor(), 8, 8);
    QTest::mouseClick(Frame.tbBold, Qt::LeftButton);
    EXPECT_EQ(BoldMap(Editor()), QStringLiteral("......*****"));

    Select(Editor(), 1, 3);
    Frame.EditorSelectionChange();
    EXPECT_FALSE(Frame.tbBold->isChecked());
    QTest::mouseClick(Frame.tbBold, Qt::LeftButton);
    // The selection 1 to 3 covers characters 1 and 2 only: a selection must not grow to the whole
    // word "hello".
    EXPECT_EQ(BoldMap(Editor()), QStringLiteral(".**...*****"));

    // The tool bar follows the selection, and undoes the style when pressed again.
    Select(Editor(), 7, 9);
    EXPECT_TRUE(Frame.tbBold->isChecked());
    QTest::mouseClick(Frame.tbBold, Qt::LeftButton);
    // Characters 7 and 8 lose the style, while 6, 9 and 10 of the same word keep it.
    EXPECT_EQ(BoldMap(Editor()), QStringLiteral(".**...*..**"));
}

TEST_F(ReportEditorTest, AlignmentButtonsAndParagraphsFollowEachOther)
{
    SetText(QStringLiteral("first\nsecond"));
    // The second paragraph starts at 6, after the five letters of "first" and the break.
    Select(Editor(), 8, 8);
    QTest::mouseClick(Frame.tbAlignJustify, Qt::LeftButton);
    // The mask drops the vertical flags, which may be set alongside the horizontal alignment.
    EXPECT_EQ(Editor()->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_TRUE(Frame.tbAlignJustify->isChecked());
    EXPECT_FALSE(Frame.tbAlignLeft->isChecked());
    const struct {
        int Position;
        QToolButton* Down;
    } moves[] = {{2, Frame.tbAlignLeft}, {9, Frame.tbAlignJustify}};
    for (const auto& move : moves) {
        Select(Editor(), move.Position, move.Position);
        // Exactly one button may be down: the left one in the untouched first paragraph, the
        // justify one in the second.
        for (QToolButton* b : {Frame.tbAlignLeft, Frame.tbAlignCenter, Frame.tbAlignRight, Frame.tbAlignJustify})
            EXPECT_EQ(b->isChecked(), b == move.Down) << b->objectName().toStdString();
    }
    // The Tags are the alignments they apply.
    const std::pair<QToolButton*, Qt::Alignment> tags[] = {{Frame.tbAlignLeft, Qt::AlignLeft},
                                                           {Frame.tbAlignRight, Qt::AlignRight},
                                                           {Frame.tbAlignCenter, Qt::AlignHCenter}};
    // The caret is still in the second paragraph, which is justified at first. Each step asks for
    // an alignment different from the one before, so a click that does nothing fails.
    for (const auto& [button, alignment] : tags) {
        Frame.tbAlignClick(button);
        EXPECT_EQ(Editor()->alignment() & Qt::AlignHorizontal_Mask, alignment);
    }
}

TEST_F(ReportEditorTest, FontSizeAppliesToTheSelectionAndFollowsTheCaret)
{
    SetText(QStringLiteral("small big small"));
    // Text without a size of its own shows as 10.
    EXPECT_EQ(Frame.FontSize->value(), 10);
    // "big" occupies characters 6 to 8.
    Select(Editor(), 6, 9);
    Frame.FontSize->setValue(20);
    // Moving the caret only shows the size there: it changes no text.
    Select(Editor(), 1, 1);
    EXPECT_EQ(Frame.FontSize->value(), 10);
    Select(Editor(), 7, 7);
    EXPECT_EQ(Frame.FontSize->value(), 20);
    // One position in each "small": had the caret moves written the displayed size back, one of
    // them could carry 20.
    for (int position : {1, 12}) {
        QTextCursor cursor(Editor()->document());
        cursor.setPosition(position);
        EXPECT_NE(cursor.charFormat().fontPointSize(), 20.0) << position;
    }

    // The font name goes the same way.
    const QString before = Frame.FontName->currentFont().family();
    // Takes the first family that differs from the current one, since the installed fonts vary
    // between machines. The test needs at least two families.
    QString other;
    for (int i = 0; i < Frame.FontName->count() && other.isEmpty(); ++i)
        if (Frame.FontName->itemText(i) != before)
            other = Frame.FontName->itemText(i);
    ASSERT_FALSE(other.isEmpty());
    Select(Editor(), 6, 9);
    Frame.FontName->setCurrentFont(QFont(other));
    // Reads the name back from the box, which may resolve the requested font to a different
    // spelling.
    const QString applied = Frame.FontName->currentFont().family();
    Select(Editor(), 1, 1);
    EXPECT_NE(Frame.FontName->currentFont().family(), applied);
    Select(Editor(), 7, 7);
    EXPECT_EQ(Frame.FontName->currentFont().family(), applied);
    QTextCursor cursor(Editor()->document());
    cursor.setPosition(7);
    EXPECT_EQ(cursor.charFormat().fontFamilies().toStringList().value(0), applied);
    cursor.setPosition(2);
    // An empty family list shows that visiting this text with the caret left no explicit font on
    // it.
    EXPECT_TRUE(cursor.charFormat().fontFamilies().toStringList().isEmpty());
}

TEST_F(ReportEditorTest, CaretPanelCountsLaidOutLinesFromOne)
{
    Frame.show();
    SetText(QStringLiteral("abc\ndefg"));
    // The second paragraph starts at 4, so position 6 is two characters in and the column, counted
    // from one, is 3.
    Select(Editor(), 6, 6);
    EXPECT_EQ(Frame.StatusBar->PanelText(0), QStringLiteral("Line:   2   Col:   3"));
    // A selection counts from its start.
    Select(Editor(), 6, 1);
    EXPECT_EQ(Frame.StatusBar->PanelText(0), QStringLiteral("Line:   1   Col:   2"));

    // A paragraph wrapped over several lines counts each of them.
    SetText(QString(QStringLiteral("word ")).repeated(200) + QStringLiteral("\nend"));
    // 200 times 5 characters fill 0 to 999 and the break is at 1000, so "end" starts at 1001 and
    // 1002 is its column 2.
    Select(Editor(), 1002, 1002);
    const QString text = Frame.StatusBar->PanelText(0);
    // The number is right-aligned in four places after the five characters of "Line:".
    const int line = text.mid(5, 4).trimmed().toInt();
    // The exact line depends on the font and the width of the editor, so only a lower bound is
    // checked. Counting paragraphs would give 2.
    EXPECT_GT(line, 3) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Col:   2"))) << text.toStdString();
}

TEST_F(ReportEditorTest, TheModifiedMarkClearsOnSaveAndComesBackWithTheNextKey)
{
    Frame.show();
    Editor()->setFocus();
    QTest::keyClicks(Editor(), QStringLiteral("Report"));
    EXPECT_EQ(Frame.StatusBar->PanelText(1), QStringLiteral("Изменен"));

    const QString path = Home.Path(QStringLiteral("report.rtf"));
    // The answer has to be queued before the click, because the file dialog is answered while the
    // click is being handled.
    Prompts.AnswerFile(path);
    QTest::mouseClick(Frame.tbSave, Qt::LeftButton);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].File.Filter, QStringLiteral("RTF-файлы (*.rtf)|*.rtf|Все файлы (*.*)|*.*"));
    EXPECT_EQ(Prompts.Records()[0].File.DefaultExt, QStringLiteral("rtf"));
    EXPECT_EQ(Frame.StatusBar->PanelText(1), QString());
    // The panel is not a mirror of the document's modified flag: saving clears the mark but leaves
    // the flag set. Code that needs to know about unsaved text must not treat the two as the same.
    EXPECT_TRUE(Editor()->document()->isModified());
    QTextDocument reopened;
    tRtfReader::LoadFile(reopened, path);
    EXPECT_EQ(reopened.toPlainText(), QStringLiteral("Report"));

    // With the document flag already set, one more key must still bring the mark back.
    QTest::keyClicks(Editor(), QStringLiteral("!"));
    EXPECT_EQ(Frame.StatusBar->PanelText(1), QStringLiteral("Изменен"));

    // A file that cannot be written: the error is shown and the mark stays.
    Prompts.AnswerFile(Home.Path(QStringLiteral("no/such/folder/report.rtf")));
    // Two answers are queued for this save: the file name, then OK for the error message.
    Prompts.AnswerMessage(mbOK);
    QTest::mouseClick(Frame.tbSave, Qt::LeftButton);
    EXPECT_EQ(Prompts.Records().last().Kind, tMsgKind::Error);
    EXPECT_EQ(Frame.StatusBar->PanelText(1), QStringLiteral("Изменен"));

    // Cancel saves nothing.
    Prompts.AnswerFile(std::nullopt);
    QTest::mouseClick(Frame.tbSave, Qt::LeftButton);
    EXPECT_EQ(Frame.StatusBar->PanelText(1), QStringLiteral("Изменен"));
}

TEST_F(ReportEditorTest, EditingCommandsFollowTheEditor)
{
    // Paste is enabled according to the clipboard, so text left there by another program or test
    // would spoil the check below.
    QApplication::clipboard()->clear();
    SetText(QStringLiteral("some text"));
    Editor()->document()->clearUndoRedoStacks();
    // The enabled states are recomputed by UpdateAll, so it is called again before each group of
    // checks.
    Frame.alReport->UpdateAll();
    for (tAction* a : {Frame.acCut, Frame.acCopy, Frame.acUndo, Frame.acRedo, Frame.acPaste})
        EXPECT_FALSE(a->Enabled()) << a->objectName().toStdString();

    Select(Editor(), 0, 4);
    // Cuts "some", which also puts it on the clipboard for the paste at the end.
    Frame.acCut->Execute();
    EXPECT_EQ(Editor()->toPlainText(), QStringLiteral(" text"));
    Frame.alReport->UpdateAll();
    EXPECT_TRUE(Frame.acUndo->Enabled());
    EXPECT_TRUE(Frame.acPaste->Enabled());
    Frame.acUndo->Execute();
    EXPECT_EQ(Editor()->toPlainText(), QStringLiteral("some text"));
    Frame.alReport->UpdateAll();
    EXPECT_TRUE(Frame.acRedo->Enabled());
    // Redo removes "some" again and leaves the caret at the gap, so the paste restores the full
    // text.
    Frame.acRedo->Execute();
    Frame.acPaste->Execute();
    EXPECT_EQ(Editor()->toPlainText(), QStringLiteral("some text"));
}

TEST_F(ReportEditorTest, TheEditorsOwnKeysReachTheCommands)
{
    Frame.show();
    Frame.activateWindow();
    // Shortcuts are delivered only to an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame));
    Editor()->setFocus();
    SetText(QStringLiteral("abc"));
    Select(Editor(), 0, 2);
    QStringList ran;
    // Each handler is replaced by a recorder, so the keys show which command they reach and the
    // text stays unchanged. The action is captured by value because the loop variable changes.
    for (tAction* a : {Frame.acUndo, Frame.acCut, Frame.acCopy, Frame.acPaste, Frame.acData})
        a->OnExecute = [&ran, a](QObject*) { ran << a->objectName(); };
    // Text on the clipboard is what lets the paste command be enabled.
    QApplication::clipboard()->setText(QStringLiteral("x"));
    Editor()->document()->setModified(false);
    Frame.alReport->UpdateAll();
    // Set after UpdateAll, so that the update cannot overwrite it.
    Frame.acData->SetEnabled(true);
    for (Qt::Key key : {Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Z, Qt::Key_D})
        QTest::keyClick(Editor(), key, Qt::ControlModifier);
    // The names come in the order of the keys. acUndo is missing because setPlainText leaves no
    // undo history, so that command is disabled.
    EXPECT_EQ(ran, (QStringList{"acCopy", "acCut", "acPaste", "acData"}));
    // Undo had nothing to undo: the editor got the key and did nothing either.
    EXPECT_EQ(Editor()->toPlainText(), QStringLiteral("abc"));
    // The stock commands lost the shared keys to the own ones.
    EXPECT_TRUE(Frame.alReport->Find(QStringLiteral("EditCopy1"))->ShortCuts().isEmpty());
    EXPECT_EQ(Frame.alReport->Find(QStringLiteral("EditSelectAll1"))->ShortCuts(), QStringList{"Ctrl+A"});
    // The second shortcut uses a Cyrillic letter, the one on the D key in the Russian layout.
    EXPECT_EQ(Frame.acData->ShortCuts(), (QStringList{"Ctrl+D", "Ctrl+В"}));
}

TEST_F(ReportEditorTest, DataInsertsEveryChartOfSensorWindowsThenTheDependencyWindow)
{
    // Every chart has its own width, so the widths of the inserted pictures show both which charts
    // went in and in what order.
    tProbeWindow* a = SensorWithCharts({101, 102});
    // The chart B made first was moved last in the widget tree (as into a splitter made later):
    // they still go in as they were made.
    tProbeWindow* b = SensorWithCharts({103, 104});
    chart::Plot* first = b->Plots().first();
    // Leaving and rejoining the parent puts the chart at the end of the child list, while Plots()
    // must still list it first. The two assertions below confirm that setup.
    first->setParent(nullptr);
    first->setParent(b);
    first->setGeometry(0, 0, 103, 40);
    first->show();
    ASSERT_EQ(b->findChildren<chart::Plot*>().last(), first);
    ASSERT_EQ(b->Plots().first(), first);
    tDependencyProbe dependency(&Main);
    dependency.Plot0->setFixedWidth(105);
    dependency.resize(105, 200);
    dependency.show();
    // Applies the layout at once, so the chart has its width of 105 without waiting for the event
    // loop.
    dependency.layout()->activate();
    Main.Dependency = &dependency;
    // The windows go in as this list orders them, b before a, although a was made first.
    Main.Mdi = {b, a};
    tReportCamera camera(&Main);
    // The camera has a frame 50 wide, so its absence from the result shows that the data command
    // skips camera windows.
    camera.Frame = Filled(50, 50, Qt::red);
    Main.Mdi.append(&camera);

    // The user's clipboard content must survive the insertion of the pictures.
    QApplication::clipboard()->setText(QStringLiteral("the user's"));
    SetText(QStringLiteral("[]"));
    // The caret sits between the brackets, so both must still enclose the pictures afterwards.
    Select(Editor(), 1, 1);
    Frame.acDataExecute();
    EXPECT_EQ(ImageWidths(*Editor()->document()), (QList<int>{103, 104, 101, 102, 105}));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's"));
    EXPECT_TRUE(Editor()->toPlainText().startsWith(u'['));
    EXPECT_TRUE(Editor()->toPlainText().endsWith(u']'));
    // The list holds a pointer to the local camera, so it is emptied before that object goes out
    // of scope.
    Main.Mdi.clear();
}

TEST_F(ReportEditorTest, DataWithOnlyACameraOrATemplateDependencyWindowInsertsNothing)
{
    tReportCamera camera(&Main);
    // The frame is present, so an empty result cannot be put down to the camera having nothing to
    // give.
    camera.Frame = Filled(20, 20, Qt::red);
    Main.Mdi = {&camera};
    tFakeDependencyWindow notAForm(false);
    Main.Dependency = &notAForm;
    Frame.acDataExecute();
    EXPECT_EQ(Inserted(), 0);
}

TEST_F(ReportEditorTest, CameraTakesTheCameraWindowsFrameElseAPreviewsPhoto)
{
    tReportCamera camera(&Main);
    int previews = 0;
    // The photo is 7 by 5 and blue, unlike either camera frame, so its source can be recognised.
    // The counter tells whether a preview was used at all.
    tScopedPreview preview([&](QWidget*) { return std::make_unique<tReportPreview>(Filled(7, 5, Qt::blue), &previews); });

    // An open camera without a frame gives nothing, and no preview is opened instead.
    Main.Camera = &camera;
    Frame.acCameraExecute();
    EXPECT_EQ(Inserted(), 0);
    camera.Frame = Filled(9, 6, Qt::green);
    Frame.acCameraExecute();
    EXPECT_EQ(ImageWidths(*Editor()->document()), QList<int>{9});
    EXPECT_EQ(previews, 0);

    Main.Camera = nullptr;
    // Only with no camera window at all does the command turn to a preview.
    Frame.acCameraExecute();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(DocumentImages(*Editor()->document()).last(), Filled(7, 5, Qt::blue));
}

TEST_F(ReportEditorTest, CameraWithoutADeviceOrAPhotoInsertsNothingAndSaysNothing)
{
    int previews = 0;
    // Three ways to get no photo: no creator, a creator that throws, and a preview that returns a
    // null image.
    const std::function<std::unique_ptr<IFramePreview>(QWidget*)> creators[] = {
        {},
        [](QWidget*) -> std::unique_ptr<IFramePreview> {
            throw Exception(QStringLiteral("Пользователь отказался от вставки фото."));
        },
        [&](QWidget*) { return std::make_unique<tReportPreview>(QImage(), &previews); },
    };
    for (const auto& creator : creators) {
        // Installed for one pass of the loop only, so each creator is tried alone.
        tScopedPreview preview(creator);
        Frame.acCameraExecute();
    }
    EXPECT_EQ(Inserted(), 0);
    // Only the third creator gets as far as making a preview.
    EXPECT_EQ(previews, 1);
    // The exception has to be swallowed: even its text must not reach the user as a message.
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(ReportEditorTest, ProcessingItemsInsertTheirPageAndNothingElse)
{
    tFakeProcessWindow process;
    process.Snapshots = {{QStringLiteral("Таблица"), Filled(11, 4, Qt::red)},
                         {QStringLiteral("График"), Filled(12, 4, Qt::green)}};
    QAction item(nullptr);
    // The Tag property is the index of the page in Snapshots, and the clicked action is passed as
    // the sender.
    const auto click = [&](int tag) {
        item.setProperty("Tag", tag);
        Frame.miProcessClick(&item);
    };
    click(1); // no processing window
    Main.Process = &process;
    // The action that opens the menu is not a page item and must not be taken for page 0.
    Frame.miProcessClick(Frame.miProcess->menuAction());
    // Two pages exist, so 2 is just past the end and -5 is below the start. Both must be ignored
    // without reading the list.
    click(2);
    click(-5);
    EXPECT_EQ(Inserted(), 0);
    click(1);
    click(0);
    // Tag 1 gives the picture 12 wide and tag 0 the one 11 wide, in the order of the clicks.
    EXPECT_EQ(ImageWidths(*Editor()->document()), (QList<int>{12, 11}));
}

TEST_F(ReportEditorTest, CharacterMapStartsTheFirstProgramFoundOrLogs)
{
    const QByteArray oldPath = qgetenv("PATH");
    // The search path is cut down to the test folder, so programs installed on the machine cannot
    // be found.
    qputenv("PATH", Home.Root().toLocal8Bit());
    Frame.acCharMapExecute();
    // The log names the candidates in one message, after neither was found.
    EXPECT_TRUE(LogText().contains(QStringLiteral("gucharmap, kcharselect")));

    Home.Write(QStringLiteral("kcharselect"),
               "#!/bin/sh\necho started > '" + Home.Path(QStringLiteral("started.txt")).toLocal8Bit() + "'\n");
    // The program lookup accepts only executable files, and the shell must be able to read the
    // script.
    QFile::setPermissions(Home.Path(QStringLiteral("kcharselect")), QFile::ReadOwner | QFile::ExeOwner);
    Frame.acCharMapExecute();
    qputenv("PATH", oldPath);
    // The program runs on its own after the command returns, so its output file is polled for up
    // to five seconds.
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(Home.Path(QStringLiteral("started.txt"))); }, 5000, &Frame));
}

} // namespace
