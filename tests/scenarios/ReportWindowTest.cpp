// The report window: the template read into an empty editor with its placeholders replaced, the
// insert commands following the open windows, and a template that cannot be read.
#include "platform/Action.h"
#include "platform/RtfReader.h"
#include "platform/chart/Plot.h"
#include "scenarios/ReportFM.h"
#include "scenarios/ReportFR.h"
#include "scenarios/ReportKit.h"
#include "support/FakeDependencyWindow.h"
#include "support/FakeProcessWindow.h"
#include "support/WindowProbe.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QDate>
#include <QLocale>
#include <QMenu>
#include <QTextEdit>

namespace {

// Drives a report window against a scripted main-services object and a folder of files, and judges
// it by the text, pictures and command states in its editor frame. The fixture sets a user and
// experiment 3, a test writes the template, and Show() or a direct FormShow() call counts as an
// activation. Each activation fills the editor if it is empty and refreshes the insert commands
// from the windows currently listed in Main. The template therefore has to be on disk, and Main
// set up, before the activation that is meant to see them.
class ReportWindowTest : public tWindowTest {
protected:
    ReportWindowTest()
    {
        Main.User = QStringLiteral("Иванов");
        Main.Experiment = 3;
        Main.Experiments[3].Name = QStringLiteral("Закон Ома");
    }
    void WriteTemplate(const QByteArray& rtf, const QString& name = QStringLiteral("Template.rtf"))
    {
        Home.Write(name, rtf);
    }
    QString Text() const { return Report->frReport1->Editor->toPlainText(); }
    // The window shown (and so filled) once.
    void Show()
    {
        Report->show();
        QApplication::processEvents();
    }

    static QString Today() { return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat); }

    std::unique_ptr<TfmReport> Report = std::make_unique<TfmReport>(&Main, QStringLiteral("Template.rtf"));
};

TEST_F(ReportWindowTest, TheFormAndItsTemplateName)
{
    EXPECT_EQ(Report->windowTitle(), QStringLiteral("Отчет"));
    EXPECT_TRUE(Report->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Report->TemplateFile(), Home.Path(QStringLiteral("Template.rtf")));
    const QString absolute = Home.Path(QStringLiteral("elsewhere/Lab.rtf"));
    EXPECT_EQ(TfmReport(&Main, absolute).TemplateFile(), absolute);
}

TEST_F(ReportWindowTest, AnEmptyEditorIsFilledFromTheTemplate)
{
    // The lower-case %date% is replaced like the upper-case one, while the %USER% that directly
    // follows the letter x stays as written.
    WriteTemplate("{\\rtf1 {\\b %EXPERIMENT%}\\par %USER%: %DATE%, {\\i %date%}\\par x%USER%}");
    Show();
    // A single arg() call replaces both %1 marks with the date; the literal %USER% is no numbered
    // mark and passes through untouched.
    EXPECT_EQ(Text(), QStringLiteral("Закон Ома\nИванов: %1, %1\nx%USER%").arg(Today()));

    // An id without a catalogue entry gives an empty name and adds no entry.
    Report = std::make_unique<TfmReport>(&Main, QStringLiteral("Template.rtf"));
    Main.Experiment = 8;
    Show();
    // With the name empty the first paragraph holds nothing, so the text begins with its line
    // break.
    EXPECT_TRUE(Text().startsWith(u'\n'));
    // Looking the id up with operator[] would insert an entry for 8, so the window has to search
    // without creating one.
    EXPECT_EQ(Main.Experiments.count(8), 0u);
}

TEST_F(ReportWindowTest, TheFixtureTemplateWithAPlaceholderSplitOverRuns)
{
    // The lambda is called on the spot: it reads the fixture's bytes, which are then stored under
    // the name the window opens.
    WriteTemplate([] {
        QFile file(FixturePath(QStringLiteral("report-template.rtf")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }());
    Show();
    const QStringList lines = Text().split(u'\n');
    EXPECT_EQ(lines.mid(1, 3), (QStringList{QStringLiteral("Работа: Закон Ома"), QStringLiteral("Ученик: Иванов"),
                                            QStringLiteral("Дата: ") + Today()}));
    // The picture in the template has to survive the replacement of the placeholders around it.
    EXPECT_EQ(DocumentImages(*Report->frReport1->Editor->document()).size(), 1);
}

TEST_F(ReportWindowTest, ANonEmptyDocumentIsLeftAloneAndAnEmptiedOneIsFilledAgain)
{
    WriteTemplate("{\\rtf1 %USER%}");
    Show();
    QTextEdit* editor = Report->frReport1->Editor;
    editor->append(QStringLiteral("мой текст"));
    // The file now differs from what the editor was filled with, so an unwanted second fill would
    // show up as "other".
    WriteTemplate("{\\rtf1 other}");
    Report->hide();
    Show();
    Report->FormShow();
    EXPECT_EQ(Text(), QStringLiteral("Иванов\nмой текст"));

    editor->selectAll();
    // Removing the text makes the document empty again, and the next activation reads the file
    // afresh instead of reusing the first template.
    editor->textCursor().removeSelectedText();
    Report->FormShow();
    EXPECT_EQ(Text(), QStringLiteral("other"));
}

TEST_F(ReportWindowTest, PlainTextAndTruncatedTemplatesGiveWhatTheyHold)
{
    // The first case has no RTF header and is taken as plain text, its line ends becoming single
    // breaks; the second ends inside an open group and keeps the words before the cut.
    const std::pair<QByteArray, QString> cases[] = {
        {"Отчет: %EXPERIMENT%\r\nДата: %DATE%\r\n", QStringLiteral("Отчет: Закон Ома\nДата: ") + Today()},
        {"{\\rtf1 %USER% {\\b cut off", QStringLiteral("Иванов cut off")},
    };
    for (const auto& [bytes, expected] : cases) {
        // A new window for each case, because an editor that already holds text is not filled
        // again.
        Report = std::make_unique<TfmReport>(&Main, QStringLiteral("Template.rtf"));
        WriteTemplate(bytes);
        Show();
        // Only the beginning is compared, which leaves room for an empty last line after the
        // closing line end.
        EXPECT_TRUE(Text().startsWith(expected)) << Text().toStdString();
    }
}

TEST_F(ReportWindowTest, AMissingTemplateIsShownOnceUntilTheWindowIsHidden)
{
    // The answer runs while the error box is still up, so FormShow is entered a second time from
    // within the first.
    Prompts.AnswerMessage(mbOK, [this] {
        // The box closing activates the window again.
        Report->FormShow();
        QApplication::processEvents();
    });
    Show();
    Report->FormShow();
    QApplication::processEvents();
    // The activations inside the box and after it find the error already reported, which leaves
    // one record.
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Error);
    EXPECT_TRUE(Prompts.Records()[0].Text.contains(QStringLiteral("Template.rtf"))) << Prompts.Records()[0].Text.toStdString();
    EXPECT_TRUE(Text().isEmpty());

    Report->hide();
    Prompts.AnswerMessage(mbOK);
    Show();
    // Records add up over the test: one from the first showing and one from this, since hiding
    // lets the error be reported again.
    EXPECT_EQ(Prompts.Records().size(), 2);

    // Once the file is there, the next activation fills the editor.
    Report->hide();
    WriteTemplate("{\\rtf1 %USER%}");
    Show();
    EXPECT_EQ(Text(), QStringLiteral("Иванов"));
}

TEST_F(ReportWindowTest, DataFollowsTheSensorWindowsOnly)
{
    WriteTemplate("{\\rtf1 x}");
    tFakeDependencyWindow dependency(false);
    Main.Dependency = &dependency;
    tReportCamera camera(&Main);
    Main.Mdi = {&camera};
    Show();
    // A dependency window and a camera with Tag -1 are both open here, and neither counts as a
    // source of data.
    EXPECT_FALSE(Report->frReport1->acData->Enabled());

    tProbeWindow* sensor = Make();
    Main.Mdi.append(sensor);
    Report->FormShow();
    EXPECT_TRUE(Report->frReport1->acData->Enabled());
    // The list holds a plain pointer to the local camera, so it is emptied before that object goes
    // out of scope.
    Main.Mdi.clear();
}

TEST_F(ReportWindowTest, ProcessingMenuListsThePagesAtEveryActivation)
{
    WriteTemplate("{\\rtf1 x}");
    QMenu* menu = Report->frReport1->miProcess;
    Show();
    EXPECT_FALSE(menu->menuAction()->isEnabled());

    tFakeProcessWindow process;
    Main.Process = &process;
    Report->FormShow();
    EXPECT_FALSE(menu->menuAction()->isEnabled());
    EXPECT_TRUE(menu->actions().isEmpty());

    // The three widths differ, so the picture found in the document later tells which entry was
    // inserted.
    process.Snapshots = {{QStringLiteral("Таблица"), Filled(21, 3, Qt::red)},
                         {QStringLiteral("График 1"), Filled(22, 3, Qt::green)},
                         {QStringLiteral("График 2"), Filled(23, 3, Qt::blue)}};
    Report->FormShow();
    // The second activation has to rebuild the menu rather than append to it, or six captions
    // would follow instead of three.
    Report->FormShow();
    ASSERT_TRUE(menu->menuAction()->isEnabled());
    QStringList captions;
    for (QAction* item : menu->actions())
        captions << item->text();
    EXPECT_EQ(captions, (QStringList{"Таблица", "График 1", "График 2"}));

    QTextEdit* editor = Report->frReport1->Editor;
    editor->moveCursor(QTextCursor::End);
    // Entry 2 is the last page, whose picture is 23 pixels wide.
    menu->actions()[2]->trigger();
    EXPECT_EQ(ImageWidths(*editor->document()), QList<int>{23});

    process.Snapshots.clear();
    Report->FormShow();
    EXPECT_FALSE(menu->menuAction()->isEnabled());
    EXPECT_TRUE(menu->actions().isEmpty());
}

TEST_F(ReportWindowTest, CopyGoesThroughTheWindow)
{
    WriteTemplate("{\\rtf1 copy me}");
    Show();
    QTextEdit* editor = Report->frReport1->Editor;
    editor->selectAll();
    // Emptied first, so text left on the clipboard by something else cannot pass for the copy.
    QApplication::clipboard()->clear();
    Report->frReport1->acCopy->Execute();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copy me"));
}

} // namespace
