#pragma once
// A processing window set up from a template for one test, over a fake main window, the
// prompts scripted.
#include "processing/ProcessFM.h"
#include "support/FakeMainServices.h"
#include "support/UiFixture.h"
#include "windows/MyExperiment.h"

#include <QPointer>

#include <utility>

class tProcessWindowFixture : public tUiFixture {
protected:
    ~tProcessWindowFixture() override
    {
        if (Window)
            delete Window.data();
    }

    // A new window (the previous one goes) set up from these lists; the experiment is also the
    // catalogue's record of the chosen id, where the clear command finds its preset rows.
    TfmProcess& Open(const QStringList& process, const QStringList& table, const QStringList& statistic = {},
                     tMyExperiment experiment = {})
    {
        return OpenAs<TfmProcess>(process, table, statistic, std::move(experiment));
    }
    // The same with a variant of the window.
    template <class Variant>
    Variant& OpenAs(const QStringList& process, const QStringList& table, const QStringList& statistic = {},
                    tMyExperiment experiment = {})
    {
        if (Window)
            delete Window.data();
        experiment.Process = process;
        experiment.Table = table;
        experiment.Statistic = statistic;
        Main.Experiment = 1;
        Main.Experiments[1] = experiment;
        auto* window = new Variant(&Main, nullptr);
        Window = window;
        window->InitExperiment(experiment);
        return *window;
    }

    tMemTable& Table() { return Window->jvmdTable; }
    tMemTable& Stat() { return Window->jvmdStat; }

    tFakeMainServices Main;
    QPointer<TfmProcess> Window;
};
