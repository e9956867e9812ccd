// The main window's merged table and its export: what every open sensor window exports, joined,
// or the dependency plot's own export in the modes that draw one.
#include "main/ExperimentKit.h"

#include "platform/Action.h"
#include "platform/MemTable.h"
#include "services/StringTable.h"
#include "support/FakeDependencyWindow.h"
#include "windows/TableFM.h"

#include <QComboBox>

namespace {

// A sensor window exporting the lines a test gives it.
class tExportingSensor : public tChartSensor {
public:
    using tChartSensor::tChartSensor;
    // Assigns rather than appends, so whatever the list held before the call is replaced by the
    // test's lines.
    void ExportData(QStringList& lines) override { lines = Lines; }
    QStringList Lines;
};

class MainTableTest : public tMainHubFixture {
protected:
    // Opens a sensor window under the given tag and names it after it, X1 for tag 1. Its lines are
    // tab-separated, with the column names first.
    tExportingSensor* Add(tTestMain& main, int tag, const QStringList& lines)
    {
        auto* sensor = AddSensor<tExportingSensor>(main, tag, QStringLiteral("X%1").arg(tag));
        sensor->Lines = lines;
        return sensor;
    }
};

TEST_F(MainTableTest, TheTableShowsTheJoinedExportsOfEveryWindow)
{
    auto main = Make();
    Add(*main, 1, {"t\tA", "0\t1", "1\t2"});
    Add(*main, 2, {"t\tB", "0\t5", "1\t6"});
    QString caption;
    QStringList cells;
    // The handler runs while the command below has the dialog open, so the table must be read
    // here; the captured locals outlive that call. A dialog of another class makes the reference
    // cast throw, which fails the test.
    Prompts.AnswerDialog([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        auto& table = dynamic_cast<TfmTable&>(dialog);
        for (int i = 0; i < table.mteData().FieldCount(); ++i)
            cells << table.mteData().Fields(i).FieldName();
        return QDialog::Accepted;
    });
    // The two exports share the column t, which the joined table holds once, followed by one
    // column per window.
    main->acMeasureTableExecute(nullptr);
    EXPECT_EQ(caption, LoadStr(20006));
    // The newest window comes first, as the MDI list gives them.
    EXPECT_EQ(cells, (QStringList{"t", "B", "A"}));
}

TEST_F(MainTableTest, BelowTwoLinesThereIsNothingToShowOrExport)
{
    auto main = Make();
    // A header alone is one line, so there are no values to join.
    Add(*main, 1, {"t\tA"});
    // The table and the export must refuse in the same way, so one body runs both through member
    // pointers. Clearing the prompts keeps the first command's message out of the second one's
    // count.
    for (auto command : {&tTestMain::acMeasureTableExecute, &tTestMain::acMeasureTableExportExecute}) {
        Prompts.Clear();
        Prompts.AnswerMessage(mbOK);
        (main.get()->*command)(nullptr);
        ASSERT_EQ(Prompts.Records().size(), 1);
        EXPECT_EQ(Prompts.Records()[0].CaptionId, 20002);
        EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(5004));
    }
}

TEST_F(MainTableTest, ExportWritesTheJoinedLinesWhereTheUserChose)
{
    auto main = Make();
    Add(*main, 1, {"t\tA", "0\t1"});
    Add(*main, 2, {"t\tB", "0\t5"});
    const QString path = Home.Path(QStringLiteral("all.txt"));
    Prompts.AnswerFile(path);
    main->acMeasureTableExportExecute(nullptr);
    // The rows are matched on t: 0 gives 5 from the second window and 1 from the first, in the
    // order of the header. Lines end in CR LF in the file.
    EXPECT_EQ(Home.Read(QStringLiteral("all.txt")), QByteArray("t\tB\tA\r\n0\t5\t1\r\n"));

    // An empty answer stands for Cancel. The third window would add a column C to an export, so an
    // unchanged file shows that nothing was written rather than the same text again.
    Prompts.AnswerFile(std::nullopt);
    Add(*main, 3, {"t\tC", "0\t9"});
    main->acMeasureTableExportExecute(nullptr);
    EXPECT_EQ(Home.Read(QStringLiteral("all.txt")), QByteArray("t\tB\tA\r\n0\t5\t1\r\n")) << "Cancel writes nothing";
}

TEST_F(MainTableTest, TheDependencyModesExportTheTemplatePlotInstead)
{
    auto main = Make();
    Add(*main, 1, {"t\tA", "0\t1"});
    tFakeDependencyWindow plot(true);
    plot.Chart->bottomAxis().setCaption(QStringLiteral("r, мм"));
    // The label and the line carry the same tag, 7; the export expected below has a single value
    // column, X.
    plot.AddLabel(7, 0, 10);
    chart::Series& line = *plot.Chart->seriesList().front();
    line.setTag(7);
    line.addXY(0.5, 1.25);
    line.addXY(1.0, 2.5);
    // Makes the fake plot the window's current dependency plot, which MergeExportData turns to in
    // modes 4 and 5.
    main->acDataPreProcessExecute(nullptr);
    ASSERT_EQ(main->FPreProcessForm.data(), &plot);

    // The axis caption heads the first column, and values are written with three decimals: 0.5
    // becomes 0.500.
    const QStringList expected = {"r, мм\tX", "0.500\t1.250", "1.000\t2.500"};
    for (int mode : {0, 4, 5}) {
        main->cbMode->setCurrentIndex(mode);
        QStringList lines;
        // The windows' exports are passed in by hand. Mode 0 returns them joined, while modes 4
        // and 5 ignore them in favour of the plot's points.
        main->MergeExportData(lines, {{"t\tA", "0\t1"}});
        EXPECT_EQ(lines, mode == 0 ? QStringList({"t\tA", "0\t1"}) : expected) << mode;
    }
    // A plot window that draws no template falls back to the windows' exports.
    plot.IsTemplate = false;
    QStringList lines;
    // The mode is still 5 from the last pass of the loop, so the template flag alone accounts for
    // the different result.
    main->MergeExportData(lines, {{"t\tA", "0\t1"}});
    EXPECT_EQ(lines, QStringList({"t\tA", "0\t1"}));
}

TEST_F(MainTableTest, TheCommandsNeedASensorWindowAndNoRunning)
{
    auto main = Make();
    // As shipped the commands are hidden, and a hidden action stays disabled.
    main->acMeasureTable->SetVisible(true);
    main->acMeasureTableExport->SetVisible(true);
    // The update handler is called directly, and the enabled state changes only through such calls
    // here; that is why it is repeated after the window is added.
    main->acMeasureTableUpdate(main->acMeasureTable);
    EXPECT_FALSE(main->acMeasureTable->Enabled()) << "no sensor window";
    Add(*main, 1, {"t\tA", "0\t1"});
    main->acMeasureTableUpdate(main->acMeasureTable);
    EXPECT_TRUE(main->acMeasureTable->Enabled());
    // An enabled Stop command is what marks a measurement as running, so no real run is needed.
    main->acMeasureStop->SetEnabled(true);
    // One handler serves both commands and acts on the action passed to it, here the export.
    main->acMeasureTableUpdate(main->acMeasureTableExport);
    EXPECT_FALSE(main->acMeasureTableExport->Enabled()) << "while measuring";
}

} // namespace
