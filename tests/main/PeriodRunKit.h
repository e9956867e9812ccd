#pragma once
// A main window on the simulated hub with one sensor whose run is judged by the samples the hub
// sent: the tools of the tests that a window plots each run at the period its sensor has.
#include "main/HubMainFixture.h"
#include "platform/WaitUntil.h"
#include "platform/chart/Series.h"
#include "support/UiHelpers.h"
#include "windows/SetFreqFM.h"

#include <QComboBox>
#include <QDialog>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class tPeriodRunFixture : public tHubMainFixture {
protected:
    // Every stream ends its samples this long after it starts, so a run plots the same samples
    // however busy the machine is and however late the stop comes. At their two fastest periods a
    // light gate and a counter send three samples a byte and never a byte part filled: the stretch
    // holds a whole number of such bytes.
    static constexpr int kRunMs = 1200;

    // A hub with the one sensor `code`, framing every 5 ms as real hubs do; with `direct` the
    // sensor is attached directly. `faults` are in place before the program first talks to it.
    std::unique_ptr<TfmMain> OpenOne(const char* code, const std::function<void(hubsim::tPortConfig&)>& port = {},
                                     bool direct = false, const std::vector<hubsim::tFault>& faults = {})
    {
        Hubs.clear();
        // A pseudo-terminal has no carrier line: a directly attached sensor is told by IgnoreCD.
        Home.Write(QStringLiteral("veltrana.cfg"), "UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nTimeout=0\r\n"
                                                       + QByteArray(direct ? "IgnoreCD=1\r\n" : ""));
        hubsim::tHubConfig config = hubsim::MakeConfig({code}, direct);
        config.FramePeriodMs = 5;
        config.StreamLimitMs = kRunMs;
        // A multi-sensor device that names no sensor of its own keeps the bare window.
        config.Ports[0].HardwareSensors.clear();
        if (port)
            port(config.Ports[0]);
        StartHubs({config});
        for (const hubsim::tFault& fault : faults)
            Hubs[0]->AddFault(fault);
        auto main = std::make_unique<TfmMain>(&DataModule);
        main->alMain->UpdateAll();
        main->acMeasureConnect->Execute();
        ShowConnected(*main);
        return main;
    }
    int HubPeriod() const { return Hubs[0]->Config().Ports[0].Period; }

    // A run of `line`'s window plots the samples its sensor sent at the period the sensor has:
    // the stream ends after kRunMs of samples, so the time axis from the first point to the last
    // spans exactly the samples' times, which a period off by any step would miss, and no load
    // of the machine changes.
    void ExpectTheRunSpansTheSensorsSamples(TfmMain& main, chart::Series* line)
    {
        main.alMain->UpdateAll();
        main.acMeasureStart->Execute();
        ASSERT_TRUE(main.acMeasureStop->Enabled()) << "the run did not start: "
                                                   << Prompts.MessageTexts().join(u'|').toStdString();
        const int period = HubPeriod();
        const qint64 samples = (qint64(kRunMs) * 1000 + period - 1) / period;
        const double expected = double(samples - 1) * period * 1e-6;
        const double tolerance = 0.5 * period * 1e-6;
        const auto spanned = [line] { return line->count() > 0 ? line->x(line->count() - 1) - line->x(0) : 0.0; };
        EXPECT_TRUE(WaitUntil([&] { return Hubs[0]->StreamEnded(); }, 30000, &main)) << "the stream did not end";
        WaitUntil([&] { return spanned() > expected - tolerance; }, 30000, &main);
        // Anything more the window still had to plot comes within a few of its data ticks.
        WaitUntil([] { return false; }, 300, &main);
        main.acMeasureStop->Execute();
        EXPECT_NEAR(spanned(), expected, tolerance) << samples << " samples at " << period << " us";
    }

    // An oscilloscope's run shows its newest sweep, its time axis in ms: neighbouring points stand one
    // period of the sensor apart, whatever the sweep's length. The screen is judged once the program
    // has read the hub's last sample and the sweep stopped changing.
    void ExpectTheSweepStepsTheSensorsPeriod(TfmMain& main, chart::Series* line)
    {
        main.alMain->UpdateAll();
        main.acMeasureStart->Execute();
        ASSERT_TRUE(main.acMeasureStop->Enabled()) << "the run did not start: "
                                                   << Prompts.MessageTexts().join(u'|').toStdString();
        EXPECT_TRUE(WaitUntil([&] { return Hubs[0]->StreamEnded(); }, 30000, &main)) << "the stream did not end";
        for (int rested = 0, count = -1, round = 0; rested < 3 && round < 100; ++round) {
            rested = line->count() == count ? rested + 1 : 0;
            count = line->count();
            WaitUntil([] { return false; }, 100, &main);
        }
        main.acMeasureStop->Execute();
        ASSERT_GE(line->count(), 2) << "no sweep was shown";
        const double ms = HubPeriod() * 1e-3;
        for (int i = 1; i < line->count(); ++i) {
            const double step = line->x(i) - line->x(i - 1);
            if (std::abs(step - ms) > 0.01 * ms) {
                ADD_FAILURE() << "a step of " << step << " ms between points " << i - 1 << " and " << i << " of "
                              << line->count() << ", the sensor samples every " << ms << " ms";
                return;
            }
        }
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
