// Device connection and the sensor list: Connect, List, Reset, the rows and their windows.
#include "main/MainFM.h"

#include "device/Device.h"
#include "device/DeviceInfo.h"
#include "device/FTDILibrary.h"
#include "platform/PanelStatusBar.h"
#include "main/SensorFactory.h"
#include "platform/Action.h"
#include "platform/MdiChildren.h"
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "services/Format.h"
#include "services/LogFile.h"
#include "services/Settings.h"
#include "services/StringTable.h"
#include "services/UiPrompts.h"
#include "windows/DeviceText.h"
#include "windows/MeasureMDIFM.h"
#include "windows/WindowMessages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <map>

namespace {
// The check state the row's events last acted on; a repaint or a text change is no change of it.
constexpr int kKnownStateRole = Qt::UserRole + 1;
constexpr int kNameColumn = 1;

const QString kUnknownRow = QStringLiteral("<Неизвестно>");

bool IsUnusablePort(const QString& name) { return name == QLatin1String("NULL") || name == QLatin1String("ERROR"); }

// The client size the sensor forms are designed at, unless a form sets its own.
const QSize kSensorFormSize(600, 420);

QSize DesignedSize(const QWidget& form) { return form.testAttribute(Qt::WA_Resized) ? form.size() : kSensorFormSize; }

// A shown sub-window grown to its form's designed size and kept within the client area: the
// area places a new window at its size hint, which leaves a chart a few pixels high.
void FitIntoArea(QMdiSubWindow& sub, QSize design, const QMdiArea& area)
{
    if (!area.isVisible() || !sub.widget() || sub.isMaximized() || sub.isMinimized())
        return;
    const QRect room = area.viewport()->rect();
    const QSize frame = sub.size() - sub.widget()->size();
    QRect frameRect(sub.pos(), sub.size().expandedTo(design + frame).boundedTo(room.size()));
    if (frameRect.right() > room.right())
        frameRect.moveRight(room.right());
    if (frameRect.bottom() > room.bottom())
        frameRect.moveBottom(room.bottom());
    frameRect.moveTopLeft(QPoint(qMax(frameRect.left(), room.left()), qMax(frameRect.top(), room.top())));
    sub.setGeometry(frameRect);
}

// Resets a flag when the scope ends, whatever way it ends.
struct tFlagScope {
    explicit tFlagScope(bool& flag) : Flag(flag) { Flag = true; }
    ~tFlagScope() { Flag = false; }
    bool& Flag;
};
} // namespace

void TfmMain::FreeDevices() { FDevices.clear(); }

tDevice* TfmMain::GetDevice(int index, int* port) const
{
    // A negative index addresses no sensor; it must never reach a device's first port.
    if (index < 0)
        return nullptr;
    for (const auto& device : FDevices) {
        const int count = device->GetPortCount();
        if (index < count) {
            if (port)
                *port = index;
            return device.get();
        }
        index -= count;
    }
    return nullptr;
}

namespace {
// The port list as a message shows it: a line may break between two ports, never inside a path
// (after one of its slashes), where the path would no longer read as one.
QString UnbrokenPorts(const QString& ports)
{
    QString text = ports;
    text.replace(u',', QStringLiteral(", "));
    text.replace(u'/', QStringLiteral("/\u2060"));
    return text;
}
} // namespace

void TfmMain::ShowPorts()
{
    QStringList names;
    for (const auto& device : FDevices)
        names << device->GetPortName();
    stbMain->SetPanelText(PortsPanel(), names.join(u','));
    stbMainResize();
}

void TfmMain::acMeasureConnectExecute(QObject*)
{
    if (FClearingList || FListing)
        return;
    if (!FDevices.empty()) {
        // Reconnecting closes every sensor window, also those of devices that never failed.
        const QString question = FormatStr(LoadStr(15000), {UnbrokenPorts(stbMain->PanelText(PortsPanel()))});
        if (!Prompts().Confirm(WithDataLossNote(question)))
            return;
        ClearSensorList();
        FreeDevices();
    }
    const bool ftdiTried = FSettings->GetInt(QStringLiteral("UseFTDI"), 1) != 0;
    if (ftdiTried)
        EnumFtdiDevices(FDevices, FSettings.get());
    const bool ftdiFound = !FDevices.empty();
    if (FSettings->GetInt(QStringLiteral("UseCDC"), 0) != 0)
        EnumComDevices(FDevices, FSettings.get());
    if (FSettings->GetInt(QStringLiteral("UseHID"), 0) != 0)
        EnumHidDevices(FDevices, FSettings.get());
    if (FDevices.empty()) {
        Prompts().Warning(LoadStr(10001));
    } else {
        ShowPorts();
        acMeasureList->Execute();
    }
    if (ftdiTried && !ftdiFound && !GetFTDILibrary()->IsLoaded())
        Prompts().Warning(QStringLiteral("Была предпринята попытка работы с датчиками через интерфейс FTDI, при этом "
                                         "драйверы установлены не были.\r\nПодключите датчик к ПК, дождитесь "
                                         "установки драйвера и повторите попытку."));
    if (!FDevices.empty() && FModeAction->isVisible())
        cbModeChange();
}

void TfmMain::acMeasureListExecute(QObject* sender)
{
    if (!qobject_cast<tAction*>(sender) || FListing || FClearingList)
        return;
    tFlagScope listing(FListing);
    acMeasureList->SetEnabled(false);
    struct tEnableAgain {
        tAction* Action;
        ~tEnableAgain() { Action->SetEnabled(true); }
    } enableAgain{acMeasureList};

    ClearSensorList();
    int base = 0;
    for (size_t d = 0; d < FDevices.size(); ++d)
        base += ListDeviceRows(FDevices[d].get(), base);
    acWindowTileHorizontal->Execute();
}

int TfmMain::ListDeviceRows(tDevice* device, int base)
{
    tDeviceInfo info;
    std::map<unsigned char, tInfo> ports;
    const bool answered = device->GetInfo(info);
    // A device silent on INFO still takes its ports' place in the numbering, so the rows, the
    // device lookup and the data split agree on every later sensor's index.
    const int count = device->GetPortCount();
    const bool listed = answered && device->GetList(info, ports);
    if (!answered)
        LogWrite(QStringLiteral("List: %1 did not answer INFO").arg(device->GetPortName()));
    for (int i = 0; i < count; ++i) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, QString::number(base + i));
        if (listed) {
            const tInfo port = ports.count(static_cast<unsigned char>(i)) ? ports.at(static_cast<unsigned char>(i)) : tInfo();
            row->setText(1, DeviceText(port.Name));
            row->setText(2, DeviceText(port.Version));
            row->setText(3, DeviceText(port.Date));
            row->setText(4, DeviceText(port.SerialNumber));
            row->setText(5, DeviceText(port.Speed));
        } else {
            row->setText(1, kUnknownRow);
        }
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (listed && !IsUnusablePort(row->text(1)))
            flags |= Qt::ItemIsUserCheckable;
        row->setFlags(flags);
        row->setCheckState(0, Qt::Unchecked);
        row->setData(0, kKnownStateRole, false);
        lvSensors->addTopLevelItem(row);
    }
    // A device silent on INFO leaves the list as it was: the other devices' rows stay usable.
    if (answered)
        SetSensorListUsable(listed);
    if (listed) {
        for (int i = 0; i < count; ++i)
            if (!IsUnusablePort(lvSensors->topLevelItem(base + i)->text(1)))
                SetRowChecked(base + i, true);
        ApplyExperiment();
    }
    return count;
}

QString TfmMain::WithDataLossNote(const QString& question) const
{
    const QList<TfmMeasureMDI*> windows = MdiChildrenOf<TfmMeasureMDI>(FClientArea);
    if (std::none_of(windows.cbegin(), windows.cend(), [](const TfmMeasureMDI* w) { return !w->IsTornDown() && w->HoldsData(); }))
        return question;
    return question + QStringLiteral("\r\n\r\nОкна датчиков будут закрыты, а полученные в них данные удалены. "
                                     "Чтобы сохранить данные, ответьте «Нет» и сначала экспортируйте их.");
}

void TfmMain::acMeasureResetExecute(QObject*)
{
    if (FClearingList || FListing)
        return;
    // The reset closes every sensor window and opens them again empty.
    if (!Prompts().Confirm(WithDataLossNote(LoadStr(15001))))
        return;
    // The windows and the list stay until every device took its reset: one that fails leaves
    // them, and what they hold, as they were.
    for (const auto& device : FDevices) {
        // A device left streaming (a lost stop) takes no request but the stop, and its frames
        // would be read as the answer: it is stopped and drained first.
        device->Stop();
        if (!device->Reset()) {
            LogWrite(QStringLiteral("Reset failed on %1").arg(device->GetPortName()));
            Prompts().Message(tMsgKind::Warning, 20002, LoadStr(15003));
            return;
        }
    }
    ClearSensorList();
    Prompts().Information(LoadStr(15002));
    acMeasureList->Execute();
}

void TfmMain::SetSensorListUsable(bool usable)
{
    lvSensors->setEnabled(usable);
    const QPalette::ColorRole role = usable ? QPalette::Base : QPalette::Button;
    QPalette colours = lvSensors->palette();
    colours.setColor(QPalette::Base, palette().color(role));
    lvSensors->setPalette(colours);
}

void TfmMain::ClearSensorList()
{
    if (FClearingList)
        return;
    tFlagScope clearing(FClearingList);
    // Closing a window lets the application run, which may change the list: count afresh.
    for (int i = 0; i < lvSensors->topLevelItemCount(); ++i) {
        SetRowChecked(i, false);
        QCoreApplication::processEvents();
    }
    lvSensors->clear();
    SetSensorListUsable(false);
    FSensorX = -100;
    FSensorY = -100;
}

void TfmMain::SetRowChecked(int index, bool checked)
{
    if (QTreeWidgetItem* row = lvSensors->topLevelItem(index))
        row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

TfmMeasureMDI* TfmMain::FindSensorWindow(int Index) const
{
    for (TfmMeasureMDI* window : MdiChildrenOf<TfmMeasureMDI>(FClientArea))
        if (window->Tag() == Index && !window->IsTornDown())
            return window;
    return nullptr;
}

void TfmMain::lvSensorsChange(QTreeWidgetItem* row)
{
    const bool checked = row->checkState(0) == Qt::Checked;
    if (checked == row->data(0, kKnownStateRole).toBool())
        return;
    if (checked && IsUnusablePort(row->text(kNameColumn))) {
        const QSignalBlocker quiet(lvSensors);
        row->setCheckState(0, Qt::Unchecked);
        return;
    }
    {
        const QSignalBlocker quiet(lvSensors);
        row->setData(0, kKnownStateRole, checked);
    }
    if (FDevices.empty() || row->text(kNameColumn).isEmpty())
        return;
    const int index = lvSensors->indexOfTopLevelItem(row);
    if (checked)
        OpenRowWindow(row, index);
    else
        CloseRowWindow(row, index);
}

void TfmMain::OpenRowWindow(QTreeWidgetItem* row, int index)
{
    if (FindSensorWindow(index))
        return;
    QPointer<TfmMeasureMDI> window = CreateSensorWindow(row, QString());
    if (!window || !window->GetModelCode().startsWith(QLatin1String("ZZ")) || window->cbMultiSensor->isHidden())
        return;
    // A multi-sensor device opens the window of its active hardware sensor instead; the first
    // window goes without a close message, the row stays checked. A device that names no active
    // sensor would get the same window again, asking and telling the user everything twice.
    const QString active = window->cbMultiSensor->currentText();
    if (active.isEmpty())
        return;
    window->Teardown();
    CreateSensorWindow(row, active);
}

void TfmMain::CloseRowWindow(QTreeWidgetItem*, int index)
{
    for (TfmMDI* candidate : MdiChildrenOf<TfmMDI>(FClientArea)) {
        if (candidate->Tag() == index && !candidate->IsTornDown()) {
            candidate->close();
            return;
        }
    }
}

bool TfmMain::ReplaceSwitchedWindow(int index, const tSensorWindowClosed& closed)
{
    if (!closed.SwitchingSensor || closed.HardwareSensorCode.isEmpty() || FDevices.empty())
        return false;
    QTreeWidgetItem* row = lvSensors->topLevelItem(index);
    if (!row || row->checkState(0) != Qt::Checked || FindSensorWindow(index))
        return false;
    // The relay refuses the switch during a run; a window that closes itself then just closes.
    if (IsMeasuring()) {
        LogWrite(QStringLiteral("Switch of sensor %1 refused: a run is on").arg(index));
        return false;
    }
    // The closing window is gone already: the message carries its sensor's code and its place.
    TfmMeasureMDI* replacement = CreateSensorWindow(row, closed.HardwareSensorCode);
    if (!replacement)
        return true;  // it closed itself during Init; its own message unchecks the row
    if (auto* sub = qobject_cast<QMdiSubWindow*>(replacement->parentWidget()); sub && closed.Geometry.isValid())
        sub->setGeometry(closed.Geometry);
    return true;
}

TfmMeasureMDI* TfmMain::CreateSensorWindow(QTreeWidgetItem* row, const QString& code)
{
    const int index = lvSensors->indexOfTopLevelItem(row);
    tSensorQuery query;
    query.Code = code.isEmpty() ? row->text(kNameColumn) : code;
    query.Date = row->text(3);
    if (tDevice* device = GetDevice(index))
        query.DeviceName = device->GetDeviceName();
    const QString className = SensorWindowClassFor(query);
    LogWrite(QStringLiteral("CreateSensorWindow %1: %2 -> %3").arg(index).arg(query.Code, className));

    std::unique_ptr<TfmMeasureMDI> made = MakeSensorWindow(className, this);
    QPointer<TfmMeasureMDI> window = made.get();
    const QSize design = DesignedSize(*made);
    QMdiSubWindow* sub = FClientArea->addSubWindow(made.release());
    sub->show();
    FitIntoArea(*sub, design, *FClientArea);
    TfmMeasureMDI::tStartInfo info;
    info.Caption = row->text(0) + QStringLiteral(" : ") + query.Code;
    info.SerialNumber = row->text(4);
    info.Tag = index;
    info.DottedDate = row->text(3).contains(u'.');
    window->Start(info);
    // A window may close itself during its Init (its sensor refused to talk).
    if (!window || window->IsTornDown())
        return nullptr;
    // This magnetometer's values are in microtesla whatever caption its Init chose from the
    // sensor's units.
    if (query.Code == QLatin1String("D959"))
        if (auto* plot = window->findChild<chart::Plot*>(QStringLiteral("Plot0")))
            plot->leftAxis().setCaption(QStringLiteral("B, мкТл"));
    return window;
}
