#pragma once
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

// A video capture device as the lists show it: a V4L2 node, or a test camera that is an FFmpeg
// lavfi graph (set in the environment variable VELTRANA_TEST_CAMERA, graphs separated by ';').
struct tVideoDevice {
    enum class tKind { V4L2, Lavfi };
    QString Name;
    tKind Kind = tKind::V4L2;
    QString Url; // "/dev/video0", or the lavfi graph
};

// The stream format asked of a device; empty fields leave the device's own choice.
struct tCaptureFormat {
    QSize Size;
    AVRational FrameRate{0, 0}; // frames per second
    QString PixelFormat;        // FFmpeg's name: "yuyv422", "mjpeg"

    bool operator==(const tCaptureFormat& o) const
    {
        return Size == o.Size && FrameRate.num == o.FrameRate.num && FrameRate.den == o.FrameRate.den &&
               PixelFormat == o.PixelFormat;
    }
};

// Where the device lists come from; tests install their own.
class tVideoDeviceSource {
public:
    virtual ~tVideoDeviceSource() = default;
    virtual std::vector<tVideoDevice> Devices() const = 0;
};

// The machine's devices: the V4L2 nodes of a folder that capture video, then the test cameras.
class tSystemVideoDevices : public tVideoDeviceSource {
public:
    explicit tSystemVideoDevices(QString deviceFolder = QStringLiteral("/dev")) : FFolder(std::move(deviceFolder)) {}
    std::vector<tVideoDevice> Devices() const override;

private:
    QString FFolder;
};

// The nodes "videoN" of `folder` whose device capabilities include video capture, by number,
// named by their card; a name met before gets " (/dev/videoN)".
std::vector<tVideoDevice> ScanV4l2Devices(const QString& folder);
// The test cameras of a ';'-separated list of lavfi graphs: "Тестовая камера", "Тестовая камера 2", ...
std::vector<tVideoDevice> TestCameras(const QString& graphs);

// The installed device source (the machine's unless a test installed another).
class tVideoDeviceList {
public:
    static const tVideoDeviceSource& Source();
    // Installs `source` (not owned; null goes back to the machine's) and returns the previous one.
    static const tVideoDeviceSource* SetSource(const tVideoDeviceSource* source);

    static std::vector<tVideoDevice> Devices() { return Source().Devices(); }
    static QStringList Names();
};

// Installs a device source for the lifetime of the object.
class tScopedVideoDeviceSource {
public:
    explicit tScopedVideoDeviceSource(const tVideoDeviceSource& source)
        : FPrevious(tVideoDeviceList::SetSource(&source))
    {
    }
    ~tScopedVideoDeviceSource() { tVideoDeviceList::SetSource(FPrevious); }
    tScopedVideoDeviceSource(const tScopedVideoDeviceSource&) = delete;
    tScopedVideoDeviceSource& operator=(const tScopedVideoDeviceSource&) = delete;

private:
    const tVideoDeviceSource* FPrevious;
};

// A fixed list, for tests and for callers that already know their devices.
class tFixedVideoDevices : public tVideoDeviceSource {
public:
    explicit tFixedVideoDevices(std::vector<tVideoDevice> devices) : FDevices(std::move(devices)) {}
    std::vector<tVideoDevice> Devices() const override { return FDevices; }

private:
    std::vector<tVideoDevice> FDevices;
};
