/*
 * Polls the sensor ports for their IDs in turn and logs the exchange in a modal window. The start
 * button runs or stops a timer, and each tick handles one port: it sends the request through the
 * device and appends request and reply to the memo. FTimerTag carries the position from one tick
 * to the next.
 */
#include "device/IDFM.h"

#include "device/Device.h"
#include "device/ServiceText.h"
#include "platform/Guard.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

TfmID::TfmID(QWidget* owner, tDevice* device) : QDialog(owner), FDevice(device)
{
    setObjectName(QStringLiteral("fmID"));
    setWindowTitle(QStringLiteral("ID"));

    SpeedButton1 = new QPushButton(QStringLiteral("Пуск"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setCheckable(true);
    // Pointers to the members let one loop create all four boxes. Labels count from 0 and names
    // from 1, so port 0 belongs to CheckBox1.
    QCheckBox** boxes[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4};
    auto* channels = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(QString::number(i), this);
        box->setObjectName(QStringLiteral("CheckBox") + QString::number(i + 1));
        box->setChecked(true);
        *boxes[i] = box;
        channels->addWidget(box);
    }
    edTO = new QLineEdit(QStringLiteral("1000"), this);
    edTO->setObjectName(QStringLiteral("edTO"));
    edTO->setFixedWidth(60);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    auto* top = new QHBoxLayout;
    top->addWidget(SpeedButton1);
    top->addLayout(channels);
    top->addStretch();
    top->addWidget(edTO);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Memo1, 1);
    resize(420, 300);

    connect(SpeedButton1, &QPushButton::clicked, this, GuardedSlot([this](auto&&...) { SpeedButton1Click(); }));
    connect(Timer1, &QTimer::timeout, this, GuardedSlot([this](auto&&...) { Timer1Timer(); }));
}

void TfmID::SpeedButton1Click()
{
    // Text that is not a number counts as 1000. The field is read only on a click, so a new
    // interval takes effect at the next start.
    const int interval = StrToIntDef(edTO->text(), 1000);
    // As with the form library's timer, an interval of 0 or less never fires.
    if (SpeedButton1->isChecked() && interval > 0)
        Timer1->start(interval);
    else
        Timer1->stop();
}

void TfmID::Timer1Timer()
{
    QCheckBox* boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
    // After port 3 the tag stands at 4, and the next tick brings it back to 0 here.
    if (FTimerTag < 0 || FTimerTag > 3)
        FTimerTag = 0;
    const int channel = FTimerTag;
    if (boxes[channel]->isChecked() && FDevice) {
        // Port 2 gives "ID 2" with CR LF; the log line below drops those two characters.
        const QByteArray request = "ID " + QByteArray::number(channel) + "\r\n";
        // The request's own CR LF ends its log line and leaves an empty one after it.
        Memo1->appendPlainText(QStringLiteral("<- :") + VisibleDeviceText(request.chopped(2)));
        Memo1->appendPlainText(QString());
        QByteArray reply;
        FDevice->Request(request, 39, 1500, reply);
        Memo1->appendPlainText(QStringLiteral("-> :") + VisibleDeviceText(reply));
    }
    // An unchecked port still uses up its tick: with one box checked and 1000 ms set, that port is
    // asked about every four seconds.
    ++FTimerTag;
}

void ExecuteChannelID(QWidget* owner, tDevice* device)
{
    if (!device)
        return;
    // The pointer turns null if the owner destroys the window while it is shown, and the delete on
    // exit then does nothing.
    QPointer<TfmID> window = new TfmID(owner, device);
    auto free = qScopeGuard([window] { delete window.data(); });
    Prompts().ExecDialog(*window);
}
