#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// A sound capture device as the lists show it: a PulseAudio source, an ALSA capture device, or a
// test microphone that is an FFmpeg lavfi graph (set in the environment variable
// VELTRANA_TEST_MICROPHONE, graphs separated by ';').
struct tAudioDevice {
    enum class tKind { Alsa, Pulse, Lavfi };
    QString Name;
    tKind Kind = tKind::Alsa;
    QString Url; // "plughw:CARD=PCH,DEV=0", a PulseAudio source name, or the lavfi graph
};

// The sound format asked of a device; 0 leaves the device's own choice.
struct tAudioFormat {
    int SampleRate = 0;
    int Channels = 0;

    bool operator==(const tAudioFormat& o) const { return SampleRate == o.SampleRate && Channels == o.Channels; }
};

// The machine's sound capture devices: the PulseAudio sources where a PulseAudio server answers
// (it owns the sound cards then), else the ALSA capture devices; none at all without either.
std::vector<tAudioDevice> MachineAudioDevices();
// The test microphones of a ';'-separated list of lavfi graphs: "Тестовый микрофон",
// "Тестовый микрофон 2", ...
std::vector<tAudioDevice> TestMicrophones(const QString& graphs);

// Where the sound device lists come from; tests install their own.
class tAudioDeviceSource {
public:
    virtual ~tAudioDeviceSource() = default;
    virtual std::vector<tAudioDevice> Devices() const = 0;
};

// The machine's devices, then the test microphones.
class tSystemAudioDevices : public tAudioDeviceSource {
public:
    explicit tSystemAudioDevices(std::function<std::vector<tAudioDevice>()> machine = MachineAudioDevices)
        : FMachine(std::move(machine))
    {
    }
    std::vector<tAudioDevice> Devices() const override;

private:
    std::function<std::vector<tAudioDevice>()> FMachine;
};

// The installed sound device source (the machine's unless a test installed another).
class tAudioDeviceList {
public:
    static const tAudioDeviceSource& Source();
    // Installs `source` (not owned; null goes back to the machine's) and returns the previous one.
    static const tAudioDeviceSource* SetSource(const tAudioDeviceSource* source);

    static std::vector<tAudioDevice> Devices() { return Source().Devices(); }
};

// Installs a sound device source for the lifetime of the object.
class tScopedAudioDeviceSource {
public:
    explicit tScopedAudioDeviceSource(const tAudioDeviceSource& source)
        : FPrevious(tAudioDeviceList::SetSource(&source))
    {
    }
    ~tScopedAudioDeviceSource() { tAudioDeviceList::SetSource(FPrevious); }
    tScopedAudioDeviceSource(const tScopedAudioDeviceSource&) = delete;
    tScopedAudioDeviceSource& operator=(const tScopedAudioDeviceSource&) = delete;

private:
    const tAudioDeviceSource* FPrevious;
};
