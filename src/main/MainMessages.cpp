// The command relay of the sensor windows and the application messages the main window handles.
#include "main/MainFM.h"

#include "device/Device.h"
#include "main/MainDM.h"
#include "platform/Action.h"
#include "platform/EnableTimer.h"
#include "platform/MdiChildren.h"
#include "services/AppBus.h"
#include "services/LogFile.h"
#include "services/Numbers.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/MarkerMessage.h"
#include "windows/MeasureMDIFM.h"
#include "windows/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QPointer>
#include <QStringEncoder>
#include <QTimer>
#include <QTreeWidget>

// The thread of a measuring device owns its port: a command in between would corrupt the stream.
bool TfmMain::RefuseWhileMeasuring(tDevice* device, const QString& what)
{
    if (!device->IsMeasuring())
        return false;
    LogWrite(QStringLiteral("%1 refused: %2 is measuring").arg(what, device->GetPortName()));
    return true;
}

bool TfmMain::RelayCommand(TfmMeasureMDI* Window, const QByteArray& Command, int AnswerLength)
{
    if (!Window || FDevices.empty() || !MdiChildrenOf<TfmMeasureMDI>(FClientArea).contains(Window))
        return false;
    if (Window->IsTornDown()) {
        LogWrite(QStringLiteral("Relay of %1 refused: the window is closing").arg(QString::fromLatin1(Command)));
        return false;
    }
    int port = 0;
    tDevice* device = GetDevice(Window->Tag(), &port);
    if (!device || RefuseWhileMeasuring(device, QStringLiteral("Relay of ") + QString::fromLatin1(Command)))
        return false;
    QByteArray reply;
    const bool accepted = device->Connect(port, Command, reply, AnswerLength);
    // An exchange that failed on the link (a hub that said nothing, or acknowledged the command and
    // then never brought the sensor's answer) leaves an empty reply or the bare "CONNECT: Ok.".
    // Either would pass for words of the sensor: the empty text is how a directly attached sensor
    // acknowledges a setting, and "CONNECT: Ok." how a hub does. The window gets the link's own
    // error text instead, as from a directly attached sensor that gave no status byte, so no
    // handler takes a setting or a value the sensor never gave and the window reports it.
    if (!accepted && (reply.isEmpty() || Trim(reply) == "CONNECT: Ok.")) {
        LogWrite(QStringLiteral("Relay of %1: the exchange failed").arg(QString::fromLatin1(Command)));
        reply = DirectErrorText("CONNECT", -1);
    }
    // The answer goes back also after a failed exchange: the window reports it.
    QPointer<TfmMeasureMDI> window = Window;
    if (window)
        window->DeliverAnswer(Command, reply);
    return accepted;
}

void TfmMain::SetBusy(bool busy)
{
    if (busy)
        FBusy.emplace();
    else
        FBusy.reset();
}

void TfmMain::aeMainMessage(const tAppMessage& message)
{
    const int index = static_cast<int>(message.WParam);
    // Every frame of a run posts a message here; only the few that reach the other windows walk
    // the window list, so a run of many sensors does not leave this thread behind its frames.
    const auto Others = [&] {
        QList<TfmMeasureMDI*> others;
        for (TfmMeasureMDI* window : MdiChildrenOf<TfmMeasureMDI>(FClientArea))
            if (window->Tag() != index && !window->IsTornDown())
                others.append(window);
        return others;
    };

    switch (message.Msg) {
    case WM_MEASURE_SEND_ERROR:
    case WM_MEASURE_RECV_ERROR:
        // Only the message that finds the run on stops it and says so; the ones queued behind it
        // (a burst of bad frames) would each open a box of their own.
        if (!IsMeasuring())
            return;
        acMeasureStop->Execute();
        Prompts().Warning(LoadStr(message.Msg == WM_MEASURE_SEND_ERROR ? 10003 : 10002));
        return;
    case WM_MEASURE_PACKET:
        if (!acMeasureStart->Enabled() && tmStartTime)
            EnableTimer(*tmStartTime);
        return;
    case WM_LINE_MARKER_MOVED:
    case WM_STATIC_MARKER_MOVED: {
        if (!message.Value.canConvert<tMarkerMoved>())
            return;
        const tMarkerMoved marker = message.Value.value<tMarkerMoved>();
        const QList<TfmMeasureMDI*> others = Others();
        for (const QPointer<TfmMeasureMDI> window : others) {
            if (!window)
                continue;
            if (message.Msg == WM_LINE_MARKER_MOVED)
                window->SyncLineMarker(marker);
            else
                window->SyncStaticMarker(marker);
        }
        return;
    }
    case WM_MARKERS_SYNC:
        if (FExperimentID == -1 || ExperimentProcessValue(QStringLiteral("Syncronized")).toInt() != 1)
            return;
        for (const QPointer<TfmMeasureMDI> window : Others())
            if (window)
                window->SyncMarkerButton();
        return;
    case WM_TABLE_COLUMN_CHANGED:
        TableColumnChanged(qobject_cast<TfmMeasureMDI*>(message.Object.data()));
        return;
    case WM_BY_POINTS_CHANGED:
        for (TfmMeasureMDI* window : Others())
            window->chMode->setCheckState(ByPointsState(message.LParam));
        return;
    case WM_SET_SERIAL_NUMBER: {
        auto* window = qobject_cast<TfmMeasureMDI*>(message.Object.data());
        if (!window)
            return;
        tDevice* device = GetDevice(window->Tag());
        if (!device || RefuseWhileMeasuring(device, QStringLiteral("Serial number")))
            return;
        QStringEncoder toDevice("windows-1251");
        device->SetSerialNumber(toDevice(window->GetSerialNumber()));
        return;
    }
    case WM_SENSOR_TUNING:
        SensorTuning(qobject_cast<TfmMeasureMDI*>(message.Object.data()), static_cast<int>(message.LParam));
        return;
    case WM_SENSOR_WINDOW_CLOSED:
        if (index >= 0) {
            if (ReplaceSwitchedWindow(index, SensorWindowClosedOf(message)))
                return;
            SetRowChecked(index, false);
            if (index == FSensorX)
                FSensorX = -100;
            else if (index == FSensorY)
                FSensorY = -100;
        } else if (index == -2) {
            FPreProcessForm = nullptr;
        }
        return;
    case WM_SET_BUSY:
        SetBusy(message.LParam != 0);
        return;
    case WM_SET_FREQUENCY: {
        int port = 0;
        tDevice* device = GetDevice(index, &port);
        if (!device)
            return;
        QPointer<TfmMeasureMDI> window = FindSensorWindow(index);
        // The window took the period when it posted it; the device's acknowledgement makes it the
        // sensor's for sure. A setting that did not get through, or whose answer did not, leaves
        // the sensor at one the window cannot know: it asks.
        if (RefuseWhileMeasuring(device, QStringLiteral("FREQ"))
            || !device->SetFreq(port, static_cast<int>(message.LParam))) {
            LogWrite(QStringLiteral("FREQ %1 of sensor %2 failed").arg(message.LParam).arg(index));
            if (window)
                window->PeriodNotSet();
        } else if (window) {
            window->PeriodSet(static_cast<int>(message.LParam));
        }
        // This sensor's value range follows its period.
        if (window && window->GetModelCode() == QLatin1String("V257")) {
            window->SendCommand("MIN_VALUE=?", 39);
            if (window)
                window->SendCommand("MAX_VALUE=?", 39);
        }
        return;
    }
    case WM_SENSOR_DISCONNECTED: {
        if (!IsMeasuring())
            return;
        acMeasureStop->Execute();
        Prompts().Warning(QStringLiteral("Внимание! Измерения были остановлены.\r\nДатчик ") + SensorRowField(index, 0) +
                          QStringLiteral(", подключенный к порту ") + QString::number(index) +
                          QStringLiteral(", был отключен в процессе проведения измерений."));
        return;
    }
    default:
        return;
    }
}

void TfmMain::TableColumnChanged(TfmMeasureMDI* sender)
{
    if (!sender)
        return;
    QList<TfmMeasureMDI*> same;
    for (TfmMeasureMDI* window : MdiChildrenOf<TfmMeasureMDI>(FClientArea))
        if (window != sender && !window->IsTornDown() && window->GetModelCode() == sender->GetModelCode())
            same.append(window);
    if (sender->cbChoose->isHidden()) {
        for (TfmMeasureMDI* window : same)
            window->cbChoose->hide();
        return;
    }
    // Each other window of the model takes the next column the sender did not take.
    const int taken = sender->cbChoose->currentIndex();
    const int count = sender->cbChoose->count();
    int n = 0;
    for (TfmMeasureMDI* window : same) {
        window->cbChoose->setCurrentIndex(-1);
        if (n == taken)
            ++n;
        if (n < count) {
            window->cbChoose->setCurrentIndex(n);
            ++n;
        }
    }
}
