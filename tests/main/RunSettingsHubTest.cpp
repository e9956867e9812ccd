// A setting chosen during a run, against the simulated hub: the main window relays nothing to a
// sensor while its hub streams, so a window must neither show nor plot with a setting its sensor
// never took. Rows: the window classes that leave commands enabled during a run (the pulse
// counter keeps its tools and read-out; the multi-sensor device's window is the bare base).
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "sensors/calibrated/R077FM.h"
#include "windows/SetFreqFM.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>

namespace {

class RunSettingsHubTest : public tHubMainFixture {};

TEST_F(RunSettingsHubTest, APeriodChosenDuringARunIsNotShownOrUsedWithoutTheSensor)
{
    const char* codes[] = {"R077", "ZZ57"};
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        Hubs.clear();
        Prompts.Clear();
        hubsim::tHubConfig config = hubsim::MakeConfig({code});
        config.FramePeriodMs = 5;
        // A multi-sensor device that names no sensor of its own keeps the bare window.
        config.Ports[0].HardwareSensors.clear();
        auto main = ConnectTo({config});
        ShowConnected(*main);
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
        Prompts.AnswerDialog([](QDialog& d) {
            QComboBox* list = dynamic_cast<TfmSetFreq&>(d).cbTimeout;
            list->setCurrentIndex(list->currentIndex() + 1);
            return int(QDialog::Accepted);
        });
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

        // The next run's time axis runs with the clock: the sensor's samples at the window's
        // period. Timed from the first data the window plotted, so a slow start does not count.
        if (counter) {
            main->alMain->UpdateAll();
            main->acMeasureStart->Execute();
            ASSERT_TRUE(WaitUntil([&] { return counter->Line0->count() > 0; }, 10000, main.get()));
            const double from = counter->Line0->x(counter->Line0->count() - 1);
            QElapsedTimer clock;
            clock.start();
            WaitUntil([] { return false; }, 1500, main.get());
            main->acMeasureStop->Execute();
            const double seconds = clock.elapsed() / 1000.0;
            const double plotted = counter->Line0->x(counter->Line0->count() - 1) - from;
            EXPECT_GT(plotted, 0.4 * seconds) << plotted << " s plotted in " << seconds << " s";
            EXPECT_LT(plotted, 1.4 * seconds) << plotted << " s plotted in " << seconds << " s";
        }
    }
}

} // namespace
