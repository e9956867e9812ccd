#include "platform/Action.h"
#include "platform/DataGrid.h"
#include "platform/FormatSettings.h"
#include "platform/MemTable.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Series.h"
#include "processing/ChartPage.h"
#include "processing/ProcessWindowFixture.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace {

QStringList Fields(const QStringList& names)
{
    QStringList lines{QStringLiteral("FieldCount=%1").arg(names.size())};
    for (int n = 0; n < names.size(); ++n)
        lines << QStringLiteral("Field%1_Name=%2").arg(n).arg(names[n]) << QStringLiteral("Field%1_Type=FLOAT").arg(n)
              << QStringLiteral("Field%1_Visible=true").arg(n);
    return lines;
}

class ProcessEditingTest : public tProcessWindowFixture {
protected:
    // The open editor of a grid's view, or none.
    static QLineEdit* Editor(tDataGrid& grid)
    {
        for (QLineEdit* open : grid.View()->viewport()->findChildren<QLineEdit*>())
            if (!open->isHidden())
                return open;
        return nullptr;
    }
    // Opens the editor of a cell and puts `text` in it, as typed.
    static QLineEdit* StartTyping(tDataGrid& grid, int row, int column, const QString& text)
    {
        QTableView* view = grid.View();
        const QModelIndex index = view->model()->index(row, column);
        view->setCurrentIndex(index);
        view->edit(index);
        QLineEdit* editor = Editor(grid);
        if (editor)
            editor->setText(text);
        return editor;
    }
    // Hands an editor's text to the record without a key, as leaving the cell does.
    static void Commit(tDataGrid& grid, QLineEdit* editor)
    {
        QAbstractItemDelegate* delegate = grid.View()->itemDelegate();
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
    }
    static void Enter(QLineEdit* editor)
    {
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits Enter by a posted call, the grid's hook follows it.
        QCoreApplication::processEvents();
    }
    // Field `field` of every row of `table`; an empty cell as -1. Read without moving the cursor,
    // which would compute the statistics rows again.
    static std::vector<double> Column(const tMemTable& table, int field)
    {
        std::vector<double> values;
        for (int row = 0; row < table.RecordCount(); ++row) {
            const QVariant value = table.RowValue(row, field);
            values.push_back(value.isNull() ? -1 : value.toDouble());
        }
        return values;
    }
};

TEST_F(ProcessEditingTest, TheProcessingGridTakesTheSystemsSeparatorAndStoresARowOnEnterOrWhenLeft)
{
    TfmProcess& w = Open({"tsTable.TabVisible=true", "tsTable.Mode=Append"}, Fields({"U", "I", ":U*:I"}));
    w.show();
    Table().Append();
    Table().Fields(0).SetAsFloat(2);
    Table().Post();
    tDataGrid& grid = *w.dbgeTable;

    // The system's separator is ',' here: both keys type it.
    SetDecimalSeparator(u',');
    QLineEdit* editor = StartTyping(grid, 0, 1, "1");
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, ".5");
    EXPECT_EQ(editor->text(), "1,5");
    Enter(editor);
    EXPECT_EQ(Table().State(), tDataSetState::Browse) << "Enter stores the row";
    EXPECT_EQ(Column(Table(), 2), std::vector<double>{3});
    SetDecimalSeparator(u'.');

    // Enter in browse state does nothing.
    int posts = 0;
    const tDataSetEvent kept = Table().AfterPost;
    Table().AfterPost = [&](tMemTable& t) {
        ++posts;
        kept(t);
    };
    QTest::keyClick(grid.View(), Qt::Key_Return);
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(Table().RecordCount(), 1);

    // Leaving the grid stores the row being edited.
    auto* other = new QLineEdit(w.tsTable);
    other->show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    grid.View()->setFocus();
    editor = StartTyping(grid, 0, 0, "4");
    ASSERT_NE(editor, nullptr);
    Commit(grid, editor);
    EXPECT_EQ(Table().State(), tDataSetState::Edit);
    other->setFocus();
    EXPECT_EQ(Table().State(), tDataSetState::Browse);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(Column(Table(), 2), std::vector<double>{6});
}

const QStringList kStat = Fields({"A", ":A*2"}) + QStringList{"RecordCount=2", "Data0=1", "Data1=2"};

TEST_F(ProcessEditingTest, AnEditableStatisticsRowIsComputedByEnterAndByAPasteOnly)
{
    TfmProcess& w = Open({"tsStat.TabVisible=true", "Stat_Editable=true"}, Fields({"T"}), kStat);
    w.show();
    tDataGrid& grid = *w.dbgeStat;
    ASSERT_EQ(Stat().RecordCount(), 2);
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{-1, -1})) << "an editable table computes nothing on its own";

    QLineEdit* editor = StartTyping(grid, 0, 0, "4");
    ASSERT_NE(editor, nullptr);
    Enter(editor);
    EXPECT_EQ(Stat().State(), tDataSetState::Browse);
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{8, -1}));
    EXPECT_FALSE(grid.ReadOnly()) << "the editing option is back on";

    // Leaving the row with an arrow key stores it as typed.
    editor = StartTyping(grid, 0, 0, "5");
    Commit(grid, editor);
    QTest::keyClick(grid.View(), Qt::Key_Down);
    EXPECT_EQ(Stat().RecNo(), 2);
    EXPECT_EQ(Column(Stat(), 0), (std::vector<double>{5, 2}));
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{8, -1}));

    // A paste computes the row; a text that is no number is refused and the grid stays editable.
    grid.View()->setCurrentIndex(grid.View()->model()->index(1, 0));
    QGuiApplication::clipboard()->setText("abc");
    Prompts.AnswerMessage(mbOK);
    QTest::keyClick(grid.View(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(Prompts.MessageTexts()[0].contains("abc"));
    EXPECT_FALSE(grid.ReadOnly());
    EXPECT_EQ(Column(Stat(), 0), (std::vector<double>{5, 2}));
    QGuiApplication::clipboard()->setText("3");
    QTest::keyClick(grid.View(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Stat().State(), tDataSetState::Browse);
    EXPECT_EQ(Column(Stat(), 0), (std::vector<double>{5, 3}));
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{8, 6}));
    EXPECT_FALSE(grid.ReadOnly());
}

TEST_F(ProcessEditingTest, AStatisticsRowIsComputedWhenStoredAndWhenTheCursorLeavesIt)
{
    tMyExperiment experiment;
    experiment.TempData = {"K=1"};
    TfmProcess& w = Open({"tsTempData.TabVisible=true", "tsStat.TabVisible=true"}, Fields({"T"}),
                         Fields({"A", ":A+:K"}), experiment);
    w.show();
    // A row the program stores gets its formula columns.
    for (int a : {1, 2}) {
        Stat().Append();
        Stat().Fields(0).SetAsFloat(a);
        Stat().Post();
    }
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{2, 3}));

    // A changed intermediate value reaches a row when the cursor leaves it, not before.
    w.vleTemp->SetValue(0, "10");
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{2, 3}));
    Stat().First();
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{2, 12}));
    QTest::keyClick(w.dbgeStat->View(), Qt::Key_Down);
    EXPECT_EQ(Stat().RecNo(), 2);
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{11, 12}));

    // Enter in a grid that takes no typing computes the current row and stores it.
    w.vleTemp->SetValue(0, "20");
    QTest::keyClick(w.dbgeStat->View(), Qt::Key_Return);
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{11, 22}));
    EXPECT_EQ(Stat().State(), tDataSetState::Browse);

    // Enter on an empty statistics table adds no row.
    Stat().Clear();
    QTest::keyClick(w.dbgeStat->View(), Qt::Key_Return);
    EXPECT_EQ(Stat().RecordCount(), 0);
}

} // namespace

namespace {

TEST_F(ProcessEditingTest, EveryStatisticsRowAProgramWalkLeavesIsComputedAgain)
{
    tMyExperiment experiment;
    experiment.TempData = {"Q=1"};
    QStringList stat = Fields({"A", ":A+:Q"});
    stat << "FooterRowCount=1" << "Field0_FooterCount=1" << "Field0_Footer0_Type=AVG";
    TfmProcess& w = Open({"tsTempData.TabVisible=true", "tsTable.TabVisible=true", "tsStat.TabVisible=true",
                          "tsChart.TabVisible=true", "ChartCount=1", "ChartRecalc=0", "StartChartIndex=0",
                          "Chart0_Points_X=:Stat_Field0", "Chart0_Points_Y=:Stat_Field1"},
                         Fields({"T"}), stat, experiment);
    w.show();
    for (int a : {1, 2}) {
        Stat().Append();
        Stat().Fields(0).SetAsFloat(a);
        Stat().Post();
    }
    Table().Append();
    Table().Fields(0).SetAsFloat(1);
    Table().Post();
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{2, 3}));

    // Adding a row leaves row 2 by hand; the footers and the statistics chart walk past row 1.
    w.vleTemp->SetValue(0, "10");
    w.acTableAddStat->Execute();
    ASSERT_EQ(Stat().RecordCount(), 3);
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{11, 12, 10}));
    const chart::Series* points = w.ChartPage(0)->Points;
    // Row 3 has no A (no such variable when it was added): no point.
    ASSERT_EQ(points->count(), 2) << "one point per complete row, none twice";
    std::vector<double> ys;
    for (int p = 0; p < points->count(); ++p)
        ys.push_back(points->y(p));
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(ys, (std::vector<double>{11, 12})) << "the chart shows the rows as computed again";

    // A walk of the program's own stores nothing on its way, and every row it left afterwards.
    w.vleTemp->SetValue(0, "20");
    int posts = 0;
    {
        const tDetachedEvent<tDataSetEvent> kept(Stat().AfterPost);
        Stat().AfterPost = [&posts, &kept](tMemTable& table) {
            ++posts;
            kept.Saved()(table);
        };
        const tTableWalkGuard walk(Stat());
        for (Stat().First(); !Stat().Eof(); Stat().Next())
            EXPECT_EQ(posts, 0);
    }
    EXPECT_EQ(Column(Stat(), 1), (std::vector<double>{21, 22, 20}));
}

} // namespace
