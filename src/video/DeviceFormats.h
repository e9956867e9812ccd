#pragma once
#include "video/VideoDevices.h"

#include <QString>
#include <vector>

// One stream format a device offers: the choices of the capture-pin dialog.
struct tFormatChoice {
    tCaptureFormat Format;
    // "640x480, 25 кадр/с, yuyv422"
    QString Text() const;
};

// The formats of a device: for a V4L2 node its pixel formats, frame sizes and frame intervals
// (VIDIOC_ENUM_FMT, _FRAMESIZES, _FRAMEINTERVALS; pixel formats FFmpeg does not read are left
// out); for a test camera a fixed list of sizes and rates.
std::vector<tFormatChoice> DeviceFormats(const tVideoDevice& device);

// A setting of a V4L2 device (brightness, contrast, ...).
struct tDeviceControl {
    enum class tType { Integer, Boolean, Menu };
    quint32 Id = 0;
    QString Name;
    tType Type = tType::Integer;
    int Minimum = 0;
    int Maximum = 0;
    int Step = 1;
    int Value = 0;
    std::vector<std::pair<int, QString>> MenuItems; // index, name
};

// The settable controls of a device (VIDIOC_QUERYCTRL, VIDIOC_G_CTRL); none for a test camera or
// a node that cannot be opened.
std::vector<tDeviceControl> DeviceControls(const tVideoDevice& device);
// Sets the controls (VIDIOC_S_CTRL); false when the node refused one of them.
bool SetDeviceControls(const tVideoDevice& device, const std::vector<tDeviceControl>& controls);
