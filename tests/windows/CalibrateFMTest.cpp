/*
 * Exercises the calibration table dialog on its own: button states, adding and dropping points,
 * the table file, and confirming with an upload. Prompts holds scripted answers for the input and
 * file dialogs, which have to be queued before the click that opens them. A fake owner plays the
 * part of the uploader: it moves the dialog's gauge from a timer and then reports that nothing is
 * pending, or refuses at once.
 */
#include "platform/Exception.h"
#include "platform/TextFile.h"
#include "platform/ValueListEditor.h"
#include "support/UiFixture.h"
#include "windows/CalibrateFM.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class CalibrateFMTest : public tUiFixture {};

// An owner whose upload advances the gauge row by row on a timer, or stops early.
class tFakeOwner : public ICalibrationOwner {
public:
    // Holds a reference to the caller's pointer, because the dialog needs the owner in its
    // constructor and so cannot exist yet. The test fills the pointer in later and can aim it at
    // another dialog.
    explicit tFakeOwner(TfmCalibrate*& dialog) : FDialog(dialog) {}
    bool Fail = false;
    int Starts = 0;
    void StartUpload() override
    {
        ++Starts;
        FPending = !Fail;
        if (Fail)
            return;
        // The work runs from the event loop after StartUpload has returned, so the dialog has to
        // keep processing events while it waits. The pending flag drops after the last gauge step.
        QTimer::singleShot(1, [this] {
            for (int i = 0; i < FDialog->RowCount(); ++i)
                FDialog->Gauge->setValue(FDialog->Gauge->value() + 1);
            FPending = false;
        });
    }
    bool UploadPending() const override { return FPending; }

private:
    TfmCalibrate*& FDialog;
    bool FPending = false;
};

TEST_F(CalibrateFMTest, ButtonsFollowTheRows)
{
    // The two tables differ here in one thing: with no rows, OK is disabled for 'B' and enabled
    // for 'U'.
    for (char table : {'B', 'U'}) {
        TfmCalibrate dialog(nullptr, table);
        EXPECT_TRUE(dialog.pnProgress->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.pnButtons->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.sbDropPoint->isEnabled());
        EXPECT_FALSE(dialog.sbSave->isEnabled());
        EXPECT_EQ(dialog.bbOk->isEnabled(), table == 'U') << "an empty user table may be confirmed";
        for (int i = 0; i < 63; ++i)
            dialog.vleData->InsertRow(QString::number(i), QStringLiteral("0"), true);
        // The rows went straight into the editor, so the buttons are refreshed by hand. At 63 rows
        // adding is refused; dropping one, down to 62, allows it again.
        dialog.UpdateButtons();
        EXPECT_FALSE(dialog.sbAddPoint->isEnabled());
        EXPECT_TRUE(dialog.bbOk->isEnabled());
        EXPECT_EQ(dialog.lbeCount->text(), QStringLiteral("63"));
        dialog.vleData->setCurrentCell(0, 1);
        dialog.sbDropPointClick();
        EXPECT_TRUE(dialog.sbAddPoint->isEnabled());
        // Row 0 was current and is gone, so the former second row, key 1, has moved up.
        EXPECT_EQ(dialog.vleData->Key(0), QStringLiteral("1"));
        dialog.sbDropAllClick();
        EXPECT_EQ(dialog.RowCount(), 0);
        EXPECT_EQ(dialog.lbeCount->text(), QStringLiteral("0"));
    }
}

TEST_F(CalibrateFMTest, AddingAPointTakesTheRawReading)
{
    TfmCalibrate dialog(nullptr, 'U');
    dialog.lbeCurrent->setText(QStringLiteral(" 1.234 "));
    // The second answer is a cancelled prompt, so two clicks must leave one row. The reading loses
    // its blanks and the typed comma becomes a point.
    Prompts.AnswerInput(QStringLiteral("12,5")).AnswerInput(std::nullopt);
    dialog.sbAddPointClick();
    dialog.sbAddPointClick();
    EXPECT_EQ(dialog.vleData->Strings(), QStringList({"1.234=12.5"}));
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Ввод данных"));
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите значение величины в точке 1.234 :"));
}

TEST_F(CalibrateFMTest, TheTableFileKeepsRowsAndRange)
{
    TfmCalibrate dialog(nullptr, 'U');
    dialog.vleData->SetStrings({"100=0", "4000=50"});
    dialog.lbeMin->setText(QStringLiteral("0"));
    dialog.lbeMax->setText(QStringLiteral("50"));
    const QString path = Home.Path(QStringLiteral("table.txt"));
    Prompts.AnswerFile(path);
    dialog.sbSaveClick();
    // The range goes to the file as two more rows after the points, under the keys Min and Max.
    EXPECT_EQ(ReadFileBytes(path), QByteArray("100=0\r\n4000=50\r\nMin=0\r\nMax=50\r\n"));
    EXPECT_EQ(dialog.RowCount(), 2) << "the range rows are not left in the table";

    TfmCalibrate loaded(nullptr, 'U');
    Prompts.AnswerFile(path);
    loaded.sbLoadClick();
    EXPECT_EQ(loaded.vleData->Strings(), QStringList({"100=0", "4000=50"}));
    EXPECT_EQ(loaded.lbeMin->text(), QStringLiteral("0"));
    EXPECT_EQ(loaded.lbeMax->text(), QStringLiteral("50"));

    // A Windows-era file: Windows-1251, LF, "MIN" in capitals, a line without "=".
    WriteTextFileRaw(path, QByteArray("1=\xE0\nMIN=-5\nlonely\n"));
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.vleData->Strings(), QStringList({QStringLiteral("1=а"), "lonely="}));
    EXPECT_EQ(loaded.lbeMin->text(), QStringLiteral("-5"));
    // The edit held 50 from the previous load, so a limit absent from the file is cleared and not
    // carried over.
    EXPECT_EQ(loaded.lbeMax->text(), QString()) << "no Max line: an empty edit";

    EXPECT_THROW(loaded.LoadFromFile(Home.Path(QStringLiteral("missing.txt"))), EFOpenError);
}

TEST_F(CalibrateFMTest, OkWaitsForTheUploadAndSurvivesAnEarlyStop)
{
    TfmCalibrate* dialog = nullptr;
    tFakeOwner owner(dialog);
    TfmCalibrate d(nullptr, 'B', &owner);
    // Has to be set before bbOkClick, since the owner's timer callback reaches the gauge through
    // this pointer.
    dialog = &d;
    d.vleData->SetStrings({"1=1", "2=2"});
    d.bbOkClick();
    EXPECT_EQ(owner.Starts, 1);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The gauge's maximum is one more than the two rows.
    EXPECT_EQ(d.Gauge->maximum(), 3);

    TfmCalibrate failing(nullptr, 'B', &owner);
    dialog = &failing;
    failing.vleData->SetStrings({"1=1"});
    owner.Fail = true;
    // Nothing is pending and the gauge never moves, so the click must return instead of waiting
    // for the gauge to fill.
    failing.bbOkClick();
    EXPECT_EQ(failing.result(), QDialog::Rejected) << "the dialog stays for another try";
    EXPECT_TRUE(failing.pnButtons->isVisibleTo(&failing));
}

} // namespace
