#pragma once
#include <QSet>
#include <QString>
#include <vector>

// What the video and sound device lists share: both hold devices with a Name, a Kind and a Url.

// The lavfi graphs of a ';'-separated list as devices named `name`, "`name` 2", ...: the test cameras
// and microphones, so that tests and the demo need no hardware.
template <class tDevice>
std::vector<tDevice> LavfiDevices(const QString& graphs, const QString& name)
{
    std::vector<tDevice> devices;
    for (const QString& graph : graphs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = graph.trimmed();
        if (trimmed.isEmpty())
            continue;
        devices.push_back({devices.empty() ? name : QStringLiteral("%1 %2").arg(name).arg(devices.size() + 1),
                           tDevice::tKind::Lavfi, trimmed});
    }
    return devices;
}

// Two devices of one model: each after the first is told apart by its address, as a name is what
// the user chooses by and what the settings keep.
template <class tDevice>
void DistinguishSameNames(std::vector<tDevice>& devices)
{
    QSet<QString> seen;
    for (tDevice& device : devices) {
        if (seen.contains(device.Name))
            device.Name += QStringLiteral(" (%1)").arg(device.Url);
        seen.insert(device.Name);
    }
}
