/*
 * Drives the processing-setup editor the way a user would and checks three things against each
 * other: the key lists it holds, the preview widgets and the scenario file it saves. A test loads
 * key=value lists into an editor, queues answers for coming dialogs in Prompts, runs actions by
 * name, then often saves and reads the file back through the ini reader. Answers must be queued
 * before the step that opens the dialog, in the order the dialogs appear. The fixture holds the
 * current editor, and files go under Home. The last tests also open the processing window from a
 * saved template and run the editor through its interface.
 */
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "processing/AxisSetupFM.h"
#include "processing/ChartSetupFM.h"
#include "processing/CheckList.h"
#include "processing/ChooseFunctionsFM.h"
#include "processing/ColumnSelectFM.h"
#include "processing/ColumnSetupFM.h"
#include "processing/ProcessFM.h"
#include "processing/ProcessSetupFM.h"
#include "processing/StepSpinBox.h"
#include "services/Settings.h"
#include "support/WindowProbe.h"
#include "windows/MyExperiment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

namespace {

// The five processing sections of a scenario file as the experiment loader reads them.
tMyExperiment ReadBack(const QString& path)
{
    const tIniFile ini(path);
    // Joins the pairs back into key=value lines, the form InitExperiment takes, so a result of
    // ReadBack can be loaded straight into another editor.
    const auto section = [&](const char* name) {
        QStringList lines;
        for (const auto& [key, value] : ini.SectionPairs(QLatin1String(name)))
            lines << key + u'=' + value;
        return lines;
    };
    tMyExperiment e;
    e.Process = section("Process");
    e.Table = section("Table");
    e.Statistic = section("Statistic");
    e.SourceData = section("SourceData");
    e.TempData = section("TempData");
    return e;
}

QStringList TabTexts(const QTabWidget& tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs.count(); ++i)
        texts << tabs.tabText(i);
    return texts;
}

// A table of three input columns with their footer keys.
QStringList ThreeColumns()
{
    // Just the last column, index 2, has a footer. A test that removes an earlier column can
    // therefore see whether the footer keys moved along with their column.
    QStringList t{QStringLiteral("FieldCount=3")};
    for (int n = 0; n < 3; ++n)
        t << QStringLiteral("Field%1_Name=c%1").arg(n) << QStringLiteral("Field%1_Type=Float").arg(n)
          << QStringLiteral("Field%1_Visible=True").arg(n) << QStringLiteral("Field%1_DisplayLabel=Title %1").arg(n);
    t << QStringLiteral("Field2_FooterCount=1") << QStringLiteral("Field2_Footer0_Type=AVG");
    return t;
}

// Turns a function written for one dialog class into a script for the fake prompts, which hand
// over a plain QDialog. The fill function and the result are captured by value because the script
// runs later, when an action opens the dialog.
template <class D>
tFakePrompts::tDialogScript Script(std::function<void(D&)> fill, int result = QDialog::Accepted)
{
    return [fill, result](QDialog& dialog) {
        auto* d = qobject_cast<D*>(&dialog);
        // EXPECT and not ASSERT, because a fatal gtest check returns void and this lambda must
        // return an int. The null test below then ends the dialog as rejected, without calling
        // fill on a null pointer.
        EXPECT_NE(d, nullptr) << "another dialog: " << dialog.metaObject()->className();
        if (!d)
            return int(QDialog::Rejected);
        fill(*d);
        return result;
    };
}

// Holds one editor at a time. Calling New or Load again destroys the editor before it, so a
// reference from an earlier call is dead after that; a test that needs two editors side by side
// has to release the first from FEditor.
class ProcessSetupTest : public tWindowTest {
protected:
    // The new editor is built before the assignment destroys the old one, so for a moment both
    // exist under Main.
    TfmProcessSetup& New()
    {
        FEditor = std::make_unique<TfmProcessSetup>(&Main, nullptr);
        return *FEditor;
    }
    // Starts from a fresh editor, so nothing from an earlier load can leak into the one under
    // test.
    TfmProcessSetup& Load(const tMyExperiment& e)
    {
        New().InitExperiment(e);
        return *FEditor;
    }
    // Leaves SourceData and TempData empty; a test that needs the parameter lists fills a
    // tMyExperiment and uses the other overload.
    TfmProcessSetup& Load(const QStringList& process, const QStringList& table = {}, const QStringList& statistic = {})
    {
        tMyExperiment e;
        e.Process = process;
        e.Table = table;
        e.Statistic = statistic;
        return Load(e);
    }
    // Saves the editor now in FEditor, so New or Load must have run first. With the default name,
    // repeated saves in a test go to the same file, and keys already there take part in the
    // result. A failed save marks the test as failed but still returns the path.
    QString Save(const QString& name = QStringLiteral("001scn.ini"))
    {
        const QString path = Home.Path(name);
        EXPECT_TRUE(FEditor->SaveToFile(path));
        return path;
    }
    // Chooses a column in the column chooser.
    void ChooseColumn(int index, QStringList* offered = nullptr)
    {
        // Just queues the answer; the action that opens the chooser comes after. The offered list
        // is written when the dialog runs, so it must still exist then. It is filled before the
        // choice is made, and an index of -1 leaves nothing chosen.
        Prompts.AnswerDialog(Script<TfmColumnSelect>([index, offered](TfmColumnSelect& d) {
            if (offered)
                *offered = ComboItems(d.cbSource);
            d.cbSource->setCurrentIndex(index);
        }));
    }

    std::unique_ptr<TfmProcessSetup> FEditor;
};

TEST_F(ProcessSetupTest, ANewEditorSavesEveryDefault)
{
    New();
    Save();
    // Compares the whole file byte for byte, so the order of the keys, the CRLF line ends, the
    // blank line between sections and the UTF-8 text are all fixed here. A new editor writes no
    // Statistic, SourceData or TempData section.
    EXPECT_EQ(Home.Read(QStringLiteral("001scn.ini")),
              QStringLiteral("[Process]\r\n"
                             "Syncronized=0\r\n"
                             "tsSourceData.TabVisible=true\r\n"
                             "tsTempData.TabVisible=true\r\n"
                             "tsTable.TabVisible=true\r\n"
                             "tsTable.Mode=Append\r\n"
                             "UseAutoAdd=false\r\n"
                             "tsChart.TabVisible=true\r\n"
                             "ChartCount=1\r\n"
                             "Chart0_Name=График 1\r\n"
                             "tsStat.TabVisible=true\r\n"
                             "Stat_Editable=false\r\n"
                             "\r\n"
                             "[Table]\r\n"
                             "FooterRowCount=0\r\n")
                  .toUtf8());
}

TEST_F(ProcessSetupTest, TheModeWordSelectsTheModeAndIsSavedBack)
{
    // The word is matched without regard to case and saved in its standard spelling: rewrite_multi
    // selects index 4 and comes back as Rewrite_Multi. A missing key and the unknown word Insert
    // both fall back to index 0, saved as Append.
    const struct {
        const char* loaded; // null: no key
        int index;
        const char* saved;
    } cases[] = {{nullptr, 0, "Append"}, {"rewrite_multi", 4, "Rewrite_Multi"}, {"EDIT", 2, "Edit"},
                 {"Insert", 0, "Append"},  {"Rewrite", 1, "Rewrite"}};
    // Each pass saves over the file of the pass before, so the mode already there has to be
    // replaced for the check to hold.
    for (const auto& c : cases) {
        QStringList process;
        if (c.loaded)
            process << QStringLiteral("tsTable.Mode=") + QLatin1String(c.loaded);
        TfmProcessSetup& editor = Load(process);
        EXPECT_EQ(editor.cbMode->currentIndex(), c.index) << c.saved;
        EXPECT_EQ(ListValue(ReadBack(Save()).Process, QStringLiteral("tsTable.Mode")), QLatin1String(c.saved));
    }
    EXPECT_EQ(FEditor->cbMode->itemText(0), QStringLiteral("Добавление"));
}

TEST_F(ProcessSetupTest, PagesFollowTheirKeysAndTheCheckList)
{
    // A page is shown just for the value true, in any case. TRUE shows page 3, while yes and the
    // three missing keys hide theirs. This differs from an editor that has loaded nothing, whose
    // pages are all saved as visible.
    TfmProcessSetup& editor = Load({QStringLiteral("tsChart.TabVisible=TRUE"), QStringLiteral("tsStat.TabVisible=yes")});
    for (int page = 0; page < 5; ++page) {
        EXPECT_EQ(editor.pcProcess->isTabVisible(page), page == 3) << page;
        EXPECT_EQ(IsTicked(*editor.clbConfig, page), page == 3) << page;
    }

    New();
    // Another page is made current first, so hiding the chart page can be seen to leave the
    // current page alone, and showing it again to change it.
    FEditor->pcProcess->setCurrentWidget(FEditor->tsTable);
    SetTicked(*FEditor->clbConfig, 3, false); // "График"
    EXPECT_FALSE(FEditor->pcProcess->isTabVisible(3));
    EXPECT_EQ(FEditor->pcProcess->currentWidget(), FEditor->tsTable);
    SetTicked(*FEditor->clbConfig, 3, true);
    EXPECT_TRUE(FEditor->pcProcess->isTabVisible(3));
    EXPECT_EQ(FEditor->pcProcess->currentWidget(), FEditor->tsChart) << "a page shown again becomes the active one";
    EXPECT_EQ(ListValue(ReadBack(Save()).Process, QStringLiteral("tsChart.TabVisible")), QStringLiteral("true"));
}

TEST_F(ProcessSetupTest, PickingRewriteTicksAutoAddAndAnyOtherModeDropsIt)
{
    // The tick comes from the UseAutoAdd key, but the box stays disabled although the mode is
    // Rewrite, because enabling belongs to the handler of a user's choice.
    TfmProcessSetup& editor = Load({QStringLiteral("tsTable.Mode=Rewrite"), QStringLiteral("UseAutoAdd=true")});
    EXPECT_TRUE(editor.chAutoAdd->isChecked());
    EXPECT_FALSE(editor.chAutoAdd->isEnabled()) << "loading a mode runs no mode change";

    // Mode 1 comes up twice, with another mode between, so the tick must return after it was
    // dropped. The run ends on mode 2, which is why false is saved at the end.
    for (const auto& [index, on] : {std::pair{1, true}, std::pair{3, false}, std::pair{1, true}, std::pair{2, false}}) {
        editor.cbMode->setCurrentIndex(index);
        // QComboBox sends activated when the user picks an item, not for setCurrentIndex, so the
        // signal has to be sent by hand to run the mode change.
        emit editor.cbMode->activated(index);
        EXPECT_EQ(editor.chAutoAdd->isEnabled(), on) << index;
        EXPECT_EQ(editor.chAutoAdd->isChecked(), on) << index;
    }
    EXPECT_EQ(ListValue(ReadBack(Save()).Process, QStringLiteral("UseAutoAdd")), QStringLiteral("false"));
}

TEST_F(ProcessSetupTest, ChartCountThreeGivesThreePagesEachWithItsKeys)
{
    // The input mixes edge cases: chart 1 has no name, chart 2 has its name key in lower case, one
    // limit uses a decimal comma and another is no number at all.
    TfmProcessSetup& editor = Load({QStringLiteral("ChartCount=3"), QStringLiteral("Chart0_Name=Путь"),
                                    QStringLiteral("Chart0_X_Caption=t, с"), QStringLiteral("Chart0_X_Min=1,5"),
                                    QStringLiteral("Chart0_X_AutoMax=true"), QStringLiteral("chart2_name=Скорость"),
                                    QStringLiteral("Chart2_Y_Max=abc"), QStringLiteral("Chart1_Points_X=c0")});
    EXPECT_EQ(editor.udChartCount->value(), 3);
    ASSERT_EQ(editor.ChartCount(), 3);
    EXPECT_EQ(TabTexts(*editor.pcChart), (QStringList{"Путь", "График 2", "Скорость"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(editor.pcChart->widget(i)->objectName(), QStringLiteral("tsChart%1").arg(i));
    // The chart's list holds its keys without the Chart1_ prefix. The default name is put in the
    // list as a real key, so the save below writes Chart1_Name although none was loaded.
    EXPECT_EQ(editor.FChartKeys[1], (QStringList{"Name=График 2", "Points_X=c0"}));
    const chart::Axis& x0 = editor.Plot0->bottomAxis();
    EXPECT_EQ(x0.caption(), QStringLiteral("t, с"));
    // The comma is read as a decimal point, so 1,5 gives 1.5.
    EXPECT_DOUBLE_EQ(x0.min(), 1.5);
    // No X_Max was given, so the default of 10 stays, with AutoMax kept as a separate switch.
    EXPECT_DOUBLE_EQ(x0.max(), 10);
    EXPECT_TRUE(x0.autoMax());
    EXPECT_FALSE(x0.autoMin());
    // Plot0 is a member of the editor, while the plots of further pages are reached by object
    // name, with the index counted from 0.
    auto* plot2 = editor.findChild<chart::Plot*>(QStringLiteral("Plot2"));
    ASSERT_NE(plot2, nullptr);
    EXPECT_DOUBLE_EQ(plot2->leftAxis().max(), 10) << "a limit that is not a number gives the default";

    const QStringList saved = ReadBack(Save()).Process;
    EXPECT_EQ(ListValue(saved, QStringLiteral("ChartCount")), QStringLiteral("3"));
    EXPECT_EQ(ListValue(saved, QStringLiteral("Chart1_Name")), QStringLiteral("График 2"));
    EXPECT_EQ(ListValue(saved, QStringLiteral("Chart2_Name")), QStringLiteral("Скорость"));
}

TEST_F(ProcessSetupTest, TheChartSpinnerAddsAndRemovesPagesWithinItsRange)
{
    TfmProcessSetup& editor = New();
    editor.udChartCount->stepBy(-1);
    EXPECT_EQ(editor.ChartCount(), 1) << "no step below 1";
    // Names shown to the user count from 1 and object names from 0: at n = 2 the new page is
    // titled with 2 and its toolbar is tbChart1.
    for (int n = 2; n <= 5; ++n) {
        editor.udChartCount->stepBy(1);
        ASSERT_EQ(editor.ChartCount(), n);
        EXPECT_EQ(editor.pcChart->currentIndex(), n - 1) << "the new page is the active one";
        EXPECT_EQ(editor.pcChart->tabText(n - 1), QStringLiteral("График %1").arg(n));
        EXPECT_EQ(editor.FChartKeys.back(), QStringList{QStringLiteral("Name=График %1").arg(n)});
        EXPECT_NE(editor.findChild<QWidget*>(QStringLiteral("tbChart%1").arg(n - 1)), nullptr);
    }
    editor.udChartCount->stepBy(1);
    EXPECT_EQ(editor.ChartCount(), 5) << "no step above 5";
    EXPECT_EQ(editor.udChartCount->value(), 5);

    // The step back removes the last page and makes the first one current. The lookups follow at
    // once, with no turn of the event loop, so the page and its plot must already be out of the
    // object tree.
    editor.udChartCount->stepBy(-1);
    EXPECT_EQ(editor.ChartCount(), 4);
    EXPECT_EQ(editor.udChartCount->value(), 4);
    EXPECT_EQ(editor.pcChart->currentIndex(), 0);
    EXPECT_EQ(editor.findChild<QWidget*>(QStringLiteral("tsChart4")), nullptr);
    EXPECT_EQ(editor.findChild<QWidget*>(QStringLiteral("Plot4")), nullptr);

    // A page's buttons work on the page shown: its plot and its key list.
    editor.pcChart->setCurrentIndex(2);
    Prompts.AnswerDialog(Script<TfmChartSetup>([](TfmChartSetup& d) { d.lbeCaption->setText(QStringLiteral("Третий")); }));
    // The action is named after chart 0 whichever page is shown; with page 2 current it has to
    // change FChartKeys[2] and that page's tab.
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acChart0Params")));
    EXPECT_EQ(ListValue(editor.FChartKeys[2], QStringLiteral("Name")), QStringLiteral("Третий"));
    EXPECT_EQ(editor.pcChart->tabText(2), QStringLiteral("Третий"));
}

TEST_F(ProcessSetupTest, MoreChartsThanTheSpinnerShowsKeepEachPageWithItsList)
{
    // Seven charts is more than the spinner's top value of 5. The file's count wins, and the
    // spinner just shows its limit.
    QStringList process{QStringLiteral("ChartCount=7")};
    for (int i = 0; i < 7; ++i)
        process << QStringLiteral("Chart%1_Name=C%1").arg(i);
    TfmProcessSetup& editor = Load(process);
    ASSERT_EQ(editor.ChartCount(), 7);
    EXPECT_EQ(editor.udChartCount->value(), 5);

    // One step down removes one page, counted from the real number of charts and not from the
    // spinner's value. Seven charts with the spinner at 5 become six, and the spinner goes back to
    // 5.
    editor.udChartCount->stepBy(-1);
    ASSERT_EQ(editor.ChartCount(), 6);
    EXPECT_EQ(editor.pcChart->count(), 6);
    EXPECT_EQ(editor.udChartCount->value(), 5);
    EXPECT_EQ(editor.findChild<QWidget*>(QStringLiteral("tsChart6")), nullptr) << "the last page went";
    EXPECT_NE(editor.findChild<QWidget*>(QStringLiteral("tsChart4")), nullptr);
    // Page i and key list i belong together, so both must lose the same entry. Comparing names
    // with tab titles would show a list removed from the wrong place.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ListValue(editor.FChartKeys[size_t(i)], QStringLiteral("Name")), editor.pcChart->tabText(i)) << i;

    // The count goes from 6 to 5 to 4. The spinner reads 5 after the first step and, once the
    // count is below its limit, follows it to 4.
    editor.udChartCount->stepBy(-1);
    editor.udChartCount->stepBy(-1);
    EXPECT_EQ(editor.ChartCount(), 4);
    EXPECT_EQ(editor.udChartCount->value(), 4);
    EXPECT_EQ(TabTexts(*editor.pcChart), (QStringList{"C0", "C1", "C2", "C3"}));
}

TEST_F(ProcessSetupTest, DroppingColumnZeroOfThreeMovesTheOthersDown)
{
    TfmProcessSetup& editor = Load({}, ThreeColumns());
    ASSERT_EQ(editor.jvmdTable.FieldCount(), 3);
    QStringList offered;
    ChooseColumn(0, &offered);
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acTableDropColumn")));
    // The chooser lists the display labels, not the field names c0 to c2.
    EXPECT_EQ(offered, (QStringList{"Title 0", "Title 1", "Title 2"}));
    // Dropping column 0 copies the keys of field 1 to field 0 and those of field 2 to field 1,
    // then lowers FieldCount from 3 to 2. The old Field2 keys stay in the list but lie beyond the
    // count, so the preview does not read them.
    const QStringList& t = editor.FTableDefs;
    EXPECT_EQ(ListValue(t, QStringLiteral("FieldCount")), QStringLiteral("2"));
    EXPECT_EQ(ListValue(t, QStringLiteral("Field0_Name")), QStringLiteral("c1"));
    EXPECT_EQ(ListValue(t, QStringLiteral("Field1_Name")), QStringLiteral("c2"));
    EXPECT_EQ(ListValue(t, QStringLiteral("Field1_FooterCount")), QStringLiteral("1"));
    EXPECT_EQ(ListValue(t, QStringLiteral("Field2_Name")), QStringLiteral("c2")) << "left beyond the count";
    ASSERT_EQ(editor.jvmdTable.FieldCount(), 2);
    EXPECT_EQ(editor.jvmdTable.Fields(0).FieldName(), QStringLiteral("c1"));
    // The footer belonged to column 2 and must now be found on column 1.
    EXPECT_EQ(editor.dbgeTable->Columns()[1].Footers.size(), 1u);

    // Cancelling the chooser drops nothing.
    Prompts.AnswerDialog(QDialog::Rejected);
    ExecuteAction(&editor, QStringLiteral("acTableDropColumn"));
    EXPECT_EQ(editor.jvmdTable.FieldCount(), 2);
}

TEST_F(ProcessSetupTest, ColumnCommandsFollowTheirEnablingRules)
{
    TfmProcessSetup& editor = New();
    // Enabled states are worked out by Update, so it is called by hand before they are read.
    editor.acTableEditColumn->Update();
    editor.acTableDropColumn->Update();
    EXPECT_FALSE(editor.acTableEditColumn->Enabled());
    // Dropping is refused when FieldCount is the text 0, not when the key is missing. A new list
    // therefore has the command enabled although there is no column yet, and the empty choice
    // queued below must leave the list as it was.
    EXPECT_TRUE(editor.acTableDropColumn->Enabled()) << "a new list has no FieldCount";
    ChooseColumn(-1);
    ExecuteAction(&editor, QStringLiteral("acTableDropColumn"));
    EXPECT_EQ(ListValue(editor.FTableDefs, QStringLiteral("FieldCount")), QString()) << "nothing to choose";

    Prompts.AnswerDialog(Script<TfmColumnSetup>([](TfmColumnSetup& d) {
        d.lbeName->setText(QStringLiteral("m"));
        d.lbeCaption->setText(QStringLiteral("Масса"));
    }));
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acStatColumnAdd")));
    EXPECT_EQ(ListValue(editor.FStatDefs, QStringLiteral("FieldCount")), QStringLiteral("1"));
    EXPECT_EQ(ListValue(editor.FStatDefs, QStringLiteral("Field0_DisplayLabel")), QStringLiteral("Масса"));
    ASSERT_EQ(editor.jvmdStat.FieldCount(), 1);
    EXPECT_EQ(editor.dbgeStat->Columns()[0].Title, QStringLiteral("Масса"));
    EXPECT_EQ(editor.jvmdTable.FieldCount(), 0) << "the statistics page has its own table";

    editor.acStatEditColumn->Update();
    EXPECT_TRUE(editor.acStatEditColumn->Enabled());
    // Editing opens two dialogs, first the column chooser and then the column setup, so the
    // answers are queued in that order.
    ChooseColumn(0);
    Prompts.AnswerDialog(Script<TfmColumnSetup>([](TfmColumnSetup& d) {
        EXPECT_EQ(d.lbeName->text(), QStringLiteral("m"));
        d.lbeCaption->setText(QStringLiteral("m, кг"));
    }));
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acStatEditColumn")));
    EXPECT_EQ(editor.dbgeStat->Columns()[0].Title, QStringLiteral("m, кг"));

    // A step changes the preview's footer rows and the FooterRowCount key together.
    editor.udStatFooters->stepBy(1);
    editor.udStatFooters->stepBy(1);
    EXPECT_EQ(editor.dbgeStat->Columns().FooterRowCount(), 2);
    EXPECT_EQ(ListValue(editor.FStatDefs, QStringLiteral("FooterRowCount")), QStringLiteral("2"));

    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acStatClearTable")));
    // Clearing keeps no other key, so the FooterRowCount written above is gone too and the spinner
    // must drop to 0 with it.
    EXPECT_EQ(editor.FStatDefs, QStringList{QStringLiteral("FieldCount=0")});
    EXPECT_EQ(editor.udStatFooters->value(), 0);
    EXPECT_EQ(editor.jvmdStat.FieldCount(), 0);
    editor.acStatColumnDelete->Update();
    EXPECT_FALSE(editor.acStatColumnDelete->Enabled()) << "FieldCount is \"0\"";
}

TEST_F(ProcessSetupTest, AnUnknownColumnTypeIsReportedAndCanBeMended)
{
    QStringList table = ThreeColumns();
    // Double is not a type word the editor knows. The message it causes appears while the template
    // loads, so its answer has to be queued before Load.
    SetListValue(table, QStringLiteral("Field1_Type"), QStringLiteral("Double"));
    Prompts.AnswerMessage(mbOK);
    TfmProcessSetup& editor =
        Load({QStringLiteral("tsStat.TabVisible=true")}, table, {"FieldCount=1", "Field0_Name=s", "Field0_Type=Float"});
    ASSERT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(Prompts.MessageTexts()[0].contains(QStringLiteral("Double")));
    // One bad column keeps the whole table preview closed, while the statistics table is built on
    // its own.
    EXPECT_FALSE(editor.jvmdTable.Active());
    EXPECT_EQ(editor.jvmdStat.FieldCount(), 1) << "the rest of the template still loads";

    // The column chooser still offers the template's columns; saving the column mends its type.
    QStringList offered;
    ChooseColumn(1, &offered);
    Prompts.AnswerDialog(Script<TfmColumnSetup>([](TfmColumnSetup& d) {
        // For the unknown type the dialog shows the formula entry. The script changes nothing, yet
        // accepting the dialog writes Float into Field1_Type, and that lets the preview build all
        // three fields.
        EXPECT_EQ(d.cbColumnType->currentText(), QStringLiteral("Формула"));
    }));
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acTableEditColumn")));
    EXPECT_EQ(offered.size(), 3);
    EXPECT_EQ(ListValue(editor.FTableDefs, QStringLiteral("Field1_Type")), QStringLiteral("Float"));
    EXPECT_EQ(editor.jvmdTable.FieldCount(), 3);
}

TEST_F(ProcessSetupTest, EditModeSavesThePresetRowsAsTheUserLeftThem)
{
    // In a preset row each value is followed by a comma, the last one too, and the row stands in
    // quotes. An empty value leaves two commas side by side, as in Data1.
    QStringList table{"FieldCount=2",  "Field0_Name=a",    "Field0_Type=Float",   "Field1_Name=b",
                      "Field1_Type=String", "RecordCount=2", "Data0=\"1.5,x,\"", "Data1=\"2,,\""};
    TfmProcessSetup& editor = Load({QStringLiteral("tsTable.Mode=Edit")}, table);
    ASSERT_EQ(editor.jvmdTable.RecordCount(), 2);
    // Moves to the second row, which is Data1 because the keys count from 0. Its new values are
    // posted, unlike those of the row appended below.
    editor.jvmdTable.Last();
    editor.jvmdTable.Edit();
    editor.jvmdTable.Fields(0).SetAsFloat(2.25);
    editor.jvmdTable.Fields(1).SetAsString(QStringLiteral("y"));
    editor.jvmdTable.Post();
    editor.jvmdTable.Append();
    editor.jvmdTable.Fields(0).SetAsFloat(-3);
    // The third row is still being typed when the editor saves.

    const QString path = Save();
    const tIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Table"), QStringLiteral("RecordCount")), QStringLiteral("3"));
    // Preset rows are written in quotes, which a read of the key drops again.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Table"), QStringLiteral("Data1")), QStringLiteral("2.25,y,"));
    // The raw lines are read as well, since the ini reader cannot show whether the quotes were
    // written.
    const QStringList lines = ReadTextFile(path);
    for (const char* row : {"Data0=\"1.5,x,\"", "Data1=\"2.25,y,\"", "Data2=\"-3,,\""})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(row))) << row;
    // The loaded table already held a Data1 key, so the edited row must replace it and not stand
    // beside it.
    EXPECT_EQ(ini.SectionKeys(QStringLiteral("Table")).count(QStringLiteral("Data1")), 1);

    // Reloaded, the preview shows the user's rows.
    TfmProcessSetup& again = Load(ReadBack(path));
    // Record numbers start at 1, so record 2 is the row saved as Data1, with 2.25 in its first
    // field.
    again.jvmdTable.SetRecNo(2);
    EXPECT_DOUBLE_EQ(again.jvmdTable.Fields(0).AsFloat(), 2.25);
}

TEST_F(ProcessSetupTest, SavingReplacesTheParameterListsAndKeepsHandWrittenKeys)
{
    // The file has the name Save uses by default, so the later save meets these keys.
    // ReportTemplate, Caption and the General section stand for content that must survive it.
    Home.Write(QStringLiteral("001scn.ini"), "[General]\r\nName=Опыт\r\n[Process]\r\nReportTemplate=lab.rtf\r\n"
                                             "[SourceData]\r\nm=1\r\nL=2\r\n[TempData]\r\nk=3\r\n[Table]\r\nCaption=Т\r\n");
    tMyExperiment e = ReadBack(Home.Path(QStringLiteral("001scn.ini")));
    TfmProcessSetup& editor = Load(e);
    ASSERT_EQ(editor.vleSource->RowCount(), 2);
    EXPECT_TRUE(editor.vleSource->item(0, 0)->flags() & Qt::ItemIsEditable) << "source names can be edited";
    EXPECT_FALSE(editor.vleTemp->item(0, 0)->flags() & Qt::ItemIsEditable);
    // The delete command works on the current row; row 1 is L, which leaves m=1.
    editor.vleSource->setCurrentCell(1, 0);
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acSourceListDelete")));
    // Clearing a list asks first, so a yes is queued for it; deleting a single row has no answer
    // queued.
    Prompts.AnswerMessage(mbYes);
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acTempListClear")));

    const tMyExperiment saved = ReadBack(Save());
    // Both parameter sections are rewritten as a whole: L and k were in the file before the save
    // and must be gone after it. In Process and Table, keys the editor has no control for are
    // kept.
    EXPECT_EQ(saved.SourceData, QStringList{QStringLiteral("m=1")});
    EXPECT_TRUE(saved.TempData.isEmpty());
    EXPECT_EQ(ListValue(saved.Process, QStringLiteral("ReportTemplate")), QStringLiteral("lab.rtf"));
    EXPECT_EQ(ListValue(saved.Table, QStringLiteral("Caption")), QStringLiteral("Т"));
    EXPECT_EQ(tIniFile(Home.Path(QStringLiteral("001scn.ini"))).ReadString(QStringLiteral("General"), QStringLiteral("Name")),
              QStringLiteral("Опыт"));
}

TEST_F(ProcessSetupTest, ValueListCommandsAskAndEditTheirOwnList)
{
    TfmProcessSetup& editor = New();
    editor.acTempListDelete->Update();
    EXPECT_FALSE(editor.acTempListDelete->Enabled());

    // The first answer is a name, the second a cancelled input. The second run of the command must
    // still ask, which gives two records, but add no row.
    Prompts.AnswerInput(QStringLiteral("g, м/с2")).AnswerInput(std::nullopt);
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acTempListAdd")));
    ExecuteAction(&editor, QStringLiteral("acTempListAdd"));
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Ввод данных"));
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите название параметра:"));
    // The new row has the typed name and an empty value, hence the equals sign at the end.
    EXPECT_EQ(editor.vleTemp->Strings(), QStringList{QStringLiteral("g, м/с2=")});
    EXPECT_EQ(editor.vleTemp->currentColumn(), 1) << "the cursor waits in the value cell";
    EXPECT_EQ(editor.vleSource->RowCount(), 0);
    editor.acTempListDelete->Update();
    EXPECT_TRUE(editor.acTempListDelete->Enabled());

    // Answering no must leave the row in place.
    Prompts.AnswerMessage(mbNo);
    ExecuteAction(&editor, QStringLiteral("acTempListClear"));
    EXPECT_EQ(editor.vleTemp->RowCount(), 1);
    EXPECT_EQ(Prompts.Records().last().Text, QStringLiteral("Вы действительно хотите очистить список?"));
    EXPECT_EQ(Prompts.Records().last().CaptionId, 20003);
}

TEST_F(ProcessSetupTest, CtrlInsServesTheListThatHasTheFocus)
{
    TfmProcessSetup& editor = New();
    // Key presses reach a shortcut just when the window is really active, so the window is shown
    // and the test waits for activation before going on.
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    // Both lists answer to the same keys, so the focus decides which one is served. A list can
    // take the focus when its page is the current one, so the page is switched first.
    for (tValueListEditor* list : {editor.vleSource, editor.vleTemp}) {
        editor.pcProcess->setCurrentWidget(list->parentWidget());
        list->setFocus();
        // The list's own object name is used as the parameter name, so the row shows which list
        // the key reached.
        Prompts.AnswerInput(list->objectName());
        QTest::keyClick(list, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(list->Strings(), QStringList{list->objectName() + u'='});
        // The delete command was disabled while the list was empty, and it needs a current row to
        // work on. Both are set right before the second key is sent.
        list->setCurrentCell(0, 0);
        editor.alMain->UpdateAll(); // what the idle time does between the two keys
        QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(list->RowCount(), 0);
    }
    EXPECT_EQ(Prompts.Pending(), 0);
}

TEST_F(ProcessSetupTest, TheAxisDialogSetsTheAxisAndTheChartKeys)
{
    TfmProcessSetup& editor = Load({"ChartCount=1", "Chart0_Y_Min=-2", "Chart0_Y_Caption=v"});
    Prompts.AnswerDialog(Script<TfmAxisSetup>([](TfmAxisSetup& d) {
        EXPECT_EQ(d.lbeCaption->text(), QStringLiteral("v"));
        // Limits are shown with three decimals and a point: the loaded -2 becomes -2.000, and the
        // maximum with no key appears as 10.000.
        EXPECT_EQ(d.lbeMin->text(), QStringLiteral("-2.000"));
        EXPECT_EQ(d.lbeMax->text(), QStringLiteral("10.000"));
        d.lbeCaption->setText(QStringLiteral("v, м/с"));
        d.lbeMax->setText(QStringLiteral("2,5"));
        d.chAutoMin->setChecked(true);
    }));
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acChart0Y")));
    const chart::Axis& y = editor.Plot0->leftAxis();
    EXPECT_EQ(y.caption(), QStringLiteral("v, м/с"));
    EXPECT_DOUBLE_EQ(y.max(), 2.5);
    EXPECT_TRUE(y.autoMin());
    const QStringList& keys = editor.FChartKeys[0];
    // The key keeps the dialog's text while the axis gets the number: 2,5 is stored and 2.5 is
    // set. For the same reason the untouched minimum changes from -2 to -2.000 in the keys.
    EXPECT_EQ(ListValue(keys, QStringLiteral("Y_Max")), QStringLiteral("2,5")) << "as typed";
    EXPECT_EQ(ListValue(keys, QStringLiteral("Y_Min")), QStringLiteral("-2.000"));
    EXPECT_EQ(ListValue(keys, QStringLiteral("Y_AutoMin")), QStringLiteral("true"));
    EXPECT_EQ(ListValue(keys, QStringLiteral("Y_AutoMax")), QStringLiteral("false"));

    // A limit that is not a number: the caption and switches are on the axis, the keys unchanged.
    const QStringList before = keys;
    Prompts.AnswerDialog(Script<TfmAxisSetup>([](TfmAxisSetup& d) {
                d.lbeCaption->setText(QStringLiteral("t"));
                d.chAutoMax->setChecked(true);
                d.lbeMin->setText(QStringLiteral("abc"));
            }))
        .AnswerMessage(mbOK);
    ExecuteAction(&editor, QStringLiteral("acChart0X"));
    EXPECT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_EQ(editor.Plot0->bottomAxis().caption(), QStringLiteral("t"));
    EXPECT_TRUE(editor.Plot0->bottomAxis().autoMax());
    // The bad minimum is not applied, so the axis keeps 0.
    EXPECT_DOUBLE_EQ(editor.Plot0->bottomAxis().min(), 0);
    EXPECT_EQ(editor.FChartKeys[0], before);
}

TEST_F(ProcessSetupTest, ChartParametersAndFunctionsGoIntoTheActiveChartsKeys)
{
    // CalcSum=2 counts as on, since a number other than 0 ticks the box, while ShowAxis=yes counts
    // as off. The function values contain an equals sign themselves, so a key ends at the first
    // one.
    TfmProcessSetup& editor =
        Load({"ChartCount=1", "Chart0_CalcSum=2", "Chart0_UseMarker=1", "Chart0_ShowAxis=yes", "Chart0_Points_X=t",
              "Chart0_FunctionCount=2", "Chart0_Function0=Y=B", "Chart0_Function1=Y=A·X"});
    Prompts.AnswerDialog(Script<TfmChartSetup>([](TfmChartSetup& d) {
        EXPECT_EQ(d.lbeCaption->text(), QStringLiteral("График 1"));
        EXPECT_EQ(d.lbeX->text(), QStringLiteral("t"));
        // The ticks come from CalcSum and UseMarker; the script then adds entry 4, which is saved
        // as Points_Connect.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(IsTicked(*d.chParams, i), i == 0 || i == 2) << i;
        d.lbeY->setText(QStringLiteral(":t*2"));
        SetTicked(*d.chParams, 4, true);
    }));
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acChart0Params")));
    Prompts.AnswerDialog(Script<TfmChooseFunctions>([](TfmChooseFunctions& d) {
        // The two loaded functions tick entries 4 and 2. Ticking entry 1 as well gives three
        // functions to save.
        EXPECT_TRUE(IsTicked(*d.chFuncView, 4));
        EXPECT_TRUE(IsTicked(*d.chFuncView, 2));
        SetTicked(*d.chFuncView, 1, true);
    }));
    ASSERT_TRUE(ExecuteAction(&editor, QStringLiteral("acChart0Func")));

    const QStringList saved = ReadBack(Save()).Process;
    const auto key = [&](const char* name) { return ListValue(saved, QLatin1String(name)); };
    // Switches are saved as 1 or 0 whatever was loaded, so 2 becomes 1 and yes becomes 0.
    EXPECT_EQ(key("Chart0_CalcSum"), QStringLiteral("1"));
    EXPECT_EQ(key("Chart0_UseMarker"), QStringLiteral("1"));
    EXPECT_EQ(key("Chart0_ShowAxis"), QStringLiteral("0"));
    EXPECT_EQ(key("Chart0_Points_Connect"), QStringLiteral("1"));
    EXPECT_EQ(key("Chart0_Points_Y"), QStringLiteral(":t*2"));
    EXPECT_EQ(key("Chart0_FunctionCount"), QStringLiteral("3"));
    // Functions are saved in the order of the check list, not in the order they were loaded. Y=B
    // was Function0 in the input, but as entry 4 it comes after entries 1 and 2 and ends as
    // Function2.
    EXPECT_EQ(key("Chart0_Function0"), QStringLiteral("Y=A·X+B"));
    EXPECT_EQ(key("Chart0_Function2"), QStringLiteral("Y=B"));
}

TEST_F(ProcessSetupTest, AFileThatCannotBeWrittenIsReportedAndNothingIsWritten)
{
    New();
    // The folder was not created, so the file cannot be opened for writing. The save has to return
    // false, show one message and leave no file.
    const QString path = Home.Path(QStringLiteral("missing/001scn.ini"));
    Prompts.AnswerMessage(mbOK);
    EXPECT_FALSE(FEditor->SaveToFile(path));
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ProcessSetupTest, CloneControlRefusesControlsOfDifferentClasses)
{
    TfmProcessSetup& editor = New();
    // The text of the error is compared too, so the exception is caught by hand; reaching
    // ADD_FAILURE means the mismatch of a plot and a tab page went unnoticed.
    try {
        editor.CloneControl(*editor.Plot0, *editor.tsChart0);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Типы клонируемых объектов не совместимы."));
    }
    // A further page copies the first page's plot.
    editor.Plot0->bottomAxis().setCaption(QStringLiteral("s"));
    editor.udChartCount->stepBy(1);
    EXPECT_EQ(editor.findChild<chart::Plot*>(QStringLiteral("Plot1"))->bottomAxis().caption(), QStringLiteral("s"));
}

// A template edited through every dialog and saved reads back into the same editor, and the
// processing window opens from it.
TEST_F(ProcessSetupTest, AnEditedTemplateReadsBackIntoTheSameEditor)
{
    TfmProcessSetup& editor = Load({"tsTable.TabVisible=true", "tsChart.TabVisible=true", "tsSourceData.TabVisible=true",
                                    "Syncronized=1", "tsTable.Mode=Append", "ChartCount=1", "Chart0_Points_X=x",
                                    "Chart0_Points_Y=y"},
                                   {"FieldCount=1", "Field0_Name=x", "Field0_Type=Float", "Field0_Visible=True"});
    Prompts.AnswerInput(QStringLiteral("L"));
    ExecuteAction(&editor, QStringLiteral("acSourceListAdd"));
    editor.vleSource->SetValue(0, QStringLiteral("0.5"));
    Prompts.AnswerDialog(Script<TfmColumnSetup>([](TfmColumnSetup& d) {
        d.lbeName->setText(QStringLiteral("y"));
        d.udFooters->stepBy(1);
    }));
    ExecuteAction(&editor, QStringLiteral("acTableAddColumn"));
    editor.upFooters->stepBy(1);
    // Adding the second chart also makes its page current, so the three chart actions below work
    // on chart 1 although their names say 0.
    editor.udChartCount->stepBy(1);
    Prompts.AnswerDialog(Script<TfmAxisSetup>([](TfmAxisSetup& d) {
        d.lbeCaption->setText(QStringLiteral("y"));
        d.lbeMax->setText(QStringLiteral("20"));
    }));
    ExecuteAction(&editor, QStringLiteral("acChart0Y"));
    Prompts.AnswerDialog(Script<TfmChooseFunctions>([](TfmChooseFunctions& d) { SetTicked(*d.chFuncView, 1, true); }));
    ExecuteAction(&editor, QStringLiteral("acChart0Func"));
    Prompts.AnswerDialog(Script<TfmChartSetup>([](TfmChartSetup& d) {
        d.lbeX->setText(QStringLiteral("x"));
        d.lbeY->setText(QStringLiteral("y"));
    }));
    ExecuteAction(&editor, QStringLiteral("acChart0Params"));
    // The actions above are run without checking their result. No pending answers means every
    // queued dialog did open.
    ASSERT_EQ(Prompts.Pending(), 0);

    const tMyExperiment saved = ReadBack(Save());
    // Load would destroy the editor held by the fixture, so the first one is released to be
    // compared with the second. Up to the delete below just EXPECT checks are used, since a fatal
    // check would leave the test with this editor still allocated.
    auto* first = FEditor.release();
    TfmProcessSetup& again = Load(saved);
    EXPECT_EQ(again.FTableDefs, first->FTableDefs);
    EXPECT_EQ(again.FStatDefs, first->FStatDefs);
    EXPECT_EQ(again.FChartKeys, first->FChartKeys);
    EXPECT_EQ(TabTexts(*again.pcChart), TabTexts(*first->pcChart));
    EXPECT_EQ(again.vleSource->Strings(), first->vleSource->Strings());
    EXPECT_EQ(again.chSynch->isChecked(), first->chSynch->isChecked());
    EXPECT_EQ(again.upFooters->value(), 1);
    EXPECT_EQ(again.jvmdTable.FieldCount(), 2);
    // The limit typed in the axis dialog must come back on the second chart, which was the page
    // shown at the time.
    EXPECT_DOUBLE_EQ(again.findChild<chart::Plot*>(QStringLiteral("Plot1"))->leftAxis().max(), 20);
    for (int page = 0; page < 5; ++page)
        EXPECT_EQ(IsTicked(*again.clbConfig, page), IsTicked(*first->clbConfig, page));
    delete first;

    // The same saved lists also have to open the processing window: columns x and y, two chart
    // pages, and the one function ticked for the second chart.
    TfmProcess window(&Main, nullptr);
    window.InitExperiment(saved);
    EXPECT_EQ(window.jvmdTable.FieldCount(), 2);
    EXPECT_EQ(window.ChartPages().size(), 2u);
    EXPECT_EQ(window.ChartPages()[1]->FuncType->count(), 1);
}

TEST_F(ProcessSetupTest, TheChooserDrivesTheEditorThroughItsInterface)
{
    std::unique_ptr<IProcessSetupEditor> editor = CreateProcessSetupEditor(nullptr, &Main);
    tMyExperiment e;
    e.Process = QStringList{QStringLiteral("Syncronized=1")};
    editor->InitExperiment(e);
    // With both flags false the box is disabled, and the loaded value 1 is overridden: the file
    // below gets 0.
    editor->SetSynch(false, false);
    // The cast is just for looking at the widgets; the interface pointer still owns the form.
    auto* form = dynamic_cast<TfmProcessSetup*>(editor.get());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->chSynch->isEnabled());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Настройка обработки"));

    // The first run is rejected. In the second the dialog's own OK button is pressed and its real
    // result returned, so the test also covers the link from the button to accepting the dialog.
    Prompts.AnswerDialog(QDialog::Rejected).AnswerDialog([](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("bbOK"))->click();
        return d.result();
    });
    EXPECT_FALSE(editor->Exec());
    EXPECT_TRUE(editor->Exec());
    const QString path = Home.Path(QStringLiteral("002scn.ini"));
    // Saving is a call of its own, made after Exec has reported that the dialog was accepted.
    EXPECT_TRUE(editor->SaveToFile(path));
    EXPECT_EQ(ListValue(ReadBack(path).Process, QStringLiteral("Syncronized")), QStringLiteral("0"));
}

} // namespace
