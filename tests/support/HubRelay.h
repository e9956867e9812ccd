#pragma once
#include "device/Device.h"
#include "hubsim/PtyHub.h"
#include "services/Settings.h"
#include "support/FakeRelay.h"

#include <QString>
#include <memory>

// A window's commands over a real device link to the simulated hub: the relay exchanges each
// command with the device on one port and hands back whatever the link left, padding included.
//
//   tHubRelay hub;
//   ASSERT_TRUE(hub.Open(hubsim::MakeConfig({"X123"}), error));
//   hub.Install(Main.Relay);        // every request now goes to port hub.Port
class tHubRelay {
public:
    int Port = 0;

    // Starts the hub with `config` and opens a device on its pseudo-terminal. False with a message.
    bool Open(const hubsim::tHubConfig& config, QString& error)
    {
        FHub = std::make_unique<hubsim::tPtyHub>(config);
        if (!FHub->Start(&error))
            return false;
        FSettings.SetSettingByName("Timeout", "0");
        FDevice = std::make_unique<tDevice>(FHub->SlavePath(), ACCESS_COM, &FSettings);
        return FDevice->Init(error);
    }
    bool Open(const QList<QByteArray>& models, QString& error) { return Open(hubsim::MakeConfig(models), error); }

    // Replaces the relay's script: the hub answers everything.
    void Install(tFakeRelay& relay)
    {
        relay = tFakeRelay();
        relay.Otherwise([this](const QByteArray& command, int length) {
            QByteArray reply;
            FDevice->Connect(Port, command, reply, length);
            return reply;
        });
    }

    hubsim::tPtyHub& Hub() { return *FHub; }
    tDevice& Device() { return *FDevice; }

private:
    tSettings FSettings;
    std::unique_ptr<hubsim::tPtyHub> FHub;
    std::unique_ptr<tDevice> FDevice;
};
