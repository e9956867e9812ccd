/*
 * Builds the command console and runs its exchanges with the device. Both buttons end in Send: the
 * first passes the typed text as it is, the second first wraps it with a "C" prefix and its
 * length. Send logs the request, waits for the device's reply in the same call and logs that too,
 * so one exchange is finished before the click handler returns. The device pointer is only
 * borrowed and must stay valid while the dialog is open.
 */
#include "device/CommandFM.h"

#include "device/Device.h"
#include "device/ServiceText.h"
#include "platform/Guard.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Upper bound for the reply length a user can ask for, in bytes.
constexpr int MaxReplyLength = 65536;

QLineEdit* Edit(QWidget* parent, const QString& name, const QString& text, int width)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    // Zero leaves the width free, so the field stretches with its grid column; the two command
    // fields use this.
    if (width > 0)
        edit->setFixedWidth(width);
    return edit;
}

QPushButton* SendButton(QWidget* parent, const QString& name)
{
    auto* button = new QPushButton(QStringLiteral(">>"), parent);
    button->setObjectName(name);
    button->setFixedWidth(40);
    return button;
}

} // namespace

TfmCommand::TfmCommand(QWidget* owner, tDevice* device) : QDialog(owner), FDevice(device)
{
    setObjectName(QStringLiteral("fmCommand"));
    setWindowTitle(QStringLiteral("Отправка команды"));

    lbeStr = Edit(this, QStringLiteral("lbeStr"), QStringLiteral("I"), 0);
    edStrLen = Edit(this, QStringLiteral("edStrLen"), QStringLiteral("39"), 50);
    edStrTO = Edit(this, QStringLiteral("edStrTO"), QStringLiteral("1000"), 60);
    btnSendStr = SendButton(this, QStringLiteral("btnSendStr"));
    lbeCmd = Edit(this, QStringLiteral("lbeCmd"), QStringLiteral("READY=?"), 0);
    edCmdLen = Edit(this, QStringLiteral("edCmdLen"), QStringLiteral("39"), 50);
    edCmdTO = Edit(this, QStringLiteral("edCmdTO"), QStringLiteral("1000"), 60);
    btnSendCmd = SendButton(this, QStringLiteral("btnSendCmd"));
    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);
    mmLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmLog->setFont(QFont(QStringLiteral("Monospace")));

    auto* strLabel = new QLabel(QStringLiteral("Строка: "), this);
    strLabel->setBuddy(lbeStr);
    auto* cmdLabel = new QLabel(QStringLiteral("\"C\" команда: "), this);
    cmdLabel->setBuddy(lbeCmd);

    auto* rows = new QGridLayout;
    rows->addWidget(strLabel, 0, 0);
    rows->addWidget(lbeStr, 0, 1);
    rows->addWidget(edStrLen, 0, 2);
    rows->addWidget(edStrTO, 0, 3);
    rows->addWidget(btnSendStr, 0, 4);
    rows->addWidget(cmdLabel, 1, 0);
    rows->addWidget(lbeCmd, 1, 1);
    rows->addWidget(edCmdLen, 1, 2);
    rows->addWidget(edCmdTO, 1, 3);
    rows->addWidget(btnSendCmd, 1, 4);
    rows->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addWidget(mmLog, 1);
    resize(560, 360);

    // The slots are wrapped because an exception must not escape into Qt's event loop.
    connect(btnSendStr, &QPushButton::clicked, this, GuardedSlot([this](auto&&...) { btnSendStrClick(); }));
    connect(btnSendCmd, &QPushButton::clicked, this, GuardedSlot([this](auto&&...) { btnSendCmdClick(); }));
}

void TfmCommand::btnSendStrClick()
{
    Send(DeviceBytes(lbeStr->text()), edStrLen, edStrTO);
}

void TfmCommand::btnSendCmdClick()
{
    const QByteArray command = DeviceBytes(lbeCmd->text());
    // The length counts the encoded bytes without the prefix: "READY=?" has 7, so "C 7 READY=?" is
    // sent. The command must therefore be encoded before it is measured.
    Send("C " + QByteArray::number(command.size()) + ' ' + command, edCmdLen, edCmdTO);
}

void TfmCommand::Send(const QByteArray& text, const QLineEdit* length, const QLineEdit* timeout)
{
    if (!FDevice)
        return;
    mmLog->appendPlainText(QString());
    mmLog->appendPlainText(QStringLiteral("<- :") + VisibleDeviceText(text));
    // A negative or absurd entry is held to what a read can sensibly do.
    const int timeoutMs = std::max(0, StrToIntDef(timeout->text(), 1000));
    // The fallback is 39; an entry of -5 becomes 0 and 100000 becomes 65536.
    const int replyLength = std::clamp(StrToIntDef(length->text(), 39), 0, MaxReplyLength);
    QByteArray reply;
    FDevice->Request(text, replyLength, timeoutMs, reply);
    // The reply is logged whatever its size; an empty one shows as LEN:0, which is how a silent
    // device appears here.
    mmLog->appendPlainText(QStringLiteral("-> LEN:") + QString::number(reply.size()));
    mmLog->appendPlainText(QStringLiteral("-> BIN:") + VisibleDeviceText(reply));
    mmLog->appendPlainText(QStringLiteral("-> HEX:") + SpacedHex(reply));
    mmLog->appendPlainText(QString());
}

void ExecuteCommandConsole(QWidget* owner, tDevice* device)
{
    if (!device)
        return;
    // The owner is also the Qt parent and may delete the dialog while it runs. The QPointer then
    // turns null and the delete below does nothing; otherwise the scope guard frees the dialog,
    // also when ExecDialog throws.
    QPointer<TfmCommand> console = new TfmCommand(owner, device);
    auto free = qScopeGuard([console] { delete console.data(); });
    Prompts().ExecDialog(*console);
}
