/*
 * Asks a V4L2 driver which formats a node can stream and which controls it has, through ioctl
 * calls on a descriptor that is open for one call of these functions. Formats come from three
 * nested enumerations, pixel format, then frame size, then frame interval, each counting an index
 * up until the driver refuses it. Controls are walked by identifier instead, and the identifier is
 * kept with each value so that SetDeviceControls can write the edited ones back. A device of
 * another kind gets a fixed table of formats and no controls.
 */
#include "video/DeviceFormats.h"

#include <QFile>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A V4L2 node, closed on every path.
class tNode {
public:
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile. A failed open leaves -1,
    // which IsOpen reports and the destructor skips.
    explicit tNode(const QString& path) : FFd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
    ~tNode()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    // A copy would close the same descriptor a second time.
    tNode(const tNode&) = delete;
    tNode& operator=(const tNode&) = delete;
    bool IsOpen() const { return FFd >= 0; }
    template <class T>
    bool Ioctl(unsigned long request, T& arg) const
    {
        // Any failure reads as false, so the enumeration loops take an error and the end of a list
        // alike.
        return ::ioctl(FFd, request, &arg) == 0;
    }

private:
    int FFd;
};

// The FFmpeg name V4L2 capture accepts for a pixel format; empty for those left out.
QString FFmpegPixelFormat(quint32 fourcc)
{
    // The names return to FFmpeg as the "input_format" option when tCaptureSource opens the
    // device, so they must be spelled as its demuxer knows them.
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: return QStringLiteral("yuyv422");
    case V4L2_PIX_FMT_UYVY: return QStringLiteral("uyvy422");
    case V4L2_PIX_FMT_YUV420: return QStringLiteral("yuv420p");
    case V4L2_PIX_FMT_NV12: return QStringLiteral("nv12");
    case V4L2_PIX_FMT_RGB24: return QStringLiteral("rgb24");
    case V4L2_PIX_FMT_BGR24: return QStringLiteral("bgr24");
    case V4L2_PIX_FMT_GREY: return QStringLiteral("gray");
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return QStringLiteral("mjpeg");
    default: return {};
    }
}

std::vector<AVRational> FrameRates(const tNode& node, quint32 fourcc, QSize size)
{
    std::vector<AVRational> rates;
    v4l2_frmivalenum ival{};
    ival.pixel_format = fourcc;
    ival.width = size.width();
    ival.height = size.height();
    for (ival.index = 0; node.Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, ival); ++ival.index) {
        // V4L2 gives seconds per frame, so the fraction is turned over: an interval of 1/30
        // becomes the rate 30/1, and the shortest interval of a range is its highest rate.
        if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            // A range: offer its fastest and slowest ends.
            rates.push_back(av_make_q(ival.stepwise.min.denominator, ival.stepwise.min.numerator));
            rates.push_back(av_make_q(ival.stepwise.max.denominator, ival.stepwise.max.numerator));
            break;
        }
        // A zero numerator would become the denominator of the rate.
        if (ival.discrete.numerator > 0)
            rates.push_back(av_make_q(ival.discrete.denominator, ival.discrete.numerator));
    }
    return rates;
}

std::vector<QSize> FrameSizes(const tNode& node, quint32 fourcc)
{
    std::vector<QSize> sizes;
    v4l2_frmsizeenum fs{};
    fs.pixel_format = fourcc;
    for (fs.index = 0; node.Ioctl(VIDIOC_ENUM_FRAMESIZES, fs); ++fs.index) {
        if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.emplace_back(fs.discrete.width, fs.discrete.height);
        } else {
            // A range is described whole by its first entry, so its smallest and largest sizes are
            // offered and the loop ends.
            sizes.emplace_back(fs.stepwise.min_width, fs.stepwise.min_height);
            sizes.emplace_back(fs.stepwise.max_width, fs.stepwise.max_height);
            break;
        }
    }
    return sizes;
}

std::vector<tFormatChoice> V4l2Formats(const QString& path)
{
    std::vector<tFormatChoice> choices;
    const tNode node(path);
    if (!node.IsOpen())
        return choices;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (desc.index = 0; node.Ioctl(VIDIOC_ENUM_FMT, desc); ++desc.index) {
        const QString pixel = FFmpegPixelFormat(desc.pixelformat);
        // Without a name FFmpeg could not be asked for the format, so its sizes are not even
        // queried.
        if (pixel.isEmpty())
            continue;
        for (const QSize& size : FrameSizes(node, desc.pixelformat)) {
            const std::vector<AVRational> rates = FrameRates(node, desc.pixelformat, size);
            // A driver may list a size without intervals. The choice is kept with the rate 0/0,
            // which Text leaves out and tCaptureSource does not pass on.
            if (rates.empty())
                choices.push_back({{size, {0, 0}, pixel}});
            for (const AVRational& rate : rates)
                choices.push_back({{size, rate, pixel}});
        }
    }
    return choices;
}

} // namespace

QString tFormatChoice::Text() const
{
    QString text = QStringLiteral("%1x%2").arg(Format.Size.width()).arg(Format.Size.height());
    // Four significant digits: 30000/1001 shows as 29.97 and 25/1 as 25.
    if (Format.FrameRate.num > 0 && Format.FrameRate.den > 0)
        text += QStringLiteral(", %1 кадр/с").arg(QString::number(av_q2d(Format.FrameRate), 'g', 4));
    if (!Format.PixelFormat.isEmpty())
        text += QStringLiteral(", ") + Format.PixelFormat;
    return text;
}

std::vector<tFormatChoice> DeviceFormats(const tVideoDevice& device)
{
    if (device.Kind == tVideoDevice::tKind::V4L2)
        return V4l2Formats(device.Url);
    std::vector<tFormatChoice> choices;
    // Four sizes by three rates give twelve choices. The pixel format stays empty, as a test
    // camera takes only a size and a rate.
    for (const QSize size : {QSize(160, 120), QSize(320, 240), QSize(640, 480), QSize(800, 600)})
        for (const int fps : {15, 25, 30})
            choices.push_back({{size, {fps, 1}, {}}});
    return choices;
}

std::vector<tDeviceControl> DeviceControls(const tVideoDevice& device)
{
    std::vector<tDeviceControl> controls;
    if (device.Kind != tVideoDevice::tKind::V4L2)
        return controls;
    const tNode node(device.Url);
    if (!node.IsOpen())
        return controls;
    v4l2_queryctrl q{};
    // With this flag the driver answers with the first control whose identifier is above the given
    // one, so the walk needs no list of known controls.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (node.Ioctl(VIDIOC_QUERYCTRL, q)) {
        // The driver has replaced the identifier with that of the control found. It is saved
        // without the flag, and the flag is set again before any continue, or a skipped control
        // would be queried over and over.
        const quint32 id = q.id;
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        if (q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE))
            continue;
        tDeviceControl c;
        c.Id = id;
        const auto* name = reinterpret_cast<const char*>(q.name);
        // The name is a fixed array, so the search for its terminator is bounded by the array's
        // size.
        c.Name = QString::fromUtf8(name, static_cast<int>(strnlen(name, sizeof q.name)));
        c.Minimum = q.minimum;
        c.Maximum = q.maximum;
        // A step of zero or less becomes 1, so an editor can always move the value.
        c.Step = q.step > 0 ? q.step : 1;
        if (q.type == V4L2_CTRL_TYPE_BOOLEAN) {
            c.Type = tDeviceControl::tType::Boolean;
        } else if (q.type == V4L2_CTRL_TYPE_MENU) {
            c.Type = tDeviceControl::tType::Menu;
            // Menus may have gaps, so each item keeps its own index: with a range of 0 to 3 and 2
            // refused, the items are 0, 1 and 3.
            for (int i = q.minimum; i <= q.maximum; ++i) {
                v4l2_querymenu m{};
                m.id = id;
                m.index = i;
                if (node.Ioctl(VIDIOC_QUERYMENU, m)) {
                    const auto* item = reinterpret_cast<const char*>(m.name);
                    c.MenuItems.emplace_back(i, QString::fromUtf8(item, static_cast<int>(strnlen(item, sizeof m.name))));
                }
            }
        } else if (q.type != V4L2_CTRL_TYPE_INTEGER) {
            // Other types, such as buttons and strings, have no place among the three kinds
            // tDeviceControl knows.
            continue;
        }
        v4l2_control value{};
        value.id = id;
        // A control whose present value cannot be read is left out, as the dialog would have
        // nothing true to show for it.
        if (!node.Ioctl(VIDIOC_G_CTRL, value))
            continue;
        c.Value = value.value;
        controls.push_back(std::move(c));
    }
    return controls;
}

bool SetDeviceControls(const tVideoDevice& device, const std::vector<tDeviceControl>& controls)
{
    // Without a node there is nothing to set, so only an empty list counts as done.
    if (device.Kind != tVideoDevice::tKind::V4L2)
        return controls.empty();
    const tNode node(device.Url);
    if (!node.IsOpen())
        return false;
    bool ok = true;
    for (const tDeviceControl& c : controls) {
        v4l2_control value{};
        value.id = c.Id;
        value.value = c.Value;
        // The ioctl stands left of the && so that the remaining controls are still set after one
        // is refused.
        ok = node.Ioctl(VIDIOC_S_CTRL, value) && ok;
    }
    return ok;
}
