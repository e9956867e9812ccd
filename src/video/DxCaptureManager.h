#pragma once
#include "video/CaptureSource.h"
#include "video/VideoCompressors.h"
#include "video/VideoDevices.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class QWidget;
#include "video/VideoView.h"

// The generic failure result of the capture manager.
constexpr int E_FAIL_RESULT = static_cast<int32_t>(0x80004005u);

// The capture pipeline of one video device: binds a device and a compressor by name, shows a live
// preview in a child of a host widget, keeps the latest frame for GetFrame and, while capture is
// on, records an AVI file. Every change of a setting rebuilds the whole pipeline (ConstructGraph).
// Results are 0 for success and negative for failure. There are no audio devices or compressors:
// their names are kept, their lists stay empty and their property pages fail.
class TdxCaptureManager {
public:
    enum class tCategory { VideoInput, VideoCompressor, AudioInput, AudioCompressor };

    // Keeps the three values; builds nothing.
    TdxCaptureManager(QWidget* ownerWindow, const QRect& videoRect, bool preview);
    ~TdxCaptureManager();
    TdxCaptureManager(const TdxCaptureManager&) = delete;
    TdxCaptureManager& operator=(const TdxCaptureManager&) = delete;

    int ConstructGraph(bool resetVideoCapture, bool resetAudioCapture);
    // Stops the pipeline (a recording is finished) and drops the devices the flags name.
    void ResetGraph(bool resetVideoCapture, bool resetAudioCapture);

    // List mode (bind false): appends the names of the category to `list`. Bind mode: the device of
    // exactly that name, or with an empty name the first that opens; nothing for an unknown name.
    std::optional<tVideoDevice> EnumerateDevices(tCategory category, const QString& name, QStringList* list,
                                                 bool bind);
    void EnumVideoCaptureDevices(QStringList& list) { EnumerateDevices(tCategory::VideoInput, {}, &list, false); }
    void EnumVideoCompressDevices(QStringList& list) { EnumerateDevices(tCategory::VideoCompressor, {}, &list, false); }
    void EnumAudioCaptureDevices(QStringList& list) { EnumerateDevices(tCategory::AudioInput, {}, &list, false); }
    void EnumAudioCompressDevices(QStringList& list) { EnumerateDevices(tCategory::AudioCompressor, {}, &list, false); }

    void SetVideoCaptureDeviceName(const QString& name) { FVideoCaptureDeviceName = name; }
    void SetVideoCompressDeviceName(const QString& name) { FVideoCompressDeviceName = name; }
    void SetAudioCaptureDeviceName(const QString& name) { FAudioCaptureDeviceName = name; }
    void SetAudioCompressDeviceName(const QString& name) { FAudioCompressDeviceName = name; }

    int SetPreview(bool on);
    int SetVideoRect(const QRect& rect);
    int StartCapture();
    void StopCapture();
    int ShowPreviewWindow();
    // An RGB888 copy of the latest frame; `frame` is emptied first and stays empty on failure.
    int GetFrame(QImage& frame);

    int DisplayVideoCaptureDeviceProperty(QWidget* parent);
    int DisplayVideoCompressDeviceProperty(QWidget* parent);
    int DisplayAudioCaptureDeviceProperty(QWidget* parent);
    int DisplayAudioCompressDeviceProperty(QWidget* parent);
    int DisplayVideoCapturePinPropertyPage(QWidget* parent);

    // The AVI file written while capture is on; the caller sets it before StartCapture.
    QString FCaptureFileName;

    // State, for the windows and for tests.
    int RebuildCount() const { return FRebuildCount; }
    bool IsRunning() const { return FSource && FSource->IsRunning(); }
    bool IsCapturing() const { return FCapturing; }
    bool IsRecording() const { return FSource && FSource->IsRecording(); }
    const std::optional<tVideoDevice>& VideoDevice() const { return FVideoDevice; }
    const tVideoCompressor* VideoCompressor() const { return FVideoCompressor; }
    tVideoCompressorList& Compressors() { return FCompressors; }
    const tCaptureFormat& CaptureFormat() const { return FCaptureFormat; }
    tCaptureSource* Source() const { return FSource.get(); }
    tVideoView* View() const { return FView; }
    // Why the last build or recording failed; empty after a clean one.
    const QString& LastError() const { return FLastError; }

private:
    int Fail(const QString& error);

    QPointer<QWidget> FOwnerWindow;
    QRect FVideoRect;
    bool FPreview;
    bool FCapturing = false;
    QString FVideoCaptureDeviceName;
    QString FAudioCaptureDeviceName;
    QString FVideoCompressDeviceName;
    QString FAudioCompressDeviceName;

    tVideoCompressorList FCompressors;
    std::optional<tVideoDevice> FVideoDevice;
    const tVideoCompressor* FVideoCompressor = nullptr;
    tCaptureFormat FCaptureFormat;
    std::unique_ptr<tCaptureSource> FSource;
    QPointer<tVideoView> FView;
    bool FBuilt = false; // a pipeline was built (with or without a device) and not reset since
    int FRebuildCount = 0;
    QString FLastError;
};
