// Tuning of a directly attached sensor: the sensor tunes itself after "TUNING" and reports the
// outcome as one byte when it is done, which may take minutes.
#include "main/MainFM.h"

#include "device/CancellableProgressFM.h"
#include "device/Device.h"
#include "services/LogFile.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/MeasureMDIFM.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <algorithm>
#include <chrono>

namespace {
// One poll for the result byte; it also bounds how long the window waits between event passes.
constexpr int kPollMs = 1000;
// The sensor takes a lone "T" as the end of its tuning and answers nothing.
constexpr int kAbortMs = 1500;
} // namespace

bool TfmMain::HasDevice(const tDevice* device) const
{
    return std::any_of(FDevices.begin(), FDevices.end(), [device](const auto& d) { return d.get() == device; });
}

void TfmMain::SensorTuning(TfmMeasureMDI* window, int seconds)
{
    if (!window)
        return;
    tDevice* device = GetDevice(window->Tag());
    // Only a directly attached sensor tunes; a hub has no such request.
    if (!device || device->IsHub())
        return;
    // The wait below lets messages through; a second request would poll the same port from a
    // nested loop.
    if (FTuning) {
        LogWrite(QStringLiteral("Sensor tuning of window %1 dropped: a tuning is under way").arg(window->Tag()));
        return;
    }
    if (RefuseWhileMeasuring(device, QStringLiteral("Sensor tuning")))
        return;
    const QScopedValueRollback<bool> tuning(FTuning, true);

    QByteArray reply;
    // A sensor that refuses the command answers a non-zero status, which Connect reports in the
    // reply rather than in its result; either way there is nothing to wait for.
    if (!device->Connect(0, QByteArrayLiteral("TUNING"), reply, 0) || reply.startsWith("CONNECT: Error")) {
        LogWrite(QStringLiteral("Sensor tuning: %1 refused TUNING").arg(device->GetPortName()));
        return;
    }

    QPointer<TfmCancellableProgress> progress = new TfmCancellableProgress(this);
    SetBusy(true);
    progress->SetText(LoadStr(15009));
    progress->SetMaximum(seconds);
    progress->Show();
    const std::optional<int> code = WaitForTuningResult(device, progress, seconds);
    delete progress.data();
    SetBusy(false);

    if (!HasDevice(device)) {
        LogWrite(QStringLiteral("Sensor tuning ended: the device was closed meanwhile"));
        return;
    }
    if (!code) {
        QByteArray none;
        device->Request(QByteArrayLiteral("T"), 0, kAbortMs, none);
        Prompts().Warning(LoadStr(15011));
    } else if (*code == 0) {
        Prompts().Information(LoadStr(15010));
    } else {
        Prompts().Warning(LoadStr(15012) + QStringLiteral("%1").arg(*code, 2, 16, QLatin1Char('0')).toUpper());
    }
}

std::optional<int> TfmMain::WaitForTuningResult(tDevice* device, QPointer<TfmCancellableProgress> progress,
                                                int seconds)
{
    using clock = std::chrono::steady_clock;
    const auto limit = std::chrono::seconds(seconds);
    auto start = clock::now();
    auto now = start;
    for (;;) {
        if (progress)
            progress->SetPosition(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count()));
        QCoreApplication::processEvents();
        if (!HasDevice(device))
            return std::nullopt;
        QByteArray byte;
        if (device->Request(QByteArray(), 1, kPollMs, byte) && byte.size() == 1)
            return static_cast<unsigned char>(byte[0]);
        now = clock::now();
        // A closed progress window is a cancelled wait, also when it went without asking.
        if (!progress || progress->Tag() != 0)
            return std::nullopt;
        if (now - start < limit)
            continue;
        if (!Prompts().Confirm(LoadStr(15008)))
            return std::nullopt;
        start = now = clock::now();
        if (progress)
            progress->SetPosition(0);
    }
}
