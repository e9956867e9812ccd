#pragma once
#include "video/AudioCompressors.h"
#include "video/AudioDevices.h"
#include "video/AudioSource.h"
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

// How the last recording ended: the file asked for, where what was recorded is (that file, or the
// temporary beside it that keeps what a failed recording got; empty when nothing was kept) and the
// failure, with the file's name (empty when the recording ended well).
struct tRecordingEnd {
    QString FileName;
    QString KeptFileName;
    QString Failure;
};

// The generic failure result of the capture manager.
constexpr int E_FAIL_RESULT = static_cast<int32_t>(0x80004005u);

// The capture pipeline of one video device and one sound device: binds the devices and their
// compressors by name, shows a live preview in a child of a host widget (and plays the sound
// through the default output), keeps the latest frame for GetFrame and, while capture is on,
// records an AVI file of the picture and the sound, the sound being the master clock. Every
// change of a setting rebuilds the whole pipeline (ConstructGraph). Results are 0 for success and
// negative for failure.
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

    // List mode (bind false): appends the names of the category to `list`. Bind mode: binds the
    // device or compressor of exactly that name (with an empty name the first that opens) into its
    // member and returns its name; nothing for an unknown name, and the member stays empty.
    std::optional<QString> EnumerateDevices(tCategory category, const QString& name, QStringList* list, bool bind);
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
    // Ends the capture where nothing may reach the display any more: a recording is finished into
    // its file and the preview window is left to the process's end.
    void EndWithoutDisplay();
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
    bool IsRecording() const { return FWriter && FWriter->IsOpen(); }
    const std::optional<tVideoDevice>& VideoDevice() const { return FVideoDevice; }
    const tVideoCompressor* VideoCompressor() const { return FVideoCompressor; }
    tVideoCompressorList& Compressors() { return FCompressors; }
    const tCaptureFormat& CaptureFormat() const { return FCaptureFormat; }
    tCaptureSource* Source() const { return FSource.get(); }
    const std::optional<tAudioDevice>& AudioDevice() const { return FAudioDevice; }
    const tAudioCompressor* AudioCompressor() const { return FAudioCompressor; }
    tAudioCompressorList& AudioCompressors() { return FAudioCompressors; }
    // The sound format asked of the device (0: the device's own), as the device page set it.
    const tAudioFormat& AudioFormat() const { return FAudioFormat; }
    tAudioSource* AudioSource() const { return FAudioSource.get(); }
    tVideoView* View() const { return FView; }
    // Why the last build or recording failed; empty after a clean one.
    const QString& LastError() const { return FLastError; }
    // Known once the pipeline that recorded was reset (StopCapture, a rebuild, the destructor).
    const tRecordingEnd& LastRecording() const { return FLastRecording; }

private:
    int Fail(const QString& error);
    int StartSources();
    int StartRecording();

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
    tAudioCompressorList FAudioCompressors;
    std::optional<tAudioDevice> FAudioDevice;
    tAudioCompressor* FAudioCompressor = nullptr;
    tAudioFormat FAudioFormat;
    std::unique_ptr<tAudioSource> FAudioSource;
    std::shared_ptr<tAviWriter> FWriter; // the recording, shared by the two sources
    QPointer<tVideoView> FView;
    bool FBuilt = false; // a pipeline was built (with or without a device) and not reset since
    int FRebuildCount = 0;
    QString FLastError;
    tRecordingEnd FLastRecording;
};
