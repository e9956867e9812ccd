/*
 * Tests how the processing window's table recomputes its formula columns, and how the window's two
 * value lists take typed decimal separators. The recomputation tests start from OpenRows, which
 * opens the window with k = 0 and posts three rows. They then change k, answer a check or close
 * the linearisation dialog, and read a whole column back through Column. An empty cell comes back
 * as -1, a number that no formula here gives for these rows.
 */
#include "platform/DataGrid.h"
#include "platform/MemTable.h"
#include "platform/ValueListEditor.h"
#include "processing/LinearizationFM.h"
#include "processing/ProcessCheckFR.h"
#include "processing/ProcessWindowFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// U and I typed in; a formula over both and the intermediate value k; a formula over U alone; a
// linearisation column whose one choice is U × 10.
const QStringList kTable{
    "FieldCount=5",
    "Field0_Name=U", "Field0_Type=FLOAT", "Field0_Visible=true",
    "Field1_Name=I", "Field1_Type=FLOAT", "Field1_Visible=true",
    "Field2_Name=:U*:I+:k", "Field2_Type=FLOAT", "Field2_Visible=true",
    "FooterRowCount=1", "Field2_FooterCount=1", "Field2_Footer0_Type=AVG", "Field2_Footer0_DisplayFormat=0.###",
    "Field3_Name=:U*2+1", "Field3_Type=FLOAT", "Field3_Visible=true",
    "Field4_Name=_Linearization0", "Field4_Type=FLOAT", "Field4_Visible=true",
    "_Linearization0_Count=1", "_Linearization0_0_Function=:U*10", "_Linearization0_0_Caption=U × 10",
};
const QStringList kPages{"tsTable.TabVisible=true", "tsTempData.TabVisible=true", "tsTable.Mode=Append"};

class ProcessSourceDataTest : public tProcessWindowFixture {
protected:
    // Rows (2, 3), (4, 5) and (1, empty) go in through Append and Post, so the table's own events
    // compute them. The settings in `more` follow those of kTable.
    TfmProcess& OpenRows(const QStringList& more = {})
    {
        tMyExperiment experiment;
        // The formula over both inputs needs k at the first post: 2·3 + 0 = 6 and 4·5 + 0 = 20.
        experiment.TempData = {"k=0"};
        TfmProcess& w = Open(kPages, kTable + more, {}, experiment);
        for (const auto& [u, i] : {std::pair{QVariant(2), QVariant(3)}, {QVariant(4), QVariant(5)}, {QVariant(1), QVariant()}}) {
            Table().Append();
            Table().Fields(0).SetValue(u);
            if (i.isValid())
                Table().Fields(1).SetValue(i);
            Table().Post();
        }
        return w;
    }
    // Column `field` of every row; an empty cell as -1.
    std::vector<double> Column(int field)
    {
        std::vector<double> values;
        const tTableWalkGuard walk(Table());
        for (Table().First(); !Table().Eof(); Table().Next())
            values.push_back(Table().Fields(field).IsNull() ? -1 : Table().Fields(field).AsFloat());
        return values;
    }
    // Counts the recalculations the table's events start from here on.
    void CountPasses()
    {
        Passes = 0;
        // The handler already installed is called from inside the wrapper, so the recalculation
        // still runs and is merely counted.
        const tDataSetEvent kept = Table().AfterPost;
        Table().AfterPost = [this, kept](tMemTable& t) {
            ++Passes;
            kept(t);
        };
        // A delete goes through the same wrapper, so one edit and post plus one delete count as 2.
        Table().AfterDelete = Table().AfterPost;
    }
    int Passes = 0;
};

TEST_F(ProcessSourceDataTest, TypedSeparatorsBecomeOnePoint)
{
    TfmProcess& w = Open(kPages, kTable);
    w.show();
    // A comma turns into a point, a second separator is swallowed ("1.5" stays "1.5"), and a digit
    // passes unchanged.
    const struct {
        const char* value;
        char key;
        const char* typed;
    } cases[] = {{"1", ',', "1."}, {"1", '.', "1."}, {"1.5", ',', "1.5"}, {"1.5", '.', "1.5"}, {"1", '5', "15"}};
    for (tValueListEditor* list : {w.vleSource, w.vleTemp})
        for (const auto& c : cases) {
            SCOPED_TRACE(list->objectName().toStdString() + " " + c.value + " " + c.key);
            list->SetStrings({QStringLiteral("m,Масса=") + c.value});
            list->editItem(list->item(0, 1));
            auto* editor = qobject_cast<QLineEdit*>(list->indexWidget(list->model()->index(0, 1)));
            ASSERT_NE(editor, nullptr);
            // A key typed over a selection would replace the text. With the selection dropped and
            // the cursor at the end it is appended, so "1" and 5 give "15".
            editor->deselect();
            editor->end(false);
            QTest::keyClick(editor, c.key);
            EXPECT_EQ(editor->text(), c.typed);
            QTest::keyClick(editor, Qt::Key_Escape);
        }
}

TEST_F(ProcessSourceDataTest, AChangedValueRecomputesEveryRowFromItsInputsAndRecalculatesOnce)
{
    TfmProcess& w = OpenRows();
    // At the post the empty I left the formula over it empty.
    EXPECT_EQ(Column(2), (std::vector<double>{6, 20, -1}));
    CountPasses();
    w.vleTemp->SetValue(0, "1");
    EXPECT_EQ(Column(2), (std::vector<double>{7, 21, 1})) << "an empty input reads 0 in the pass";
    EXPECT_EQ(Column(3), (std::vector<double>{5, 9, 3})) << "formulas see inputs, never other formulas";
    // No recalculation per written cell, one at the end; the handlers are back.
    EXPECT_EQ(Passes, 0);
    // (7 + 21 + 1) / 3 = 9.667 in the format 0.###, so the footer follows the new cells although
    // the counting handler saw no post.
    EXPECT_EQ(w.dbgeTable->Columns().FooterText(0, 2), "9.667");
    Table().Edit();
    Table().Post();
    Table().Delete();
    EXPECT_EQ(Passes, 2);

    // A closed table: nothing.
    Table().Close();
    w.vleTemp->SetValue(0, "2");
    EXPECT_EQ(Passes, 2);
}

TEST_F(ProcessSourceDataTest, ALinkedColumnWaitsForItsCheckAndTheChooserOnlyActsOnOK)
{
    // LinkedColumn=2 ties the U·I + k column to the check. Its cells stay empty through the posts
    // and through the change of k.
    TfmProcess& w = OpenRows({"CheckValuesCount=1", "CheckValues0_Func=:U", "CheckValues0_LinkedColumn=2"});
    EXPECT_EQ(Column(2), (std::vector<double>{-1, -1, -1}));
    w.vleTemp->SetValue(0, "1");
    EXPECT_EQ(Column(2), (std::vector<double>{-1, -1, -1}));
    TfrProcessCheck* check = w.CheckFrames().at(0);
    check->edCheck->setText("4");
    check->edValue->setText("4");
    ASSERT_TRUE(check->IsAnsweredRight());
    // The k = 1 set while the column was held back is used now: 7, 21 and 1, not 6 and 20.
    EXPECT_EQ(Column(2), (std::vector<double>{7, 21, 1}));
    EXPECT_EQ(w.dbgeTable->Columns().FooterText(0, 2), "9.667");

    // The title button of the linearisation column: Cancel leaves the column, OK computes it.
    const int column = 4;
    // Both answers pick the same choice and differ only in the result code, so the result alone
    // decides whether the column is written.
    const auto choose = [](int result) {
        return [result](QDialog& dialog) {
            static_cast<TfmLinearization&>(dialog).cbLin->setCurrentIndex(0);
            return result;
        };
    };
    Prompts.AnswerDialog(choose(QDialog::Rejected));
    emit w.dbgeTable->TitleButtonClicked(column);
    EXPECT_EQ(Column(4), (std::vector<double>{-1, -1, -1}));
    Prompts.AnswerDialog(choose(QDialog::Accepted));
    emit w.dbgeTable->TitleButtonClicked(column);
    // The chosen function is U·10, taken from the U values 2, 4 and 1.
    EXPECT_EQ(Column(4), (std::vector<double>{20, 40, 10}));
}

} // namespace
