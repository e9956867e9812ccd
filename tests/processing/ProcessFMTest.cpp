/*
 * Sets up processing windows from lists of key=value lines and compares the resulting pages,
 * columns, charts, answer checks and commands with what those lines ask for. Most tests go through
 * Open, which builds a window on a fake set of main services and passes it an experiment; the
 * tests then read the window's own members. Window is shared between Open, the helpers and the
 * destructor, so a test that needs a second window deletes the first before calling Open again.
 * The last test uses another fixture and lets a sensor window write into a real processing window.
 */
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "processing/LinearizationFM.h"
#include "processing/ProcessCheckFR.h"
#include "processing/ProcessFM.h"
#include "support/FakeMainServices.h"
#include "support/UiFixture.h"
#include "windows/CameraWindow.h"
#include "windows/MarkerReadout.h"
#include "support/WindowProbe.h"
#include "windows/PictureMarkup.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

// A camera window that records what the processing window hands it.
class tFakeCamera : public ICameraWindow {
public:
    // Reports that no frame is available, so nothing here depends on a real image.
    bool GetFrame(QImage&) override { return false; }
    // Keeps every label in call order, repeats included, so a test can tell one attachment from
    // two.
    void AttachImage(QLabel* label) override { Attached << label; }
    void DetachImage() override { ++Detached; }
    void SaveExperiment(tIniFile&, const QString&) override {}
    QList<QLabel*> Attached;
    int Detached = 0;
};

// Owns at most one window at a time. Window is a QPointer, which turns null when the window is
// destroyed, whether a test deletes it or the window frees itself on closing.
class ProcessFMTest : public tUiFixture {
protected:
    ~ProcessFMTest() override
    {
        // The null test skips a window that is already gone. Deleting here, in the destructor
        // body, destroys the window while Main, which it was given, is still alive.
        if (Window)
            delete Window.data();
    }

    // A window set up from `experiment`.
    TfmProcess& Open(const tMyExperiment& experiment)
    {
        // The old pointer is overwritten, not deleted. The pointer is also stored before
        // InitExperiment runs, so the fixture still owns the window if the set-up throws.
        Window = new TfmProcess(&Main, nullptr);
        Window->InitExperiment(experiment);
        return *Window;
    }
    // Wraps the three lists in an experiment whose other members keep their defaults, so it has no
    // source data, intermediate data or sensors.
    TfmProcess& Open(const QStringList& process, const QStringList& table = {}, const QStringList& statistic = {})
    {
        tMyExperiment experiment;
        experiment.Process = process;
        experiment.Table = table;
        experiment.Statistic = statistic;
        return Open(experiment);
    }

    // The tabs whose page is shown, by object name, in page order.
    QStringList ShownPages() const
    {
        // Asks the tab widget for each tab's own flag. That works for a window that was never
        // shown, where isVisible on a page would be false whatever the template says.
        QStringList pages;
        for (int tab = 0; tab < Window->pcProcess->count(); ++tab)
            if (Window->pcProcess->isTabVisible(tab))
                pages << Window->pcProcess->widget(tab)->objectName();
        return pages;
    }
    QString Caption(QWidget* page) const { return Window->pcProcess->tabText(Window->pcProcess->indexOf(page)); }

    // Whether a chart page's button (or separator) is left visible by the set-up.
    static bool Shown(const tChartPage& page, const char* name)
    {
        // A button that doesn't exist counts as not shown. isHidden tells whether the button
        // itself was hidden, so the answer holds although the window and its inactive pages are
        // not on screen.
        QWidget* button = page.Button(QLatin1String(name));
        return button && !button->isHidden();
    }

    // Two float columns A and B, shown.
    static QStringList TwoColumns(const QStringList& more = {})
    {
        // The two types differ in letter case on purpose of coverage: both spellings have to be
        // accepted. Lines in `more` are appended, so they can add keys such as RecordCount without
        // repeating the columns.
        return QStringList{"FieldCount=2",       "Field0_Name=A",      "Field0_Type=float", "Field0_Visible=true",
                           "Field1_Name=B",      "Field1_Type=FLOAT",  "Field1_Visible=true"}
               + more;
    }

    tFakeMainServices Main;
    QPointer<TfmProcess> Window;
};

// Runs each template through a fresh window. The table page depends on the columns, not on its
// TabVisible key: with two columns it appears even under TabVisible=false, and with FieldCount=0
// it stays away and the mode is 0 although Rewrite_Append was asked for.
TEST_F(ProcessFMTest, PagesAndTableModesFollowTheTemplate)
{
    struct {
        QStringList process;
        QStringList table;
        QStringList pages;
        // The expected write mode: append gives 1, Rewrite_Append 3 and rewrite_multi 4, in any of
        // the letter cases used here. An absent mode or the unknown word Insert gives 0.
        int mode;
    } const cases[] = {
        // No TabVisible key: only the table page, and that only with columns.
        {{}, TwoColumns(), {"tsTable"}, 0},
        {{"tsTable.TabVisible=true"}, {}, {}, 0},
        {{"tsTable.TabVisible=true", "tsTable.Mode=Rewrite_Append"}, {"FieldCount=0"}, {}, 0},
        {{"tsSourceData.TabVisible=TRUE", "tsTempData.TabVisible=true", "tsChart.TabVisible=True",
          "tsStat.TabVisible=true", "tsTable.TabVisible=false", "tsTable.Mode=Rewrite_Append"},
         TwoColumns(),
         {"tsSourceData", "tsTempData", "tsTable", "tsChart", "tsStat"},
         3},
        {{"tsTable.Mode=rewrite_multi"}, TwoColumns(), {"tsTable"}, 4},
        {{"tsTable.Mode=append"}, TwoColumns(), {"tsTable"}, 1},
        {{"tsTable.Mode=Insert"}, TwoColumns(), {"tsTable"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process.join(u' ').toStdString());
        TfmProcess& w = Open(c.process, c.table);
        EXPECT_EQ(ShownPages(), c.pages);
        EXPECT_EQ(w.GetVisiblePageCount(), c.pages.size());
        EXPECT_EQ(w.WriteMode(), c.mode);
        // The table page's tag carries the same number as WriteMode, so the two must change
        // together.
        EXPECT_EQ(w.PageTag(w.tsTable), c.mode);
        EXPECT_EQ(w.pnCheck->isHidden(), true);
        // Frees this case's window before Open overwrites the pointer in the next round.
        delete Window.data();
    }
}

TEST_F(ProcessFMTest, ConstructionGivesAHiddenStayOnTopWindowOfHalfTheScreen)
{
    TfmProcess& w = Open(QStringList{});
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isWindow());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Обработка"));
    // Integer division: on a screen 1365 wide the expected width is 682.
    EXPECT_EQ(w.width(), w.screen()->geometry().width() / 2);
    EXPECT_TRUE(w.imPhoto->isHidden());
    EXPECT_TRUE(w.RecalcGuard());
    EXPECT_EQ(w.vleSource->KeyTitle(), QStringLiteral("Параметр"));
    EXPECT_EQ(w.vleTemp->ValueTitle(), QStringLiteral("Значение"));
    // Looks the commands up by object name, so renaming one of them breaks this lookup even if the
    // member pointer stays valid.
    for (const char* name : {"acTableFillIncNew", "acTableDropRecord", "acTableClearTable", "acTableExportTable",
                             "acTableExportPicture", "acTableAddStat", "acTableSavePoint", "acTableRunExternal",
                             "acStatClearTable", "acStatDropRecord", "acStatExportTable", "acStatExportPicture",
                             "acChartCalcCoeff", "acChartCalcSum", "acChartAddStat", "acChartExportPicture", "acChartX",
                             "acChartY"})
        EXPECT_NE(w.alMain->Find(QLatin1String(name)), nullptr) << name;
    EXPECT_FALSE(w.acTableRunExternal->Visible());
}

// Both lists have entries, but only tsSourceData is switched on. The k=2 entry must therefore
// leave the intermediate list with no rows, while the source list keeps its two lines unchanged
// and its page becomes the current one.
TEST_F(ProcessFMTest, SourceAndIntermediateDataFillTheirListsOnlyWhenShown)
{
    tMyExperiment experiment;
    experiment.Process = {"tsSourceData.TabVisible=true"};
    experiment.SourceData = {"m, кг=0.5", "g=9.81"};
    experiment.TempData = {"k=2"};
    TfmProcess& w = Open(experiment);
    EXPECT_EQ(w.vleSource->Strings(), experiment.SourceData);
    EXPECT_EQ(w.vleTemp->RowCount(), 0);
    EXPECT_EQ(w.pcProcess->currentWidget(), w.tsSourceData);
}

TEST_F(ProcessFMTest, ColumnsPresetRowsAndFootersComeFromTheTableList)
{
    // The items of a Data line go to the fields by position, and an empty item leaves its cell
    // empty. In Data0 the first item is empty, 1.5 goes to field 1, the next two are empty, abc
    // goes to field 4, and the rest lies past the last field. Data2 has no items and still makes a
    // row, which gives the three records.
    const QStringList table{
        "FieldCount=5",
        "Field0_Name=N", "Field0_Type=AutoInc", "Field0_Visible=true", "Field0_DisplayLabel=№",
        "Field1_Name=t", "Field1_Type=float", "Field1_Visible=true", "Field1_DisplayFormat=0.00",
        "Field1_DefaultExpression=1.5", "Field1_FooterCount=2", "Field1_Footer0_Type=avg",
        "Field1_Footer0_DisplayFormat=0.0", "Field1_Footer1_Type=text", "Field1_Footer1_Value=Итого",
        "Field2_Name=_Q717", "Field2_Type=FLOAT", "Field2_Visible=true",
        "Field3_Name=:t*2", "Field3_Type=FLOAT", "Field3_Visible=true", "Field3_ReadOnly=true",
        "Field4_Name=Note", "Field4_Type=String", "Field4_Size=5",
        "FooterRowCount=2", "RecordCount=3", "IsMultiTitle=0",
        "Data0=\",1.5,,,abc,extra,\"", "Data1=\",2.5\"", "Data2=\"\"", "Caption=Измерения",
    };
    TfmProcess& w = Open({"tsTable.TabVisible=true", "tsTable.Mode=Edit"}, table);
    tMemTable& t = w.Table();
    ASSERT_EQ(t.FieldCount(), 5);
    EXPECT_EQ(w.FFieldCount, 5);
    EXPECT_EQ(w.FTableRowLimit, 3);
    EXPECT_EQ(Caption(w.tsTable), QStringLiteral("Измерения"));
    EXPECT_EQ(t.Fields(4).Size(), 5);
    EXPECT_EQ(t.Fields(0).DataType(), tFieldType::AutoInc);

    // Preset rows: items beyond the last field are ignored, missing ones leave the cells empty.
    ASSERT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_DOUBLE_EQ(t.FieldByName("t").AsFloat(), 1.5);
    EXPECT_TRUE(t.FieldByName("_Q717").IsNull());
    EXPECT_EQ(t.FieldByName("Note").AsString(), "abc");
    t.Next();
    // This value differs from the column's DefaultExpression of 1.5, so it shows that the preset
    // item decides. In the first row both would give the same number.
    EXPECT_DOUBLE_EQ(t.FieldByName("t").AsFloat(), 2.5);
    EXPECT_TRUE(t.FieldByName("Note").IsNull());

    // Field settings: a field without Field<n>_Visible is hidden, and so is its column.
    EXPECT_EQ(t.Fields(0).DisplayLabel, QStringLiteral("№"));
    EXPECT_EQ(t.Fields(1).DisplayFormat, "0.00");
    EXPECT_EQ(t.Fields(1).DefaultExpression, "1.5");
    EXPECT_TRUE(t.Fields(3).ReadOnly);
    EXPECT_FALSE(t.Fields(4).Visible);
    const tGridColumns& columns = w.Grid().Columns();
    ASSERT_EQ(columns.Count(), 5);
    EXPECT_FALSE(columns[4].Visible);
    EXPECT_EQ(columns[0].Title, QStringLiteral("№"));
    EXPECT_FALSE(columns.MultiTitle());
    // Column 2, _Q717, has no ReadOnly key and is still closed to typing. Column 3 is closed as
    // its key asks, and the AutoInc column 0 is not marked.
    const bool readOnly[] = {false, false, true, true, false};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(columns[c].ReadOnly, readOnly[c]) << c;
        EXPECT_EQ(columns[c].TitleColor, QColor(Qt::blue)) << c;
        EXPECT_TRUE(columns[c].TitleAlignment & Qt::AlignRight) << c;
    }

    // Footers: the "TEXT" one shows its value; computed ones wait for the statistics.
    EXPECT_EQ(columns.FooterRowCount(), 2);
    ASSERT_EQ(columns[1].Footers.size(), 2u);
    // The template says avg in lower case; the type is kept in upper case, and code that compares
    // it can rely on that.
    EXPECT_EQ(columns[1].Footers[0].Type, "AVG");
    EXPECT_EQ(columns[1].Footers[0].DisplayFormat, "0.0");
    EXPECT_EQ(columns.FooterText(1, 1), QStringLiteral("Итого"));
    EXPECT_EQ(columns.FooterText(0, 1), QString());
}

// Double is not among the accepted type words, and the message has to name both the column and the
// word so that the template's author can find the line. The good column A before it doesn't make
// the table usable: it stays inactive.
TEST_F(ProcessFMTest, AnUnknownColumnTypeStopsTheSetUpNamingColumnAndType)
{
    tMyExperiment experiment;
    experiment.Process = {"tsChart.TabVisible=true", "ChartCount=2"};
    experiment.Table = {"FieldCount=2", "Field0_Name=A", "Field0_Type=Float", "Field1_Name=B", "Field1_Type=Double"};
    Window = new TfmProcess(&Main, nullptr);
    try {
        Window->InitExperiment(experiment);
        // Reached if InitExperiment returns normally. Without it a set-up that wrongly accepted
        // the type would get past the message checks unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("\"B\"")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("\"Double\"")) << e.Message().toStdString();
    }
    EXPECT_FALSE(Window->Table().Active());
    // ChartCount=2 has not been acted on when the exception leaves InitExperiment, so one chart
    // page is all there is.
    EXPECT_EQ(Window->ChartPages().size(), 1u) << "the set-up ends there";
}

// A column named _Linearization1 gets a chooser whose keys start with the same name. Such a column
// also has a purple title that works as a button, where the plain column has none.
TEST_F(ProcessFMTest, MultiLineTitlesAndLinearisationColumns)
{
    const QStringList table = QStringList{"FieldCount=2", "Field0_Name=A", "Field0_Type=float", "Field1_Name=_Linearization1",
                                          "Field1_Type=FLOAT", "_Linearization1_Count=2",
                                          "_Linearization1_0_Function=:A*2", "_Linearization1_0_Caption=Прямая",
                                          "_Linearization1_1_Function=:A*:A", "_Linearization1_1_Caption=Квадрат",
                                          "_Linearization1_Def=1"};
    TfmProcess& w = Open({}, table);
    const tGridColumns& columns = w.Grid().Columns();
    EXPECT_TRUE(columns.MultiTitle()) << "IsMultiTitle absent turns them on";
    EXPECT_EQ(columns[1].TitleColor, QColor(0x80, 0x00, 0x80));
    EXPECT_TRUE(columns[1].TitleButton);
    EXPECT_FALSE(columns[0].TitleButton);
    TfmLinearization* chooser = w.Linearization("_Linearization1");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Тип линеаризации "));
    EXPECT_EQ(chooser->cbLin->count(), 2);
    EXPECT_EQ(chooser->cbLin->itemText(0), QStringLiteral("Прямая"));
    // _Linearization1_Def=1 is a zero-based index, so it selects the second function, not the
    // first.
    EXPECT_EQ(chooser->GetFunction(), ":A*:A");
}

// With two choices the valid indexes are 0 and 1. An absent, unreadable or out-of-range default
// leaves nothing selected, index -1, and the function is then empty.
TEST_F(ProcessFMTest, TheLinearisationChooserSelectsOnlyAChoiceInRange)
{
    TfmLinearization chooser;
    struct {
        const char* def;
        int index;
        const char* function;
    } const cases[] = {{nullptr, -1, ""}, {"5", -1, ""}, {"-1", -1, ""}, {"x", -1, ""}, {"0", 0, "1/:X"}, {"1", 1, ""}};
    for (const auto& c : cases) {
        QStringList list{"_LinearizationX_Count=2", "_LinearizationX_0_Function=1/:X", "_LinearizationX_0_Caption=1/X"};
        if (c.def)
            list << QStringLiteral("_LinearizationX_Def=") + QLatin1String(c.def);
        // The same chooser is set up six times, so each Init must drop the choices and the
        // selection of the one before.
        chooser.Init(list, "_LinearizationX");
        EXPECT_EQ(chooser.cbLin->currentIndex(), c.index) << (c.def ? c.def : "absent");
        EXPECT_EQ(chooser.GetFunction(), QLatin1String(c.function)) << (c.def ? c.def : "absent");
    }
    // Still two entries after six set-ups, and the absent second function holds its place as an
    // empty string. That keeps the functions in step with the indexes of the combo box.
    EXPECT_EQ(chooser.FFunctions, QStringList({"1/:X", ""}));
}

// Four checks over two columns. LinkedColumn is the field's zero-based index, but 0 means no link,
// so the first column cannot be linked: 1 links to B, while 0, 2 and -1 leave the check unlinked
// with tag 0.
TEST_F(ProcessFMTest, CheckValuesAreSetUpFromTheTableList)
{
    const QStringList table = TwoColumns({"CheckValuesCount=4", "CheckValues0_Caption= g = ", "CheckValues0_Precision=0,01",
                                          "CheckValues0_Func=:Source_g", "CheckValues0_Required=true",
                                          "CheckValues0_LinkedColumn=1", "CheckValues1_Precision=abc",
                                          "CheckValues1_LinkedColumn=0", "CheckValues2_LinkedColumn=2",
                                          "CheckValues3_LinkedColumn=-1", "CheckValues3_Once=TRUE"});
    TfmProcess& w = Open({}, table);
    EXPECT_FALSE(w.pnCheck->isHidden());
    EXPECT_EQ(w.FCheckCount, 4);
    const QList<TfrProcessCheck*> frames = w.CheckFrames();
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(w.FindComponentByName("frProcessCheck_2"), frames[2]);
    EXPECT_EQ(frames[0]->lbCheck->text(), QStringLiteral(" g = "));
    // The template writes 0,01 with a comma, and it is read as 0.01. The unreadable abc of the
    // next check falls back to 0.001.
    EXPECT_DOUBLE_EQ(frames[0]->FPrecision, 0.01);
    EXPECT_EQ(frames[0]->FFunction, ":Source_g");
    EXPECT_TRUE(frames[0]->FRequired);
    EXPECT_TRUE(frames[0]->IsLinked());
    EXPECT_EQ(frames[0]->Tag(), 1);
    EXPECT_EQ(frames[0]->FLinkedField, &w.Table().Fields(1));
    EXPECT_DOUBLE_EQ(frames[1]->FPrecision, 0.001);
    EXPECT_FALSE(frames[1]->FRequired) << "Required absent holds nothing back";
    EXPECT_FALSE(frames[3]->FRequired);
    EXPECT_TRUE(frames[3]->FOnce);
    for (int c = 1; c < 4; ++c) {
        EXPECT_FALSE(frames[c]->IsLinked()) << c;
        EXPECT_EQ(frames[c]->Tag(), 0) << c;
    }
    // The answer field stands right after the caption.
    frames[0]->pnCheck0->layout()->activate();
    EXPECT_EQ(frames[0]->edValue->geometry().left(), frames[0]->lbCheck->geometry().right() + 1);
}

// edCheck holds the expected value and edValue the answer. The state is worked out again whenever
// either text changes, until the answer is right; from then on the check is disabled and keeps its
// state.
TEST_F(ProcessFMTest, ACheckColoursItsAnswerAndLocksOnceRight)
{
    TfmProcess& w = Open({}, TwoColumns({"CheckValuesCount=1", "CheckValues0_Precision=0.01"}));
    TfrProcessCheck* check = w.CheckFrames().value(0);
    ASSERT_NE(check, nullptr);
    QSignalSpy answered(&w, &TfmProcess::CheckAnswered);
    using S = TfrProcessCheck::tState;

    check->edValue->setText("2.5");
    EXPECT_EQ(check->State(), S::NoExpected) << "no expected value yet: silver whatever is typed";
    // Empties the answer first, so that the arrival of an expected value is seen to give NoAnswer
    // and not a judgement on the old text.
    check->edValue->clear();
    check->edCheck->setText("2.5");
    EXPECT_EQ(check->State(), S::NoAnswer);
    struct {
        const char* answer;
        // Against 2.5 with a tolerance of 0.01, both 2.52 and 2.48 are off by 0.02: the distance
        // counts, not its sign. A text that is no number is wrong, but an empty one is merely
        // unanswered.
        S state;
    } const answers[] = {{"2.52", S::Wrong}, {"abc", S::Wrong}, {"2.48", S::Wrong}, {"", S::NoAnswer}};
    for (const auto& a : answers) {
        check->edValue->setText(QLatin1String(a.answer));
        EXPECT_EQ(check->State(), a.state) << a.answer;
    }
    EXPECT_EQ(answered.count(), 0);
    // The comma is read as a decimal separator, and 2.505 is 0.005 away, inside the tolerance of
    // 0.01. The signal goes out for this answer; the wrong ones before it sent none.
    check->edValue->setText("2,505");
    EXPECT_EQ(check->State(), S::Right);
    EXPECT_TRUE(check->IsAnsweredRight());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_EQ(check->edValue->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(answered.count(), 1);
    // Against 7 the answer 2.505 would be wrong, so this shows that a new expected value doesn't
    // reopen a finished check.
    check->edCheck->setText("7");
    EXPECT_EQ(check->State(), S::Right) << "lime is final";
    EXPECT_EQ(answered.count(), 1);
}

TEST_F(ProcessFMTest, ACheckRefusesADifferenceEqualToTheTolerance)
{
    // 0.5, 2.5 and 3 are exact in binary, so the difference is exactly the tolerance and no
    // rounding blurs the case. The comparison must be strict: equal to the tolerance is already
    // wrong.
    TfrProcessCheck check;
    check.FPrecision = 0.5;
    check.edCheck->setText("2.5");
    check.edValue->setText("3");
    EXPECT_EQ(check.State(), TfrProcessCheck::tState::Wrong);
    EXPECT_EQ(check.edValue->palette().color(QPalette::Base), QColor(Qt::red));
}

TEST_F(ProcessFMTest, ACheckTypesTheSeparatorAndRevealsItsValue)
{
    TfrProcessCheck check;
    check.SetCaption(" v = ");
    check.edCheck->setText("12.3");
    {
        // The inner block limits the comma to the typing. The expected value above was entered
        // with a point and is revealed below outside that block.
        tScopedDecimalSeparator comma(u',');
        QTest::keyClicks(check.edValue, "1.5");
        EXPECT_EQ(check.edValue->text(), "1,5");
    }
    // The answer is queued before the double click, because the message comes up while the click
    // is being handled.
    Prompts.AnswerMessage(mbOK);
    QTest::mouseDClick(check.lbCheck, Qt::LeftButton);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral(" v = 12.3"));
    EXPECT_EQ(Prompts.Records()[0].Caption, QString());
    EXPECT_EQ(Prompts.Records()[0].Buttons, mbOK);
}

// A window without ChartCount still has one chart page with the default caption and all its
// buttons. With a count, the pages stand side by side from tsChart on, followed by the statistics
// page.
TEST_F(ProcessFMTest, ChartPagesFollowTheChartCount)
{
    const QStringList base{"tsChart.TabVisible=true", "tsStat.TabVisible=true", "tsTable.TabVisible=true"};
    {
        TfmProcess& w = Open(base, TwoColumns());
        ASSERT_EQ(w.ChartPages().size(), 1u);
        const tChartPage& page = *w.ChartPages()[0];
        EXPECT_EQ(Caption(page.Page), QStringLiteral("График"));
        EXPECT_EQ(page.FuncType->count(), 0);
        for (const char* name : {"tbChartSeparator0", "tbChartCalcCoeff", "tbChartCalcSum", "tbChartExportPicture",
                                 "tbChartSeparator1", "tbChartAddStat", "tbChartSeparator2", "tbChartInterval",
                                 "tbChartSeparator3", "tbChartX", "tbChartY"})
            EXPECT_TRUE(Shown(page, name)) << name;
        EXPECT_EQ(w.FChartTag, 1);
        EXPECT_EQ(w.PageTag(page.Page), 1);
        // The second window reuses the fixture's pointer, so the first goes here; the block keeps
        // its references from being used afterwards.
        delete Window.data();
    }
    TfmProcess& w = Open(base + QStringList{"ChartCount=3", "Chart0_Name=v(t)", "Chart1_Name=a(t)", "Chart2_Name=x(t)"},
                         TwoColumns());
    ASSERT_EQ(w.ChartPages().size(), 3u);
    const int first = w.pcProcess->indexOf(w.tsChart);
    const char* names[] = {"tsChart", "tsChart1", "tsChart2"};
    const char* captions[] = {"v(t)", "a(t)", "x(t)"};
    for (int i = 0; i < 3; ++i) {
        QWidget* page = w.pcProcess->widget(first + i);
        EXPECT_EQ(page->objectName(), QLatin1String(names[i]));
        EXPECT_EQ(w.pcProcess->tabText(first + i), QLatin1String(captions[i]));
        // Page tags start at 1 while chart indexes and object names start at 0: page tsChart1 is
        // chart 1 and has tag 2.
        EXPECT_EQ(w.PageTag(page), i + 1);
        EXPECT_EQ(w.FindComponentByName(QStringLiteral("Plot%1").arg(i)), w.ChartPages()[size_t(i)]->Plot);
        EXPECT_EQ(w.FindSeries(QStringLiteral("Points%1").arg(i)), w.ChartPages()[size_t(i)]->Points);
        EXPECT_EQ(w.FindMarker(QStringLiteral("eMarker%1").arg(i)), w.ChartPages()[size_t(i)]->eMarker);
    }
    EXPECT_EQ(w.pcProcess->widget(first + 3), w.tsStat);
    // One above the number of pages when a count is given: 4 for three pages, and 101 for a
    // hundred in the capped case. Without the key it is 1 for the single page.
    EXPECT_EQ(w.FChartTag, 4);
    EXPECT_EQ(w.FindComponentByName("plot1"), nullptr) << "names match in their letter case only";
    // A further page has the first page's look.
    const tChartPage& third = *w.ChartPages()[2];
    EXPECT_EQ(third.Points->legend(), QString());
    EXPECT_EQ(third.Line->legend(), QStringLiteral("График"));
    EXPECT_EQ(third.Line->pen().color(), QColor(Qt::green));
    EXPECT_EQ(third.Points->pointBrush().color(), QColor(Qt::red));
    EXPECT_EQ(third.Plot->bottomAxis().labelFormat(), "###0.###");
}

// The charts differ in nearly every key, so a setting that leaks from one page to the next shows
// up. Chart 2 has no keys of its own.
TEST_F(ProcessFMTest, ChartSettingsOfEachPage)
{
    const QStringList process{
        "tsChart.TabVisible=true", "tsStat.TabVisible=true", "tsTable.TabVisible=true", "ChartCount=3", "StatChart=2",
        "Chart0_FunctionCount=0", "Chart0_SumIntervalCount=3", "Chart0_CalcSum=1", "Chart0_UseMarker=1",
        "Chart0_Points_X=a", "Chart0_Points_Y=B", "Chart0_LegendPos=2", "Chart0_Points_Connect=1",
        "Chart0_Y_Min=1,5", "Chart0_Y_Max=ten", "Chart0_Y_Caption=v, м/с", "Chart0_Y_AutoMax=true",
        "Chart0_X_LabelFormat=0.0", "Chart0_Sort=0",
        "Chart1_FunctionCount=2", "Chart1_Function0=Y=A\u00B7X+B", "Chart1_Function1=Y=B", "Chart1_DefFunction=1",
        "Chart1_SumIntervalCount=7", "Chart1_UseInterval=1", "Chart1_ManualLimits=1", "Chart1_ShowDelta=true",
        "Chart1_ShowAxis=1", "Chart1_Points_X=A", "Chart1_Points_Y=:A*2", "Chart1_Points_Y_Error=0.1",
        "Chart1_Y_TickCount=5",
    };
    const QStringList statistic{"FieldCount=1", "Field0_Name=:Chart1_A", "Field0_Type=FLOAT", "Field0_Visible=true"};
    TfmProcess& w = Open(process, TwoColumns(), statistic);
    ASSERT_EQ(w.ChartPages().size(), 3u);
    const tChartPage& p0 = *w.ChartPages()[0];
    const tChartPage& p1 = *w.ChartPages()[1];

    // Chart 0: no functions, bound points, its own axes.
    EXPECT_TRUE(p0.FuncType->isHidden());
    // FunctionCount=0 takes away the chooser together with the coefficient button and its
    // separator, since there is nothing to fit.
    EXPECT_FALSE(Shown(p0, "tbChartCalcCoeff"));
    EXPECT_FALSE(Shown(p0, "tbChartSeparator0"));
    // CalcSum=1 shows this button. SumIntervalCount alone doesn't: chart 1 has a count of 7 and no
    // CalcSum, and its button stays hidden.
    EXPECT_TRUE(Shown(p0, "tbChartCalcSum"));
    EXPECT_TRUE(Shown(p0, "tbChartExportPicture"));
    EXPECT_FALSE(Shown(p0, "tbChartInterval"));
    EXPECT_FALSE(Shown(p0, "tbChartX"));
    EXPECT_TRUE(p0.vMarker->attached());
    EXPECT_FALSE(p0.bMarker->attached());
    EXPECT_FALSE(p0.XAxis->visible());
    EXPECT_TRUE(p0.Binding.Bound());
    // Points_X is written a and still finds column A, so column names match regardless of letter
    // case here, unlike component names.
    EXPECT_EQ(p0.Binding.xField, 0);
    EXPECT_EQ(p0.Binding.yField, 1);
    EXPECT_TRUE(p0.Points->lineVisible());
    EXPECT_EQ(w.FLegendPositions.at(p0.Plot), 2);
    EXPECT_DOUBLE_EQ(p0.Plot->leftAxis().min(), 1.5);
    EXPECT_DOUBLE_EQ(p0.Plot->leftAxis().max(), 10) << "an unreadable maximum gives 10";
    EXPECT_TRUE(p0.Plot->leftAxis().autoMax());
    EXPECT_FALSE(p0.Plot->leftAxis().autoMin());
    EXPECT_EQ(p0.Plot->leftAxis().caption(), QStringLiteral("v, м/с"));
    EXPECT_EQ(p0.Plot->leftAxis().labelFormat(), "###0.##");
    EXPECT_EQ(p0.Plot->bottomAxis().labelFormat(), "0.0");
    EXPECT_EQ(p0.Plot->leftAxis().tickCount(), 11);
    EXPECT_EQ(p0.Sort, 0);

    // Chart 1: a chooser even though chart 0 had none, its interval and limit buttons, error bars,
    // unbound points whose texts are kept.
    EXPECT_FALSE(p1.FuncType->isHidden());
    EXPECT_EQ(p1.FuncType->count(), 2);
    EXPECT_EQ(p1.FuncType->currentIndex(), 1);
    EXPECT_EQ(p1.FuncHolder->Strings(), process);
    EXPECT_TRUE(Shown(p1, "tbChartCalcCoeff"));
    EXPECT_FALSE(Shown(p1, "tbChartCalcSum"));
    EXPECT_TRUE(Shown(p1, "tbChartInterval"));
    EXPECT_TRUE(Shown(p1, "tbChartSeparator2"));
    EXPECT_TRUE(Shown(p1, "tbChartX") && Shown(p1, "tbChartY") && Shown(p1, "tbChartSeparator3"));
    EXPECT_FALSE(p1.lbDelta->isHidden());
    EXPECT_FALSE(p1.vMarker->attached()) << "UseMarker absent";
    EXPECT_TRUE(p1.bMarker->attached());
    EXPECT_TRUE(p1.XAxis->visible() && p1.YAxis->visible());
    // Y is an expression and not the name of a column, so the pair is not bound, even though X
    // names column A. Both texts are kept for evaluation.
    EXPECT_FALSE(p1.Binding.Bound());
    EXPECT_EQ(p1.PointsXText, "A");
    EXPECT_EQ(p1.PointsYText, ":A*2");
    // The key is the chart's index and the pair holds the X and Y error expressions. Only the Y
    // one was given, so the first is empty; a chart without error keys has no entry at all.
    EXPECT_EQ(w.FErrorExpressions.at(1), std::make_pair(QString(), QStringLiteral("0.1")));
    EXPECT_EQ(w.FErrorExpressions.count(0), 0u);
    EXPECT_EQ(p1.Plot->leftAxis().tickCount(), 5);
    EXPECT_EQ(p1.Plot->bottomAxis().labelFormat(), "0.0") << "taken over from the first page";

    // StatChart 2: only chart page 1 offers adding to the statistics; the table command is hidden.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Shown(*w.ChartPages()[size_t(i)], "tbChartAddStat"), i == 1) << i;
        EXPECT_EQ(Shown(*w.ChartPages()[size_t(i)], "tbChartSeparator1"), i == 1) << i;
    }
    EXPECT_FALSE(w.acTableAddStat->Visible());
    EXPECT_TRUE(w.tlbTable->findChild<QWidget*>("tbTableSeparator1")->isHidden());
    // StatChart counts from 1: the value 2 means chart index 1, and the statistics page's tag
    // holds it as written.
    EXPECT_EQ(w.PageTag(w.tsStat), 2);
    // The area command is shared: the last chart's count stays (chart 2 has none).
    EXPECT_EQ(w.acChartCalcSum->Tag(), 0);
}

TEST_F(ProcessFMTest, TheSharedAreaCommandKeepsTheLastChartsCount)
{
    TfmProcess& w = Open({"tsChart.TabVisible=true", "ChartCount=2", "Chart0_SumIntervalCount=3",
                          "Chart1_SumIntervalCount=7"});
    EXPECT_EQ(w.acChartCalcSum->Tag(), 7);
}

// An absurd count must not build a hundred thousand pages. It is cut to 100, and the log names the
// key so the template can be corrected.
TEST_F(ProcessFMTest, HugeTemplateCountsAreCappedAndLogged)
{
    TfmProcess& w = Open({"tsChart.TabVisible=true", "ChartCount=100000"});
    EXPECT_EQ(w.ChartPages().size(), 100u);
    EXPECT_EQ(w.FChartTag, 101);
    EXPECT_TRUE(LogText().contains("ChartCount")) << LogText().toStdString();
}

// Runs the same template with and without Stat_Editable. The unreadable StartChartIndex must fall
// back to 1.
TEST_F(ProcessFMTest, StatisticsTableAndItsEditing)
{
    const QStringList statistic{"FieldCount=2", "Field0_Name=g", "Field0_Type=FLOAT", "Field0_Visible=true",
                                "Field1_Name=:Table_Field0_Footer0", "Field1_Type=FLOAT", "Field1_Visible=true",
                                "RecordCount=1", "Data0=\"9.8,\"", "Caption=Итоги", "FooterRowCount=1"};
    for (bool editable : {false, true}) {
        QStringList process{"tsStat.TabVisible=true", "ChartRecalc=2", "StartChartIndex=x"};
        if (editable)
            process << "Stat_Editable=true";
        TfmProcess& w = Open(process, TwoColumns(), statistic);
        EXPECT_EQ(w.jvmdStat.RecordCount(), 1);
        EXPECT_EQ(Caption(w.tsStat), QStringLiteral("Итоги"));
        EXPECT_EQ(w.dbgeStat->ReadOnly(), !editable);
        EXPECT_EQ(w.dbgeStat->EditActions(), editable);
        EXPECT_FALSE(w.dbgeStat->Columns()[0].ReadOnly);
        // The formula column is closed one by one only when the table is editable. Otherwise the
        // whole grid is read-only and the column flag isn't needed.
        EXPECT_EQ(w.dbgeStat->Columns()[1].ReadOnly, editable);
        EXPECT_EQ(w.dbgeStat->Columns().FooterRowCount(), 1);
        EXPECT_TRUE(w.acTableAddStat->Visible()) << "StatChart 0";
        EXPECT_EQ(w.FChartRecalc, 2);
        EXPECT_EQ(w.FStartChartIndex, 1);
        delete Window.data();
    }
}

TEST_F(ProcessFMTest, TableCommandsFollowAutoAddAndTheStatisticsPage)
{
    for (bool on : {false, true}) {
        // UseAutoAdd wants the word true, in any case: 1 counts as off here, although keys such as
        // Chart0_CalcSum take 1 as on. The empty process line is no key and has no effect.
        TfmProcess& w = Open({on ? "UseAutoAdd=TRUE" : "UseAutoAdd=1", on ? "tsStat.TabVisible=true" : ""}, TwoColumns());
        EXPECT_EQ(w.acTableSavePoint->Visible(), on);
        EXPECT_EQ(w.acTableSavePoint->Enabled(), on);
        EXPECT_EQ(w.acTableAddStat->Visible(), on);
        EXPECT_EQ(w.tlbTable->findChild<QWidget*>("tbTableSeparator2")->isHidden(), !on);
        EXPECT_EQ(w.tlbTable->findChild<QWidget*>("tbTableSeparator1")->isHidden(), !on);
        EXPECT_EQ(w.tlbTable->findChild<QWidget*>("tbTableSavePoint")->isHidden(), !on);
        // The bar never ends in a separator: the last one goes with the external program's button.
        QWidget* last = nullptr;
        QLayout* bar = w.tlbTable->layout();
        // Walks the bar in layout order and keeps the last item not hidden; isHidden works here
        // although the window was never shown.
        for (int i = 0; i < bar->count(); ++i)
            if (QWidget* item = bar->itemAt(i)->widget(); item && !item->isHidden())
                last = item;
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->objectName(), on ? "tbTableSavePoint" : "tbTableExportPicture");
        delete Window.data();
    }
}

TEST_F(ProcessFMTest, OnlyTheFirstCameraSensorCountsAndNeedsAnOpenCameraWindow)
{
    tMyExperiment experiment;
    // Two cameras after an ordinary sensor: the label must be attached once, not once per camera.
    for (const char* name : {"Q717", "CAMERA", "CAMERA"}) {
        tMySensor sensor;
        sensor.Name = QLatin1String(name);
        experiment.Sensors.push_back(sensor);
    }
    // Main.Camera is not set yet, so the set-up has to get through a camera sensor without a
    // camera window.
    Open(experiment);
    delete Window.data();
    tFakeCamera camera;
    Main.Camera = &camera;
    TfmProcess& w = Open(experiment);
    EXPECT_EQ(camera.Attached, QList<QLabel*>{w.imPhoto});
}

// With an experiment chosen, closing keeps the window and its camera attachment for the next show.
// With -1, none chosen, closing destroys the window and detaches the image.
TEST_F(ProcessFMTest, ClosingHidesWhileAnExperimentIsChosenAndFreesOtherwise)
{
    tFakeCamera camera;
    Main.Camera = &camera;
    Main.Experiment = 3;
    TfmProcess& w = Open(QStringList{"tsTable.TabVisible=true"}, TwoColumns());
    w.show();
    w.close();
    // Runs pending deletions. Without it the window would still exist at the next check even if
    // closing had scheduled its end.
    FlushDeferredDeletes();
    ASSERT_FALSE(Window.isNull());
    EXPECT_FALSE(Window->isVisible());
    EXPECT_EQ(camera.Detached, 0);

    Main.Experiment = -1;
    Window->show();
    Window->close();
    FlushDeferredDeletes();
    EXPECT_TRUE(Window.isNull());
    EXPECT_EQ(camera.Detached, 1);
}

// Pictures are keyed by the tab caption, so the two charts named v(t) yield one entry and four
// pages yield three pictures.
TEST_F(ProcessFMTest, PagePicturesAreKeptPerCaption)
{
    TfmProcess& w = Open({"tsChart.TabVisible=true", "tsTable.TabVisible=true", "ChartCount=3", "Chart0_Name=v(t)",
                          "Chart1_Name=v(t)", "Chart2_Name=x(t)"},
                         TwoColumns());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    std::vector<tPageSnapshot> shots = w.PageSnapshots();
    ASSERT_EQ(shots.size(), 1u) << "the show pictures the active page";
    EXPECT_EQ(shots[0].Caption, QStringLiteral("Таблица"));
    EXPECT_EQ(shots[0].Picture.size(), w.size());

    w.SetActivePage(w.ChartPage(0)->Page);
    w.SetActivePage(w.ChartPage(1)->Page);
    w.SetActivePage(w.ChartPage(2)->Page);
    // Read again because the earlier vector is a copy and doesn't grow with the pages visited
    // since.
    shots = w.PageSnapshots();
    QStringList captions;
    for (const tPageSnapshot& shot : shots)
        captions << shot.Caption;
    EXPECT_EQ(captions, QStringList({"Таблица", "v(t)", "x(t)"})) << "two charts named alike share one picture";
    w.hide();
}

TEST_F(ProcessFMTest, LeavingAPageStoresThePendingRowAndActionsRefreshLastToFirst)
{
    TfmProcess& w = Open({"tsChart.TabVisible=true", "tsTable.TabVisible=true"}, TwoColumns());
    w.SetActivePage(w.tsTable);
    w.Table().Append();
    w.Table().Fields(0).SetAsFloat(4);
    // The appended row is still being edited; changing the page has to post it, or it would be
    // lost to whatever reads the table next.
    w.SetActivePage(w.tsChart);
    EXPECT_EQ(w.Table().State(), tDataSetState::Browse);
    EXPECT_EQ(w.Table().RecordCount(), 1);
    EXPECT_EQ(w.ActiveChartIndex(), 0);

    QStringList order;
    // Replaces every command's own update handler by one that notes its name, so the refresh order
    // can be read off without the real handlers running.
    for (tAction* action : w.alMain->Actions())
        action->OnUpdate = [&order](tAction* a) { order << a->objectName(); };
    w.RefreshActions();
    // Guards the two lines below, since first and last must not be called on an empty list.
    ASSERT_EQ(order.size(), w.alMain->Actions().size());
    EXPECT_EQ(order.first(), "acChartY");
    EXPECT_EQ(order.last(), "acTableFillIncNew");
}

TEST_F(ProcessFMTest, TheClearCommandRefillsThePresetRowsOfTheChosenExperiment)
{
    tMyExperiment experiment;
    experiment.ID = 4;
    // Append: the Edit mode would refuse a row beyond the preset ones.
    experiment.Process = {"tsTable.Mode=Append"};
    experiment.Table = TwoColumns({"RecordCount=3", "Data0=\"1,2,\"", "Data1=\"3,4,\"", "Data2=\"5,\""});
    Main.Experiments[4] = experiment;
    Main.Experiment = 4;
    TfmProcess& w = Open(experiment);
    int recalculations = 0;
    // Takes the place of the window's own handler, so the count shows how often it would have been
    // called.
    w.Table().AfterPost = [&](tMemTable&) { ++recalculations; };
    // A remembered check entry, put there so that clearing it can be observed.
    w.FChecks["g"] = {};
    w.Table().Append();
    w.Table().Post();
    ASSERT_EQ(w.Table().RecordCount(), 4);
    // The appended row's post has been counted too; starting from zero leaves the calls made by
    // the clear command.
    recalculations = 0;

    w.ClearTables();
    EXPECT_EQ(w.Table().RecordCount(), 3);
    w.Table().First();
    EXPECT_DOUBLE_EQ(w.Table().FieldByName("B").AsFloat(), 2);
    EXPECT_TRUE(w.FChecks.empty());
    EXPECT_EQ(recalculations, 4) << "each preset row's post, then the handler once";

    // Without a record of the current id nothing is added to the catalogue.
    Main.Experiment = 8;
    w.ClearTables();
    EXPECT_EQ(w.Table().RecordCount(), 0);
    EXPECT_EQ(Main.Experiments.count(8), 0u);
    w.RefreshActions();
    EXPECT_FALSE(w.acTableDropRecord->Enabled());
    EXPECT_FALSE(w.acTableClearTable->Enabled());
}

// The creator is called once per window with that window as owner. The counter shows that the
// markup object is made in the set-up and destroyed together with the window.
TEST_F(ProcessFMTest, ThePictureMarkupWindowComesFromTheInstalledCreatorAndGoesWithTheWindow)
{
    struct tFakeMarkup : IPictureMarkup {
        explicit tFakeMarkup(int& live) : Live(live) { ++Live; }
        ~tFakeMarkup() override { --Live; }
        void LoadPicture(const QImage&) override {}
        bool Exec() override { return false; }
        std::vector<tMarkupRow> Rows(tMarkupKind) const override { return {}; }
        int& Live;
    };
    Open(QStringList{});
    EXPECT_EQ(Window->FImgProcess, nullptr) << "no creator installed";
    delete Window.data();

    int live = 0;
    QList<QWidget*> owners;
    SetPictureMarkupCreator([&](QWidget* owner) {
        owners << owner;
        return std::make_unique<tFakeMarkup>(live);
    });
    TfmProcess& w = Open(QStringList{});
    EXPECT_EQ(owners, QList<QWidget*>{&w});
    EXPECT_NE(w.FImgProcess, nullptr);
    EXPECT_EQ(live, 1);
    delete Window.data();
    EXPECT_EQ(live, 0);
    // The creator is installed globally and refers to locals of this test, so it has to be removed
    // before they go out of scope.
    SetPictureMarkupCreator({});
}

class ProcessWritesTest : public tWindowTest {};

// Append mode turns each write into a new row. The marker at index 1, x 0.5, reads 10 from the
// curve; the one at index 2, x 1.0, belongs to the second row. The _T_ column takes the x and the
// other column the value.
TEST_F(ProcessWritesTest, ASensorWindowAppendsItsReadingsIntoTheRealWindow)
{
    tMyExperiment experiment;
    experiment.Process = {"tsTable.Mode=Append"};
    experiment.Table = {"FieldCount=2", "Field0_Name=_T_Q717", "Field0_Type=FLOAT", "Field1_Name=_Q717",
                        "Field1_Type=FLOAT"};
    TfmProcess window(&Main, nullptr);
    window.InitExperiment(experiment);
    Main.Process = &window;
    tProbeWindow* sensor = Open(1, QStringLiteral("Q-717"));
    std::vector<double> xs{0, 0.5, 1.0}, ys{0, 10, 20};
    const tVectorSeriesView curve(xs, ys, 0);
    sensor->WriteMarkerReadings({1, 0.5}, {0, 0}, curve, false);
    sensor->WriteMarkerReadings({2, 1.0}, {0, 0}, curve, false);
    tMemTable& t = window.Table();
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_DOUBLE_EQ(t.FieldByName("_Q717").AsFloat(), 10);
    t.Next();
    EXPECT_DOUBLE_EQ(t.FieldByName("_T_Q717").AsFloat(), 1.0);
    EXPECT_EQ(window.pcProcess->currentWidget(), window.tsTable);
    // Withdraws the pointer while the window still exists, so the closing sensor and anything
    // later cannot reach a window that is about to leave scope.
    Main.Process = nullptr;
    sensor->SetPostOnClose(false);
    sensor->close();
    FlushDeferredDeletes();
}

} // namespace
