// Periodic measurements: on every tick of tmOnce one frame from every device, one row in the
// periodic table with the time and a reading per sensor.
#include "main/MainFM.h"

#include "device/Device.h"
#include "main/BioFM.h"
#include "main/FrameSplit.h"
#include "main/MeasureRun.h"
#include "platform/Action.h"
#include "platform/EnableTimer.h"
#include "platform/Exception.h"
#include "services/LogFile.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/MeasureMDIFM.h"
#include "windows/StreamDecoders.h"

#include <QDateTime>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>
#include <limits>

// Reuses the existing window or makes a new one with the main window as its parent, so the callers
// need no null check.
TfmBio* TfmMain::BioForm()
{
    if (auto* form = qobject_cast<TfmBio*>(FBioForm.data()))
        return form;
    auto* form = new TfmBio(this);
    form->SetTag(-4);
    FBioForm = form;
    return form;
}

void TfmMain::SetupBioTable()
{
    auto* form = qobject_cast<TfmBio*>(FBioForm.data());
    if (!form)
        return;
    // The order matters: the table is closed before its fields are replaced, opened once they are
    // complete, and the grid is told last. Existing rows are lost, so the callers come here only
    // when the record count is 0.
    tMemTable& table = form->jvmdTable;
    table.Close();
    table.ClearFields();
    form->FieldRows.clear();
    // The number and the time take fields 0 and 1, so the reading for FieldRows[f] is in field f +
    // 2. tmOnceTimer relies on this offset.
    table.AddField(QStringLiteral("Номер"), tFieldType::AutoInc);
    table.AddField(QStringLiteral("Время"), tFieldType::DateTime);
    for (int row = 0; row < lvSensors->topLevelItemCount(); ++row) {
        if (lvSensors->topLevelItem(row)->checkState(0) != Qt::Checked)
            continue;
        const TfmMeasureMDI* window = FindSensorWindow(row);
        if (!window)
            continue;
        table.AddField(window->GetModelCode() + QStringLiteral(" #") + QString::number(row), tFieldType::Float);
        // Each column keeps the row it was made for, so a checked row without a window does not
        // shift the later columns onto their neighbours' sensors.
        form->FieldRows.push_back(row);
    }
    table.Open();
    form->FieldsChanged();
}

void TfmMain::acMeasureOnceExecute(QObject*)
{
    TfmBio* form = BioForm();
    // Columns follow the checked sensors only while the table is empty. Once it has rows they stay
    // fixed, so earlier readings keep their meaning.
    if (form->jvmdTable.RecordCount() == 0)
        SetupBioTable();
    form->ShowCentred();
}

void TfmMain::acMeasureOnceTimeoutExecute(QObject*)
{
    // Stopped first, so no tick comes while the boxes are open. Cancelling or declining leaves the
    // timer off, and the guard below brings the action's check mark in line with the timer on
    // every way out.
    tmOnce->stop();
    struct tShowState {
        TfmMain* Main;
        ~tShowState() { Main->acMeasureOnceTimeout->SetChecked(Main->tmOnce->isActive()); }
    } showState{this};
    for (;;) {
        const std::optional<QString> text = Prompts().InputBox(
            QStringLiteral("Ввод данных"), QStringLiteral("Введите период опроса датчиков, с :"),
            QString::number(tmOnce->interval() / 1000));
        if (!text)
            return;
        bool ok = false;
        // Text that is no number gives ok = false and the box is shown again. The largest period
        // accepted is 2147483 s, which still fits an int as milliseconds.
        const int seconds = text->trimmed().toInt(&ok);
        // The timer counts milliseconds in an int.
        if (!ok || seconds <= 0 || seconds > std::numeric_limits<int>::max() / 1000)
            continue;
        tmOnce->setInterval(seconds * 1000);
        break;
    }
    if (!Prompts().Confirm(QStringLiteral("Запустить периодические измерения с новым интервалом опроса датчиков?")))
        return;
    // The first row is taken at once instead of after a full period, and before the timer is
    // started again.
    tmOnceTimer();
    EnableTimer(*tmOnce);
}

void TfmMain::tmOnceTimer()
{
    // A box opened by a tick lets the timer fire again; that tick has nothing to add.
    if (FInOnceTick)
        return;
    // Clears the flag on every return below and on an exception; a flag left set would silence all
    // later ticks.
    const QScopedValueRollback<bool> inTick(FInOnceTick, true);

    TfmBio* form = BioForm();
    if (form->jvmdTable.RecordCount() == 0)
        SetupBioTable();

    // The masks run parallel to FDevices: masks[d] holds the checked ports of device d, and 0
    // means the device is not asked.
    const std::vector<int> masks = CheckedChannelMasks();
    if (!AnyChannel(masks)) {
        Prompts().Warning(LoadStr(15004));
        return;
    }

    // Every sensor's bytes of this tick, split by the channel markers of its device's frame.
    tSensorBytes split;
    int base = 0;
    for (size_t d = 0; d < FDevices.size(); ++d) {
        tDevice* device = FDevices[d].get();
        const int portBase = base;
        // Advanced before any skip, because an unasked or failing device still takes its place in
        // the numbering. After a skipped device with 2 ports, ports 0 to 3 of the next one are
        // sensors 2 to 5.
        base += device->GetPortCount();
        if (masks[d] == 0)
            continue;
        tPacket packet;
        try {
            if (!device->MeasureOnce(static_cast<unsigned char>(masks[d] & 0xFF), packet) || packet.IsEmpty())
                continue;
        } catch (const Exception& e) {
            LogWrite(QStringLiteral("ONCE: ") + device->GetPortName() + QStringLiteral(": ") + e.Message());
            // A failing device costs only its own readings; the others are still asked and the row
            // is still added.
            continue;
        }
        if (!FrameIsValid(packet.Data.data(), packet.Data.size())) {
            LogWrite(QStringLiteral("size = ") + QString::number(packet.Size()));
            const std::vector<char> dump = FrameHexDump(packet.Data.data(), packet.Data.size());
            LogWrite(QString::fromLatin1(dump.data(), static_cast<qsizetype>(dump.size())));
            continue;
        }
        // Entries are keyed by sensor index across all devices, the same numbers that FieldRows
        // holds.
        SplitFrame(packet.Data.data(), packet.Data.size(), portBase, split);
    }

    tMemTable& table = form->jvmdTable;
    table.Append();
    table.FieldByName(QStringLiteral("Время")).SetAsDateTime(QDateTime::currentDateTime());
    for (size_t f = 0; f < form->FieldRows.size(); ++f) {
        // With FieldRows {0, 2}, f = 1 looks up sensor 2 and writes field 3. A sensor that sent
        // nothing has no entry, and its field is left unset.
        const auto bytes = split.find(static_cast<uint8_t>(form->FieldRows[f]));
        if (bytes == split.end())
            continue;
        const tDecodedBlock decoded = tDecimalStreamDecoder::DecodeOnce(bytes->second);
        for (const QString& line : decoded.LogLines)
            LogWrite(line);
        // A tick may decode to several values; the last of the first series is stored.
        if (!decoded.Values[0].empty())
            table.Fields(static_cast<int>(f) + 2).SetAsFloat(decoded.Values[0].back());
    }
    // Completes the record begun by Append. The number field is not set here, as it is of the
    // auto-increment type.
    table.Post();
}
