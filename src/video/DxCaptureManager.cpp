/*
 * Binds the chosen devices and compressors, runs the devices as sources, and shows a preview or
 * records picture and sound into one AVI file. Changes of preview, rectangle and recording set a
 * field and call ConstructGraph, which tears everything down through ResetGraph, binds what is not
 * bound, starts the sources and then acts on FPreview and FCapturing. Bound devices outlive a
 * rebuild unless their reset flag is set, while compressors are looked up again by name. The int
 * methods return 0 or E_FAIL_RESULT, and a failed build leaves its reason in FLastError.
 */
#include "video/DxCaptureManager.h"

#include "platform/Exception.h"
#include "services/UiPrompts.h"
#include "video/DeviceFormats.h"
#include "video/VideoPropertiesFM.h"
#include "video/VideoView.h"

#include <QDialog>
#include <algorithm>

// Only stores the settings; no device is opened before the first ConstructGraph.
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
    // Stops whatever the failed build had already started, so no half-built graph keeps running.
    // The devices stay bound, and the next build tries the same ones.
    ResetGraph(false, false);
    return E_FAIL_RESULT;
}

void TdxCaptureManager::ResetGraph(bool resetVideoCapture, bool resetAudioCapture)
{
    // The view was given a reference to the source, so it has to go before the source does.
    delete FView.data();
    FVideoCompressor = nullptr;
    FAudioCompressor = nullptr;
    FBuilt = false;
    // Needed only when sound is recorded: with pictures alone, stopping the source below finishes
    // the file by itself.
    if (FWriter && FAudioSource) {
        // The recording ends now: no picture after this moment, and the sound heard up to it,
        // which the microphone hands on only with the block that holds it.
        const int64_t end = SteadyNowUs();
        // The source leaves rather than stops the recording, as StopRecording would close the
        // shared file before the last sound is in it.
        if (FSource)
            FSource->LeaveRecording();
        FAudioSource->FinishRecording(end);
    }
    // The sound first: once it is stopped nothing writes to the file but the picture's source.
    FAudioSource.reset();
    if (FSource) {
        // Stopping finishes a recording; a trailer that could not be written is the last error.
        std::unique_ptr<tCaptureSource> source = std::move(FSource);
        try {
            source->Stop();
        } catch (const Exception& e) {
            FLastError = e.Message();
        }
    }
    // When the picture's source has left the recording, or there was none, its Stop does not close
    // the file, so it is closed here.
    if (FWriter) {
        std::shared_ptr<tAviWriter> writer = std::move(FWriter);
        try {
            writer->Close();
        } catch (const Exception& e) {
            FLastError = e.Message();
        }
        // Filled in after a failed Close too, so the file names and the failure can be asked for
        // either way.
        FLastRecording = {writer->FileName(), writer->KeptFileName(), writer->Failure()};
    }
    if (resetVideoCapture)
        FVideoDevice.reset();
    if (resetAudioCapture)
        FAudioDevice.reset();
}

int TdxCaptureManager::ConstructGraph(bool resetVideoCapture, bool resetAudioCapture)
{
    // Also frees the devices, which the binding below may need to open for a trial.
    ResetGraph(resetVideoCapture, resetAudioCapture);
    ++FRebuildCount;
    // Cleared after the teardown, so that from here on the text speaks of this build. The outcome
    // of a recording just closed stays in FLastRecording until another one starts.
    FLastError.clear();
    FBuilt = true;
    // A device that is already bound is kept without a new trial. An empty name here means the
    // first device that opens.
    if (!FVideoDevice)
        EnumerateDevices(tCategory::VideoInput, FVideoCaptureDeviceName, nullptr, true);
    if (!FAudioDevice)
        EnumerateDevices(tCategory::AudioInput, FAudioCaptureDeviceName, nullptr, true);
    // For compressors an empty name means none, unlike for devices: the pointer stays null and the
    // recording is uncompressed, or PCM for sound.
    if (!FVideoCompressDeviceName.isEmpty())
        EnumerateDevices(tCategory::VideoCompressor, FVideoCompressDeviceName, nullptr, true);
    if (!FAudioCompressDeviceName.isEmpty())
        EnumerateDevices(tCategory::AudioCompressor, FAudioCompressDeviceName, nullptr, true);

    // StartSources has already gone through Fail, so the graph is down and the result is only
    // passed on.
    if (const int rc = StartSources(); rc != 0)
        return rc;
    if (FPreview) {
        ShowPreviewWindow();
        if (FAudioSource)
            FAudioSource->SetMonitor(true);
    }
    // FCapturing outlives the teardown, so a rebuild in the middle of a recording closes that one
    // and starts another.
    return FCapturing ? StartRecording() : 0;
}

int TdxCaptureManager::StartSources()
{
    // A device that is not bound is no error here: the build goes on without it, and only
    // StartRecording insists on having at least one source.
    if (FVideoDevice) {
        auto source = std::make_unique<tCaptureSource>(*FVideoDevice, FCaptureFormat);
        try {
            source->Start();
        } catch (const Exception& e) {
            return Fail(e.Message());
        }
        // Handed to the member only once it runs, so a non-null FSource has been started.
        FSource = std::move(source);
    }
    if (FAudioDevice) {
        auto source = std::make_unique<tAudioSource>(*FAudioDevice, FAudioFormat);
        try {
            source->Start();
        } catch (const Exception& e) {
            // Fail also stops the video source started above.
            return Fail(e.Message());
        }
        FAudioSource = std::move(source);
    }
    return 0;
}

int TdxCaptureManager::StartRecording()
{
    FLastRecording = {};
    if (!FSource && !FAudioSource)
        return Fail(QStringLiteral("Нет устройства видеозахвата для записи"));
    // A track stays empty when its device is missing, so a file may hold pictures alone or sound
    // alone.
    std::optional<tVideoTrack> video;
    if (FSource)
        video = tVideoTrack{FSource->FrameSize(), FSource->FrameRate(),
                            FVideoCompressor ? *FVideoCompressor : tVideoCompressor::Uncompressed()};
    std::optional<tAudioTrack> audio;
    if (FAudioSource)
        audio = tAudioTrack{FAudioSource->Format().SampleRate, FAudioSource->Format().Channels,
                            FAudioCompressor ? *FAudioCompressor : tAudioCompressor::Pcm()};
    try {
        // Both tracks are described before either source gets the writer, since the two then share
        // this one file.
        FWriter = std::make_shared<tAviWriter>(FCaptureFileName, video, audio);
    } catch (const Exception& e) {
        return Fail(e.Message());
    }
    if (FSource)
        FSource->StartRecording(FWriter);
    if (FAudioSource)
        FAudioSource->StartRecording(FWriter);
    return 0;
}

namespace {

// The device of exactly `name`; with an empty name the first that `opens`.
template <class tDevice, class tOpens>
std::optional<tDevice> BindDevice(const std::vector<tDevice>& devices, const QString& name, tOpens opens)
{
    for (const tDevice& device : devices) {
        // A given name must match exactly and has no fallback: if "Camera 2" is unplugged, nothing
        // is bound even when "Camera" is there. Without a name the devices are tried in list
        // order, and the search ends at the first that opens.
        if (!name.isEmpty() ? device.Name == name : opens(device))
            return device;
    }
    return std::nullopt;
}

template <class tDevice>
void AppendNames(const std::vector<tDevice>& devices, QStringList* list)
{
    // The list may be null, in which case nothing is collected.
    if (list)
        for (const tDevice& device : devices)
            list->append(device.Name);
}

// A device opens when it can be started and stopped again.
template <class tSource, class tDevice, class tFormat>
bool Opens(const tDevice& device, const tFormat& format)
{
    try {
        // The probe is stopped and destroyed before the function returns, so the real source can
        // open the device after it.
        tSource probe(device, format);
        probe.Start();
        probe.Stop();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

std::optional<QString> TdxCaptureManager::EnumerateDevices(tCategory category, const QString& name, QStringList* list,
                                                          bool bind)
{
    // Without `bind` a category only appends its names to `list`, returns nothing and leaves the
    // bindings alone. With it the match is stored in the member, replacing the old one even when
    // nothing was found, and its name is returned.
    switch (category) {
    case tCategory::VideoInput: {
        const std::vector<tVideoDevice> devices = tVideoDeviceList::Devices();
        if (!bind) {
            AppendNames(devices, list);
            return std::nullopt;
        }
        // The trial uses the format the build will ask for, so a device that refuses that format
        // is passed over.
        FVideoDevice = BindDevice(devices, name, [this](const tVideoDevice& d) {
            return Opens<tCaptureSource>(d, FCaptureFormat);
        });
        return FVideoDevice ? std::optional<QString>(FVideoDevice->Name) : std::nullopt;
    }
    case tCategory::AudioInput: {
        const std::vector<tAudioDevice> devices = tAudioDeviceList::Devices();
        if (!bind) {
            AppendNames(devices, list);
            return std::nullopt;
        }
        FAudioDevice = BindDevice(devices, name, [this](const tAudioDevice& d) {
            return Opens<tAudioSource>(d, FAudioFormat);
        });
        return FAudioDevice ? std::optional<QString>(FAudioDevice->Name) : std::nullopt;
    }
    case tCategory::VideoCompressor: {
        if (!bind) {
            AppendNames(FCompressors.Items(), list);
            return std::nullopt;
        }
        const std::vector<tVideoCompressor>& items = FCompressors.Items();
        // The pointer leads into the list held by FCompressors, so it is good only as long as that
        // list is not rebuilt.
        FVideoCompressor = name.isEmpty() ? (items.empty() ? nullptr : &items.front()) : FCompressors.Find(name);
        return FVideoCompressor ? std::optional<QString>(FVideoCompressor->Name) : std::nullopt;
    }
    case tCategory::AudioCompressor: {
        if (!bind) {
            AppendNames(FAudioCompressors.Items(), list);
            return std::nullopt;
        }
        const std::vector<tAudioCompressor>& items = FAudioCompressors.Items();
        // The first entry is fetched through Find too, because `items` is const here while the bit
        // rate is later changed through this pointer.
        FAudioCompressor = name.isEmpty() ? (items.empty() ? nullptr : FAudioCompressors.Find(items.front().Name))
                                          : FAudioCompressors.Find(name);
        return FAudioCompressor ? std::optional<QString>(FAudioCompressor->Name) : std::nullopt;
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
    // The view gets its rectangle when it is created, so a new one takes effect through a rebuild.
    FVideoRect = rect;
    return ConstructGraph(false, false);
}

int TdxCaptureManager::StartCapture()
{
    if (FCapturing)
        return E_FAIL_RESULT;
    // Set before the build, whose last step reads it to decide whether to record.
    FCapturing = true;
    return ConstructGraph(false, false);
}

void TdxCaptureManager::StopCapture()
{
    if (!FCapturing)
        return;
    // With the flag down, the rebuild finishes the file in its teardown and brings the sources
    // back without a recording.
    FCapturing = false;
    ConstructGraph(false, false);
}

void TdxCaptureManager::EndWithoutDisplay()
{
    FCapturing = false;
    // Forgets the view instead of deleting it, so the delete in ResetGraph meets a null pointer
    // and the widget is not touched.
    FView.clear();
    ResetGraph(true, true);
}

int TdxCaptureManager::ShowPreviewWindow()
{
    // The view draws from a running source, so preview being on is not enough.
    if (!FPreview || !FVideoDevice || !FSource)
        return E_FAIL_RESULT;
    delete FView.data();
    FView = new tVideoView(FOwnerWindow, FVideoRect, *FSource);
    return 0;
}

int TdxCaptureManager::GetFrame(QImage& frame)
{
    // Before a build the caller's image is left as it was; from here on it is emptied first, so
    // every later failure returns a null image.
    if (!FBuilt)
        return E_FAIL_RESULT;
    frame = QImage();
    // A source that failed still holds its last picture; checking the error keeps that old picture
    // from passing as a current one.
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
    // Empty for a test camera and for a node that cannot be opened, as well as for one without
    // usable controls.
    if (controls.empty())
        return E_FAIL_RESULT;
    TfmVideoProperties dialog(parent, FVideoDevice->Name, controls);
    // Closing the dialog without accepting counts as success; only a refused control is a failure.
    if (Prompts().ExecDialog(dialog) == QDialog::Accepted && !SetDeviceControls(*FVideoDevice, dialog.Items()))
        return E_FAIL_RESULT;
    return 0;
}

int TdxCaptureManager::DisplayVideoCompressDeviceProperty(QWidget* parent)
{
    // FVideoCompressor points to a const entry, so the one to edit is fetched again by name.
    tVideoCompressor* compressor = FVideoCompressor ? FCompressors.Find(FVideoCompressor->Name) : nullptr;
    if (!compressor || compressor->Options.empty())
        return E_FAIL_RESULT;
    std::vector<tDeviceControl> items;
    // The items keep the order of the options, as the edited values are matched back by position;
    // the identifier 0 is only a filler.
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

namespace {

tDeviceControl MenuControl(const QString& caption, int value, std::vector<std::pair<int, QString>> items)
{
    // A value of the device's that the menu does not offer is shown as it is.
    if (std::none_of(items.begin(), items.end(), [value](const auto& item) { return item.first == value; }))
        items.emplace_back(value, QString::number(value));
    // Puts an added value in its place by number: 24000 Hz lands between 22050 and 32000.
    std::sort(items.begin(), items.end());
    return {0, caption, tDeviceControl::tType::Menu, 0, 0, 1, value, std::move(items)};
}

} // namespace

int TdxCaptureManager::DisplayAudioCaptureDeviceProperty(QWidget* parent)
{
    if (!FAudioDevice)
        return E_FAIL_RESULT;
    // Shows what the device really runs at when there is a source, otherwise what was asked for.
    // Values that are not set become 44100 Hz and 2 channels.
    tAudioFormat shown = FAudioSource ? FAudioSource->Format() : FAudioFormat;
    if (shown.SampleRate <= 0)
        shown.SampleRate = 44100;
    if (shown.Channels <= 0)
        shown.Channels = 2;
    std::vector<std::pair<int, QString>> rates;
    for (const int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000})
        rates.emplace_back(rate, QString::number(rate));
    const std::vector<tDeviceControl> items = {
        MenuControl(QStringLiteral("Частота дискретизации, Гц"), shown.SampleRate, rates),
        MenuControl(QStringLiteral("Каналы"), shown.Channels, {{1, QStringLiteral("1 (моно)")}, {2, QStringLiteral("2 (стерео)")}}),
    };
    TfmVideoProperties dialog(parent, FAudioDevice->Name, items);
    if (Prompts().ExecDialog(dialog) != QDialog::Accepted)
        return 0;
    const std::vector<tDeviceControl> edited = dialog.Items();
    // Read by position: the rate is the first item above, the channels the second.
    const tAudioFormat chosen{edited[0].Value, edited[1].Value};
    // Compared with the format shown, so accepting the dialog unchanged does not reopen the
    // device.
    const bool changed = !(chosen == shown);
    FAudioFormat = chosen;
    // The device takes another format only when it is opened again; a recording in progress is
    // not cut for it, the format holds from the next build.
    if (changed && FBuilt && !FCapturing)
        ConstructGraph(false, false);
    return 0;
}

int TdxCaptureManager::DisplayAudioCompressDeviceProperty(QWidget* parent)
{
    // A compressor without a list of bit rates has nothing to set.
    if (!FAudioCompressor || FAudioCompressor->BitRates.empty())
        return E_FAIL_RESULT;
    // Only what the encoder takes at the device's sample rate; a rate set for another sample rate
    // shows as the nearest of those, as a recording would take it.
    const int sampleRate = FAudioSource ? FAudioSource->Format().SampleRate : FAudioFormat.SampleRate;
    std::vector<std::pair<int, QString>> rates;
    for (const int rate : FAudioCompressor->BitRatesAt(sampleRate))
        rates.emplace_back(rate, QString::number(rate));
    TfmVideoProperties dialog(parent, FAudioCompressor->Name,
                              {MenuControl(QStringLiteral("Битрейт, кбит/с"), FAudioCompressor->BitRateAt(sampleRate), rates)});
    if (Prompts().ExecDialog(dialog) == QDialog::Accepted)
        FAudioCompressor->BitRate = dialog.Items()[0].Value;
    return 0;
}

int TdxCaptureManager::DisplayVideoCapturePinPropertyPage(QWidget* parent)
{
    if (!FVideoDevice)
        return E_FAIL_RESULT;
    // The page opens on what the device streams, which is not what was asked for when nothing was.
    const tCaptureFormat running = FSource && FSource->IsRunning() ? FSource->RunningFormat() : FCaptureFormat;
    // The format cannot change under a running device: stop it, and rebuild on every path.
    ResetGraph(false, false);
    // Its destructor rebuilds the graph on the early return, after a cancel and after an accepted
    // choice. It is declared before the dialog, so it runs once the dialog is gone and
    // FCaptureFormat holds the new choice.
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
