// The measurement run around the processing table and the dependency plot, and the run's own
// faults, against the simulated hub and test windows.
#include "main/ExperimentKit.h"

#include "device/Device.h"
#include "main/MeasureRun.h"
#include "platform/Exception.h"
#include "platform/MemTable.h"
#include "platform/WaitUntil.h"
#include "processing/ProcessSpringFM.h"
#include "services/StringTable.h"
#include "support/FakeDependencyWindow.h"
#include "support/FakeProcessWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <utility>

namespace {
// What happens in which order across the windows of one test.
QStringList* gJournal = nullptr;

// A sensor window that records its data and run calls; it may fail to start, and it may run a
// hook inside ParseData (a nested tick).
class tRunSensor : public tChartSensor {
public:
    using tChartSensor::tChartSensor;
    int Parses = 0;
    int Depth = 0;
    int MaxDepth = 0;
    QByteArray Bytes;
    bool FailStart = false;
    std::function<void()> InParse;

    void ParseData(std::vector<unsigned char>& data) override
    {
        ++Parses;
        MaxDepth = std::max(MaxDepth, ++Depth);
        Bytes.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
        if (InParse)
            InParse();
        --Depth;
    }
    void OnStart() override
    {
        if (gJournal)
            gJournal->append(QStringLiteral("start %1").arg(Tag()));
        if (FailStart)
            throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
        TfmDatMeasureMDI::OnStart();
    }
    void OnStop() override
    {
        if (gJournal)
            gJournal->append(QStringLiteral("stop %1").arg(Tag()));
        TfmDatMeasureMDI::OnStop();
    }
};

class RunFeedTest : public tMainHubFixture {
protected:
    RunFeedTest()
    {
        gJournal = &Journal;
        Classes.Register(QStringLiteral("TfmUnknown"), [](IMainServices* main) {
            return std::make_unique<tRunSensor>(main);
        });
    }
    ~RunFeedTest() override { gJournal = nullptr; }

    static tRunSensor* Sensor(TfmMain& main, int row) { return dynamic_cast<tRunSensor*>(main.FindSensorWindow(row)); }

    bool Recorded(int hub, const QByteArray& text) const
    {
        for (const auto& record : Hubs[static_cast<size_t>(hub)]->Records())
            if (record.Text().startsWith(text))
                return true;
        return false;
    }

    // Experiment 3 with the X001 sensor, the one the chooser picks.
    tMyExperiment& ChooseX001Experiment()
    {
        tMyExperiment& e = DataModule.Experiments()[3];
        e.ID = 3;
        tMySensor sensor;
        sensor.Name = QStringLiteral("X001");
        e.Sensors.push_back(sensor);
        TfmMain::SetExperimentChooser([](TfmMain&) { return 3; });
        return e;
    }

    // Connects until the windows opened without a word. On a busy machine the simulated hub's
    // thread can run so late that a window's first questions time out at the connection ("MAX_FREQ=?"
    // answered empty), which is no part of what a test of the run looks at: such a connection is
    // made again. One that never goes through cleanly still fails the test.
    std::unique_ptr<tTestMain> ConnectCleanly(const QList<QList<QByteArray>>& hubs)
    {
        constexpr int kAttempts = 3;
        constexpr int kBoxesOfADisturbedConnection = 16;
        for (int attempt = 1;; ++attempt) {
            for (int i = 0; i < kBoxesOfADisturbedConnection; ++i)
                Prompts.AnswerMessage(mbOK);
            auto main = Connect(hubs);
            const QStringList said = Prompts.MessageTexts();
            Prompts.Clear();
            if (said.isEmpty())
                return main;
            if (attempt == kAttempts) {
                ADD_FAILURE() << "every connection was disturbed: " << said.join(u'|').toStdString();
                return main;
            }
            std::fprintf(stderr, "Connection %d was disturbed, connecting again: %s\n", attempt, qPrintable(said.join(u'|')));
            main.reset();
            Hubs.clear();
        }
    }

    void Start(tTestMain& main)
    {
        main.alMain->UpdateAll();
        ASSERT_TRUE(main.acMeasureStart->Enabled());
        main.acMeasureStart->Execute();
    }

    QStringList Journal;
};

TEST(ChannelMaskTest, OnlyPortsZeroToSevenAreStarted)
{
    std::vector<int> notStarted;
    EXPECT_EQ(BuildChannelMasks({41}, {7, 8, 40}, &notStarted), std::vector<int>{0x80});
    EXPECT_EQ(notStarted, (std::vector<int>{8, 40}));
    // A device whose checked ports are all above 7 gets no mask and is not started.
    notStarted.clear();
    EXPECT_EQ(BuildChannelMasks({4, 12}, {1, 13}, &notStarted), (std::vector<int>{2, 0}));
    EXPECT_EQ(notStarted, std::vector<int>{13});
}

TEST_F(RunFeedTest, ABadFrameStopsTheRunBeforeAnythingOfItsTickIsParsed)
{
    auto main = ConnectCleanly({{"X001"}});
    Hubs[0]->AddFault({hubsim::tFault::eKind::FrameNoTail, {}, 1});
    Prompts.AnswerMessage(mbOK);
    Start(*main);
    EXPECT_TRUE(WaitUntil([&] { return !main->acMeasureStop->Enabled(); }, 3000, main.get()));
    EXPECT_EQ(Prompts.MessageTexts(), QStringList{LoadStr(10004)});
    EXPECT_TRUE(LogText().contains(QStringLiteral("size = ")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("0xFE ")));
    EXPECT_EQ(Sensor(*main, 0)->Parses, 0);
    EXPECT_TRUE(main->cbMode->isEnabled());
}

TEST_F(RunFeedTest, FramesOfOneTickReachTheWindowInOneCallAndTicksNeverNest)
{
    auto main = Connect({{"X001"}});
    tRunSensor* sensor = Sensor(*main, 0);
    ASSERT_NE(sensor, nullptr);
    Start(*main);
    ASSERT_TRUE(WaitUntil([&] { return main->tmStartTime->isActive(); }, 3000, main.get()));
    tDevice* device = main->FDevices.front().get();
    // No events run meanwhile: the frames wait in the queue for the next tick.
    for (int waited = 0; waited < 3000 && device->GetPacketCount() < 2; waited += 10)
        QThread::msleep(10);
    ASSERT_GE(device->GetPacketCount(), 2);
    const int before = sensor->Parses;
    // The window's work pumps messages: a tick that fires then must not run inside this one.
    bool nested = false;
    sensor->InParse = [&] {
        if (std::exchange(nested, true))
            return;
        for (int waited = 0; waited < 3000 && device->GetPacketCount() < 1; waited += 10)
            QThread::msleep(10);
        main->tmStartTimeTimer();
    };
    main->tmStartTimeTimer();
    EXPECT_EQ(sensor->Parses, before + 1);
    EXPECT_EQ(sensor->MaxDepth, 1);
    sensor->InParse = nullptr;
    main->acMeasureStop->Execute();
}

TEST_F(RunFeedTest, ADirectSensorStreamsRawAndStops)
{
    Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nIgnoreCD=1\r\n"));
    auto main = Connect({{"X001"}}, true);
    tRunSensor* sensor = Sensor(*main, 0);
    ASSERT_NE(sensor, nullptr);
    Start(*main);
    EXPECT_TRUE(WaitUntil([&] { return !sensor->Bytes.isEmpty(); }, 5000, main.get()));
    main->acMeasureStop->Execute();
    EXPECT_TRUE(Hubs[0]->WaitForRecords(1, 1000));
    EXPECT_TRUE(WaitUntil([&] {
        for (const auto& record : Hubs[0]->Records())
            if (record.Bytes == QByteArray("T", 2))
                return true;
        return false;
    }, 2000));
    EXPECT_FALSE(main->FDevices.front()->IsMeasuring());
}

TEST_F(RunFeedTest, AWindowThatCannotStartUndoesTheStart)
{
    auto main = Connect({{"X001", "X001"}});
    Sensor(*main, 0)->FailStart = true;
    Sensor(*main, 1)->FailStart = false;
    tFakeDependencyWindow dependency(true);
    main->acDataPreProcessExecute(nullptr);
    Prompts.AnswerMessage(mbOK);
    Start(*main);
    EXPECT_EQ(Prompts.MessageTexts(), QStringList{QStringLiteral("'x' is not a valid integer value")});
    EXPECT_FALSE(main->acMeasureStop->Enabled());
    EXPECT_TRUE(main->cbMode->isEnabled());
    EXPECT_FALSE(Recorded(0, "START"));
    // Every window that got OnStart got OnStop again; so did the dependency plot.
    for (int row : {0, 1})
        EXPECT_EQ(Journal.count(QStringLiteral("start %1").arg(row)), Journal.count(QStringLiteral("stop %1").arg(row))) << row;
    EXPECT_EQ(dependency.Starts, 1);
    EXPECT_EQ(dependency.Stops, 1);
    main->FPreProcessForm = nullptr;
}

TEST_F(RunFeedTest, TheDependencyPlotStartsBeforeTheDevicesAndStopsAfterTheWindows)
{
    auto main = Connect({{"X001"}});
    tFakeDependencyWindow dependency(false);
    dependency.OnStartHook = [&] { Journal << (Recorded(0, "START") ? "plot after START" : "plot start"); };
    dependency.OnStopHook = [&] { Journal << QStringLiteral("plot stop"); };
    main->acDataPreProcessExecute(nullptr);
    Start(*main);
    ASSERT_TRUE(main->acMeasureStop->Enabled());
    main->acMeasureStop->Execute();
    EXPECT_EQ(Journal, QStringList({"plot start", "start 0", "stop 0", "plot stop"}));
    main->FPreProcessForm = nullptr;
}

// The processing window of a chosen experiment, handed to the main window by the creator.
class ProcessRunTest : public RunFeedTest {
protected:
    std::unique_ptr<tTestMain> Prepare(const QString& useAutoAdd)
    {
        auto main = Connect({{"X001"}});
        ChooseX001Experiment().Process = {QStringLiteral("UseAutoAdd=") + useAutoAdd};
        TfmMain::SetProcessCreator([this](TfmMain&, const tMyExperiment&) { return &Process; });
        main->acMeasureChooseExperimentExecute(nullptr);
        Process.Widget.show();
        return main;
    }
    void TearDown() override
    {
        // The fake owns its form: the main window must not free it.
        if (Main)
            Main->FProcessForm = nullptr;
        RunFeedTest::TearDown();
    }
    tFakeProcessWindow Process{tProcessKind::Plain, {QStringLiteral("A")}};
    std::unique_ptr<tTestMain> Main;
};

TEST_F(ProcessRunTest, AnAutoAddRunTakesTheTableAndGivesItBackAtTheStop)
{
    Main = Prepare(QStringLiteral("true"));
    tMemTable& table = Process.Table();
    table.Append();
    table.Post();
    ASSERT_EQ(Process.Recalculated, 1);
    Prompts.AnswerMessage(mbYes);
    Start(*Main);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Очистить таблицу накопленных данных?"));
    EXPECT_EQ(Process.ClearCalls, 1);
    EXPECT_EQ(Process.RefreshCalls, 1);
    // Rows written during the run run no handler.
    table.Append();
    table.Post();
    table.Append();
    table.Post();
    EXPECT_EQ(Process.Recalculated, 1);
    Main->acMeasureStop->Execute();
    // The kept handler once, then the deletion of the last row through it again.
    EXPECT_EQ(Process.Recalculated, 3);
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(Process.GuardChanges, QList<bool>({false, true}));
    EXPECT_EQ(Process.RefreshCalls, 2);
    EXPECT_TRUE(Process.Widget.isVisible());
}

TEST_F(ProcessRunTest, TheProcessingCommandNeedsAPageToShow)
{
    Main = Prepare(QStringLiteral("TRUE"));
    Process.Widget.hide();
    Main->alMain->UpdateAll();
    EXPECT_TRUE(Main->acDataProcess->Enabled());
    EXPECT_EQ(Main->ProcessWindow(), &Process);
    Main->acDataProcess->Execute();
    EXPECT_TRUE(Process.Widget.isVisible());
    Process.VisiblePages = 0;
    Main->alMain->UpdateAll();
    EXPECT_FALSE(Main->acDataProcess->Enabled());
    // The dependency-plot command wants UsePreProcess in the experiment's Measure list.
    EXPECT_FALSE(Main->acDataPreProcess->Enabled());
    DataModule.Experiments()[3].Measure = {QStringLiteral("usepreprocess=true")};
    Main->alMain->UpdateAll();
    EXPECT_TRUE(Main->acDataPreProcess->Enabled());
}

TEST_F(ProcessRunTest, WithoutAutoAddTheWindowIsHiddenAndKeepsItsHandlers)
{
    Main = Prepare(QStringLiteral("FALSE"));
    Start(*Main);
    EXPECT_FALSE(Process.Widget.isVisible());
    Process.Table().Append();
    Process.Table().Post();
    EXPECT_EQ(Process.Recalculated, 1);
    Main->acMeasureStop->Execute();
    EXPECT_TRUE(Process.GuardChanges.isEmpty());
    EXPECT_EQ(Process.RefreshCalls, 2);
}

TEST_F(RunFeedTest, TheRunStartClearsBothTablesOfASecondTableWindow)
{
    auto main = Connect({{"X001"}});
    tMyExperiment& e = ChooseX001Experiment();
    e.Process = {"tsTable.TabVisible=true", "tsTable2.TabVisible=true", "tsTable.Mode=Append"};
    e.Table = {"FieldCount=1", "Field0_Name=A", "Field0_Type=FLOAT", "Field0_Visible=true"};
    TfmMain::SetProcessCreator([](TfmMain& owner, const tMyExperiment& experiment) -> IProcessWindow* {
        auto window = std::make_unique<TfmProcessSpring>(&owner, &owner);
        window->InitExperiment(experiment);
        return window.release();
    });
    main->acMeasureChooseExperimentExecute(nullptr);
    auto* spring = qobject_cast<TfmProcessSpring*>(main->FProcessForm.data());
    ASSERT_NE(spring, nullptr);
    for (tMemTable* table : {&spring->jvmdTable, &spring->jvmdTable1}) {
        table->Append();
        table->Post();
    }
    Prompts.AnswerMessage(mbYes);
    Start(*main);
    EXPECT_EQ(spring->jvmdTable.RecordCount(), 0);
    EXPECT_EQ(spring->jvmdTable1.RecordCount(), 0);
    main->acMeasureStop->Execute();
}

TEST_F(ProcessRunTest, AFailedStartGivesTheTableBackUntouched)
{
    Main = Prepare(QStringLiteral("TRUE"));
    Sensor(*Main, 0)->FailStart = true;
    Prompts.AnswerMessage(mbOK);
    Start(*Main);
    Process.Table().Append();
    Process.Table().Post();
    EXPECT_EQ(Process.Recalculated, 1);
    EXPECT_EQ(Process.GuardChanges, QList<bool>({false, true}));
    EXPECT_EQ(Process.Table().RecordCount(), 1);
}

// The feed of modes 4 and 5 into a template dependency plot.
class FeedTest : public RunFeedTest {
protected:
    tFakeDependencyWindow Plot{true};
};

TEST_F(FeedTest, OneSensorAgainstAnotherAndEverySeriesInPercent)
{
    auto main = Make();
    tChartSensor* x = AddSensor(*main, 0, QStringLiteral("X001"));
    tChartSensor* y = AddSensor(*main, 1, QStringLiteral("X002"));
    x->Values[0] = 3;
    y->Values[0] = 4;
    chart::Series& line0 = *Plot.Chart->series(QStringLiteral("Line0"));
    main->FSensorX = 0;
    main->FSensorY = 1;
    main->FeedDependency(*x, Plot, 4);
    main->FeedDependency(*y, Plot, 4); // mode 4 feeds from the abscissa's window only
    ASSERT_EQ(line0.count(), 1);
    EXPECT_DOUBLE_EQ(line0.x(0), 3);
    EXPECT_DOUBLE_EQ(line0.y(0), 4);
    EXPECT_EQ(Plot.StatusUpdates, 1);

    // Mode 5: the ordinate's window moves the last point along.
    y->Values[0] = 6;
    main->FeedDependency(*y, Plot, 5);
    ASSERT_EQ(line0.count(), 1);
    EXPECT_DOUBLE_EQ(line0.y(0), 6);

    // Every series: 20 on a range of 10 .. 30 is 50 %; a window without a value adds nothing.
    line0.clear();
    line0.setTag(1);
    chart::Series& line2 = Plot.Chart->addSeries(QStringLiteral("Line2"));
    line2.setTag(1 + 256);
    Plot.AddLabel(1, 10, 30);
    y->Values[0] = 20;
    main->FSensorY = -10;
    main->FeedDependency(*x, Plot, 4);
    ASSERT_EQ(line0.count(), 1);
    EXPECT_DOUBLE_EQ(line0.y(0), 50);
    EXPECT_EQ(line2.count(), 0);
    // Without a label the range is 0 .. 100; a closed source window feeds nothing.
    y->Values[1] = 42;
    main->FeedDependency(*x, Plot, 5);
    EXPECT_EQ(line0.count(), 1);
    EXPECT_DOUBLE_EQ(line2.y(0), 42);
    y->close();
    QCoreApplication::sendPostedEvents();
    main->FeedDependency(*x, Plot, 4);
    EXPECT_EQ(line0.count(), 1);
    EXPECT_EQ(line2.count(), 1);
}
} // namespace
