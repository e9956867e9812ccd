/*
 * Exercises how a window writes the point under its marker, or the points between two markers,
 * into the table of a process window. Each test sets a fake process window with chosen columns and
 * a write mode as the main window's process, calls WriteMarkerReadings and reads the table back.
 * The mode decides between editing a record, appending one and writing a whole range; the sensor
 * code and the curve's tag decide the columns. The fake also counts clears, recalculations and
 * showings, so side effects are checked along with the cells. Main.Process points at a local of
 * the test and has to be set again for every new fake.
 */
#include "support/WindowProbe.h"
#include "platform/Exception.h"
#include "support/FakeProcessWindow.h"
#include "windows/MarkerReadout.h"

#include <QComboBox>
#include <QCheckBox>
#include <QCoreApplication>

namespace {

// A curve of 12 points: X = 0.5 i, Y = 10 i.
tVectorSeriesView Curve(int tag = 0)
{
    std::vector<double> xs, ys;
    // The last index is 11, with X 5.5 and Y 110. Expected cells follow from the formula: a marker
    // at index 6 stands at X 3 and reads 60.
    for (int i = 0; i < 12; ++i) {
        xs.push_back(0.5 * i);
        ys.push_back(10.0 * i);
    }
    return tVectorSeriesView(xs, ys, tag);
}

class MarkerReadingsTest : public tWindowTest {
protected:
    tProbeWindow* Window(const QString& code = QStringLiteral("Q-717")) { return Open(1, code); }

    // Cell (record, field) of a table as a number, or "null".
    static QString Cell(tMemTable& table, int record, const QString& field)
    {
        // Record numbers in the table start at 1, while the tests count from 0. Reading a cell
        // also moves the current record, so a test that edits afterwards has to choose its record
        // again.
        table.SetRecNo(record + 1);
        tField& f = table.FieldByName(field);
        return f.IsNull() ? QStringLiteral("null") : QString::number(f.AsFloat());
    }
    static QStringList Column(tMemTable& table, const QString& field)
    {
        QStringList cells;
        for (int r = 0; r < table.RecordCount(); ++r)
            cells << Cell(table, r, field);
        return cells;
    }
    static void AddRecords(tMemTable& table, int count)
    {
        // Each record is posted without a value, so its cells are null and count as free for the
        // append and rewrite modes.
        for (int i = 0; i < count; ++i) {
            table.Append();
            table.Post();
        }
    }
};

TEST_F(MarkerReadingsTest, WithoutAProcessWindowEachPressRecordsThePoint)
{
    tProbeWindow* w = Window();
    const tVectorSeriesView line = Curve();
    // The first marker is the one whose point is recorded, as index and X; the second is the
    // reference. Pressing twice at the same point records it twice, as nothing filters out
    // duplicates.
    w->WriteMarkerReadings({5, 2.5}, {0, 0}, line, true);
    w->WriteMarkerReadings({5, 2.5}, {0, 0}, line, true);
    w->WriteMarkerReadings({3, 1.5}, {0, 0}, line, false);
    EXPECT_EQ(w->FMarkedPoints, (std::vector<int>{5, 5, 3}));
    EXPECT_EQ(Main.DataProcessCalls, 3) << "the processing command runs first, every time";
}

TEST_F(MarkerReadingsTest, EditWritesTheMarkerPointIntoTheCurrentRecord)
{
    tProbeWindow* w = Window();
    tFakeProcessWindow process(tProcessKind::Plain, {"_T_Q717", "_Q717", "_AMP_Q717"});
    process.Mode = int(tTableWriteMode::Edit);
    Main.Process = &process;
    AddRecords(process.Table(), 2);
    // Adding records leaves the last one current, and Edit writes into the current record, so the
    // first is chosen explicitly.
    process.Table().First();

    // The time cell gets the distance between the markers, 3.0 - 1.0 = 2, and not the X of the
    // point. The value cell gets the curve's Y at index 6, which is 60.
    w->WriteMarkerReadings({6, 3.0}, {2, 1.0}, Curve(), false);
    EXPECT_EQ(Cell(process.Table(), 0, "_T_Q717"), "2");
    EXPECT_EQ(Cell(process.Table(), 0, "_Q717"), "60");
    EXPECT_EQ(Cell(process.Table(), 0, "_AMP_Q717"), "null") << "amplitude only with both level markers";
    EXPECT_EQ(process.ShowCalls, 0) << "Show false leaves the window as it is";

    process.Table().First();
    // With one of the two levels missing there is no difference to write, so the amplitude stays
    // null.
    w->WriteMarkerReadings({6, 3.0}, {2, 1.0}, Curve(), true, 7.0, std::nullopt);
    EXPECT_EQ(Cell(process.Table(), 0, "_AMP_Q717"), "null");
    process.Table().First();
    // Both levels are given here, and the amplitude is their difference: 7.0 - 2.5 = 4.5.
    w->WriteMarkerReadings({6, 3.0}, {2, 1.0}, Curve(), true, 7.0, 2.5);
    EXPECT_EQ(Cell(process.Table(), 0, "_AMP_Q717"), "4.5");
    EXPECT_EQ(process.ShowCalls, 2);
    EXPECT_FALSE(process.ShownSecond);
}

TEST_F(MarkerReadingsTest, AppendFillsAnEmptyCellElseAddsARecord)
{
    tProbeWindow* w = Window();
    tFakeProcessWindow process(tProcessKind::Plain, {"_T_Q717", "_Q717"});
    process.Mode = int(tTableWriteMode::Append);
    Main.Process = &process;
    AddRecords(process.Table(), 1);

    w->WriteMarkerReadings({1, 0.5}, {0, 0}, Curve(), false);
    EXPECT_EQ(process.Table().RecordCount(), 1) << "the empty record is filled";
    // The only record now has a value in this column, so the second write has to add a record
    // instead of overwriting 10.
    w->WriteMarkerReadings({2, 1.0}, {0, 0}, Curve(), false);
    EXPECT_EQ(Column(process.Table(), "_Q717"), QStringList({"10", "20"}));
    EXPECT_EQ(Column(process.Table(), "_T_Q717"), QStringList({"0.5", "1"}));
}

TEST_F(MarkerReadingsTest, AppendWithoutColumnsWritesNothingAndFailuresAreLogged)
{
    tProbeWindow* w = Window();
    // Neither column belongs to Q717, so no record may be added, yet the window is shown because
    // the caller asked for it.
    tFakeProcessWindow process(tProcessKind::Plain, {"_T_X", "_X"});
    process.Mode = int(tTableWriteMode::Append);
    Main.Process = &process;
    w->WriteMarkerReadings({1, 0.5}, {0, 0}, Curve(), true);
    EXPECT_EQ(process.Table().RecordCount(), 0);
    EXPECT_EQ(process.ShowCalls, 1);

    tFakeProcessWindow failing(tProcessKind::Plain, {"_T_Q717", "_Q717"});
    failing.Mode = int(tTableWriteMode::Append);
    // Throwing before the post makes the write fail with the new record still being entered, which
    // is the state the append has to undo. In this mode the error ends in the log and does not
    // reach the caller.
    failing.Table().BeforePost = [](tMemTable&) { throw Exception(QStringLiteral("refused")); };
    Main.Process = &failing;
    EXPECT_NO_THROW(w->WriteMarkerReadings({1, 0.5}, {0, 0}, Curve(), true));
    EXPECT_TRUE(LogText().contains("refused"));
    EXPECT_EQ(failing.Table().State(), tDataSetState::Browse) << "no half-written record is left";
    EXPECT_EQ(failing.Table().RecordCount(), 0);
    EXPECT_EQ(failing.ShowCalls, 1) << "the window is still shown";
}

TEST_F(MarkerReadingsTest, ChannelsUseTheirOwnColumnsOrFallBack)
{
    tProbeWindow* w = Window(QStringLiteral("N757"));
    tFakeProcessWindow process(tProcessKind::Plain, {"_T_N757_1", "_N757_1", "_T_N757_2", "_N757_2"});
    process.Mode = int(tTableWriteMode::Append);
    Main.Process = &process;
    // The curve's tag is the channel number and picks the columns ending in "_2". The new record
    // leaves the cell of channel 1 null.
    w->WriteMarkerReadings({1, 0.5}, {0, 0}, Curve(2), false);
    EXPECT_EQ(Column(process.Table(), "_N757_2"), QStringList({"10"}));
    EXPECT_EQ(Column(process.Table(), "_N757_1"), QStringList({"null"}));

    // This table has no column per channel, so the same curve goes to the columns named by the
    // sensor code alone.
    tFakeProcessWindow plain(tProcessKind::Plain, {"_T_N757", "_N757"});
    plain.Mode = int(tTableWriteMode::Append);
    Main.Process = &plain;
    w->WriteMarkerReadings({3, 1.5}, {0, 0}, Curve(2), false);
    EXPECT_EQ(Column(plain.Table(), "_N757"), QStringList({"30"}));
}

TEST_F(MarkerReadingsTest, RewriteWritesThePointsBetweenTheMarkers)
{
    for (int mode : {int(tTableWriteMode::Rewrite), int(tTableWriteMode::RewriteAppend)}) {
        SCOPED_TRACE(mode);
        tProbeWindow* w = Window();
        tFakeProcessWindow process(tProcessKind::Plain, {"_T_Q717", "_Q717"});
        process.Mode = mode;
        Main.Process = &process;
        // Seven records match the seven points from index 4 to 10. RewriteAppend can therefore
        // fill the existing records without clearing, and both modes end with the same cells.
        AddRecords(process.Table(), 7);
        // Zeroed after the records are added, so that only recalculations from the bulk write are
        // counted.
        process.Recalculated = 0;

        w->WriteMarkerReadings({10, 5.0}, {4, 2.0}, Curve(), false);
        EXPECT_EQ(Column(process.Table(), "_Q717"), QStringList({"40", "50", "60", "70", "80", "90", "100"}));
        // Times count from the first point written: index 4 has X 2.0 and becomes 0, index 10 has
        // X 5.0 and becomes 3.
        EXPECT_EQ(Column(process.Table(), "_T_Q717"), QStringList({"0", "0.5", "1", "1.5", "2", "2.5", "3"}));
        EXPECT_EQ(process.ClearCalls, mode == int(tTableWriteMode::Rewrite) ? 1 : 0);
        // Recalculation is switched off once before the records are written and on once after
        // them, instead of running for each of the seven.
        EXPECT_EQ(process.GuardChanges, QList<bool>({false, true}));
        EXPECT_EQ(process.Recalculated, 1) << "the handler runs once, after the flag is back";
        EXPECT_FALSE(process.Table().ControlsDisabled());
        // A bulk write takes the table's handlers away for its duration. This one must be back
        // before the Delete below can show that it still recalculates.
        ASSERT_TRUE(process.Table().AfterDelete);
        process.Table().Delete();
        EXPECT_EQ(process.Recalculated, 2) << "after-delete is the remembered handler again";
    }
}

TEST_F(MarkerReadingsTest, RewriteClearsOnlyForTheFirstChannel)
{
    tProbeWindow* w = Window(QStringLiteral("N757"));
    tFakeProcessWindow process(tProcessKind::Plain, {"_T_N757_1", "_N757_1", "_T_N757_2", "_N757_2"});
    process.Mode = int(tTableWriteMode::Rewrite);
    Main.Process = &process;
    w->WriteMarkerReadings({2, 1.0}, {0, 0}, Curve(1), false);
    // Clearing again for channel 2 would wipe what channel 1 has just written. Its points go into
    // the same three records, beside those of the first channel.
    w->WriteMarkerReadings({2, 1.0}, {0, 0}, Curve(2), false);
    EXPECT_EQ(process.ClearCalls, 1);
    EXPECT_EQ(Column(process.Table(), "_N757_1"), QStringList({"0", "10", "20"}));
    EXPECT_EQ(Column(process.Table(), "_N757_2"), QStringList({"0", "10", "20"}));

    // Without the channel's columns the plain ones are rewritten from an emptied table.
    tFakeProcessWindow plain(tProcessKind::Plain, {"_T_N757", "_N757"});
    plain.Mode = int(tTableWriteMode::RewriteAppend);
    Main.Process = &plain;
    // Five records for two points: without the clear, three old records would remain below the new
    // ones.
    AddRecords(plain.Table(), 5);
    w->WriteMarkerReadings({1, 0.5}, {0, 0}, Curve(2), false);
    EXPECT_EQ(plain.ClearCalls, 1);
    EXPECT_EQ(Column(plain.Table(), "_N757"), QStringList({"0", "10"}));
}

TEST_F(MarkerReadingsTest, RewriteMultiFillsTheFirstFreeColumnPair)
{
    tProbeWindow* w = Window();
    // Both pairs start with the sensor's own column names and differ in the suffix, so one table
    // can hold several runs side by side.
    tFakeProcessWindow process(tProcessKind::Plain, {"_T_Q717_a", "_Q717_a", "_T_Q717_b", "_Q717_b"});
    process.Mode = int(tTableWriteMode::RewriteMulti);
    Main.Process = &process;

    w->WriteMarkerReadings({2, 1.0}, {0, 0}, Curve(), false); // empty table: first pair only
    EXPECT_EQ(Column(process.Table(), "_Q717_a"), QStringList({"0", "10", "20"}));
    EXPECT_EQ(Column(process.Table(), "_Q717_b"), QStringList({"null", "null", "null"}));

    // Points 3 and 4 fill two of the three existing records and the third keeps its null. The
    // times begin at 0 again, because each run counts from its own first point.
    w->WriteMarkerReadings({4, 2.0}, {3, 1.5}, Curve(), false); // filled: the next free pair, edited
    EXPECT_EQ(Column(process.Table(), "_Q717_b"), QStringList({"30", "40", "null"}));
    EXPECT_EQ(Column(process.Table(), "_T_Q717_b"), QStringList({"0", "0.5", "null"}));
    EXPECT_EQ(process.ClearCalls, 0);

    // Both markers stand on index 1, so the range is a single point and one record with 10 remains
    // after the clear.
    w->WriteMarkerReadings({1, 0.5}, {1, 0.5}, Curve(), false); // none free: cleared, begins again
    EXPECT_EQ(process.ClearCalls, 1);
    EXPECT_EQ(Column(process.Table(), "_Q717_a"), QStringList({"10"}));
    // One recalculation for each of the three writes, whether it added, edited or cleared records.
    EXPECT_EQ(process.Recalculated, 3);
    EXPECT_EQ(process.GuardChanges.last(), true);
}

TEST_F(MarkerReadingsTest, ATableErrorInABulkWriteRestoresEverythingAndIsRaised)
{
    tProbeWindow* w = Window();
    for (int mode : {2, 3, 4}) {
        SCOPED_TRACE(mode);
        tFakeProcessWindow process(tProcessKind::Plain, {"_T_Q717", "_Q717"});
        process.Mode = mode;
        Main.Process = &process;
        // The table is empty, so the write has to post new records and fails at the first one.
        process.Table().BeforePost = [](tMemTable&) { throw Exception(QStringLiteral("refused")); };
        // Unlike a failed append, which is only logged, an error in these modes reaches the
        // caller. Everything switched off for the write must be back on by then: the controls, the
        // recalculation flag and both table handlers.
        EXPECT_THROW(w->WriteMarkerReadings({3, 1.5}, {0, 0}, Curve(), false), Exception);
        EXPECT_FALSE(process.Table().ControlsDisabled());
        EXPECT_TRUE(process.RecalcOn);
        EXPECT_TRUE(process.Table().AfterPost);
        EXPECT_TRUE(process.Table().AfterDelete);
    }
}

TEST_F(MarkerReadingsTest, StaleIndicesAreNeverRead)
{
    tProbeWindow* w = Window();
    tFakeProcessWindow process(tProcessKind::Plain, {"_T_Q717", "_Q717"});
    process.Mode = int(tTableWriteMode::Rewrite);
    Main.Process = &process;
    // The curve ends at index 11, so the range from 10 to 40 is cut to its last two points, 100
    // and 110.
    w->WriteMarkerReadings({40, 20.0}, {10, 5.0}, Curve(), false);
    EXPECT_EQ(Column(process.Table(), "_Q717"), QStringList({"100", "110"}));
    process.Mode = int(tTableWriteMode::Append);
    // A single point beyond the end cannot be cut to a range, so nothing is appended and the two
    // records from before remain.
    EXPECT_NO_THROW(w->WriteMarkerReadings({40, 20.0}, {0, 0}, Curve(), false));
    EXPECT_EQ(process.Table().RecordCount(), 2);
}

TEST_F(MarkerReadingsTest, TwoTableKindsShowAndWriteTheirSecondTable)
{
    tProbeWindow* w = Window();
    tFakeProcessWindow spring(tProcessKind::Spring, {"_T_Q717", "_Q717"}, {"_T_Q717", "_Q717"});
    spring.Mode = int(tTableWriteMode::Append);
    Main.Process = &spring;
    // The third member of the second marker sends the reading to the second table here, where that
    // marker stands at index 1.
    w->WriteMarkerReadings({3, 1.5}, {1, 0.5, true}, Curve(), true);
    EXPECT_EQ(spring.Table().RecordCount(), 0);
    EXPECT_EQ(Column(*spring.Table2(), "_Q717"), QStringList({"30"}));
    EXPECT_TRUE(spring.ShownSecond);
    // The flag alone is not enough: with the second marker at index 0 and X 0 the reading goes to
    // the first table, and that is also the one shown.
    w->WriteMarkerReadings({3, 1.5}, {0, 0, true}, Curve(), true);
    EXPECT_EQ(Column(spring.Table(), "_Q717"), QStringList({"30"}));
    EXPECT_FALSE(spring.ShownSecond);

    tProbeWindow* bits = Open(2, QStringLiteral("R757"));
    tFakeProcessWindow ext(tProcessKind::Ext, {"_T_R757", "_R757"}, {"_T_R757", "_R757"});
    ext.Mode = int(tTableWriteMode::RewriteMulti);
    Main.Process = &ext;
    // The Ext kind writes to its second table without the flag. It also adds just the marker's
    // point, 20, although RewriteMulti on a plain window would write 0, 10 and 20.
    bits->WriteMarkerReadings({2, 1.0}, {0, 0}, Curve(), true);
    EXPECT_EQ(ext.Table().RecordCount(), 0);
    EXPECT_EQ(Column(*ext.Table2(), "_R757"), QStringList({"20"}));
    EXPECT_TRUE(ext.ShownSecond);
}

TEST_F(MarkerReadingsTest, AShownChooserWithoutSelectionAsksForACell)
{
    tProbeWindow* w = Window();
    tFakeProcessWindow process(tProcessKind::Plain, {"_T_Q717", "_Q717"});
    process.Mode = int(tTableWriteMode::Append);
    Main.Process = &process;
    w->cbChoose->show();
    // A visible chooser with no selection leaves the target cell open, so the write stops at the
    // message: no record is added and the window is not shown, even with Show true.
    w->cbChoose->setCurrentIndex(-1);
    Prompts.AnswerMessage(mbOK);
    w->WriteMarkerReadings({3, 1.5}, {0, 0}, Curve(), true);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Выберите ячейку таблицы для датчика."));
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
    EXPECT_EQ(process.Table().RecordCount(), 0);
    EXPECT_EQ(process.ShowCalls, 0);
}

TEST_F(MarkerReadingsTest, ChooserAndByPointsAnnounceThemselves)
{
    tProbeWindow* w = Window();
    // Messages from opening the window are dropped, so the list below starts with the chooser's
    // own.
    Bus.Clear();
    w->cbChoose->addItem(QStringLiteral("x"));
    w->cbChoose->show();
    w->UpdateChoose();
    // isHidden tells whether the widget itself was hidden; isVisible would also be false merely
    // because the window is not on screen.
    EXPECT_TRUE(w->cbChoose->isHidden());
    EXPECT_EQ(w->cbChoose->count(), 0);
    // The announcements are posted, not sent directly, so the bus holds them only after the event
    // loop has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(Bus.Ids(), QList<int>({WM_TABLE_COLUMN_CHANGED, WM_TABLE_COLUMN_CHANGED}));
    EXPECT_EQ(Bus.Messages()[0].Object, w);

    Bus.Clear();
    w->chMode->show();
    w->chMode->setTristate(true);
    for (Qt::CheckState state : {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked}) {
        w->chMode->setCheckState(state);
        // Setting the state in code does not emit clicked, so the signal is raised by hand to
        // stand for the user's press.
        QMetaObject::invokeMethod(w->chMode, "clicked", Q_ARG(bool, state == Qt::Checked));
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(Bus.Messages().size(), 3);
    QList<qintptr> params;
    for (const tAppMessage& m : Bus.Messages()) {
        EXPECT_EQ(m.Msg, WM_BY_POINTS_CHANGED);
        // WParam is the number the window was opened with, 1 here, which tells the receiver which
        // window changed.
        EXPECT_EQ(m.WParam, 1);
        params << m.LParam;
    }
    // LParam carries all three states, 0 for unchecked, 1 for checked and 2 for partially checked,
    // so a plain bool would lose the last. The loop below checks that packing and unpacking a
    // state gives it back.
    EXPECT_EQ(params, QList<qintptr>({0, 1, 2}));
    for (Qt::CheckState state : {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked})
        EXPECT_EQ(ByPointsState(ByPointsParam(state)), state);
}

} // namespace
