/*
 * Runs the process window's table and statistics commands and checks the files, rows, prompts and
 * enabled states they leave behind. Each test opens the window from template lines, puts rows in
 * through the presets or AppendRow, executes a command and reads the tables back. Answers to
 * dialogs are queued in Prompts before the command that asks for them, because the dialog comes up
 * while the command runs. Enabled states are read after alMain->UpdateAll, which brings them up to
 * date with the tables.
 */
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "platform/MemTable.h"
#include "processing/ProcessCheckFR.h"
#include "processing/ProcessWindowFixture.h"
#include "support/FakeDependencyWindow.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// Leaves the table's mode out: a test whose result depends on it adds its own tsTable.Mode line.
const QStringList kPages{"tsTable.TabVisible=true", "tsStat.TabVisible=true"};

// Column n of a template: name, type and shown.
QStringList Column(int n, const QString& name, const QString& type = QStringLiteral("FLOAT"))
{
    // Column(0, "A") gives Field0_Name=A, Field0_Type=FLOAT and Field0_Visible=true. FieldCount is
    // not among them, so the caller states it and numbers the columns from 0.
    const QString prefix = QStringLiteral("Field%1_").arg(n);
    return {prefix + "Name=" + name, prefix + "Type=" + type, prefix + "Visible=true"};
}

class ProcessCommandsTest : public tProcessWindowFixture {
protected:
    QByteArray Read(const QString& name)
    {
        QFile file(Home.Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // An invalid QVariant skips its column, which then keeps whatever Append gave it. Tests use
    // this for the AUTOINC column and for a row without values.
    void AppendRow(tMemTable& table, const QList<QVariant>& values)
    {
        table.Append();
        for (int f = 0; f < values.size(); ++f)
            if (values[f].isValid())
                table.Fields(f).SetValue(values[f]);
        table.Post();
    }
    // A null field becomes an invalid QVariant, so expected lists can write QVariant() for it. The
    // guard is taken before First moves the cursor; the fill test relies on it when it finds
    // record 2 still current after such a walk.
    std::vector<QVariant> ColumnValues(tMemTable& table, int field)
    {
        std::vector<QVariant> values;
        const tTableWalkGuard walk(table);
        for (table.First(); !table.Eof(); table.Next())
            values.push_back(table.Fields(field).IsNull() ? QVariant() : table.Fields(field).Value());
        return values;
    }
    // Both edits get the same text. The caller passes 3, which is what the check's formula :T
    // yields for the row just appended.
    static void Answer(TfrProcessCheck& check, const QString& value)
    {
        check.edCheck->setText(value);
        check.edValue->setText(value);
    }
};

TEST_F(ProcessCommandsTest, ExportsWriteTheGridsAsTextAndThePagesAsBitmaps)
{
    TfmProcess& w = Open(kPages + QStringList{"tsTable.Mode=Append"},
                         QStringList{"FieldCount=2"} + Column(0, "A") + Column(1, "B"),
                         QStringList{"FieldCount=1", "FooterRowCount=1", "Field0_FooterCount=1", "Field0_Footer0_Type=AVG",
                                     "Field0_Footer0_DisplayFormat=0.0"}
                             + Column(0, "X"));
    // The dialogs as the window sets them.
    EXPECT_EQ(w.sdData.Title, "Экспорт данных");
    EXPECT_EQ(w.sdData.Filter, "Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    EXPECT_EQ(w.sdData.DefaultExt, "txt");
    EXPECT_EQ(w.sdPicture.Filter, "Графические файлы (*.bmp)|*.bmp|Все файлы (*.*)|*.*");
    EXPECT_TRUE(w.sdPicture.OverwritePrompt && w.sdPicture.PathMustExist);

    // Fields are parted by tabs and rows by CR LF, with no line break after the last row, so a
    // table without rows gives a single line.
    Prompts.AnswerFile(Home.Path("empty.txt"));
    w.acTableExportTable->Execute();
    EXPECT_EQ(Read("empty.txt"), "A\tB") << "the titles alone";

    AppendRow(Table(), {1, 2});
    AppendRow(Table(), {3, 4});
    Prompts.AnswerFile(Home.Path("t.txt"));
    w.acTableExportTable->Execute();
    EXPECT_EQ(Read("t.txt"), "A\tB\r\n1\t2\r\n3\t4");

    // The footer is the average of 1 and 2, shown as 1.5 by the format 0.0.
    AppendRow(Stat(), {1});
    AppendRow(Stat(), {2});
    Prompts.AnswerFile(Home.Path("s.txt"));
    w.acStatExportTable->Execute();
    EXPECT_EQ(Read("s.txt"), "X\r\n1\r\n2\r\n1.5") << "the footer row last";

    // Cancel writes nothing; a folder that does not exist shows the error and leaves no file.
    Prompts.AnswerFile(std::nullopt);
    w.acStatExportTable->Execute();
    // Two answers are queued, the file name and the OK for the error. The single message counted
    // below also shows that the cancelled export raised none.
    Prompts.AnswerFile(Home.Path("missing/s.txt"));
    Prompts.AnswerMessage(mbOK);
    w.acStatExportTable->Execute();
    ASSERT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_EQ(Prompts.Records().back().Kind, tMsgKind::Error);
    EXPECT_FALSE(QFile::exists(Home.Path("missing/s.txt")));

    // The page control with its tabs, and the statistics grid alone.
    w.show();
    // The casts give both tuples the same type, without which the braced list would not compile.
    for (const auto& [action, widget, name] : {std::tuple{w.acTableExportPicture, static_cast<QWidget*>(w.pcProcess), "page.bmp"},
                                              std::tuple{w.acStatExportPicture, static_cast<QWidget*>(w.dbgeStat), "stat.bmp"}}) {
        Prompts.AnswerFile(Home.Path(name));
        action->Execute();
        const QByteArray bytes = Read(name);
        EXPECT_TRUE(bytes.startsWith("BM")) << name;
        EXPECT_EQ(QImage::fromData(bytes, "BMP").size(), widget->grab().size()) << name;
    }
}

TEST_F(ProcessCommandsTest, FillWritesTheRecordNumberTimesTheStepAndAsksAgainForANonNumber)
{
    // The first cell of each Data line is empty, so Inc starts as null in all three rows while V
    // holds 1, 2 and 3.
    TfmProcess& w = Open(kPages, QStringList{"FieldCount=2", "RecordCount=3", "Data0=\",1,\"", "Data1=\",2,\"",
                                             "Data2=\",3,\""}
                                     + Column(0, "Inc") + Column(1, "V"));
    w.alMain->UpdateAll();
    ASSERT_TRUE(w.acTableFillIncNew->Enabled());
    Table().SetRecNo(2);

    // A cancelled prompt must leave the three nulls as they were.
    Prompts.AnswerInput(std::nullopt);
    w.acTableFillIncNew->Execute();
    EXPECT_EQ(ColumnValues(Table(), 0), std::vector<QVariant>(3));

    // The answers are used in this order: "abc" is refused, OK closes the message, and "0,5" with
    // a decimal comma is taken as 0.5. Record n then gets n times 0.5, starting from the first
    // record although the second is current.
    Prompts.AnswerInput("abc").AnswerMessage(mbOK).AnswerInput("0,5");
    w.acTableFillIncNew->Execute();
    EXPECT_EQ(ColumnValues(Table(), 0), (std::vector<QVariant>{0.5, 1.0, 1.5}));
    EXPECT_EQ(Table().RecNo(), 2);
    const QList<tPromptRecord>& r = Prompts.Records();
    // Record 0 is the cancelled prompt, so the refused one is 1, its message 2 and the repeated
    // prompt 3, which offers the refused text again.
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[1].Caption, "Ввод данных");
    EXPECT_EQ(r[1].Text, "Введите шаг инкремента :");
    EXPECT_EQ(r[1].Initial, "");
    EXPECT_EQ(r[2].Text, "Введите вещественное число.");
    EXPECT_EQ(r[2].CaptionId, 20001);
    EXPECT_EQ(r[3].Initial, "abc");

    // Without a column named Inc the command is off.
    Open(kPages, QStringList{"FieldCount=1"} + Column(0, "V"));
    // The reference w belongs to the first window; the one just opened is reached through Window.
    Window->alMain->UpdateAll();
    EXPECT_FALSE(Window->acTableFillIncNew->Enabled());
}

TEST_F(ProcessCommandsTest, DeleteEmptiesAPresetRowAndOtherwiseRemovesIt)
{
    // Each column stands for one kind: AUTOINC, text, plain number and read-only number. The empty
    // first cell of every preset line is the place of N.
    const QStringList columns = QStringList{"FieldCount=4"} + Column(0, "N", "AUTOINC") + Column(1, "S", "STRING")
                                + Column(2, "T") + Column(3, "R") + QStringList{"Field3_ReadOnly=true"};
    const QStringList presets{"Data0=\",a,1,10,\"", "Data1=\",b,2,20,\"", "Data2=\",c,3,30,\"", "Data3=\",d,4,40,\"",
                              "Data4=\",e,5,50,\""};
    tFakeDependencyWindow plot(false);
    plot.PlotKind = tDependencyKind::TT;
    Main.Dependency = &plot;
    // Five rows afterwards mean that the row was emptied in place, four that it was removed. The
    // plot is recalculated for the Append table alone, not for the Edit table that loses a row.
    const struct {
        const char* mode;
        int limit;
        int rowsAfter;
        int plotRecalcs;
    } cases[] = {
        {"Edit", 5, 5, 0},
        {"Edit", 0, 4, 0},
        {"Append", 5, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.limit));
        // One plot serves all the cases, so its counter starts anew for each.
        plot.ProcessTableRecalcs = 0;
        TfmProcess& w = Open(kPages + QStringList{QStringLiteral("tsTable.Mode=") + c.mode},
                             columns + presets + QStringList{QStringLiteral("RecordCount=%1").arg(c.limit)});
        // With a limit of 0 the presets bring no rows, so the test adds five itself and the
        // deletion starts from the same count in every case.
        if (c.limit == 0)
            for (int r = 1; r <= 5; ++r)
                AppendRow(Table(), {QVariant(), QString("x"), r});
        ASSERT_EQ(Table().RecordCount(), 5);
        Table().SetRecNo(2);
        const QVariant n = Table().Fields(0).Value();
        w.acTableDropRecord->Execute();
        EXPECT_EQ(Table().RecordCount(), c.rowsAfter);
        EXPECT_EQ(plot.ProcessTableRecalcs, c.plotRecalcs);
        if (c.rowsAfter == 5) {
            // Row 2 was b, 2, 20. Emptying clears T only: the number, the text and the read-only
            // value stay.
            Table().SetRecNo(2);
            EXPECT_EQ(Table().Fields(0).Value(), n);
            EXPECT_EQ(Table().Fields(1).AsString(), "b");
            EXPECT_TRUE(Table().Fields(2).IsNull());
            EXPECT_EQ(Table().Fields(3).AsFloat(), 20);
        }
    }
    // Main holds the address of a local object that ends with this test.
    Main.Dependency = nullptr;

    // Nothing to delete: nothing happens.
    Table().Clear();
    // Calling the handler directly tests its own answer to an empty table, whatever the action's
    // enabled state.
    Window->acTableDropRecordExecute(nullptr);
    EXPECT_EQ(Table().RecordCount(), 0);
}

TEST_F(ProcessCommandsTest, ClearingAnEditTableBringsItsPresetRowsBack)
{
    TfmProcess& w = Open(kPages, QStringList{"FieldCount=1", "RecordCount=3", "Data0=\"1,\"", "Data1=\"2,\"",
                                             "Data2=\"3,\""}
                                     + Column(0, "V"));
    // The changed value makes the table differ from its presets, so a clear that did nothing would
    // fail the comparison.
    Table().Edit();
    Table().Fields(0).SetAsFloat(9);
    Table().Post();
    w.acTableClearTable->Execute();
    EXPECT_EQ(ColumnValues(Table(), 0), (std::vector<QVariant>{1.0, 2.0, 3.0}));
}

TEST_F(ProcessCommandsTest, AddToStatisticsEvaluatesTheStatisticsColumnsOverTheRowsVariables)
{
    // The column names are formulas: T_4 is T in row 4, here 2.5, and T_1 is T in row 1, here 1.
    const QStringList stat = QStringList{"FieldCount=2"} + Column(0, ":T_4") + Column(1, ":T_1");
    // Append: only the current row's variables; the Edit mode with a row limit of 2 or more: every row's.
    const struct {
        const char* mode;
        QVariant t4, t1;
    } cases[] = {
        {"Append", 2.5, QVariant()},
        {"Edit", 2.5, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const QStringList table = QStringList{"FieldCount=2", "RecordCount=4", "Data0=\"1,\"", "Data1=\"2,\"",
                                              "Data2=\"3,\"", "Data3=\"2.5,\""}
                                  + Column(0, "T") + Column(1, ":T*2");
        TfmProcess& w = Open(kPages + QStringList{QStringLiteral("tsTable.Mode=") + c.mode}, table, stat);
        ASSERT_EQ(Table().RecordCount(), 4);
        // Row 4 is current, so T_4 has a value in both modes and T_1 alone tells them apart: null
        // in Append, 1 in Edit.
        Table().SetRecNo(4);
        w.alMain->UpdateAll();
        ASSERT_TRUE(w.acTableAddStat->Enabled());
        w.acTableAddStat->Execute();
        ASSERT_EQ(Stat().RecordCount(), 1);
        EXPECT_EQ(ColumnValues(Stat(), 0)[0], c.t4);
        EXPECT_EQ(ColumnValues(Stat(), 1)[0], c.t1);
        EXPECT_EQ(w.pcProcess->currentWidget(), w.tsStat);
        EXPECT_EQ(Table().RecNo(), 4);
    }
}

TEST_F(ProcessCommandsTest, CheckRowsGateAddingToStatistics)
{
    const QStringList table = QStringList{"FieldCount=2"} + Column(0, "T") + Column(1, ":T*2");
    const QStringList stat = QStringList{"FieldCount=1"} + Column(0, ":T_1");
    // A linked column of -1 makes a plain check row; 1 ties it to the table's second column, :T*2.
    const auto check = [](const char* required, int linked) {
        return QStringList{"CheckValuesCount=1", "CheckValues0_Func=:T", QStringLiteral("CheckValues0_Required=") + required,
                           QStringLiteral("CheckValues0_LinkedColumn=%1").arg(linked)};
    };
    // The enabling rule: a plain check row turns the command off; a linked one on.
    const struct {
        const char* required;
        int linked;
        bool answered;
        bool enabled;
    } cases[] = {
        {"false", -1, false, false}, {"false", -1, true, false}, {"true", -1, false, false},
        {"true", -1, true, true},    {"false", 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.required) + " linked " + std::to_string(c.linked) + (c.answered ? " answered" : ""));
        TfmProcess& w = Open(kPages + QStringList{"tsTable.Mode=Append"}, table + check(c.required, c.linked), stat);
        AppendRow(Table(), {3.0});
        if (c.answered)
            Answer(*w.CheckFrames().at(0), "3");
        w.alMain->UpdateAll();
        EXPECT_EQ(w.acTableAddStat->Enabled(), c.enabled);
    }

    // A required row not yet answered refuses the first statistics row with a beep, and admits
    // further ones once the statistics hold a row.
    TfmProcess& w = Open(kPages + QStringList{"tsTable.Mode=Append"}, table + check("true", -1), stat);
    AppendRow(Table(), {3.0});
    // The action is off for an unanswered required row, as the third case above shows, so the
    // handler is called directly to reach its refusal.
    w.acTableAddStatExecute(nullptr);
    EXPECT_EQ(Prompts.Beeps(), 1);
    EXPECT_EQ(Stat().RecordCount(), 0);
    // A row without values is enough to lift the refusal. The beep count then stays at 1, and the
    // second row is the one the command added.
    AppendRow(Stat(), {QVariant()});
    w.acTableAddStatExecute(nullptr);
    EXPECT_EQ(Prompts.Beeps(), 1);
    EXPECT_EQ(Stat().RecordCount(), 2);
}

TEST_F(ProcessCommandsTest, ClearingTheStatisticsDeletesRowByRow)
{
    TfmProcess& w = Open(kPages, QStringList{"FieldCount=1"} + Column(0, "T"),
                         QStringList{"FieldCount=1"} + Column(0, "X"));
    for (int i = 0; i < 3; ++i)
        AppendRow(Stat(), {i});
    int recalculations = 0;
    // The window's own handler is kept and called from the counting one, so its reaction to a
    // deletion still takes place.
    const tDataSetEvent kept = Stat().AfterDelete;
    Stat().AfterDelete = [&](tMemTable& t) {
        ++recalculations;
        kept(t);
    };
    Stat().SetRecNo(3);
    w.alMain->UpdateAll();
    ASSERT_TRUE(w.acStatDropRecord->Enabled());
    w.acStatDropRecord->Execute();
    EXPECT_EQ(ColumnValues(Stat(), 0), (std::vector<QVariant>{0.0, 1.0}));
    w.acStatClearTable->Execute();
    EXPECT_EQ(Stat().RecordCount(), 0);
    // One deletion comes from dropping the third row and two from clearing the rest; emptying the
    // table in one step would not give this count.
    EXPECT_EQ(recalculations, 3);
    w.alMain->UpdateAll();
    EXPECT_FALSE(w.acStatClearTable->Enabled());
    EXPECT_FALSE(w.acStatDropRecord->Enabled());
}

} // namespace
