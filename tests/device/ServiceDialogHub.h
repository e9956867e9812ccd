#pragma once
// A device opened on the simulated hub, for the firmware and service-dialog tests.
#include "device/Device.h"
#include "hubsim/PtyHub.h"
#include "services/Settings.h"

#include <QList>
#include <gtest/gtest.h>

#include <memory>

struct tServiceHub {
    hubsim::tPtyHub Hub;
    tSettings Settings;
    std::unique_ptr<tDevice> Device;

    explicit tServiceHub(const hubsim::tHubConfig& config = hubsim::MakeConfig({"Q717", "NULL", "D357", "NULL"}))
        : Hub(config)
    {
        Settings.AddName(QStringLiteral("Timeout"), QStringLiteral("0"));
        // A pty has no carrier line: only this tells the device it is a directly attached sensor.
        Settings.AddName(QStringLiteral("IgnoreCD"), config.Direct ? QStringLiteral("1") : QStringLiteral("0"));
        QString error;
        EXPECT_TRUE(Hub.Start(&error)) << error.toStdString();
        Device = std::make_unique<tDevice>(Hub.SlavePath(), ACCESS_COM, &Settings);
        EXPECT_TRUE(Device->Init(error)) << error.toStdString();
        Hub.ClearRecords();
    }

    // The request texts the hub received, without the empty commands that go before hub requests.
    QList<QByteArray> Requests() const
    {
        QList<QByteArray> texts;
        for (const hubsim::tRecord& record : Hub.Records()) {
            if (!record.Garbage && !record.Text().isEmpty())
                texts.append(record.Text());
        }
        return texts;
    }
};
