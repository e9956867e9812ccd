// Periodic measurements against the simulated hub: the interval question, the ticks and the
// table they fill, and the table window's own commands.
#include "main/ExperimentKit.h"

#include "main/BioFM.h"
#include "platform/DataGrid.h"
#include "platform/TextFile.h"
#include "services/StringTable.h"

#include <QTimer>
#include <QTreeWidget>

namespace {

// The tests call the timer's handler tmOnceTimer themselves, so ticks come exactly when a test
// wants them and no interval has to pass. Each tick that finds a checked sensor adds one row to
// the table in the fmBio window.
class PeriodicTest : public tMainHubFixture {
protected:
    // A directly attached sensor that always reads 12.5.
    std::unique_ptr<tTestMain> ConnectDirect()
    {
        // The simulated hub has no carrier line, so IgnoreCD=1 is what lets a directly attached
        // sensor be recognised.
        Home.Write(QStringLiteral("veltrana.cfg"),
                   QByteArrayLiteral("UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nIgnoreCD=1\r\nTimeout=0\r\n"));
        hubsim::tHubConfig config = hubsim::MakeConfig({"X001"}, true);
        config.Ports[0].Wave.Wave = hubsim::eWave::Constant;
        // Equal limits leave one possible reading, and one decimal is enough to send 12.5 without
        // rounding, so the tests can compare it exactly.
        config.Ports[0].Wave.Min = config.Ports[0].Wave.Max = 12.5;
        config.Ports[0].Decimals = 1;
        // The program purges its input after the status byte; data sent sooner than a loaded
        // machine gets there are purged and the tick reads nothing. A real sensor waits too.
        config.StreamDelayMs = 300;
        StartHubs({config});
        auto main = Make();
        main->acMeasureConnect->Execute();
        return main;
    }
    // Looks the table window up by object name among the main window's children; the result is
    // null when there is none, so tests assert it before relying on it.
    static TfmBio* Bio(TfmMain& main) { return main.findChild<TfmBio*>(QStringLiteral("fmBio")); }
    static QStringList FieldNames(const tMemTable& table)
    {
        QStringList names;
        for (int i = 0; i < table.FieldCount(); ++i)
            names << table.Fields(i).FieldName();
        return names;
    }
};

TEST_F(PeriodicTest, TwoTicksGiveNumberedRowsWithTheSensorsReading)
{
    auto main = ConnectDirect();
    ASSERT_EQ(main->FDevices.size(), 1u);
    ASSERT_TRUE(main->FindSensorWindow(0));
    // Opens the table window and lays out its columns but adds no row: the two rows counted below
    // both come from the ticks.
    main->acMeasureOnceExecute(nullptr);
    TfmBio* bio = Bio(*main);
    ASSERT_TRUE(bio);
    EXPECT_EQ(bio->Tag(), -4);
    EXPECT_TRUE(bio->isVisible());
    tMemTable& table = bio->jvmdTable;
    // The number and the time come first, then one column per sensor, named by its code and its
    // row.
    EXPECT_EQ(FieldNames(table), (QStringList{"Номер", "Время", "X001 #0"}));

    main->tmOnceTimer();
    main->tmOnceTimer();
    ASSERT_EQ(table.RecordCount(), 2);
    table.First();
    EXPECT_EQ(table.Fields(0).AsInteger(), 1);
    const QDateTime first = table.Fields(1).AsDateTime();
    EXPECT_DOUBLE_EQ(table.Fields(2).AsFloat(), 12.5);
    table.Next();
    EXPECT_EQ(table.Fields(0).AsInteger(), 2);
    // Not strictly later: two ticks in a row may fall within the same step of the clock.
    EXPECT_GE(table.Fields(1).AsDateTime(), first);
    EXPECT_DOUBLE_EQ(table.Fields(2).AsFloat(), 12.5);
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(PeriodicTest, NoCheckedSensorWarnsAndAnOpenWarningSwallowsTheNextTick)
{
    auto main = Make();
    int nested = 0;
    // The callback runs while the warning is still open, which makes the second tick nest inside
    // the first.
    Prompts.AnswerMessage(mbOK, [&] {
        // The timer fires while the box is open: that tick does nothing.
        main->tmOnceTimer();
        ++nested;
    });
    main->tmOnceTimer();
    EXPECT_EQ(nested, 1);
    // A nested tick that was not swallowed would have opened a second box and left a second
    // record.
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(15004));
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
    EXPECT_EQ(Bio(*main)->jvmdTable.RecordCount(), 0);
}

TEST_F(PeriodicTest, IntervalIsAskedUntilWholeSecondsAboveZero)
{
    auto main = Make();
    // 0, -1 and x are each refused and the question comes again; 5 is accepted, and the No then
    // answers whether to start.
    Prompts.AnswerInput(QStringLiteral("0")).AnswerInput(QStringLiteral("-1")).AnswerInput(QStringLiteral("x"));
    Prompts.AnswerInput(QStringLiteral("5")).AnswerMessage(mbNo);
    main->acMeasureOnceTimeoutExecute(nullptr);
    // The interval is kept, 5 s as 5000 ms, even though the No leaves the timer stopped.
    EXPECT_EQ(main->tmOnce->interval(), 5000);
    EXPECT_FALSE(main->tmOnce->isActive());
    EXPECT_FALSE(main->acMeasureOnceTimeout->Checked());
    const auto& records = Prompts.Records();
    // Four input questions and the closing yes-or-no box.
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records[0].Caption, QStringLiteral("Ввод данных"));
    EXPECT_EQ(records[0].Text, QStringLiteral("Введите период опроса датчиков, с :"));
    EXPECT_EQ(records[0].Initial, QStringLiteral("1"));
    EXPECT_EQ(records[4].CaptionId, 20003);
}

TEST_F(PeriodicTest, YesTicksAtOnceAndStartsTheTimerWhichCancelStops)
{
    auto main = ConnectDirect();
    Prompts.AnswerInput(QStringLiteral("2")).AnswerMessage(mbYes);
    main->acMeasureOnceTimeoutExecute(nullptr);
    EXPECT_TRUE(main->tmOnce->isActive());
    EXPECT_EQ(main->tmOnce->interval(), 2000);
    EXPECT_TRUE(main->acMeasureOnceTimeout->Checked());
    // This row comes from the command itself: the 2 s interval has not run out yet.
    EXPECT_EQ(Bio(*main)->jvmdTable.RecordCount(), 1);

    // An empty optional stands for a cancelled input box. The running timer is stopped and the
    // action loses its check mark.
    Prompts.AnswerInput(std::nullopt);
    main->acMeasureOnceTimeoutExecute(nullptr);
    EXPECT_FALSE(main->tmOnce->isActive());
    EXPECT_FALSE(main->acMeasureOnceTimeout->Checked());
}

TEST_F(PeriodicTest, ClearedTableRebuildsItsColumnsFromTheRowsCheckedThen)
{
    // Port 2 is left without a sensor, so the columns have a gap to deal with: the last sensor is
    // the third column but row 3.
    auto main = Connect({{"X001", "X001", "NULL", "X001"}});
    ASSERT_TRUE(main->FindSensorWindow(3));
    main->acMeasureOnceExecute(nullptr);
    TfmBio* bio = Bio(*main);
    EXPECT_EQ(FieldNames(bio->jvmdTable), (QStringList{"Номер", "Время", "X001 #0", "X001 #1", "X001 #3"}));
    // Ties each sensor column to its row in the sensor list: column 2 + i reads row FieldRows[i],
    // so column 4 reads row 3.
    EXPECT_EQ(bio->FieldRows, (std::vector<int>{0, 1, 3}));
    main->tmOnceTimer();
    ASSERT_EQ(bio->jvmdTable.RecordCount(), 1);
    // Every column got its own sensor's reading.
    for (int f = 2; f < 5; ++f)
        EXPECT_FALSE(bio->jvmdTable.Fields(f).IsNull()) << f;

    // Unchecking a sensor does not touch the table at once; the change is taken up only when an
    // empty table gets its next row.
    main->SetRowChecked(1, false);
    main->tmOnceTimer();
    EXPECT_EQ(bio->jvmdTable.FieldCount(), 5); // a table with rows keeps its columns
    // The enabled state is worked out in this handler, called by hand here with the clear action
    // as its sender. It has to run again after the clearing, or the old state would be read.
    bio->acTableDropRecordUpdate(bio->acTableClearTable);
    EXPECT_TRUE(bio->acTableClearTable->Enabled());
    bio->acTableClearTableExecute(nullptr);
    EXPECT_EQ(bio->jvmdTable.RecordCount(), 0);
    bio->acTableDropRecordUpdate(bio->acTableClearTable);
    EXPECT_FALSE(bio->acTableClearTable->Enabled());
    // The table is empty now, so this tick lays the columns out anew, without the unchecked row 1,
    // before adding its row.
    main->tmOnceTimer();
    EXPECT_EQ(FieldNames(bio->jvmdTable), (QStringList{"Номер", "Время", "X001 #0", "X001 #3"}));
    EXPECT_EQ(bio->jvmdTable.RecordCount(), 1);
}

TEST_F(PeriodicTest, TableExportsAsTextAndPictureAndDropsARow)
{
    auto main = Connect({{"X001"}});
    main->acMeasureOnceExecute(nullptr);
    main->tmOnceTimer();
    main->tmOnceTimer();
    TfmBio* bio = Bio(*main);
    // The extension is Excel's, but the contents are plain tab-separated text, which is why the
    // file can be read back as lines.
    const QString text = Home.Path(QStringLiteral("bio.xls"));
    Prompts.AnswerFile(text);
    bio->acTableExportTableExecute(nullptr);
    const QStringList lines = ReadTextFile(text);
    // The header line and one line for each of the two ticks.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Номер\tВремя\tX001 #0"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2\t")));
    EXPECT_EQ(Prompts.Records().back().File.Filter,
              QStringLiteral("Файлы Microsoft Excel (*.xls)|*.xls|Все файлы (*.*)|*.*"));

    const QString picture = Home.Path(QStringLiteral("bio.bmp"));
    Prompts.AnswerFile(picture);
    bio->acTableExportPictureExecute(nullptr);
    // A Windows bitmap file begins with the letters BM, so this shows that the picture was written
    // in that format.
    EXPECT_TRUE(ReadFileBytes(picture).startsWith("BM"));

    // One of the two rows goes, and the other stays.
    bio->acTableDropRecordExecute(nullptr);
    EXPECT_EQ(bio->jvmdTable.RecordCount(), 1);
}

} // namespace
