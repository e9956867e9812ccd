// A period chosen during a run or between runs, or kept in the settings file, against the
// simulated hub: a window must neither show nor plot with a period its sensor never took. The main
// window relays nothing to a sensor while its hub streams; a hub that does not answer takes nothing
// either; a stored period the sensor refuses gives way to the window's default. Rows: the window
// classes that leave commands enabled during a run (the pulse counter keeps its tools and
// read-out; the multi-sensor device's window is the bare base), and the thermometer's start.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/R077FM.h"
#include "sensors/decimal/Q717FM.h"
#include "windows/SetFreqFM.h"
#include "windows/WindowSettings.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>
#include <string>

namespace {

class RunSettingsHubTest : public tHubMainFixture {
protected:
    // A hub with the one sensor `code`, framing every 5 ms as real hubs do.
    std::unique_ptr<TfmMain> OpenOne(const char* code, const std::function<void(hubsim::tPortConfig&)>& port = {})
    {
        Hubs.clear();
        hubsim::tHubConfig config = hubsim::MakeConfig({code});
        config.FramePeriodMs = 5;
        // A multi-sensor device that names no sensor of its own keeps the bare window.
        config.Ports[0].HardwareSensors.clear();
        if (port)
            port(config.Ports[0]);
        auto main = ConnectTo({config});
        ShowConnected(*main);
        return main;
    }
    int HubPeriod() const { return Hubs[0]->Config().Ports[0].Period; }

    // A run of `line`'s window: its time axis runs with the clock, the sensor's samples at the
    // window's period. Timed from the first data the window plotted, so a slow start does not count.
    void ExpectTheAxisRunsWithTheClock(TfmMain& main, chart::Series* line, int runMs = 1500)
    {
        main.alMain->UpdateAll();
        main.acMeasureStart->Execute();
        ASSERT_TRUE(WaitUntil([&] { return line->count() > 0; }, 10000, &main));
        const double from = line->x(line->count() - 1);
        QElapsedTimer clock;
        clock.start();
        WaitUntil([] { return false; }, runMs, &main);
        main.acMeasureStop->Execute();
        const double seconds = clock.elapsed() / 1000.0;
        const double plotted = line->x(line->count() - 1) - from;
        EXPECT_GT(plotted, 0.4 * seconds) << plotted << " s plotted in " << seconds << " s";
        EXPECT_LT(plotted, 1.4 * seconds) << plotted << " s plotted in " << seconds << " s";
    }

    // The period command with the item `step` places from the current one, confirmed.
    static void ChooseNeighbourPeriod(tFakePrompts& prompts, int step)
    {
        prompts.AnswerDialog([step](QDialog& d) {
            QComboBox* list = dynamic_cast<TfmSetFreq&>(d).cbTimeout;
            list->setCurrentIndex(list->currentIndex() + step);
            return int(QDialog::Accepted);
        });
    }
};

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
            ExpectTheAxisRunsWithTheClock(*main, counter->Line0);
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
            ExpectTheAxisRunsWithTheClock(*main, counter->Line0, 300);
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
            ExpectTheAxisRunsWithTheClock(*main, counter->Line0);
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
    ExpectTheAxisRunsWithTheClock(*main, w->Line0);
    EXPECT_TRUE(Prompts.MessageTexts().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

} // namespace
