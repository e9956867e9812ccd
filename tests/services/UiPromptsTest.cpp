/*
 * Tests the user prompts in three layers: the text helpers for file filters and extensions, the
 * scripted fake, and the real Qt dialogs. A real prompt blocks its caller until the box closes, so
 * a test first arms WhenModalOpens and then makes the call; the timer fires inside the dialog's
 * own event loop and acts as the user. Questions that the save dialog itself raises, such as
 * overwriting, go to the fixture's Prompts, so their answers have to be scripted beforehand.
 */
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "support/UiFixture.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest-spi.h>

namespace {
TEST(UiPromptsFilter, FormLibraryFiltersBecomeQtFilters)
{
    // The source text alternates caption and masks, divided by '|'. Masks go into brackets with
    // ';' turned into a blank, unless the caption already ends with them. A lone mask serves as
    // its own caption.
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("Текстовые файлы|*.txt|Все файлы|*.*"), QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)")},
        {QStringLiteral("Рисунки|*.bmp;*.jpg"), QStringLiteral("Рисунки (*.bmp *.jpg)")},
        {QStringLiteral("Text (*.txt)|*.txt"), QStringLiteral("Text (*.txt)")},
        {QStringLiteral("*.s19"), QStringLiteral("*.s19 (*.s19)")},
        {QString(), QString()},
    };
    for (const auto& [vcl, qt] : cases)
        EXPECT_EQ(QtFileFilter(vcl), qt) << vcl.toStdString();
}

TEST(UiPromptsFilter, NameWithoutExtensionGetsOne)
{
    const QString filter = QStringLiteral("Текст|*.txt|Рисунки|*.bmp;*.jpg|Все|*.*");
    // Filters count from 1. Only a filter with one definite mask supplies the extension: several
    // masks, "*.*" or a number past the end fall back to the default given.
    EXPECT_EQ(DefaultSuffixFor(filter, 1, QStringLiteral("dat")), QStringLiteral("txt"));
    EXPECT_EQ(DefaultSuffixFor(filter, 2, QStringLiteral("dat")), QStringLiteral("dat"));
    EXPECT_EQ(DefaultSuffixFor(filter, 3, QStringLiteral("dat")), QStringLiteral("dat"));
    EXPECT_EQ(DefaultSuffixFor(filter, 9, QStringLiteral("dat")), QStringLiteral("dat"));
    EXPECT_EQ(DefaultSuffixFor(filter, 1, QString()), QString()) << "no default extension, nothing appended";

    // Only the last part of the path is examined, so the dot in "v1.2" is not an extension.
    // Neither is the leading dot of ".hidden", and a trailing dot is reused rather than doubled.
    const QList<QPair<QString, QString>> names = {
        {QStringLiteral("/tmp/data"), QStringLiteral("/tmp/data.txt")},
        {QStringLiteral("/tmp/data."), QStringLiteral("/tmp/data.txt")},
        {QStringLiteral("/tmp/data.csv"), QStringLiteral("/tmp/data.csv")},
        {QStringLiteral("/tmp/.hidden"), QStringLiteral("/tmp/.hidden.txt")},
        {QStringLiteral("/tmp/v1.2/data"), QStringLiteral("/tmp/v1.2/data.txt")},
    };
    for (const auto& [typed, chosen] : names)
        EXPECT_EQ(WithDefaultSuffix(typed, QStringLiteral("txt")), chosen) << typed.toStdString();
}

TEST(UiPromptsFake, UnscriptedPromptFailsTheTest)
{
    tFakePrompts prompts;
    // The macro passes only if the statement yields exactly one failure with this text. The inner
    // EXPECT_EQ must therefore hold, which also fixes the answer to an unscripted question as
    // mbNo.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(prompts.Message(tMsgKind::Confirmation, 20003, QStringLiteral("?"), mbYes | mbNo), mbNo),
                            "Unscripted message box");
    // Queues an answer of the wrong kind: a file prompt must report it instead of using it.
    prompts.AnswerInput(QStringLiteral("1"));
    EXPECT_NONFATAL_FAILURE(prompts.OpenFile({}), "another kind of answer");
    // Prompts that failed are recorded as well.
    EXPECT_EQ(prompts.Records().size(), 2);
}

// The real prompts, driven the way a user would: a timer acts on the box once it is open.
class RealPromptsTest : public tUiFixture {
protected:
    // Runs `act` on the active modal widget once it is up; rejects it if `act` cannot.
    static void WhenModalOpens(std::function<void(QWidget*)> act)
    {
        // The timer repeats because the box may not be up at the first tick; each tick without a
        // modal widget just returns.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Deletion is deferred because the timer is still running this lambda, whose captured
            // `act` is called next.
            timer->deleteLater();
            act(modal);
        });
        timer->start(5);
    }

    // The object under test; the inherited Prompts is the scripted one that answers follow-up
    // questions.
    tQtPrompts Real;
};

TEST_F(RealPromptsTest, MessageBoxHasRussianButtonsAndReturnsThePressedOne)
{
    QStringList texts;
    QString caption;
    QString shown;
    // Capturing locals by reference works because Message returns only after the box has closed.
    WhenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        shown = box->text();
        for (QAbstractButton* b : box->buttons())
            texts.append(b->text());
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Нет"));
        // Clicking ends the box, so the texts and the default button are read before this loop.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QStringLiteral("Да"))
                b->click();
        }
    });
    EXPECT_EQ(Real.Message(tMsgKind::Confirmation, 20004, QStringLiteral("Первая строка\r\nвторая"), mbYes | mbNo, mbNo), mbYes);
    EXPECT_EQ(caption, QStringLiteral("Выход из программы"));
    EXPECT_EQ(shown, QStringLiteral("Первая строка\nвторая"));
    // Sorted so that the check does not depend on the order in which the box lists its buttons.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));

    WhenModalOpens([](QWidget* modal) { modal->close(); });
    EXPECT_EQ(Real.Message(tMsgKind::Warning, 20001, QStringLiteral("x"), mbOK | mbCancel), mbCancel)
        << "closing the box answers Cancel";
}

TEST_F(RealPromptsTest, InputBoxGivesTextOrNothing)
{
    WhenModalOpens([](QWidget* modal) {
        modal->findChild<QLineEdit*>()->setText(QStringLiteral("2,5"));
        qobject_cast<QDialog*>(modal)->accept();
    });
    EXPECT_EQ(Real.InputBox(LoadStr(20005), QStringLiteral("Значение:"), QStringLiteral("1")), QStringLiteral("2,5"));
    WhenModalOpens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // Cancelling gives no value at all, which keeps it apart from an empty text that was accepted.
    EXPECT_EQ(Real.InputBox(LoadStr(20005), QStringLiteral("Значение:"), QStringLiteral("1")), std::nullopt);
}

TEST_F(RealPromptsTest, SaveDialogAppendsTheExtensionAndAsksBeforeReplacing)
{
    // Makes "table" collide later, but only once the extension has been added.
    Home.Write(QStringLiteral("table.txt"), "old");
    tFileDialogOptions options;
    options.Title = QStringLiteral("Экспорт");
    options.Filter = QStringLiteral("Текст|*.txt|Все|*.*");
    options.DefaultExt = QStringLiteral("txt");
    options.InitialDir = Home.Root();
    options.OverwritePrompt = true;
    // Returns the action for a given name. The inner lambda copies the name, since it runs from
    // the timer after this call has ended.
    auto typeName = [](const QString& name) {
        return [name](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // "fileNameEdit" is the object name inside Qt's own file dialog; a native system
            // dialog has no such child.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            // QFileDialog declares accept() protected while QDialog has it public; the call is
            // virtual, so the file dialog's version still runs.
            static_cast<QDialog*>(dialog)->accept();
            if (dialog->isVisible())
                dialog->reject(); // refused: cancel so the test goes on
        };
    };

    WhenModalOpens(typeName(QStringLiteral("new")));
    EXPECT_EQ(Real.SaveFile(options), Home.Path(QStringLiteral("new.txt")));

    Prompts.AnswerMessage(mbNo);
    WhenModalOpens(typeName(QStringLiteral("table")));
    EXPECT_EQ(Real.SaveFile(options), std::nullopt) << "No to the overwrite question keeps the dialog open";
    // One record in total: saving as "new" raised no question, and this one did.
    ASSERT_EQ(Prompts.Records().size(), 1);
    // The question names "table.txt", so the extension is added before the check for an existing
    // file.
    EXPECT_TRUE(Prompts.Records()[0].Text.startsWith(QStringLiteral("table.txt")));

    Prompts.AnswerMessage(mbOK);
    WhenModalOpens(typeName(Home.Path(QStringLiteral("missing/x"))));
    // A copy, so the later cases still run without the demand for an existing folder.
    auto mustExist = options;
    mustExist.PathMustExist = true;
    EXPECT_EQ(Real.SaveFile(mustExist), std::nullopt);
    EXPECT_EQ(Prompts.Records().last().Kind, tMsgKind::Warning);

    WhenModalOpens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(Real.OpenFile(options), std::nullopt) << "cancelled";

    // Double quotes are part of the name typed, not a list of names to pick one from.
    struct tQuoted {
        QString Typed, Saved;
    };
    // Quotes inside a name are kept, and the extension is still added to "a" b. Only a pair around
    // the whole name is dropped, so "report.txt" in quotes saves as report.txt.
    const tQuoted quoted[] = {
        {QStringLiteral("run \"one\" two.txt"), Home.Path(QStringLiteral("run \"one\" two.txt"))},
        {QStringLiteral("\"a\" b"), Home.Path(QStringLiteral("\"a\" b.txt"))},
        {Home.Path(QStringLiteral("\"x\".txt")), Home.Path(QStringLiteral("\"x\".txt"))},
        {QStringLiteral("\"report.txt\""), Home.Path(QStringLiteral("report.txt"))},
    };
    for (const tQuoted& c : quoted) {
        WhenModalOpens(typeName(c.Typed));
        EXPECT_EQ(Real.SaveFile(options), c.Saved) << c.Typed.toStdString();
    }
}

// Counts the key presses that reach it, so a test can see whether a queued key was delivered.
class tKeyCounter : public QWidget {
public:
    int Keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++Keys; }
};

TEST_F(RealPromptsTest, InputQueuedBeforeABoxOpensIsDropped)
{
    tKeyCounter window;
    window.show();
    // Qt owns a posted event and deletes it, hence no delete here. The key waits in the queue
    // until an event loop runs, and the first to run is the box's.
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    WhenModalOpens([](QWidget* modal) { modal->close(); });
    Real.Message(tMsgKind::Information, 20002, QStringLiteral("x"));
    // Delivers whatever is still queued, so a count of 0 means the key was dropped and not merely
    // waiting.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.Keys, 0);
}

TEST_F(RealPromptsTest, ExecDialogReturnsItsResult)
{
    QDialog dialog;
    // 7 is neither Accepted (1) nor Rejected (0), so it shows that the result is passed through
    // unchanged.
    WhenModalOpens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->done(7); });
    EXPECT_EQ(Real.ExecDialog(dialog), 7);
}
} // namespace
