// The report command of the main window with the real report window: filled from the chosen
// experiment's template, charts of the open sensor windows inserted, saved and read back.
#include "main/ExperimentKit.h"

#include "platform/RtfReader.h"
#include "scenarios/ReportFM.h"
#include "scenarios/ReportFR.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTest>

namespace {

// Adds up fragment lengths, not fragments: each inline image is one character, and neighbouring
// images of equal format share a fragment. Two identical images side by side are one fragment of
// length 2 and count as 2.
int ImageCount(const QTextDocument& document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                count += it.fragment().length();
    return count;
}

class ReportMainTest : public tMainHubFixture {};

TEST_F(ReportMainTest, TheReportCommandFillsTheWindowAndTheSavedReportReopens)
{
    auto main = Make();
    tMyExperiment& experiment = DataModule.Experiments()[4];
    experiment.ID = 4;
    experiment.Name = QStringLiteral("Маятник");
    experiment.Process = {QStringLiteral("ReportTemplate=lab.rtf")};
    // The experiment's name takes the place of %EXPERIMENT%, and the closing \par leaves an empty
    // last paragraph, hence the final newline in the text expected below.
    Home.Write(QStringLiteral("lab.rtf"), "{\\rtf1 {\\b %EXPERIMENT%}\\par Graphs:\\par}");
    TfmMain::SetReportCreator(
        [](TfmMain& owner, const QString& name) -> QWidget* { return new TfmReport(&owner, name, &owner); });
    // Selects the experiment set up above by its ID, and so its template.
    main->FExperimentID = 4;
    AddSensor(*main, 0, QStringLiteral("X001"))->AddChart(QStringLiteral("Plot1"), QStringLiteral("U"), 0, 5);
    AddSensor(*main, 1, QStringLiteral("X002"));

    main->alMain->UpdateAll();
    ASSERT_TRUE(main->acDataReport->Enabled());
    main->acDataReport->Execute();
    auto* report = qobject_cast<TfmReport*>(main->FReportForm.data());
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->isVisible());
    TfrReport* frame = report->frReport1;
    EXPECT_EQ(frame->Editor->toPlainText(), QStringLiteral("Маятник\nGraphs:\n"));
    EXPECT_TRUE(frame->acData->Enabled());

    // Images go in at the cursor; at the end they leave the template's text as an unbroken start,
    // which the check on the reopened file needs.
    frame->Editor->moveCursor(QTextCursor::End);
    frame->acData->Execute();
    // Plot1 is one of the three; the other two come with the windows themselves.
    EXPECT_EQ(ImageCount(*frame->Editor->document()), 3);

    const QString path = Home.Path(QStringLiteral("report.rtf"));
    // Queued before the click, since the save asks for its file name while the click is handled.
    Prompts.AnswerFile(path);
    QTest::mouseClick(frame->tbSave, Qt::LeftButton);
    QTextDocument reopened;
    tRtfReader::LoadFile(reopened, path);
    // Only the start is compared, as images stand in the plain text as placeholder characters
    // after it.
    EXPECT_TRUE(reopened.toPlainText().startsWith(QStringLiteral("Маятник\nGraphs:\n")));
    EXPECT_EQ(ImageCount(reopened), 3);

    // Closing hides the window; the command shows the same one again with the document kept.
    report->close();
    main->acDataReport->Execute();
    EXPECT_EQ(main->FReportForm.data(), report);
    // `frame` is part of the report window, so reading it here relies on close() not having
    // destroyed that window.
    EXPECT_EQ(ImageCount(*frame->Editor->document()), 3);
}

} // namespace
