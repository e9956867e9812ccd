/*
 * Drives a tMemTable through edits, cursor moves, bookmarks and guards, and compares the state,
 * the records and the order of events it leaves. The fixture starts with three records, X = 1, 2,
 * 3, the cursor on the first, and handlers that write into one shared log. Scoped helpers matter
 * throughout: tTableWalkGuard switches the controls off and later returns to the starting record,
 * and tDetachedEvent takes a handler out for a while. The last tests build tables of their own for
 * field types, calculated fields and detached handlers.
 */
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/MemTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A table of X (float) and S (text) whose every event writes its name into a log.
class MemTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The separator is shared by the whole program, so it is saved here and put back in
        // TearDown.
        FSavedSeparator = DecimalSeparator();
        SetDecimalSeparator(QLatin1Char('.'));
        T.AddField("X", tFieldType::Float);
        T.AddField("S", tFieldType::String);
        T.Open();
        for (double x : {1.0, 2.0, 3.0}) {
            T.Append();
            T.FieldByName("X").SetAsFloat(x);
            T.Post();
        }
        // Filling and rewinding come before the handlers are set, so a test starts with an empty
        // log.
        T.First();
        const auto record = [this](const char* name) {
            return [this, name](tMemTable&) { Log.push_back(name); };
        };
        T.BeforeInsert = record("BeforeInsert");
        T.AfterInsert = record("AfterInsert");
        T.BeforeEdit = record("BeforeEdit");
        T.BeforePost = record("BeforePost");
        T.AfterPost = record("AfterPost");
        T.AfterDelete = record("AfterDelete");
        T.BeforeScroll = record("BeforeScroll");
        T.AfterScroll = record("AfterScroll");
        T.OnDataSetScrolled = record("Scrolled");
        T.OnDataSetChanged = record("DataSetChanged");
        T.OnStateChanged = record("StateChanged");
        // A null field means that the whole record changed, logged as "*"; Cancel of an edit
        // reports it so.
        T.OnRecordChanged = [this](tMemTable&, tField* f) {
            Log.push_back("RecordChanged(" + (f ? f->FieldName().toStdString() : std::string("*")) + ")");
        };
    }
    void TearDown() override { SetDecimalSeparator(FSavedSeparator); }

    // Reads X of every record and puts the cursor back through the guard. Call it in Browse: First
    // would post or cancel a pending edit. The walk also adds scroll events to the log.
    std::vector<double> Xs()
    {
        std::vector<double> xs;
        tTableWalkGuard walk(T);
        for (T.First(); !T.Eof(); T.Next())
            xs.push_back(T.FieldByName("X").IsNull() ? -1 : T.FieldByName("X").AsFloat());
        return xs;
    }

    tMemTable T;
    std::vector<std::string> Log;
    QChar FSavedSeparator;
};

// One scenario: Ops runs on the fresh three-record table, then the state and the log are compared,
// and the records too if the table ended in Browse.
struct tStateCase {
    const char* Name;
    std::function<void(tMemTable&)> Ops;
    tDataSetState State;
    std::vector<double> Records; // X of every record, -1 for null
    std::vector<std::string> Events;
};

TEST_F(MemTableTest, OperationsGiveStateRecordsAndEventsInOrder)
{
    const std::vector<tStateCase> cases = {
        {"append and post",
         [](tMemTable& t) {
             t.Append();
             t.FieldByName("X").SetAsFloat(4);
             t.Post();
         },
         tDataSetState::Browse,
         {1, 2, 3, 4},
         {"BeforeInsert", "BeforeScroll", "StateChanged", "AfterInsert", "AfterScroll", "RecordChanged(X)",
          "BeforePost", "StateChanged", "DataSetChanged", "AfterPost"}},
        {"insert goes before the current record",
         [](tMemTable& t) {
             // Next comes first and logs its own three scroll events; the insert then lands before
             // record 2, giving 1, 9, 2, 3.
             t.Next();
             t.Insert();
             t.FieldByName("X").SetAsFloat(9);
             t.Post();
         },
         tDataSetState::Browse,
         {1, 9, 2, 3},
         {"BeforeScroll", "Scrolled", "AfterScroll", "BeforeInsert", "BeforeScroll", "StateChanged",
          "AfterInsert", "AfterScroll", "RecordChanged(X)", "BeforePost", "StateChanged", "DataSetChanged",
          "AfterPost"}},
        {"moving off a modified record posts it",
         [](tMemTable& t) {
             t.Edit();
             t.FieldByName("X").SetAsString("7");
             // The post has to finish before the move starts, so its events stand ahead of the
             // scroll events.
             t.Next();
         },
         tDataSetState::Browse,
         {7, 2, 3},
         {"BeforeEdit", "StateChanged", "RecordChanged(X)", "BeforePost", "StateChanged", "DataSetChanged",
          "AfterPost", "BeforeScroll", "Scrolled", "AfterScroll"}},
        {"moving off an untouched insert cancels it",
         [](tMemTable& t) {
             t.Append();
             // Nothing was written, so leaving drops the new record without BeforePost or
             // AfterPost. The cancel puts the cursor back on record 1, and First then has nowhere
             // to move and logs no scroll.
             t.First();
         },
         tDataSetState::Browse,
         {1, 2, 3},
         {"BeforeInsert", "BeforeScroll", "StateChanged", "AfterInsert", "AfterScroll", "StateChanged"}},
        {"cancel of an edit restores the record",
         [](tMemTable& t) {
             t.Edit();
             t.FieldByName("X").Clear();
             t.Cancel();
         },
         tDataSetState::Browse,
         {1, 2, 3},
         {"BeforeEdit", "StateChanged", "RecordChanged(X)", "StateChanged", "RecordChanged(*)"}},
        {"delete leaves the cursor on the next record",
         [](tMemTable& t) { t.Delete(); },
         tDataSetState::Browse,
         {2, 3},
         {"BeforeScroll", "DataSetChanged", "AfterDelete", "AfterScroll"}},
        {"edit keeps the edit state until posted",
         [](tMemTable& t) {
             t.Edit();
             t.FieldByName("S").SetAsString("a");
         },
         tDataSetState::Edit,
         {1, 2, 3},
         {"BeforeEdit", "StateChanged", "RecordChanged(S)"}},
        {"controls off quiet the data-source events, not the data-set events",
         [](tMemTable& t) {
             // The calls nest: after two disables the first enable changes nothing, and the second
             // raises a single DataSetChanged in place of the events held back, which is why it
             // comes last.
             t.DisableControls();
             t.Edit();
             t.FieldByName("X").SetAsFloat(5);
             t.Post();
             t.Next();
             t.DisableControls();
             t.EnableControls();
             t.EnableControls();
         },
         tDataSetState::Browse,
         {5, 2, 3},
         {"BeforeEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll", "DataSetChanged"}},
    };
    for (const tStateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Restores the separator before SetUp saves it again; otherwise SetUp would save its own
        // dot as the program's separator.
        TearDown();
        T.Close();
        T.OnDataSetChanged = nullptr;
        // SetUp adds X and S again, and a repeated name raises.
        T.ClearFields();
        SetUp();
        // The handlers of the previous round were still attached while SetUp refilled the table,
        // so their entries are dropped here.
        Log.clear();
        c.Ops(T);
        EXPECT_EQ(T.State(), c.State);
        // Copied before Xs walks the table and logs more scrolls.
        const auto events = Log;
        EXPECT_EQ(events, c.Events);
        // In the case that ends in Edit, the walk would post the pending change and alter what is
        // being tested.
        if (T.State() == tDataSetState::Browse) {
            EXPECT_EQ(Xs(), c.Records);
        }
    }
}

TEST_F(MemTableTest, AbortInBeforeInsertAddsNothingAndReachesTheCaller)
{
    // Replaces the logging handler, so an empty log at the end shows that the abort came before
    // any scroll or state event.
    T.BeforeInsert = [](tMemTable&) { throw EAbort(); };
    EXPECT_THROW(T.Append(), EAbort);
    EXPECT_THROW(T.Insert(), EAbort);
    EXPECT_EQ(T.State(), tDataSetState::Browse);
    EXPECT_EQ(T.RecordCount(), 3);
    EXPECT_EQ(T.RecNo(), 1);
    EXPECT_TRUE(Log.empty());
}

TEST_F(MemTableTest, WritesOutsideEditOrInsertRaiseAndChangeNothing)
{
    EXPECT_THROW(T.FieldByName("X").SetAsFloat(10), Exception);
    EXPECT_THROW(T.FieldByName("S").SetAsString("x"), Exception);
    EXPECT_THROW(T.FieldByName("X").Clear(), Exception);
    EXPECT_EQ(T.FieldByName("X").AsFloat(), 1.0);
    // ReadOnly refuses the write even in Edit, and the refused write must not mark the record as
    // modified.
    T.FieldByName("X").ReadOnly = true;
    T.Edit();
    EXPECT_THROW(T.FieldByName("X").SetAsFloat(10), Exception);
    EXPECT_FALSE(T.Modified());
    T.Close();
    EXPECT_THROW(T.First(), Exception);
    EXPECT_THROW(T.AddField("X", tFieldType::Float), Exception) << "a repeated name, letter case ignored";
    EXPECT_THROW(T.AddField("x", tFieldType::Float), Exception);
}

TEST_F(MemTableTest, HandlerThrowingInPostLeavesTheRecordBeingEdited)
{
    T.BeforePost = [](tMemTable&) { throw Exception("refused"); };
    T.Append();
    T.FieldByName("X").SetAsFloat(4);
    EXPECT_THROW(T.Post(), Exception);
    EXPECT_EQ(T.State(), tDataSetState::Insert);
    EXPECT_EQ(T.FieldByName("X").AsFloat(), 4.0);
    EXPECT_THROW(T.First(), Exception) << "leaving a modified record posts it, and the post is refused";
    EXPECT_EQ(T.State(), tDataSetState::Insert);
    // Cancel runs no BeforePost, so it is the way out of a record whose post is refused; the
    // appended record goes with it.
    T.Cancel();
    EXPECT_EQ(T.RecordCount(), 3);

    // The walk guard still switches the controls back on when going back fails.
    T.Edit();
    T.FieldByName("X").SetAsFloat(8);
    {
        // At the end of this block the guard tries to go back, which posts the modified record and
        // is refused again. That exception must stay inside the destructor, since one leaving it
        // would end the program, and the controls must still come on.
        tTableWalkGuard walk(T);
        EXPECT_TRUE(T.ControlsDisabled());
    }
    EXPECT_FALSE(T.ControlsDisabled());
    EXPECT_EQ(T.State(), tDataSetState::Edit);
}

TEST_F(MemTableTest, AfterPostMayWalkAndRepostTheSameTable)
{
    // As the processing window does: recompute every row from AfterPost, with its own events off.
    int outer = 0;
    T.AfterPost = [&](tMemTable& t) {
        ++outer;
        // Without this, each Post in the loop would call the handler again and outer would pass 1.
        // It is declared before the walk guard and so destroyed after it: the cursor returns while
        // the handler is still detached.
        tDetachedEvent<tDataSetEvent> detach(t.AfterPost);
        tTableWalkGuard walk(t);
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.FieldByName("S").SetAsString(t.FieldByName("X").AsString() + "!");
            t.Post();
        }
    };
    T.Last();
    T.Edit();
    T.FieldByName("X").SetAsFloat(30);
    T.Post();
    EXPECT_EQ(outer, 1);
    EXPECT_TRUE(static_cast<bool>(T.AfterPost)) << "the detached handler is back";
    // The walk ended on the last record, the one it started from, so a cursor left at the end
    // would look the same here; the rows are checked through S.
    EXPECT_EQ(T.RecNo(), 3);
    EXPECT_EQ(T.FieldByName("S").AsString(), "30!");
    T.First();
    EXPECT_EQ(T.FieldByName("S").AsString(), "1!");
    EXPECT_EQ(T.State(), tDataSetState::Browse);
}

TEST_F(MemTableTest, BookmarkToADeletedRecordLandsOnTheNearest)
{
    T.Append();
    T.FieldByName("X").SetAsFloat(4);
    T.Post();
    T.SetRecNo(2);
    const tBookmark second = T.GetBookmark();
    T.Last();
    const tBookmark last = T.GetBookmark();
    T.First();
    // Record 2 moves from position 2 to position 3, so a bookmark that kept a position would now
    // land on X = 1.
    T.Insert(); // a new first record shifts every position
    T.FieldByName("X").SetAsFloat(0);
    T.Post();
    T.GotoBookmark(second);
    EXPECT_EQ(T.FieldByName("X").AsFloat(), 2.0) << "bookmarks follow the record, not the position";
    T.Delete();
    EXPECT_FALSE(T.BookmarkValid(second));
    // Moves away first, so that the next line has to find the place by the bookmark. The records
    // are now 0, 1, 3, 4, and the one after the deleted 2 is 3.
    T.First();
    T.GotoBookmark(second);
    EXPECT_EQ(T.FieldByName("X").AsFloat(), 3.0);
    T.GotoBookmark(last);
    T.Delete();
    T.First();
    T.GotoBookmark(last);
    EXPECT_EQ(T.FieldByName("X").AsFloat(), 3.0) << "the last record gone: the new last one";
    T.Clear();
    // With no records left there is nothing near the bookmark, and the call leaves the table empty
    // and at its end.
    EXPECT_NO_THROW(T.GotoBookmark(last));
    EXPECT_TRUE(T.Eof());
}

TEST_F(MemTableTest, EnableControlsFiresOneChangeOnlyWhenTheLastGuardEnds)
{
    {
        tTableWalkGuard outer(T);
        {
            tTableWalkGuard inner(T);
            for (T.First(); !T.Eof(); T.Next()) {
            }
        }
        // The inner guard has ended but the outer one still holds the controls off, so no
        // data-source event may have come yet.
        for (const std::string& event : Log)
            EXPECT_TRUE(event != "Scrolled" && event != "DataSetChanged") << event;
        T.Last();
    }
    EXPECT_EQ(T.RecNo(), 1) << "back on the record the walk started from";
    // Five moves change the record: 1 to 2, 2 to 3, back to 1 by the inner guard, 1 to 3 by Last,
    // and back to 1 by the outer guard. First on record 1 and the Next that runs into the end log
    // nothing.
    const std::vector<std::string> expected = {"BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll",
                                               "BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll",
                                               "BeforeScroll", "AfterScroll", "DataSetChanged"};
    EXPECT_EQ(Log, expected);
    // Were the count to fall below zero here, a later DisableControls would bring it back to zero
    // and leave the controls on.
    T.EnableControls(); // unbalanced: ignored
    EXPECT_FALSE(T.ControlsDisabled());
}

TEST_F(MemTableTest, WalkGuardRestoresOnTheExceptionPath)
{
    T.SetRecNo(2);
    try {
        // Unwinding destroys the guard before the catch is entered, so the cursor is back on
        // record 2 by then.
        tTableWalkGuard walk(T);
        T.Last();
        throw Exception("fails midway");
    } catch (const Exception&) {
    }
    EXPECT_EQ(T.RecNo(), 2);
    EXPECT_FALSE(T.ControlsDisabled());
}

TEST_F(MemTableTest, CursorFlagsOnEmptyAndFullTables)
{
    T.First();
    EXPECT_TRUE(T.Bof());
    EXPECT_FALSE(T.Eof());
    T.Next();
    T.Next();
    EXPECT_FALSE(T.Eof());
    // Standing on the last record is not yet the end: Eof turns true when a move tries to pass it,
    // and the cursor stays on record 3. MoveBy stops at the first record in the same way and sets
    // Bof.
    T.Next();
    EXPECT_TRUE(T.Eof());
    EXPECT_EQ(T.RecNo(), 3);
    T.MoveBy(-10);
    EXPECT_TRUE(T.Bof());
    EXPECT_EQ(T.RecNo(), 1);
    T.Clear();
    EXPECT_TRUE(T.Eof() && T.Bof());
    // Record numbers start at 1, so 0 means there is no current record; fields then read as null.
    EXPECT_EQ(T.RecNo(), 0);
    EXPECT_TRUE(T.FieldByName("X").IsNull());
    EXPECT_THROW(T.Delete(), Exception);
    T.Edit(); // an empty table: editing inserts
    EXPECT_EQ(T.State(), tDataSetState::Insert);
    // Moving away from such a record would cancel it instead.
    T.Post(); // an untouched insert posted explicitly is kept
    EXPECT_EQ(T.RecordCount(), 1);
    T.Post(); // outside Edit/Insert: nothing
    T.Close();
    T.Open();
    EXPECT_EQ(T.RecordCount(), 0) << "closing drops the records, the fields stay";
    EXPECT_EQ(T.FieldCount(), 2);
}

TEST_F(MemTableTest, SetAsStringReadsTheProgramsSeparator)
{
    struct tCase {
        QChar Separator;
        QString Text;
        bool Valid;
        bool Null;
        double Value;
    };
    // Blank text makes the field null, which reads as 0. A number must use the separator in force,
    // so "1,5" fails under a dot and "1.5" under a comma; spaces around it and an exponent are
    // accepted, "inf" and "nan" are not.
    const std::vector<tCase> cases = {
        {'.', "1.5", true, false, 1.5},    {'.', " -2 ", true, false, -2},   {'.', "", true, true, 0},
        {'.', "  ", true, true, 0},        {'.', "1,5", false, false, 0},    {'.', "abc", false, false, 0},
        {',', "1,5", true, false, 1.5},    {',', "1.5", false, false, 0},    {'.', "1e3", true, false, 1000},
        {'.', "inf", false, false, 0},     {'.', "nan", false, false, 0},
    };
    T.Edit();
    tField& x = T.FieldByName("X");
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString() + " with " + QString(c.Separator).toStdString());
        SetDecimalSeparator(c.Separator);
        // A value none of the texts gives: after a refused text it must still be there, and after
        // a valid one it must be gone.
        x.SetAsFloat(42);
        if (!c.Valid) {
            EXPECT_THROW(x.SetAsString(c.Text), EConvertError);
            EXPECT_EQ(x.AsFloat(), 42.0);
            continue;
        }
        x.SetAsString(c.Text);
        EXPECT_EQ(x.IsNull(), c.Null);
        EXPECT_EQ(x.AsFloat(), c.Value);
    }
    SetDecimalSeparator(',');
    x.SetAsFloat(2.25);
    EXPECT_EQ(x.AsString(), "2,25");
}

TEST(MemTableFields, TypesConvertAndAutoIncrementNumbers)
{
    tMemTable t;
    t.AddField("Id", tFieldType::AutoInc);
    t.AddField("N", tFieldType::Integer);
    // The size limits the text to three characters; a longer one is cut without an error, "abcdef"
    // to "abc".
    t.AddField("S", tFieldType::String, 3);
    t.AddField("When", tFieldType::DateTime);
    t.AddField("Pic", tFieldType::Blob);
    t.Open();
    for (int i = 0; i < 2; ++i) {
        t.Append();
        // Field names are found whatever their letter case, so "n" reaches N.
        t.FieldByName("n").SetAsString("12");
        t.FieldByName("S").SetAsString("abcdef");
        t.FieldByName("When").SetAsString("2026-12-14T10:20:30");
        t.FieldByName("Pic").SetAsBytes(QByteArray("\x01\x02", 2));
        t.Post();
    }
    // The cursor is on the second appended record, whose number follows 1 without the code setting
    // it.
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 2);
    EXPECT_EQ(t.FieldByName("N").AsFloat(), 12.0);
    EXPECT_EQ(t.FieldByName("S").AsString(), "abc");
    EXPECT_EQ(t.FieldByName("When").AsString(), "14.12.2026 10:20:30");
    EXPECT_EQ(t.FieldByName("Pic").AsBytes().size(), 2);
    EXPECT_EQ(t.FieldByName("Pic").DisplayText(), "(BLOB)");
    t.Edit();
    // An Integer field refuses a fraction and does not round it.
    EXPECT_THROW(t.FieldByName("N").SetAsString("1.5"), EConvertError);
    EXPECT_THROW(t.FieldByName("When").SetAsString("tomorrow"), EConvertError);
    EXPECT_THROW(t.FieldByName("missing"), Exception);
    // FindField answers an unknown name with null, where FieldByName raises.
    EXPECT_EQ(t.FindField("MISSING"), nullptr);
}

TEST(MemTableCalc, CalculatedFieldsAreWrittenBeforePostAndWhenARecordBecomesCurrent)
{
    tMemTable t;
    t.AddField("X", tFieldType::Float);
    // The last argument makes the field calculated: it takes writes from OnCalcFields and refuses
    // them elsewhere, even though the hook runs while the table is in Browse.
    t.AddField("X2", tFieldType::Float, 0, true);
    t.Open();
    t.Append();
    t.FieldByName("X").SetAsFloat(3);
    t.Post();
    t.Append();
    t.FieldByName("X").SetAsFloat(4);
    t.Post();
    int runs = 0;
    // Set after both records are posted, so runs counts from the move below: First goes from
    // record 2 to record 1 and calculates once, 3 * 2 = 6.
    t.OnCalcFields = [&](tMemTable& table) {
        ++runs;
        table.FieldByName("X2").SetAsFloat(table.FieldByName("X").AsFloat() * 2);
    };
    t.First();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(t.FieldByName("X2").AsFloat(), 6.0);
    EXPECT_EQ(t.State(), tDataSetState::Browse);
    EXPECT_THROW(t.FieldByName("X2").SetAsFloat(1), Exception) << "outside the hook a calculated field is guarded too";
    t.Edit();
    t.FieldByName("X").SetAsFloat(5);
    // The post runs the hook on the new X, so X2 becomes 5 * 2 = 10 without a move.
    t.Post();
    EXPECT_EQ(t.FieldByName("X2").AsFloat(), 10.0);
    // The hook may also write a stored field while editing; in Browse that is refused.
    t.OnCalcFields = [](tMemTable& table) { table.FieldByName("X").SetAsFloat(0); };
    // Record 2 becomes current in Browse, the hook tries to write the stored X, and its exception
    // reaches the caller of Next.
    EXPECT_THROW(t.Next(), Exception);
}

TEST(MemTableEvents, DetachedHandlerComesBackOnEveryPath)
{
    tMemTable t;
    int calls = 0;
    t.AfterPost = [&](tMemTable&) { ++calls; };
    try {
        // Takes the handler out of the event and keeps it in Saved until the scope ends, here by
        // the exception.
        tDetachedEvent<tDataSetEvent> detach(t.AfterPost);
        EXPECT_FALSE(static_cast<bool>(t.AfterPost));
        EXPECT_TRUE(static_cast<bool>(detach.Saved()));
        throw Exception("x");
    } catch (const Exception&) {
    }
    // Stops the test if the handler did not come back, since the next line calls it directly.
    ASSERT_TRUE(static_cast<bool>(t.AfterPost));
    t.AfterPost(t);
    EXPECT_EQ(calls, 1);
}

} // namespace
