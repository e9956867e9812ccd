/*
 * Runs the window's export, table, X limits and picture actions with scripted answers in place of
 * real dialogs. An answer is queued before the action, the action consumes it, and the test then
 * looks at the recorded prompt, the written file or the window's fields. Export and table take
 * their text from the same overridden method, so a test controls both through one list.
 */
#include "support/WindowProbe.h"
#include "platform/Exception.h"
#include "platform/TextFile.h"
#include "services/StringTable.h"
#include "support/TestDir.h"
#include "windows/LimitsFM.h"
#include "windows/TableFM.h"
#include <QImage>
#include <QLineEdit>

namespace {

// A window whose export text a test sets.
class tExportWindow : public tProbeWindow {
public:
    using tProbeWindow::tProbeWindow;
    using tProbeWindow::acToolsExportExecute;
    // Empty unless a test fills it, which is how the no-data case arises.
    QStringList Data;
    void ExportData(QStringList& Lines) override { Lines << Data; }
};

class MeasureMDIAxesTest : public tWindowTest {
protected:
    // Initialised after the base fixture, whose Make it calls. GoogleTest builds a new fixture for
    // each test, so no window state carries over.
    tExportWindow* W = Make<tExportWindow>();
};

TEST_F(MeasureMDIAxesTest, ExportAndTableOfNoDataTellSoAndOpenNothing)
{
    for (const char* action : {"acToolsExport", "acToolsTable"}) {
        // Cleared on each pass so that the record count and index 0 refer to the current action.
        Prompts.Clear();
        Prompts.AnswerMessage(mbOK);
        ASSERT_TRUE(ExecuteAction(W, QString::fromLatin1(action)));
        ASSERT_EQ(Prompts.Records().size(), 1) << action;
        EXPECT_EQ(Prompts.Records()[0].CaptionId, 20002);
        EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(5004));
    }
}

TEST_F(MeasureMDIAxesTest, ExportWritesCrLfUtf8AndFailsCleanlyOnABadPath)
{
    TestDir dir;
    W->Data = {QStringLiteral("Время\tT"), QStringLiteral("0,1\t2")};
    const QString path = dir.Path(QStringLiteral("out.txt"));
    Prompts.AnswerFile(path);
    ASSERT_TRUE(ExecuteAction(W, QStringLiteral("acToolsExport")));
    const tFileDialogOptions& o = Prompts.Records()[0].File;
    EXPECT_EQ(o.Title, QStringLiteral("Экспорт данных"));
    EXPECT_EQ(o.DefaultExt, QStringLiteral("txt"));
    EXPECT_TRUE(o.OverwritePrompt);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The last line ends with CR LF too, and the Cyrillic text is compared as UTF-8 bytes.
    EXPECT_EQ(f.readAll(), QStringLiteral("Время\tT\r\n0,1\t2\r\n").toUtf8());

    // The folder does not exist, so opening fails. The handler is called directly, and the
    // exception has to leave it without a file being left behind.
    const QString bad = dir.Path(QStringLiteral("missing/out.txt"));
    Prompts.AnswerFile(bad);
    EXPECT_THROW(W->acToolsExportExecute(nullptr), EFOpenError);
    EXPECT_FALSE(QFile::exists(bad));
}

TEST_F(MeasureMDIAxesTest, TableCancelClearsMarkedPointsOkKeepsThem)
{
    W->Data = {QStringLiteral("t\ty"), QStringLiteral("1\t2")};
    W->setWindowTitle(QStringLiteral("1 : T"));
    W->FMarkedPoints = {1, 2};
    // The callback runs in place of the user while the dialog exists, so its title and type are
    // checked there; the returned code closes it.
    Prompts.AnswerDialog([](QDialog& d) {
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral(" 1 : T")));
        EXPECT_TRUE(dynamic_cast<TfmTable*>(&d));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ExecuteAction(W, QStringLiteral("acToolsTable")));
    EXPECT_EQ(W->FMarkedPoints.size(), 2u);
    // The points survived the accepted table, so their loss here comes from the cancel alone.
    Prompts.AnswerDialog(QDialog::Rejected);
    ASSERT_TRUE(ExecuteAction(W, QStringLiteral("acToolsTable")));
    EXPECT_TRUE(W->FMarkedPoints.empty());
}

TEST_F(MeasureMDIAxesTest, XLimitsDialogShowsFormattedRangeAndSetsItOnOkOnly)
{
    W->FMinX = 0;
    W->FMaxX = 20;
    Prompts.AnswerDialog([](QDialog& d) {
        auto& fm = dynamic_cast<TfmLimits&>(d);
        EXPECT_EQ(fm.windowTitle(), QStringLiteral("Ось X"));
        EXPECT_EQ(fm.lbeLow->text(), QStringLiteral("0.0"));
        EXPECT_EQ(fm.lbeHigh->text(), QStringLiteral("20.0"));
        // These edits are discarded by the rejection, so the maximum stays 20; the same texts
        // accepted below become 5 and 7.5.
        fm.lbeLow->setText(QStringLiteral("5"));
        fm.lbeHigh->setText(QStringLiteral("7.5"));
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(ExecuteAction(W, QStringLiteral("acChangeXLimits")));
    EXPECT_EQ(W->FMaxX, 20.0);
    Prompts.AnswerDialog([](QDialog& d) {
        auto& fm = dynamic_cast<TfmLimits&>(d);
        fm.lbeLow->setText(QStringLiteral("5"));
        fm.lbeHigh->setText(QStringLiteral("7.5"));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ExecuteAction(W, QStringLiteral("acChangeXLimits")));
    EXPECT_EQ(W->FMinX, 5.0);
    EXPECT_EQ(W->FMaxX, 7.5);
}

TEST_F(MeasureMDIAxesTest, PictureIsABmpOfTheWindowSize)
{
    TestDir dir;
    W->resize(320, 240);
    W->show();
    const QString path = dir.Path(QStringLiteral("shot.bmp"));
    Prompts.AnswerFile(path);
    ASSERT_TRUE(ExecuteAction(W, QStringLiteral("acToolsImage")));
    EXPECT_EQ(Prompts.Records()[0].File.DefaultExt, QStringLiteral("bmp"));
    QImage image;
    ASSERT_TRUE(image.load(path, "BMP"));
    // Compared with the window's actual size, since a layout's minimum may make it larger than the
    // 320 by 240 asked for.
    EXPECT_EQ(image.size(), W->size());
}

} // namespace
