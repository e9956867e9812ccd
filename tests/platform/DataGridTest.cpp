/*
 * Exercises an in-memory table, the item model over it, and a grid that adds footers, export, key
 * hooks and clipboard actions. Edits pass from the view or model into the table's current record
 * and are stored on post, while cursor moves travel both ways between table and view. The fixtures
 * share process-wide number formatting, so they save it, install a fixed formatter and point
 * separator, and restore both afterwards. Record numbers count from 1 but model rows from 0, so
 * record 3 is row 2. Changes made directly to grid columns are followed by Changed() where the
 * view has to pick them up.
 */
#include "platform/DataGrid.h"
#include "platform/DisplayFormat.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/MemTable.h"
#include "platform/MemTableModel.h"
#include "support/TestDir.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Stands in for the application's formatter: "0.0…" patterns give that many decimals, an empty
// one the general form.
QString TestFormatter(const QString& pattern, double value)
{
    // The decimals are the characters after the dot: "0.000" has size 5 and its dot at 1, giving 5
    // - 1 - 1 = 3. A pattern without a dot gives none.
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    QString text = pattern.isEmpty() ? QString::number(value, 'g', 15)
                                     : QString::number(value, 'f', dot < 0 ? 0 : int(pattern.size() - dot - 1));
    // QString::number writes a point whatever the settings are, so the current separator is put in
    // afterwards.
    return text.replace(QLatin1Char('.'), DecimalSeparator());
}

class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The formatter and separator are global; without saving them here, later tests would run
        // with this fixture's values.
        FSavedFormatter = FloatFormatter();
        FSavedSeparator = DecimalSeparator();
        SetFloatFormatter(TestFormatter);
        SetDecimalSeparator(QLatin1Char('.'));
    }
    void TearDown() override
    {
        SetFloatFormatter(FSavedFormatter);
        SetDecimalSeparator(FSavedSeparator);
    }

    // Fields named by `names`, one record per row, "" for null.
    void Fill(const QStringList& names, const std::vector<QStringList>& rows)
    {
        // Fields are defined before the table is opened, and each row is its own append and post.
        // The cursor ends on the first record, which the tests take as their starting point.
        for (const QString& name : names)
            Table.AddField(name, tFieldType::Float);
        Table.Open();
        for (const QStringList& row : rows) {
            Table.Append();
            for (int i = 0; i < row.size(); ++i)
                Table.Fields(i).SetAsString(row[i]);
            Table.Post();
        }
        Table.First();
    }

    tMemTable Table;
    tFloatFormatter FSavedFormatter;
    QChar FSavedSeparator;
};

using GridColumnsTest = GridFixture;

TEST_F(GridColumnsTest, FooterStatisticsByType)
{
    Fill({"X", "Y", "Z", "One"}, {{"1", "1", "", "5"}, {"2", "2", "", ""}, {"3", "3", "", ""}});
    // Parks the cursor away from both ends, so the later check can tell whether CalcFooters
    // restores it.
    Table.SetRecNo(2);
    tGridColumns columns;
    columns.BuildFromTable(Table);
    columns.SetFooterRowCount(3);
    // Each footer gives its text, its number pattern and its statistic type. The first footer's
    // type is not a computed statistic, so its text stays as a label.
    columns[0].Footers = {{"Среднее", "", "СРЕДНЕЕ"}, {"AVG", "0.0", "AVG"}};
    columns[1].Footers = {{"", "0.0", "AVG"}, {"", "0.000", "ERR_SQR"}, {"", "0.0", "AVG_1"}};
    columns[2].Footers = {{"", "0.0", "AVG"}, {"", "0.000", "ERR_SQR"}};
    columns[3].Footers = {{"", "", "AVG"}, {"", "0.00", "AVG_1"}, {"", "", "ERR_SQR"}};
    columns.CalcFooters(Table);

    EXPECT_EQ(columns.FooterText(0, 0), "Среднее") << "a label keeps its text";
    EXPECT_EQ(columns.FooterText(1, 0), "2.0");
    EXPECT_EQ(columns.FooterText(0, 1), "2.0");
    // For 1, 2, 3 the mean is 2 and the squared deviations sum to 2, so sqrt(2) / 3 = 0.471.
    EXPECT_EQ(columns.FooterText(1, 1), "0.471") << "sqrt(sum of squares) / n, not over n - 1";
    // The sum 6 divided by n - 1 = 2 gives 3.0.
    EXPECT_EQ(columns.FooterText(2, 1), "3.0") << "the sum over n - 1";
    EXPECT_EQ(columns.FooterText(0, 2), "0.0") << "all values null";
    EXPECT_EQ(columns.FooterText(1, 2), "0.000");
    EXPECT_EQ(columns.FooterText(0, 3), "5") << "one value: its mean, and 0 for the others";
    // With a single value n - 1 is zero, so the result is 0 instead of a division by zero.
    EXPECT_EQ(columns.FooterText(1, 3), "0.00");
    EXPECT_EQ(columns.FooterText(2, 3), "0");
    EXPECT_EQ(columns.FooterText(2, 2), "") << "no such footer";
    EXPECT_EQ(Table.RecNo(), 2) << "the cursor is back where it was";
    EXPECT_FALSE(Table.ControlsDisabled());

    // Only the listed types are computed; an empty table blanks them and keeps labels.
    columns[1].Footers[2].Text = "kept";
    Table.Clear();
    // AVG_1 is left out of the list, so its footer keeps the text set above even though the table
    // is now empty.
    columns.CalcFooters(Table, {"AVG", "ERR_SQR"});
    EXPECT_EQ(columns.FooterText(0, 0), "Среднее");
    EXPECT_EQ(columns.FooterText(0, 1), "");
    EXPECT_EQ(columns.FooterText(1, 1), "");
    EXPECT_EQ(columns.FooterText(2, 1), "kept");
}

TEST_F(GridColumnsTest, ExportWritesVisibleColumnsRecordsAndFootersWithoutAFinalLineEnd)
{
    Fill({"A", "Hidden", "B"}, {{"1", "9", "2"}, {"3", "9", "4"}});
    tDataGrid grid;
    grid.SetDataSet(&Table);
    grid.Columns()[1].Visible = false;
    grid.Columns().Changed();
    TestDir dir;
    grid.ExportToText(dir.Path("grid.txt"));
    // Cells are separated by tabs and lines by CRLF, with nothing after the last line. The hidden
    // column's 9s must not appear.
    EXPECT_EQ(dir.Read("grid.txt"), QByteArray("A\tB\r\n1\t2\r\n3\t4"));

    grid.Columns()[2].DisplayFormat = "0.00";
    grid.Columns().SetFooterRowCount(1);
    grid.Columns()[0].Footers = {{"Σ", "", "TEXT"}};
    // Column B has no footer, so its footer cell is empty, but the tab before it is still written
    // to keep the columns aligned.
    EXPECT_EQ(grid.ExportLines(), QStringList({"A\tB", "1\t2.00", "3\t4.00", "Σ\t"}));
    Table.Clear();
    EXPECT_EQ(grid.ExportLines(), QStringList({"A\tB", "Σ\t"}));
}

using MemTableModelTest = GridFixture;

TEST_F(MemTableModelTest, OneResetPerOuterEnableControlsAndNoneInside)
{
    Fill({"X"}, {{"1"}, {"2"}});
    tMemTableModel model(Table);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Disabling nests, so the first EnableControls below still leaves the table silent and the
    // second one releases it.
    Table.DisableControls();
    Table.DisableControls();
    Table.Append();
    Table.Fields(0).SetAsFloat(3);
    Table.Post();
    Table.Edit();
    Table.Fields(0).SetAsFloat(4);
    Table.Post();
    Table.EnableControls();
    EXPECT_EQ(resets.count(), 0);
    Table.EnableControls();
    EXPECT_EQ(resets.count(), 1);
    // The single reset stands for all the edits made while disabled, so no separate dataChanged is
    // due.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), "4");

    Table.Append(); // the new record is a row while it is being inserted
    EXPECT_EQ(model.rowCount(), 4);
    Table.Cancel();
    EXPECT_EQ(model.rowCount(), 3);
}

TEST_F(MemTableModelTest, EditingACellEditsTheRecordAndRefusesBadText)
{
    Fill({"X", "Y"}, {{"1", "2"}, {"3", "4"}});
    Table.Fields(0).DisplayFormat = "0.0";
    tMemTableModel model(Table);
    QStringList errors;
    model.OnEditError = [&](const QString& message) { errors << message; };
    // The display format shapes what is shown, while the edit role gives the plain value, so an
    // editor opens with "3" and not "3.0".
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), "3.0");
    EXPECT_EQ(model.data(model.index(1, 0), Qt::EditRole).toString(), "3");

    // Writing to a cell moves the table to that record and puts it in edit state; it is not posted
    // yet.
    EXPECT_TRUE(model.setData(model.index(1, 1), "4.5", Qt::EditRole));
    EXPECT_EQ(Table.State(), tDataSetState::Edit);
    EXPECT_EQ(Table.RecNo(), 2);
    // Refused text is reported through OnEditError and leaves the earlier 4.5 in the record, as
    // the check after Last() shows.
    EXPECT_FALSE(model.setData(model.index(1, 1), "abc", Qt::EditRole));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("abc"));
    EXPECT_TRUE(model.setData(model.index(0, 0), "", Qt::EditRole)) << "moving to row 0 posts row 1";
    Table.Post();
    Table.Last();
    EXPECT_EQ(Table.Fields(1).AsFloat(), 4.5);
    Table.First();
    // Empty text was stored as null, not as zero.
    EXPECT_TRUE(Table.Fields(0).IsNull());

    // A read-only field blocks just its own column; the model's flag below blocks the column that
    // was still editable.
    Table.Fields(1).ReadOnly = true;
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    model.SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

class DataGridTest : public GridFixture {
protected:
    void SetUp() override
    {
        // The base setup goes first, so the formatter is in place before the footers are
        // calculated.
        GridFixture::SetUp();
        Fill({"A", "B", "C"}, {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
        Grid.SetDataSet(&Table);
        Grid.Columns().SetFooterRowCount(2);
        for (int c = 0; c < 3; ++c)
            Grid.Columns()[c].Footers = {{"", "0.0", "AVG"}, {"", "0.000", "ERR_SQR"}};
        Grid.Columns().CalcFooters(Table);
        Grid.resize(220, 200);
        Grid.show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs geometry
        // checks on an unexposed window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
    }

    // A footer cell stands exactly under its header section, on the screen.
    void ExpectAligned(int column)
    {
        SCOPED_TRACE(column);
        QHeaderView* header = Grid.Header();
        const QPoint sectionLeft =
            header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(column), 0));
        for (int row = 0; row < 2; ++row) {
            const QRect cell = Grid.FooterCellRect(row, column);
            EXPECT_EQ(Grid.FooterStrip()->mapToGlobal(cell.topLeft()).x(), sectionLeft.x());
            EXPECT_EQ(cell.width(), header->sectionSize(column));
        }
    }

    // Grabs the strip afresh on each call and samples near the cell's left edge at mid-height, to
    // read the background colour.
    QColor FooterPixel(int row, int column)
    {
        const QImage image = Grid.FooterStrip()->grab().toImage();
        const QRect cell = Grid.FooterCellRect(row, column);
        return image.pixelColor(cell.left() + 2, cell.center().y());
    }

    // As a member of the derived fixture, the grid is destroyed before the base's Table, which it
    // displays.
    tDataGrid Grid;
};

TEST_F(DataGridTest, FootersFollowSectionResizeAndHorizontalScroll)
{
    // The mean of 2, 5 and 8.
    EXPECT_EQ(Grid.Columns().FooterText(0, 1), "5.0");
    // Two footer rows and one extra pixel.
    EXPECT_EQ(Grid.FooterStrip()->height(), 2 * Grid.FooterCellRect(0, 0).height() + 1);
    for (int c = 0; c < 3; ++c)
        ExpectAligned(c);
    EXPECT_EQ(FooterPixel(1, 0), QColor(Qt::yellow));

    Grid.Header()->resizeSection(0, 150);
    QCoreApplication::processEvents(); // the view lays out its scroll range when events flow
    ExpectAligned(1);
    EXPECT_EQ(Grid.FooterCellRect(0, 0).width(), 150);

    QScrollBar* bar = Grid.View()->horizontalScrollBar();
    // Scrolling proves nothing if the columns fit, so the test stops here unless there is a range
    // to scroll.
    ASSERT_GT(bar->maximum(), 0);
    const int before = Grid.FooterCellRect(0, 2).x();
    bar->setValue(bar->maximum());
    ExpectAligned(2);
    // Scrolling right moves the column left; this rules out alignment that passes because nothing
    // moved.
    EXPECT_LT(Grid.FooterCellRect(0, 2).x(), before);
    EXPECT_EQ(FooterPixel(0, 2), QColor(Qt::yellow)) << "repainted where the column now stands";

    Grid.Columns().SetFooterRowCount(0);
    Grid.Columns().Changed(tGridColumns::tChange::Footers);
    EXPECT_FALSE(Grid.FooterStrip()->isVisible());
    EXPECT_EQ(Grid.Model()->rowCount(), 3) << "footers are never rows of the model";
}

TEST_F(DataGridTest, ViewAndTableCursorFollowEachOther)
{
    // Both directions are checked: the table moves the view first, then the view moves the table.
    Table.SetRecNo(3);
    EXPECT_EQ(Grid.View()->currentIndex().row(), 2);
    Grid.View()->setCurrentIndex(Grid.Model()->index(0, 1));
    EXPECT_EQ(Table.RecNo(), 1);
    EXPECT_EQ(Grid.SelectedField(), &Table.FieldByName("B"));
    Grid.SetSelectedField(&Table.FieldByName("C"));
    EXPECT_EQ(Grid.View()->currentIndex().column(), 2);

    // A record whose post is refused keeps the cursor, and the view goes back to it.
    QStringList errors;
    Grid.Model()->OnEditError = [&](const QString& message) { errors << message; };
    // Moving to another row posts the pending edit, so a throwing BeforePost makes the move itself
    // fail. The message arrives through OnEditError instead of as an exception.
    Table.BeforePost = [](tMemTable&) { throw Exception("refused"); };
    Table.Edit();
    Table.Fields(0).SetAsFloat(10);
    Grid.View()->setCurrentIndex(Grid.Model()->index(2, 0));
    EXPECT_EQ(Table.RecNo(), 1);
    EXPECT_EQ(Grid.View()->currentIndex().row(), 0);
    EXPECT_EQ(errors, QStringList{"refused"});
    // Removes the hook and drops the pending edit, so the record is no longer waiting to be
    // posted.
    Table.BeforePost = nullptr;
    Table.Cancel();

    EXPECT_EQ(Grid.Header()->defaultAlignment(), Qt::AlignCenter);
    EXPECT_EQ(Grid.Model()->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(Grid.Model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_TRUE(Grid.Model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
}

TEST_F(DataGridTest, ReadOnlyColumnsAndTheWholeGrid)
{
    Grid.Columns()[0].ReadOnly = true;
    EXPECT_FALSE(Grid.Model()->flags(Grid.Model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(Grid.Model()->flags(Grid.Model()->index(0, 1)) & Qt::ItemIsEditable);
    // The grid-wide flag overrides column 1, which was editable a moment ago, and also removes the
    // view's edit triggers.
    Grid.SetReadOnly(true);
    EXPECT_FALSE(Grid.Model()->flags(Grid.Model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(Grid.View()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(DataGridTest, TitleButtonsReportClicksAndMultiLineTitlesBreakAtBars)
{
    QSignalSpy clicks(&Grid, &tDataGrid::TitleButtonClicked);
    Grid.Columns()[1].TitleButton = true;
    Grid.Columns()[0].Title = QStringLiteral("Время|t, с");
    Grid.Columns().Changed();
    const int oneLine = Grid.Header()->sizeHint().height();
    // Both sections are clicked, but just column 1 is a title button, so a single signal carrying
    // index 1 is expected.
    emit Grid.Header()->sectionClicked(0);
    emit Grid.Header()->sectionClicked(1);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 1);

    EXPECT_EQ(Grid.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Время|t, с");
    Grid.SetMultiTitle(true);
    // With multi-line titles on, the bar becomes a line break for display, and the header grows to
    // fit the extra line.
    EXPECT_EQ(Grid.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Время\nt, с");
    EXPECT_GT(Grid.Header()->sizeHint().height(), oneLine);
    // The text export writes the title as stored.
    EXPECT_TRUE(Grid.ExportLines().first().startsWith("Время|t, с\t"));
}

TEST_F(DataGridTest, KeyHooksSeeTypedAndReleasedKeysInTheViewAndInAnEditor)
{
    QStringList log;
    // The key is passed by reference, so the hook can change or clear it. It is logged first,
    // which is why the log shows "." where "," is typed.
    Grid.OnKeyPress = [&](QChar& key) {
        log << QString(key);
        if (key == u'.')
            key = u',';
        else if (key == u'x')
            key = QChar();
    };
    Grid.OnKeyUp = [&](int key, Qt::KeyboardModifiers modifiers) {
        if (key == Qt::Key_V && (modifiers & Qt::ControlModifier))
            log << "^V up";
    };
    QTableView* view = Grid.View();
    view->setCurrentIndex(Grid.Model()->index(0, 1));
    // A closed editor may remain a child of the viewport, hidden, until its deferred deletion, so
    // hidden ones are skipped.
    const auto editor = [view]() -> QLineEdit* {
        for (QLineEdit* open : view->viewport()->findChildren<QLineEdit*>())
            if (!open->isHidden())
                return open;
        return nullptr;
    };

    // A changed key in the view opens the editor with it; in the editor it is typed changed; a
    // cleared one is not typed.
    QTest::keyClicks(view, ".");
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), ",");
    QTest::keyClicks(editor(), "5x.");
    // Of "5x.", the 5 passes unchanged, x is cleared and the point becomes a comma, all added
    // after the first comma.
    EXPECT_EQ(editor()->text(), ",5,");

    // Enter reaches the hook once, after the editor's text is in the record.
    editor()->setText("6");
    // Replaces the hook with one that logs just Return, along with the field's value at that
    // moment. The text set above did not come from key presses, so it adds nothing to the log.
    Grid.OnKeyPress = [&](QChar& key) {
        if (key == QChar(13))
            log << QStringLiteral("enter %1").arg(Table.Fields(1).AsString());
    };
    QTest::keyClick(editor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor(), nullptr);
    // No editor is open now, so this Return reaches the hook through the view and gives the second
    // "enter 6".
    QTest::keyClick(view, Qt::Key_Return);
    Grid.SetReadOnly(true); // no paste: the key alone
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(log, (QStringList{".", "5", "x", ".", "enter 6", "enter 6", "^V up"}));
}

TEST_F(DataGridTest, PasteWritesTheClipboardsFirstCellIntoTheCurrentCellUnlessTheGridIsReadOnly)
{
    QStringList errors;
    Grid.Model()->OnEditError = [&](const QString& message) { errors << message; };
    QTableView* view = Grid.View();
    view->setCurrentIndex(Grid.Model()->index(1, 2));
    // Just the text before the first tab, 12.5, is pasted; the rest of the row and the second line
    // are ignored.
    QGuiApplication::clipboard()->setText("12.5\t3\r\n4");
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Table.RecNo(), 2);
    EXPECT_EQ(Table.Fields(2).AsFloat(), 12.5);

    QGuiApplication::clipboard()->setText("abc");
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(errors.size(), 1) << "a text that is no number is refused";
    EXPECT_EQ(Table.Fields(2).AsFloat(), 12.5);
    // Leaves edit state, so the Browse check below can show that the read-only paste did not even
    // begin an edit.
    Table.Post();

    Grid.SetReadOnly(true);
    QGuiApplication::clipboard()->setText("1");
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Table.State(), tDataSetState::Browse);
    EXPECT_EQ(Table.Fields(2).AsFloat(), 12.5);
}

TEST_F(DataGridTest, EditActionsCopyCutDeleteAndSelectTheSelectedCells)
{
    QTableView* view = Grid.View();
    QAbstractItemModel* model = Grid.Model();
    const auto select = [&](int row0, int col0, int row1, int col1) {
        view->selectionModel()->select(QItemSelection(model->index(row0, col0), model->index(row1, col1)),
                                       QItemSelectionModel::ClearAndSelect);
    };
    // Counts posts, to show that emptying several cells of one record is stored once.
    int posts = 0;
    Table.AfterPost = [&](tMemTable&) { ++posts; };

    // Off: the keys empty nothing.
    select(0, 0, 0, 0);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(Table.RowValue(0, 0), QVariant(1.0));

    Grid.SetEditActions(true);
    // A block of the first two rows, columns B and C; a cell the selection skips stays empty.
    select(0, 1, 1, 2);
    view->selectionModel()->select(model->index(0, 2), QItemSelectionModel::Deselect);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2\t\r\n5\t6"));

    // Cut copies, then empties the cells that take editing (C is read-only), a post per record.
    Grid.Columns()[2].ReadOnly = true;
    // Record 3 lies outside the selection, so finding the cursor there afterwards shows that it
    // was restored.
    Table.SetRecNo(3);
    select(0, 1, 1, 2);
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2\t3\r\n5\t6"));
    EXPECT_TRUE(Table.RowValue(0, 1).isNull());
    EXPECT_TRUE(Table.RowValue(1, 1).isNull());
    EXPECT_EQ(Table.RowValue(1, 2), QVariant(6.0));
    // Rows 0 and 1 each lose their B value, giving one post each.
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(Table.RecNo(), 3) << "the cursor comes back to where it was";

    // Ctrl+A selects every cell, Del empties the editable ones.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 9);
    QTest::keyClick(view, Qt::Key_Delete);
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(Table.RowValue(row, 0).isNull());
        // Column C starts as 3, 6, 9, which is 3 * row + 3, and being read-only it keeps those
        // values.
        EXPECT_EQ(Table.RowValue(row, 2), QVariant(3.0 * row + 3));
    }

    // A read-only grid copies but empties nothing.
    Table.AfterPost = nullptr;
    Grid.SetReadOnly(true);
    select(2, 2, 2, 2);
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("9"));
    EXPECT_EQ(Table.RowValue(2, 2), QVariant(9.0));
}

TEST_F(DataGridTest, ExitIsReportedWhenTheFocusLeavesTheGridAndItsEditors)
{
    // Focus can leave the grid just for another widget in the same window, so this test builds its
    // own window, which owns and deletes both children.
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* grid = new tDataGrid(&window);
    grid->move(0, 30);
    grid->SetDataSet(&Table);
    window.resize(300, 300);
    window.show();
    window.activateWindow();
    // Focus changes take effect in an active window, so the test cannot go on without one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int exits = 0;
    grid->OnExit = [&] { ++exits; };
    grid->View()->setFocus();
    const QModelIndex cell = grid->Model()->index(0, 0);
    grid->View()->setCurrentIndex(cell);
    // Opening the editor takes focus from the view, which must not count as leaving the grid.
    grid->View()->edit(cell);
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 0) << "the editor is part of the grid";
    other->setFocus();
    EXPECT_EQ(exits, 1);
}

TEST_F(DataGridTest, AFooterCellHookPaintsInPlaceOfTheGrid)
{
    // The hook is called per cell and replaces the grid's own painting, so cells it does not want
    // to change are passed to the default routine.
    Grid.OnDrawFooterCell = [&](QPainter& painter, const QRect& cell, int row, int column) {
        if (column == 1)
            painter.fillRect(cell, Qt::red);
        else
            Grid.DrawFooterCellDefault(painter, cell, row, column);
    };
    EXPECT_EQ(FooterPixel(0, 1), QColor(Qt::red));
    EXPECT_EQ(FooterPixel(0, 0), QColor(Qt::yellow));
}

} // namespace
