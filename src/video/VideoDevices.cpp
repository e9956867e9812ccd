/*
 * Finds the cameras of a Linux machine by asking each video node for its capabilities, and appends
 * test cameras from an environment variable. Callers go through tVideoDeviceList, which uses an
 * installed source if there is one and the system otherwise. Each call to the system source scans
 * again, so devices plugged in later appear.
 */
#include "video/VideoDevices.h"

#include "video/DeviceNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The card name of a V4L2 node that captures video; nothing for any other file.
std::optional<QString> CaptureCardName(const QString& path)
{
    // Non-blocking, so that opening a node does not wait on the device; close-on-exec keeps the
    // descriptor out of started programs.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability cap{};
    const int rc = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
    ::close(fd);
    if (rc < 0)
        return std::nullopt;
    // A node of a multi-node device reports the device's caps in `capabilities`, its own in
    // `device_caps`: only the node's own count.
    const quint32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
        return std::nullopt;
    const auto* card = reinterpret_cast<const char*>(cap.card);
    // strnlen stops at the end of the fixed-size field even if no terminator is found.
    return QString::fromUtf8(card, static_cast<int>(strnlen(card, sizeof cap.card))).trimmed();
}

// Null stands for the machine's own devices; an installed source is not owned and must outlive its
// use.
const tVideoDeviceSource* gSource = nullptr;

} // namespace

std::vector<tVideoDevice> ScanV4l2Devices(const QString& folder)
{
    static const QRegularExpression videoNode(QStringLiteral("^video(\\d+)$"));
    std::vector<std::pair<int, QString>> nodes;
    const QDir dir(folder);
    // Device nodes are neither regular files nor folders, so QDir lists them only with the System
    // flag.
    for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = videoNode.match(name);
        if (m.hasMatch())
            nodes.emplace_back(m.captured(1).toInt(), dir.filePath(name));
    }
    // Sorting by the number puts video2 before video10, which sorting by name would reverse.
    std::sort(nodes.begin(), nodes.end());
    std::vector<tVideoDevice> devices;
    for (const auto& [number, path] : nodes) {
        const std::optional<QString> card = CaptureCardName(path);
        // A card with an empty name is shown by its path.
        if (card)
            devices.push_back({card->isEmpty() ? path : *card, tVideoDevice::tKind::V4L2, path});
    }
    DistinguishSameNames(devices);
    return devices;
}

std::vector<tVideoDevice> TestCameras(const QString& graphs)
{
    return LavfiDevices<tVideoDevice>(graphs, QStringLiteral("Тестовая камера"));
}

std::vector<tVideoDevice> tSystemVideoDevices::Devices() const
{
    std::vector<tVideoDevice> devices = ScanV4l2Devices(FFolder);
    for (tVideoDevice& camera : TestCameras(qEnvironmentVariable("VELTRANA_TEST_CAMERA")))
        devices.push_back(std::move(camera));
    return devices;
}

const tVideoDeviceSource& tVideoDeviceList::Source()
{
    static const tSystemVideoDevices system;
    return gSource ? *gSource : system;
}

const tVideoDeviceSource* tVideoDeviceList::SetSource(const tVideoDeviceSource* source)
{
    // The previous value may be null; passing it back later restores the machine's devices, so
    // nested replacements undo in reverse order.
    const tVideoDeviceSource* previous = gSource;
    gSource = source;
    return previous;
}

QStringList tVideoDeviceList::Names()
{
    QStringList names;
    for (const tVideoDevice& device : Devices())
        names << device.Name;
    return names;
}
