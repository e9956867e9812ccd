#include "video/DxCaptureManager.h"

#include "platform/Exception.h"
#include "services/UiPrompts.h"
#include "video/DeviceFormats.h"
#include "video/VideoPropertiesFM.h"
#include "video/VideoView.h"

#include <QDialog>

TdxCaptureManager::TdxCaptureManager(QWidget* ownerWindow, const QRect& videoRect, bool preview)
    : FOwnerWindow(ownerWindow), FVideoRect(videoRect), FPreview(preview)
{
}

TdxCaptureManager::~TdxCaptureManager()
{
    try {
        ResetGraph(true, true);
    } catch (...) {
        // A destructor cannot report; the recording was closed whatever happened.
    }
}

int TdxCaptureManager::Fail(const QString& error)
{
    FLastError = error;
    ResetGraph(false, false);
    return E_FAIL_RESULT;
}

void TdxCaptureManager::ResetGraph(bool resetVideoCapture, bool /*resetAudioCapture*/)
{
    delete FView.data();
    FVideoCompressor = nullptr;
    FBuilt = false;
    if (FSource) {
        // Stopping finishes a recording; a trailer that could not be written is the last error.
        std::unique_ptr<tCaptureSource> source = std::move(FSource);
        try {
            source->Stop();
        } catch (const Exception& e) {
            FLastError = e.Message();
        }
    }
    if (resetVideoCapture)
        FVideoDevice.reset();
}

int TdxCaptureManager::ConstructGraph(bool resetVideoCapture, bool resetAudioCapture)
{
    ResetGraph(resetVideoCapture, resetAudioCapture);
    ++FRebuildCount;
    FLastError.clear();
    FBuilt = true;
    if (!FVideoDevice)
        FVideoDevice = EnumerateDevices(tCategory::VideoInput, FVideoCaptureDeviceName, nullptr, true);
    if (!FVideoCompressDeviceName.isEmpty())
        FVideoCompressor = FCompressors.Find(FVideoCompressDeviceName);

    if (FVideoDevice) {
        auto source = std::make_unique<tCaptureSource>(*FVideoDevice, FCaptureFormat);
        try {
            source->Start();
        } catch (const Exception& e) {
            return Fail(e.Message());
        }
        FSource = std::move(source);
    }
    if (FPreview)
        ShowPreviewWindow();
    if (FCapturing) {
        if (!FSource)
            return Fail(QStringLiteral("Нет устройства видеозахвата для записи"));
        try {
            FSource->StartRecording(FCaptureFileName,
                                    FVideoCompressor ? *FVideoCompressor : tVideoCompressor::Uncompressed());
        } catch (const Exception& e) {
            return Fail(e.Message());
        }
    }
    return 0;
}

std::optional<tVideoDevice> TdxCaptureManager::EnumerateDevices(tCategory category, const QString& name,
                                                               QStringList* list, bool bind)
{
    std::vector<tVideoDevice> devices;
    if (category == tCategory::VideoInput) {
        devices = tVideoDeviceList::Devices();
    } else if (category == tCategory::VideoCompressor) {
        for (const tVideoCompressor& c : FCompressors.Items())
            devices.push_back({c.Name, tVideoDevice::tKind::Lavfi, {}});
    }
    if (!bind) {
        if (list)
            for (const tVideoDevice& device : devices)
                list->append(device.Name);
        return std::nullopt;
    }
    for (const tVideoDevice& device : devices) {
        if (!name.isEmpty()) {
            if (device.Name == name)
                return device;
            continue;
        }
        if (category != tCategory::VideoInput)
            return device;
        // With no name the first device that opens is taken.
        try {
            tCaptureSource probe(device, FCaptureFormat);
            probe.Start();
            probe.Stop();
            return device;
        } catch (const Exception&) {
        }
    }
    return std::nullopt;
}

int TdxCaptureManager::SetPreview(bool on)
{
    FPreview = on;
    return ConstructGraph(false, false);
}

int TdxCaptureManager::SetVideoRect(const QRect& rect)
{
    FVideoRect = rect;
    return ConstructGraph(false, false);
}

int TdxCaptureManager::StartCapture()
{
    if (FCapturing)
        return E_FAIL_RESULT;
    FCapturing = true;
    return ConstructGraph(false, false);
}

void TdxCaptureManager::StopCapture()
{
    if (!FCapturing)
        return;
    FCapturing = false;
    ConstructGraph(false, false);
}

int TdxCaptureManager::ShowPreviewWindow()
{
    if (!FPreview || !FVideoDevice || !FSource)
        return E_FAIL_RESULT;
    delete FView.data();
    FView = new tVideoView(FOwnerWindow, FVideoRect, *FSource);
    return 0;
}

int TdxCaptureManager::GetFrame(QImage& frame)
{
    if (!FBuilt)
        return E_FAIL_RESULT;
    frame = QImage();
    if (!FSource || !FSource->Error().isEmpty())
        return E_FAIL_RESULT;
    QImage latest;
    if (!FSource->LatestFrame(latest))
        return E_FAIL_RESULT;
    frame = latest;
    return 0;
}

int TdxCaptureManager::DisplayVideoCaptureDeviceProperty(QWidget* parent)
{
    if (!FVideoDevice)
        return E_FAIL_RESULT;
    const std::vector<tDeviceControl> controls = DeviceControls(*FVideoDevice);
    if (controls.empty())
        return E_FAIL_RESULT;
    TfmVideoProperties dialog(parent, FVideoDevice->Name, controls);
    if (Prompts().ExecDialog(dialog) == QDialog::Accepted && !SetDeviceControls(*FVideoDevice, dialog.Items()))
        return E_FAIL_RESULT;
    return 0;
}

int TdxCaptureManager::DisplayVideoCompressDeviceProperty(QWidget* parent)
{
    tVideoCompressor* compressor = FVideoCompressor ? FCompressors.Find(FVideoCompressor->Name) : nullptr;
    if (!compressor || compressor->Options.empty())
        return E_FAIL_RESULT;
    std::vector<tDeviceControl> items;
    for (const tCompressorOption& o : compressor->Options)
        items.push_back({0, o.Caption, tDeviceControl::tType::Integer, o.Minimum, o.Maximum, 1, o.Value, {}});
    TfmVideoProperties dialog(parent, compressor->Name, items);
    if (Prompts().ExecDialog(dialog) == QDialog::Accepted) {
        const std::vector<tDeviceControl> edited = dialog.Items();
        for (size_t i = 0; i < edited.size(); ++i)
            compressor->Options[i].Value = edited[i].Value;
    }
    return 0;
}

int TdxCaptureManager::DisplayAudioCaptureDeviceProperty(QWidget*) { return E_FAIL_RESULT; }

int TdxCaptureManager::DisplayAudioCompressDeviceProperty(QWidget*) { return E_FAIL_RESULT; }

int TdxCaptureManager::DisplayVideoCapturePinPropertyPage(QWidget* parent)
{
    if (!FVideoDevice)
        return E_FAIL_RESULT;
    // The page opens on what the device streams, which is not what was asked for when nothing was.
    const tCaptureFormat running = FSource && FSource->IsRunning() ? FSource->RunningFormat() : FCaptureFormat;
    // The format cannot change under a running device: stop it, and rebuild on every path.
    ResetGraph(false, false);
    struct tRebuild {
        TdxCaptureManager& Manager;
        ~tRebuild() { Manager.ConstructGraph(false, false); }
    } rebuild{*this};
    const std::vector<tFormatChoice> choices = DeviceFormats(*FVideoDevice);
    if (choices.empty())
        return E_FAIL_RESULT;
    TfmCapturePin dialog(parent, FVideoDevice->Name, choices, running);
    if (Prompts().ExecDialog(dialog) == QDialog::Accepted)
        FCaptureFormat = dialog.Format();
    return 0;
}
