#include "video/AudioDevices.h"

#include "video/DeviceNames.h"
#include "video/FFmpeg.h"

#include <QSet>

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace {

struct tDeviceInfo {
    QString Name;
    QString Description;
};

// What FFmpeg's input device `format` lists; nothing when the device kind is missing or its
// system (a sound server, the sound library) does not answer.
std::vector<tDeviceInfo> ListSources(const char* format)
{
    InitFFmpeg();
    std::vector<tDeviceInfo> result;
    const AVInputFormat* input = av_find_input_format(format);
    if (!input)
        return result;
    AVDeviceInfoList* list = nullptr;
    if (avdevice_list_input_sources(input, nullptr, nullptr, &list) >= 0 && list) {
        for (int i = 0; i < list->nb_devices; ++i) {
            const AVDeviceInfo* d = list->devices[i];
            result.push_back({QString::fromUtf8(d->device_name ? d->device_name : ""),
                              QString::fromUtf8(d->device_description ? d->device_description : "")});
        }
    }
    avdevice_free_list_devices(&list);
    return result;
}

// A description's first line names the card ("HDA Intel PCH, ALC892 Analog"); the rest says what
// kind of entry it is.
QString FriendlyName(const tDeviceInfo& info)
{
    const QString first = info.Description.section(QLatin1Char('\n'), 0, 0).trimmed();
    return first.isEmpty() ? info.Name : first;
}

std::vector<tAudioDevice> PulseSources()
{
    std::vector<tAudioDevice> devices;
    for (const tDeviceInfo& info : ListSources("pulse")) {
        // A monitor repeats what a sound card plays; it is no microphone.
        if (info.Name.endsWith(QLatin1String(".monitor")))
            continue;
        devices.push_back({FriendlyName(info), tAudioDevice::tKind::Pulse, info.Name});
    }
    return devices;
}

std::vector<tAudioDevice> AlsaSources()
{
    // ALSA names every capture device several ways (hw, plughw, dsnoop, sysdefault...). The
    // "plughw" entry converts rates and formats for us, so it stands for its device; "hw" only
    // where there is no "plughw" of the same card and device. "null", "default" and the like name
    // no device of their own.
    const std::vector<tDeviceInfo> all = ListSources("alsa");
    QSet<QString> plugged;
    for (const tDeviceInfo& info : all)
        if (info.Name.startsWith(QLatin1String("plughw:")))
            plugged.insert(info.Name.mid(4));
    std::vector<tAudioDevice> devices;
    for (const tDeviceInfo& info : all) {
        const bool plug = info.Name.startsWith(QLatin1String("plughw:"));
        const bool bare = info.Name.startsWith(QLatin1String("hw:")) && !plugged.contains(info.Name.mid(2));
        if (plug || bare)
            devices.push_back({FriendlyName(info), tAudioDevice::tKind::Alsa, info.Name});
    }
    return devices;
}

const tAudioDeviceSource* gSource = nullptr;

} // namespace

std::vector<tAudioDevice> MachineAudioDevices()
{
    std::vector<tAudioDevice> devices = PulseSources();
    if (devices.empty())
        devices = AlsaSources();
    DistinguishSameNames(devices);
    return devices;
}

std::vector<tAudioDevice> TestMicrophones(const QString& graphs)
{
    return LavfiDevices<tAudioDevice>(graphs, QStringLiteral("Тестовый микрофон"));
}

std::vector<tAudioDevice> tSystemAudioDevices::Devices() const
{
    std::vector<tAudioDevice> devices = FMachine ? FMachine() : std::vector<tAudioDevice>{};
    for (tAudioDevice& microphone : TestMicrophones(qEnvironmentVariable("VELTRANA_TEST_MICROPHONE")))
        devices.push_back(std::move(microphone));
    return devices;
}

const tAudioDeviceSource& tAudioDeviceList::Source()
{
    static const tSystemAudioDevices system;
    return gSource ? *gSource : system;
}

const tAudioDeviceSource* tAudioDeviceList::SetSource(const tAudioDeviceSource* source)
{
    const tAudioDeviceSource* previous = gSource;
    gSource = source;
    return previous;
}
