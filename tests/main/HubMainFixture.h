#pragma once
// A main window connected to simulated hubs on pseudo-terminals, as a user starts it.
#include "device/DeviceEnum.h"
#include "hubsim/PtyHub.h"
#include "main/MainDM.h"
#include "main/MainFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "support/UiFixture.h"

#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <vector>

class tHubMainFixture : public tUiFixture {
protected:
    tHubMainFixture()
    {
        Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nTimeout=0\r\n"));
        FOldPorts = qgetenv("VELTRANA_EXTRA_PORTS");
        SetStaggerMs(5);
    }
    ~tHubMainFixture() override
    {
        qputenv("VELTRANA_EXTRA_PORTS", FOldPorts);
        SetStaggerMs(100);
    }

    // Starts hubs on pseudo-terminals and a main window that connects to them.
    std::unique_ptr<TfmMain> Connect(const QList<QList<QByteArray>>& hubs)
    {
        std::vector<hubsim::tHubConfig> configs;
        for (const auto& models : hubs)
            configs.push_back(hubsim::MakeConfig(models));
        return ConnectTo(configs);
    }
    std::unique_ptr<TfmMain> ConnectTo(const std::vector<hubsim::tHubConfig>& configs)
    {
        StartHubs(configs);
        auto window = std::make_unique<TfmMain>(&DataModule);
        window->alMain->UpdateAll();
        window->acMeasureConnect->Execute();
        return window;
    }
    // Shows a window the test has connected itself: the connection its start-up timer would make
    // is not wanted then (on a slow machine the timer fires inside the test and asks to reconnect).
    static void ShowConnected(TfmMain& window)
    {
        window.show();
        window.tmStartup->stop();
    }
    // Hubs holding `codes` in order on four ports each (the ports a hub streams, channel markers
    // 0xF0..0xF3), each sensor sampling every `period` µs at the least and the hubs framing every
    // 5 ms, as real hubs do.
    static std::vector<hubsim::tHubConfig> FourPortHubs(const QList<QByteArray>& codes, int period)
    {
        constexpr int kPerHub = 4;
        std::vector<hubsim::tHubConfig> configs;
        for (qsizetype i = 0; i < codes.size(); ++i) {
            if (i % kPerHub == 0) {
                configs.push_back(hubsim::MakeConfig({}));
                configs.back().Ports.clear();
                configs.back().FramePeriodMs = 5;
            }
            configs.back().Ports.push_back(hubsim::MakePort(codes[i]));
            configs.back().Ports.back().Period = configs.back().Ports.back().MinPeriod = period;
        }
        return configs;
    }
    // The sensor windows of rows 0 to n - 1 (null where a row has none, or not a W).
    template <class W>
    static std::vector<W*> WindowsOfRows(TfmMain& main, int n)
    {
        std::vector<W*> windows;
        for (int i = 0; i < n; ++i)
            windows.push_back(qobject_cast<W*>(main.FindSensorWindow(i)));
        return windows;
    }

    // Only the hubs, for a window made another way.
    void StartHubs(const std::vector<hubsim::tHubConfig>& configs)
    {
        QStringList paths;
        for (const auto& config : configs) {
            Hubs.push_back(std::make_unique<hubsim::tPtyHub>(config));
            EXPECT_TRUE(Hubs.back()->Start());
            paths << Hubs.back()->SlavePath();
        }
        qputenv("VELTRANA_EXTRA_PORTS", paths.join(u':').toLocal8Bit());
    }

    // The sensor commands hub `hub` relayed ("CONNECT port length command"), in order.
    QList<QByteArray> SensorCommands(size_t hub = 0) const
    {
        QList<QByteArray> commands;
        for (const auto& record : Hubs[hub]->Records()) {
            const QByteArray text = record.Text();
            if (!text.startsWith("CONNECT "))
                continue;
            const qsizetype b1 = text.indexOf(' ', 8);
            const qsizetype b2 = b1 < 0 ? -1 : text.indexOf(' ', b1 + 1);
            if (b2 > 0)
                commands << text.mid(b2 + 1);
        }
        return commands;
    }

    static QStringList Column(const TfmMain& window, int column)
    {
        QStringList texts;
        for (int i = 0; i < window.lvSensors->topLevelItemCount(); ++i)
            texts << window.lvSensors->topLevelItem(i)->text(column);
        return texts;
    }

    TdmMain DataModule;
    std::vector<std::unique_ptr<hubsim::tPtyHub>> Hubs;

private:
    QByteArray FOldPorts;
};
