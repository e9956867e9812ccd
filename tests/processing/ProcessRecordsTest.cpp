#include "platform/DataGrid.h"
#include "platform/DisplayFormat.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/ValueListEditor.h"
#include "processing/ChartPage.h"
#include "processing/LinearizationFM.h"
#include "processing/ProcessCheckFR.h"
#include "processing/ProcessFM.h"
#include "support/FakeDependencyWindow.h"
#include "support/FakeMainServices.h"
#include "support/UiFixture.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QPointer>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <cmath>

namespace {

// The processing table of these tests: inputs U and I, the product :U*:I (read-only, as templates
// mark computed columns), a column the sensor windows fill (_T_R757) with a formula over it, Z
// with the default 0, a linearisation column whose chooser starts without a choice and the ratio
// :U/:I shown with two decimals. By default
// two preset rows, U = 2, I = 3 and U = 4, I = 5.
const QStringList kTwoRows{"RecordCount=2", "Data0=\"2,3\"", "Data1=\"4,5\""};

QStringList RecordTemplate(const QStringList& more = {}, const QStringList& rows = kTwoRows)
{
    return QStringList{
               "FieldCount=8",
               "Field0_Name=U", "Field0_Type=FLOAT", "Field0_Visible=true",
               "Field1_Name=I", "Field1_Type=FLOAT", "Field1_Visible=true",
               "Field2_Name=:U*:I", "Field2_Type=FLOAT", "Field2_Visible=true", "Field2_ReadOnly=true",
               "Field3_Name=_T_R757", "Field3_Type=FLOAT", "Field3_Visible=true",
               "Field4_Name=:_T_R757*2", "Field4_Type=FLOAT", "Field4_Visible=true",
               "Field5_Name=Z", "Field5_Type=FLOAT", "Field5_Visible=true", "Field5_DefaultExpression=0",
               "Field6_Name=_Linearization0", "Field6_Type=FLOAT", "Field6_Visible=true",
               "_Linearization0_Count=2", "_Linearization0_0_Caption=U·10", "_Linearization0_0_Function=:U*10",
               "_Linearization0_1_Caption=пусто", "_Linearization0_1_Function=",
               "Field7_Name=:U/:I", "Field7_Type=FLOAT", "Field7_Visible=true", "Field7_DisplayFormat=0.00",
           }
           + rows + more;
}

// Two check values, both on the product column: the expected values are :U*:I and :U+:I.
const QStringList kTwoChecks{
    "CheckValuesCount=2",
    "CheckValues0_Caption=P = ", "CheckValues0_Func=:U*:I", "CheckValues0_LinkedColumn=2",
    "CheckValues1_Caption=S = ", "CheckValues1_Func=:U+:I", "CheckValues1_LinkedColumn=2",
};

enum { colU = 0, colI = 1, colProduct = 2, colT = 3, colTFormula = 4, colZ = 5, colLin = 6, colRatio = 7 };

class ProcessRecordsTest : public tUiFixture {
protected:
    ~ProcessRecordsTest() override
    {
        if (Window)
            delete Window.data();
    }

    TfmProcess& Open(const QStringList& process, const QStringList& table, const QStringList& statistic = {},
                     const tMyExperiment& base = {})
    {
        if (Window)
            delete Window.data();
        tMyExperiment experiment = base;
        experiment.Process = process;
        experiment.Table = table;
        experiment.Statistic = statistic;
        Window = new TfmProcess(&Main, nullptr);
        Window->InitExperiment(experiment);
        return *Window;
    }

    tMemTable& Table() { return Window->jvmdTable; }
    tField& Field(int index) { return Table().Fields(index); }
    // What a cell shows; "" for an empty one.
    QString Shown(int row, int column) { return Window->dbgeTable->Columns().CellText(Table(), row, column); }

    // Types a value into a cell of the grid the way the user does: the cell's editor, the text,
    // Enter.
    void Type(int row, int column, const QString& text)
    {
        QTableView* view = Window->dbgeTable->View();
        const QModelIndex index = view->model()->index(row, column);
        ASSERT_TRUE(index.isValid());
        view->setCurrentIndex(index);
        view->edit(index);
        // Editors closed earlier are hidden until they are deleted.
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : view->viewport()->findChildren<QLineEdit*>())
            if (!open->isHidden())
                editor = open;
        ASSERT_NE(editor, nullptr) << "no editor on " << row << ", " << column;
        editor->setText(text);
        // Handed to the record as leaving the cell does: Enter would store the row too.
        QAbstractItemDelegate* delegate = view->itemDelegate();
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
    }
    // Moves the grid's cursor a row up or down with the arrow keys.
    void Arrow(Qt::Key key)
    {
        QTableView* view = Window->dbgeTable->View();
        if (!view->currentIndex().isValid())
            view->setCurrentIndex(view->model()->index(Table().CurrentRow(), 0));
        QTest::keyClick(view, key);
    }

    // Types an answer into a check value.
    void Answer(int index, const QString& text)
    {
        TfrProcessCheck* frame = Window->CheckFrames().value(index);
        ASSERT_NE(frame, nullptr);
        frame->edValue->setText(text);
    }

    tFakeMainServices Main;
    QPointer<TfmProcess> Window;
};

TEST_F(ProcessRecordsTest, TheEditModeRowLimitRefusesAFurtherRowSilently)
{
    const QStringList five{"RecordCount=5", "Data0=1", "Data1=1", "Data2=1", "Data3=1", "Data4=1"};
    const struct {
        const char* mode;
        int rowsAfter;
    } cases[] = {{"Edit", 5}, {"Append", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TfmProcess& w = Open({QStringLiteral("tsTable.Mode=") + c.mode}, RecordTemplate({}, five));
        ASSERT_EQ(Table().RecordCount(), 5);
        if (c.rowsAfter == 5) {
            EXPECT_THROW(Table().Append(), EAbort);
        } else {
            Table().Append();
            Table().Post();
        }
        EXPECT_EQ(Table().RecordCount(), c.rowsAfter);
        EXPECT_EQ(Table().State(), tDataSetState::Browse);
        EXPECT_EQ(w.WriteMode(), c.rowsAfter == 5 ? 0 : 1);
    }
    // The strict prompts of the fixture fail any message box: none was shown.
}

TEST_F(ProcessRecordsTest, ANewRecordTakesTheDefaultsOfItsEmptyFields)
{
    Open({"tsTable.Mode=Append"}, RecordTemplate({"Field1_DefaultExpression=abc", "Field3_DefaultExpression=1,5"}));
    Table().Append();
    EXPECT_EQ(Shown(2, colZ), "0");
    EXPECT_FALSE(Field(colZ).IsNull());
    // Numbers of a default read with either separator; one that is no number leaves the field
    // empty and says so in the log.
    EXPECT_DOUBLE_EQ(Field(colT).AsFloat(), 1.5);
    EXPECT_TRUE(Field(colI).IsNull());
    EXPECT_TRUE(LogText().contains("default 'abc' of field I"));

    // A field that got its value already keeps it.
    Field(colZ).SetAsFloat(7);
    Window->jvmdTableAfterInsert(Table());
    EXPECT_DOUBLE_EQ(Field(colZ).AsFloat(), 7);
}

TEST_F(ProcessRecordsTest, TypingFillsFormulaColumnsWhileEditingAndAtThePost)
{
    TfmProcess& w = Open({"tsTable.Mode=Append"}, RecordTemplate());
    w.show();
    // The preset rows were computed as they were stored.
    EXPECT_EQ(Shown(0, colProduct), "6");
    EXPECT_EQ(Shown(1, colProduct), "20");

    // Editing an existing row recomputes at once: a cleared input reads as 0.
    Type(0, colU, "7");
    EXPECT_EQ(Table().State(), tDataSetState::Edit);
    EXPECT_EQ(Shown(0, colProduct), "21");
    EXPECT_EQ(Shown(0, colRatio), "2.33");
    Type(0, colI, "");
    EXPECT_EQ(Shown(0, colProduct), "0");
    EXPECT_EQ(Shown(0, colRatio), "2.33") << "a division by the empty input fails and changes nothing";
    // At the post I is missing from the variables: the columns keep what they have.
    Arrow(Qt::Key_Down);
    EXPECT_EQ(Table().State(), tDataSetState::Browse);
    EXPECT_EQ(Shown(0, colProduct), "0");
    EXPECT_EQ(Shown(0, colRatio), "2.33");

    // A new record is computed at its post only.
    Table().Append();
    Type(2, colU, "2");
    Type(2, colI, "3");
    EXPECT_EQ(Shown(2, colProduct), "");
    Arrow(Qt::Key_Up);
    EXPECT_EQ(Table().RecordCount(), 3);
    EXPECT_EQ(Shown(2, colProduct), "6");

    // With I left empty the new row's product stays empty.
    Table().Append();
    Type(3, colU, "2");
    Arrow(Qt::Key_Up);
    EXPECT_EQ(Table().RecordCount(), 4);
    EXPECT_EQ(Shown(3, colProduct), "");
}

TEST_F(ProcessRecordsTest, FormulasOverProgramFilledColumnsWaitForThePost)
{
    TfmProcess& w = Open({}, RecordTemplate());
    w.show();
    // A sensor window writes its reading into the current row and stores it.
    Table().First();
    Table().Edit();
    Field(colT).SetAsFloat(5);
    EXPECT_EQ(Shown(0, colTFormula), "");
    Table().Post();
    EXPECT_EQ(Shown(0, colTFormula), "10");

    // Neither the next reading nor the user's typing recomputes it before the post.
    Table().Edit();
    Field(colT).SetAsFloat(7);
    Type(0, colU, "3");
    EXPECT_EQ(Shown(0, colTFormula), "10");
    EXPECT_EQ(Shown(0, colProduct), "9");
    Arrow(Qt::Key_Down);
    EXPECT_EQ(Shown(0, colTFormula), "14");
}

TEST_F(ProcessRecordsTest, ALinearisationColumnFollowsItsChooser)
{
    TfmProcess& w = Open({}, RecordTemplate());
    TfmLinearization* chooser = w.Linearization("_Linearization0");
    ASSERT_NE(chooser, nullptr);
    const auto repost = [this] {
        Table().First();
        Table().Edit();
        Field(colZ).SetAsFloat(1);
        Table().Post();
    };
    // No choice yet: the column keeps its (empty) value.
    repost();
    EXPECT_TRUE(Field(colLin).IsNull());
    chooser->cbLin->setCurrentIndex(0);
    repost();
    EXPECT_DOUBLE_EQ(Field(colLin).AsFloat(), 20);
    // A choice without an expression computes nothing either.
    chooser->cbLin->setCurrentIndex(1);
    Table().Edit();
    Field(colU).SetAsFloat(3);
    Table().Post();
    EXPECT_DOUBLE_EQ(Field(colLin).AsFloat(), 20);
}

TEST_F(ProcessRecordsTest, ALinkedFormulaColumnWaitsForItsCheckValues)
{
    TfmProcess& w = Open({"tsTable.Mode=Append"}, RecordTemplate(kTwoChecks));
    w.show();
    const QList<TfrProcessCheck*> frames = w.CheckFrames();
    ASSERT_EQ(frames.size(), 2);

    // The check values follow the row under the cursor.
    Arrow(Qt::Key_Down);
    EXPECT_EQ(frames[0]->edCheck->text(), "20");
    EXPECT_EQ(frames[1]->edCheck->text(), "9");
    Arrow(Qt::Key_Up);
    EXPECT_EQ(frames[0]->edCheck->text(), "6");

    // Both checks guard the product: while either is not answered right, it stays as it is.
    Table().Append();
    Type(2, colU, "3");
    Type(2, colI, "4");
    Arrow(Qt::Key_Up);
    EXPECT_EQ(Shown(2, colProduct), "");
    EXPECT_EQ(frames[0]->edCheck->text(), "20");
    Answer(0, "20");
    EXPECT_TRUE(frames[0]->IsAnsweredRight());
    Type(2, colU, "2");
    EXPECT_EQ(frames[1]->edCheck->text(), "7") << "moving to the row";
    EXPECT_EQ(Shown(2, colProduct), "") << "check 1, the later one, still decides";

    Answer(1, "7");
    EXPECT_TRUE(frames[1]->IsAnsweredRight());
    Type(2, colU, "5");
    EXPECT_EQ(Shown(2, colProduct), "20");
    Arrow(Qt::Key_Up);
    EXPECT_EQ(Shown(2, colProduct), "20");

    // Answered checks keep their expected values whatever row is current.
    EXPECT_EQ(frames[0]->edCheck->text(), "20");
    EXPECT_EQ(frames[1]->edCheck->text(), "7");
    Arrow(Qt::Key_Up);
    EXPECT_EQ(frames[0]->edCheck->text(), "20");
}

TEST_F(ProcessRecordsTest, TheTwoThermometerWindowKeepsThePostFromComputing)
{
    const struct {
        tDependencyKind kind;
        const char* product;
    } cases[] = {{tDependencyKind::TT, ""}, {tDependencyKind::BX, "6"}};
    for (const auto& c : cases) {
        tFakeDependencyWindow plot(false);
        plot.PlotKind = c.kind;
        Main.Dependency = &plot;
        Open({}, RecordTemplate({}, {}));
        Table().Append();
        Field(colU).SetAsFloat(2);
        Field(colI).SetAsFloat(3);
        Table().Post();
        EXPECT_EQ(Shown(0, colProduct), c.product) << int(c.kind);
        Main.Dependency = nullptr;
    }
}

TEST_F(ProcessRecordsTest, AnEditableStatisticsTableIsNotComputedWhileTyped)
{
    const QStringList statistic{"FieldCount=2",
                                "Field0_Name=A", "Field0_Type=FLOAT", "Field0_Visible=true",
                                "Field1_Name=:A*2", "Field1_Type=FLOAT", "Field1_Visible=true",
                                "RecordCount=1", "Data0=1"};
    const struct {
        const char* editable;
        bool computed;
    } cases[] = {{"false", true}, {"true", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editable);
        TfmProcess& w = Open({"tsStat.TabVisible=true", QStringLiteral("Stat_Editable=") + c.editable},
                             RecordTemplate(), statistic);
        tMemTable& stat = w.jvmdStat;
        stat.First();
        stat.Edit();
        stat.Fields(0).SetAsFloat(4);
        EXPECT_EQ(stat.Fields(1).IsNull() ? -1.0 : stat.Fields(1).AsFloat(), c.computed ? 8.0 : -1.0);
        stat.Cancel();
    }
}

TEST_F(ProcessRecordsTest, AFailingCalculationLeavesTheRecordPendingAndTheSeparatorAsItWas)
{
    TfmProcess& w = Open({}, RecordTemplate());
    w.show();
    const tFloatFormatter formatter = FloatFormatter();
    SetDecimalSeparator(u',');
    Field(colU).DisplayFormat = "0.0";
    SetFloatFormatter([](const QString&, double) -> QString { throw Exception("formatter failed"); });
    Table().First();
    Table().Edit();
    EXPECT_THROW(Field(colZ).SetAsFloat(5), Exception);
    EXPECT_THROW(Table().Post(), Exception);
    SetFloatFormatter(formatter);
    EXPECT_EQ(Table().State(), tDataSetState::Edit);
    EXPECT_EQ(DecimalSeparator(), u',');

    // The handlers are all still there.
    SetDecimalSeparator(u'.');
    Type(0, colI, "10");
    EXPECT_EQ(Shown(0, colProduct), "20");
    Arrow(Qt::Key_Down);
    Table().First();
    EXPECT_DOUBLE_EQ(Field(colZ).AsFloat(), 5);
}

TEST_F(ProcessRecordsTest, FootersThroughTheProcessingGrid)
{
    const QStringList footers{"FooterRowCount=4", "Field0_FooterCount=4",
                              "Field0_Footer0_Type=avg", "Field0_Footer0_DisplayFormat=0.000",
                              "Field0_Footer1_Type=AVG_1", "Field0_Footer1_DisplayFormat=0.000",
                              "Field0_Footer2_Type=Err_Sqr", "Field0_Footer2_DisplayFormat=0.000",
                              "Field0_Footer3_Type=TEXT", "Field0_Footer3_Value=Итого"};
    const struct {
        QStringList rows;
        QStringList shown;
    } cases[] = {
        {{"RecordCount=1", "Data0=2.5"}, {"2.500", "0.000", "0.000", "Итого"}},
        {{"RecordCount=2", "Data0=\",1\"", "Data1=\",2\""}, {"0.000", "0.000", "0.000", "Итого"}},
        {{}, {"", "", "", "Итого"}},
        {{"RecordCount=4", "Data0=1", "Data1=2", "Data2=3", "Data3=4"}, {"2.500", "3.333", "0.559", "Итого"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.join(u' ').toStdString());
        TfmProcess& w = Open({}, RecordTemplate(footers, c.rows));
        w.RecalcFooters(*w.dbgeTable, Table());
        QStringList shown;
        for (int row = 0; row < 4; ++row)
            shown << w.dbgeTable->Columns().FooterText(row, colU);
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_NEAR(std::sqrt(5.0) / 4, 0.559, 0.0005);
}

TEST_F(ProcessRecordsTest, TheWindowsVariablePieces)
{
    tMyExperiment experiment;
    experiment.SourceData = {"m,Масса тела=0.5"};
    experiment.TempData = {"k, коэффициент=2"};
    const QStringList footer{"FooterRowCount=1", "Field1_FooterCount=1", "Field1_Footer0_Type=AVG",
                             "Field1_Footer0_DisplayFormat=0.0"};

    TfmProcess& hidden = Open({"tsTempData.TabVisible=false"}, RecordTemplate(footer), {}, experiment);
    {
        // Quietly: a changed list would recompute the table and its footers.
        const QSignalBlocker quiet(hidden.vleSource), quietToo(hidden.vleTemp);
        hidden.vleSource->SetStrings(experiment.SourceData);
        hidden.vleTemp->SetStrings(experiment.TempData);
    }
    EXPECT_EQ(hidden.GetSourceVariables(), "");
    EXPECT_EQ(hidden.GetTempVariables(), "k=2;");
    EXPECT_EQ(hidden.GetTableFooterVariables(), "Table_Field1_Footer0=;");
    hidden.RecalcFooters(*hidden.dbgeTable, Table());
    EXPECT_EQ(hidden.GetTableFooterVariables(), "Table_Field1_Footer0=4.0;");
    EXPECT_EQ(hidden.GetStatFooterVariables(), "");
    EXPECT_EQ(hidden.GetCoefficientVariables(), "");

    TfmProcess& shown = Open({"tsSourceData.TabVisible=true", "tsChart.TabVisible=true", "ChartCount=2"},
                             RecordTemplate(), {}, experiment);
    EXPECT_EQ(shown.GetSourceVariables(), "Source_m=0.5;");
    ASSERT_NE(shown.ChartPage(1), nullptr);
    shown.ChartPage(1)->CoeffHolder->SetStrings({"A=1.5", "B=-2"});
    EXPECT_EQ(shown.GetCoefficientVariables(), "Chart1_A=1.5;Chart1_B=-2;");
}

TEST_F(ProcessRecordsTest, CheckValuesStayAloneWhileThePanelIsHidden)
{
    TfmProcess& w = Open({}, RecordTemplate(kTwoChecks));
    w.pnCheck->hide();
    w.UpdateCheckValues("U=1;I=2;");
    EXPECT_EQ(w.CheckFrames()[0]->edCheck->text(), "");
    w.pnCheck->show();
    w.UpdateCheckValues("U=1;I=2;");
    EXPECT_EQ(w.CheckFrames()[0]->edCheck->text(), "2");
    // A formula that fails its check leaves the expected value as it is.
    w.UpdateCheckValues("U=1;");
    EXPECT_EQ(w.CheckFrames()[0]->edCheck->text(), "2");
}

} // namespace
