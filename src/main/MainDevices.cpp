// The main window's commands on whole devices: the link test, the device frequency, channel
// identification and the firmware update.
#include "main/MainFM.h"

#include "device/Device.h"
#include "device/FirmwareUpdateFM.h"
#include "device/IDFM.h"
#include "platform/Exception.h"
#include "platform/MdiChildren.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/MeasureMDIFM.h"

namespace {
const QString kInputCaption = QStringLiteral("Ввод данных");
constexpr int kFreqTimeoutMs = 1500;
} // namespace

// Runs each device until its first non-empty Test result, which goes into one shared report, then
// moves on to the next device. Passes count from 0: with 10 passes asked for, a device whose third
// call returns text is reported with pass 2.
void TfmMain::acMeasureTestExecute(QObject*)
{
    const std::optional<QString> text =
        Prompts().InputBox(kInputCaption, QStringLiteral("Введите количество проходов"), QStringLiteral("10"));
    if (!text)
        return;
    // Text that is not a number becomes 0, so it ends the command just as 0 or -5 does.
    const int count = StrToIntDef(*text, 0);
    if (count <= 0)
        return;
    QString report;
    int pass = 0;
    for (const auto& device : FDevices) {
        if (RefuseWhileMeasuring(device.get(), QStringLiteral("Link test")))
            return;
        for (pass = 0; pass < count; ++pass) {
            const QString result = device->Test();
            if (result.isEmpty())
                continue;
            report += QStringLiteral("Устройство:") + device->GetPortName() + QStringLiteral("\r\n")
                      + QStringLiteral("Проход: ") + QString::number(pass) + QStringLiteral("\r\n") + result;
            break;
        }
    }
    // An empty report means that no Test call returned text. Each inner loop then ran to its end
    // and left pass equal to count, so 10 passes are shown as 10; with no devices pass is still 0.
    if (report.isEmpty())
        Prompts().Information(QStringLiteral("Проходов ") + QString::number(pass) + QStringLiteral(":\r\n")
                              + QStringLiteral("Ошибок не обнаружено."));
    else
        Prompts().Warning(QStringLiteral("Проход ") + QString::number(pass) + QStringLiteral(":\r\n") + report);
}

void TfmMain::acMeasureParamsExecute(QObject*)
{
    // The list may change while an input box is open: walk a copy and skip devices gone meanwhile.
    std::vector<tDevice*> devices;
    for (const auto& device : FDevices)
        devices.push_back(device.get());
    for (tDevice* device : devices) {
        if (!HasDevice(device) || RefuseWhileMeasuring(device, QStringLiteral("Device frequency")))
            continue;
        QByteArray answer;
        if (!device->Request(QByteArrayLiteral("FREQ=?"), 39, kFreqTimeoutMs, answer))
            throw Exception(QStringLiteral("Can't get freq."));
        // The trimmed answer is kept as text as well, because it is the input box's preset.
        const QString current = QString::fromLatin1(Trim(answer));
        FDeviceFreq = StrToInt(current);
        std::optional<int> entered;
        // Asks again until a number above 0 is entered. Cancelling leaves entered empty, and this
        // device is passed over while the rest still get their turn.
        while (!entered) {
            const std::optional<QString> text = Prompts().InputBox(kInputCaption, QStringLiteral("Введите частоту:"), current);
            if (!text)
                break;
            if (const int value = StrToIntDef(*text, 0); value > 0)
                entered = value;
        }
        // The device may have been freed while the box was open, so the pointer is compared with
        // the list again before it is used.
        if (!entered || !HasDevice(device))
            continue;
        QByteArray none;
        if (!device->Request(QByteArrayLiteral("FREQ=") + QByteArray::number(*entered), 0, kFreqTimeoutMs, none))
            throw Exception(QStringLiteral("Can't set freq."));
        // Recorded after the request succeeded, so a refused change leaves the value that was read
        // from the device above.
        FDeviceFreq = *entered;
        // Only the windows of this device's sensors run at its new period.
        for (TfmMeasureMDI* window : MdiChildrenOf<TfmMeasureMDI>(FClientArea))
            if (!window->IsTornDown() && GetDevice(window->Tag()) == device)
                window->SetFreqValue(*entered);
    }
}

void TfmMain::acMeasureIDExecute(QObject*)
{
    // With no device there is nothing to identify.
    if (FDevices.empty())
        return;
    ExecuteChannelID(this, FDevices.front().get());
}

void TfmMain::acMeasureFlashExecute(QObject*)
{
    // The update gets plain pointers in list order; ownership stays with FDevices.
    std::vector<tDevice*> devices;
    for (const auto& device : FDevices)
        devices.push_back(device.get());
    RunFirmwareUpdate(this, devices);
}
