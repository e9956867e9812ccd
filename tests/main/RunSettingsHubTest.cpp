// A period chosen during a run or between runs, or kept in the settings file, against the
// simulated hub: a window must neither show nor plot with a period its sensor never took. The main
// window relays nothing to a sensor while its hub streams; a hub that does not answer takes nothing
// either; a stored period the sensor refuses gives way to the window's default. Rows: the window
// classes that leave commands enabled during a run (the pulse counter keeps its tools and
// read-out; the multi-sensor device's window is the bare base), and the thermometer's start.
#include "main/PeriodRunKit.h"
#include "platform/WaitUntil.h"
#include "support/UiHelpers.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/R077FM.h"
#include "sensors/calibrated/R757FM.h"
#include "sensors/decimal/Q717FM.h"
#include "windows/SetFreqFM.h"
#include "windows/WindowSettings.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <functional>
#include <string>

namespace {

class RunSettingsHubTest : public tPeriodRunFixture {};

TEST_F(RunSettingsHubTest, APeriodChosenDuringARunIsNotShownOrUsedWithoutTheSensor)
{
    const char* codes[] = {"R077", "ZZ57"};
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        Prompts.Clear();
        auto main = OpenOne(code);
        TfmMeasureMDI* w = main->FindSensorWindow(0);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), QByteArray(code) == "R077" ? "TfmR077" : "TfmMeasureMDI");
        auto* counter = qobject_cast<TfmR077*>(w);
        const int period = Hubs[0]->Config().Ports[0].Period;
        ASSERT_EQ(w->GetFreqValue(), period);

        // During the run: the period command, one step down and OK, as a user would.
        const auto seen = [&] { return !counter || counter->Line0->count() > 0; };
        main->alMain->UpdateAll();
        main->acMeasureStart->Execute();
        ASSERT_TRUE(main->acMeasureStop->Enabled());
        w->alTools->UpdateAll();
        ChooseNeighbourPeriod(Prompts, 1);
        const bool offered = w->acToolsFreq->Execute();
        EXPECT_FALSE(offered) << "the period command is offered during a run";
        for (tAction* a : w->DeviceCommands())
            EXPECT_FALSE(a->Enabled()) << a->objectName().toStdString();
        EXPECT_TRUE(WaitUntil(seen, 10000, main.get()));
        main->acMeasureStop->Execute();
        Prompts.Clear();

        // What the window shows and plots with is what the sensor has.
        EXPECT_EQ(Hubs[0]->Config().Ports[0].Period, period);
        EXPECT_EQ(w->GetFreqValue(), Hubs[0]->Config().Ports[0].Period);
        w->alTools->UpdateAll();
        EXPECT_TRUE(w->acToolsFreq->Enabled()) << "offered again after the stop";

        if (counter)
            ExpectTheRunSpansTheSensorsSamples(*main, counter->Line0);
    }
}

// Between runs the command is offered, and the window takes the period when its sensor
// acknowledged it, not when the hub said nothing: the next run is plotted at the sensor's rate, and
// a period that did not reach the sensor is reported.
TEST_F(RunSettingsHubTest, APeriodChosenBetweenRunsIsTakenOnlyWhenTheSensorAcknowledgedIt)
{
    const struct {
        const char* Code;
        int Step;       // items from the current period: 1 longer, -1 shorter
        bool HubSilent; // while the period is sent
        int Period;     // the sensor's at the start, µs; 0 for its model's
    } rows[] = {
        {"R077", 1, true, 0},
        {"ZZ57", 1, true, 0},
        {"R077", -1, false, 0},
        // The model's period is its shortest.
        {"ZZ57", -1, false, 100000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Code) + (row.HubSilent ? ", hub silent" : ", hub answering") + ", step "
                     + std::to_string(row.Step));
        Prompts.Clear();
        auto main = OpenOne(row.Code, [&row](hubsim::tPortConfig& port) {
            if (row.Period)
                port.Period = row.Period;
        });
        TfmMeasureMDI* w = main->FindSensorWindow(0);
        ASSERT_NE(w, nullptr);
        auto* counter = qobject_cast<TfmR077*>(w);
        const int before = HubPeriod();
        ASSERT_EQ(w->GetFreqValue(), before);
        if (counter)
            ExpectTheRunSpansTheSensorsSamples(*main, counter->Line0);
        Prompts.Clear();

        w->alTools->UpdateAll();
        ASSERT_TRUE(w->acToolsFreq->Enabled());
        ChooseNeighbourPeriod(Prompts, row.Step);
        if (row.HubSilent) {
            Hubs[0]->AddFault({hubsim::tFault::eKind::Silence});
            Prompts.AnswerMessage(mbCancel);
        }
        EXPECT_TRUE(w->acToolsFreq->Execute());
        Hubs[0]->ClearFaults();

        if (row.HubSilent) {
            EXPECT_EQ(HubPeriod(), before);
            // Told once, naming the command that did not get through.
            EXPECT_EQ(Prompts.MessageTexts().size(), 1) << Prompts.MessageTexts().join(u'|').toStdString();
            if (!Prompts.MessageTexts().isEmpty()) {
                EXPECT_TRUE(Prompts.MessageTexts()[0].contains(QStringLiteral("FREQ=")))
                    << Prompts.MessageTexts()[0].toStdString();
            }
        } else {
            EXPECT_EQ(row.Step < 0, HubPeriod() < before) << HubPeriod() << " after " << before;
            EXPECT_NE(HubPeriod(), before);
            EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
        }
        EXPECT_EQ(w->GetFreqValue(), HubPeriod());
        EXPECT_EQ(Prompts.Pending(), 0);
        Prompts.Clear();
        if (counter)
            ExpectTheRunSpansTheSensorsSamples(*main, counter->Line0);
    }
}

// A period setting whose exchange failed on the link may have reached the sensor or not: the
// answer alone may have gone astray (a hub stopped and continued, an answer dropped, cut short or
// late, a directly attached sensor's status without its length byte), or the command itself (a
// hub silent, a sensor without a status). The window asks the sensor and plots the next run at
// the period the sensor has, for a window that sets its own period (the pulse counter) and for
// one whose period the main window sets at the hub port (the light gate). A setting the sensor
// took is no failure to show; one it did not take is shown where the window sets its own period.
TEST_F(RunSettingsHubTest, APeriodSettingWhoseExchangeFailedIsAskedOfTheSensor)
{
    using Kind = hubsim::tFault::eKind;
    const struct {
        const char* Name;
        bool Direct;
        Kind Fault;
        int Value;
        bool Taken; // the sensor took the period
    } faults[] = {
        {"hub stopped and continued", false, Kind::Pause, 1500, true},
        {"answer dropped", false, Kind::Drop, 0, true},
        {"answer cut to 10 bytes", false, Kind::Short, 10, true},
        {"answer 700 ms late", false, Kind::Late, 700, true},
        {"hub silent", false, Kind::Silence, 0, false},
        {"refused", false, Kind::Refuse, 0, false},
        // A status byte alone: a setting relayed to the sensor lacks its length byte, the light
        // gate's own period setting has no more to come and loses its status instead.
        {"direct, the status and no length", true, Kind::Short, 1, true},
        {"direct, no status", true, Kind::NoStatus, 0, false},
    };
    const char* codes[] = {"R077", "R757"};
    for (const auto& fault : faults) {
        for (const char* code : codes) {
            const bool mainSets = QByteArray(code) == "R757";
            SCOPED_TRACE(std::string(code) + ", " + fault.Name);
            Prompts.Clear();
            auto main = OpenOne(code, {}, fault.Direct);
            TfmMeasureMDI* w = main->FindSensorWindow(0);
            ASSERT_NE(w, nullptr);
            chart::Series* line = mainSets ? qobject_cast<TfmR757*>(w)->Line0 : qobject_cast<TfmR077*>(w)->Line0;
            FlushPostedEvents();
            const int before = HubPeriod();
            ASSERT_EQ(w->GetFreqValue(), before);

            // The request that sets the period: relayed to the sensor, or the hub port's own.
            QByteArray match = fault.Direct ? "C " : "CONNECT";
            if (mainSets)
                match = fault.Direct ? "F " : "FREQ ";
            hubsim::tFault injected(fault.Fault, match, 1, fault.Value);
            if (fault.Fault == Kind::Refuse)
                injected.Text = mainSets ? "FREQ: Error." : "CONNECT: Error.";
            if (fault.Direct && mainSets && fault.Fault == Kind::Short)
                injected = hubsim::tFault(Kind::Drop, match, 1);
            Hubs[0]->AddFault(injected);
            // A setting the sensor did not take is told where the window sends it itself; so is
            // one whose taking the sensor could not tell while its hub stood still.
            const bool told = !mainSets && (!fault.Taken || fault.Fault == Kind::Pause);
            w->alTools->UpdateAll();
            ChooseNeighbourPeriod(Prompts, 2);
            if (told)
                Prompts.AnswerMessage(mbCancel);
            EXPECT_TRUE(w->acToolsFreq->Execute());
            FlushPostedEvents();
            Hubs[0]->ClearFaults();
            const int chosen = 5000;
            // A stopped hub takes the setting when it goes on. A late answer or one of a stopped
            // hub reaches the line before the run: a user does not start it within that second,
            // and bytes coming during a run are another matter.
            EXPECT_TRUE(WaitUntil([&] { return !Hubs[0]->IsBusy(); }, 5000, main.get()));
            EXPECT_EQ(HubPeriod(), fault.Taken ? chosen : before);
            EXPECT_EQ(Prompts.MessageTexts().size(), told ? 1 : 0) << Prompts.MessageTexts().join(u'|').toStdString();
            EXPECT_EQ(Prompts.Pending(), 0);
            // A hub that stood still or said nothing could not tell the window; it asks before the run.
            if (fault.Fault != Kind::Pause && fault.Fault != Kind::Silence) {
                EXPECT_EQ(w->GetFreqValue(), HubPeriod());
            }
            Prompts.Clear();

            ExpectTheRunSpansTheSensorsSamples(*main, line);
            EXPECT_EQ(w->GetFreqValue(), HubPeriod());
            EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
        }
    }
}

// A run does not start while a window cannot learn its sensor's period: the hub answers the
// devices' question but every exchange with the sensor goes astray. It starts once the sensor
// tells it, at the period the sensor took.
TEST_F(RunSettingsHubTest, ARunWaitsForASensorThatCannotTellItsPeriod)
{
    auto main = OpenOne("R077");
    auto* w = qobject_cast<TfmR077*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    Hubs[0]->AddFault({hubsim::tFault::eKind::Drop, "CONNECT"});
    w->alTools->UpdateAll();
    ChooseNeighbourPeriod(Prompts, 2);
    Prompts.AnswerMessage(mbCancel);
    EXPECT_TRUE(w->acToolsFreq->Execute());
    EXPECT_EQ(HubPeriod(), 5000);
    Prompts.Clear();

    Prompts.AnswerMessage(mbOK);
    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_FALSE(main->acMeasureStop->Enabled());
    EXPECT_FALSE(Hubs[0]->IsStreaming());
    EXPECT_EQ(Prompts.MessageTexts(),
              QStringList{QStringLiteral("Внимание! Невозможно начать измерения.\r\nДатчик R077, подключенный к порту 0, "
                                         "не сообщил свой период оцифровки.\r\nЗадайте период оцифровки командой "
                                         "«Частота опроса...» окна датчика.")});
    EXPECT_EQ(Prompts.Pending(), 0);
    Prompts.Clear();

    Hubs[0]->ClearFaults();
    ExpectTheRunSpansTheSensorsSamples(*main, w->Line0);
    EXPECT_EQ(w->GetFreqValue(), 5000);
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

// A sensor that never answers "FREQ=?", behind a hub or attached directly, is given the window's
// period at the start: the pulse counter sends it itself, the light gate's is set at its port by
// the main window. What the sensor or its port acknowledged is the period the window knows, so a
// run starts and its time axis spans the sensor's samples, and so does one after the user set
// another period; the sensor is not asked its period again and again.
TEST_F(RunSettingsHubTest, ASensorThatNeverTellsItsPeriodRunsAtThePeriodItWasGiven)
{
    const struct {
        const char* Code;
        bool Direct;
    } rows[] = {{"R077", false}, {"R077", true}, {"R757", false}, {"R757", true}};
    for (const auto& row : rows) {
        const bool mainSets = QByteArray(row.Code) == "R757";
        SCOPED_TRACE(std::string(row.Code) + (row.Direct ? ", direct" : ", behind a hub"));
        Prompts.Clear();
        const QByteArray question = row.Direct ? "C 6 FREQ=?" : "CONNECT 0 6 FREQ=?";
        // The question's failure is shown once, as any failed exchange is.
        Prompts.AnswerMessage(mbCancel);
        auto main = OpenOne(row.Code, {}, row.Direct, {hubsim::tFault(hubsim::tFault::eKind::Drop, question)});
        TfmMeasureMDI* w = main->FindSensorWindow(0);
        ASSERT_NE(w, nullptr);
        chart::Series* line = mainSets ? qobject_cast<TfmR757*>(w)->Line0 : qobject_cast<TfmR077*>(w)->Line0;
        FlushPostedEvents();
        EXPECT_TRUE(WaitUntil([&] { return !Hubs[0]->IsBusy(); }, 5000, main.get()));
        const auto questions = [&] {
            int n = 0;
            for (const hubsim::tRecord& record : Hubs[0]->Records())
                n += record.Text() == question;
            return n;
        };
        // The window's period, the base's or the light gate's own, which is not the model's.
        EXPECT_EQ(HubPeriod(), 100);
        EXPECT_EQ(w->GetFreqValue(), HubPeriod());
        EXPECT_EQ(questions(), 1);
        ASSERT_EQ(Prompts.MessageTexts().size(), 1) << Prompts.MessageTexts().join(u'|').toStdString();
        EXPECT_TRUE(Prompts.MessageTexts()[0].contains(QStringLiteral("->FREQ=?"))) << Prompts.MessageTexts()[0].toStdString();
        EXPECT_EQ(Prompts.Pending(), 0);
        Prompts.Clear();
        ExpectTheRunSpansTheSensorsSamples(*main, line);

        w->alTools->UpdateAll();
        ChooseNeighbourPeriod(Prompts, 2);
        EXPECT_TRUE(w->acToolsFreq->Execute());
        FlushPostedEvents();
        EXPECT_TRUE(WaitUntil([&] { return !Hubs[0]->IsBusy(); }, 5000, main.get()));
        EXPECT_NE(HubPeriod(), 100);
        EXPECT_EQ(w->GetFreqValue(), HubPeriod());
        ExpectTheRunSpansTheSensorsSamples(*main, line);
        EXPECT_EQ(questions(), 1);
        EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(Prompts.Pending(), 0);
    }
}

// A multi-sensor device whose settings section holds no period: the window its row opens first
// (the bare base, the placeholder of the device's active hardware sensor) names no period of its
// own, so it keeps the one its sensor reported and sends none; the hardware sensor's own window
// then starts at its sensor's period. Told once, also where no hardware sensor is named and the
// placeholder stays.
TEST_F(RunSettingsHubTest, AMultiSensorDeviceWithNoStoredPeriodKeepsItsSensorsPeriod)
{
    for (const bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "hardware sensors" : "no hardware sensor");
        Prompts.Clear();
        const QString section = tWindowSettings::SectionName(QStringLiteral("0 : ZZ57"), QStringLiteral("00000001"));
        Home.Write(QFileInfo(tWindowSettings::FileName()).fileName(),
                   ("[" + section + "]\r\nFreq=-1\r\nMinX=0\r\nDeltaX=20\r\n").toUtf8());
        Prompts.AnswerMessage(mbOK);
        Hubs.clear();
        hubsim::tHubConfig config = hubsim::MakeConfig({"ZZ57"});
        config.FramePeriodMs = 5;
        config.StreamLimitMs = kRunMs;
        if (!hardware)
            config.Ports[0].HardwareSensors.clear();
        auto main = ConnectTo({config});
        ShowConnected(*main);
        TfmMeasureMDI* w = main->FindSensorWindow(0);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), hardware ? "TfmQ717" : "TfmMeasureMDI");
        EXPECT_EQ(w->GetFreqValue(), 35000);
        for (const QByteArray& command : SensorCommands())
            EXPECT_TRUE(!command.startsWith("FREQ=") || command == "FREQ=?" || command == "FREQ=35000")
                << command.toStdString();
        ASSERT_EQ(Prompts.MessageTexts().size(), 1) << Prompts.MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(Prompts.MessageTexts()[0],
                  QStringLiteral("Значение периода оцифровки в настройках окна (-1) не является периодом.\r\n"
                                 "Оставлен период датчика: 35 мс."));
        EXPECT_EQ(Prompts.Pending(), 0);
        Prompts.Clear();
        if (auto* q717 = qobject_cast<TfmQ717*>(w))
            ExpectTheRunSpansTheSensorsSamples(*main, q717->Line0);
        EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
    }
}

// A period kept in the settings file that the sensor refuses at the window's start gives way to
// the window's default, sent and acknowledged, and the user is told once.
TEST_F(RunSettingsHubTest, AStoredPeriodTheSensorRefusesGivesWayToTheDefault)
{
    const QString caption = QStringLiteral("0 : Q717");
    const QString section = tWindowSettings::SectionName(caption, QStringLiteral("00000001"));
    Home.Write(QFileInfo(tWindowSettings::FileName()).fileName(),
               ("[" + section + "]\r\nFreq=-1\r\nMinX=0\r\nDeltaX=20\r\n").toUtf8());
    Prompts.AnswerMessage(mbOK);
    // The sensor samples at another period than the window's default, so the default shows.
    auto main = OpenOne("Q717", [](hubsim::tPortConfig& port) {
        port.Serial = "00000001";
        port.Period = 100000;
    });
    auto* w = qobject_cast<TfmQ717*>(main->FindSensorWindow(0));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Caption(), caption);
    ASSERT_EQ(w->GetSerialNumber(), QStringLiteral("00000001"));

    EXPECT_EQ(HubPeriod(), 35000);
    EXPECT_EQ(w->GetFreqValue(), 35000);
    ASSERT_EQ(Prompts.MessageTexts().size(), 1) << Prompts.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Prompts.Pending(), 0);
    Prompts.Clear();
    ExpectTheRunSpansTheSensorsSamples(*main, w->Line0);
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

} // namespace
