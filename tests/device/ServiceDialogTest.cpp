/*
 * Drives the service windows (command console, channel identification, progress, device
 * information) through their own widgets and slots, then checks what the window shows and, where a
 * device takes part, which bytes the simulated hub recorded. Where a device is needed, the test
 * builds a tServiceHub first and hands its device to the window, so the window is destroyed before
 * the device it points to. Log texts are picked out by their line prefix. Tests that look at
 * window state alone pass a null device or none.
 */
#include "ServiceDialogHub.h"

#include "device/CancellableProgressFM.h"
#include "device/CommandFM.h"
#include "device/DeviceInfo.h"
#include "device/IDFM.h"
#include "device/InfoFM.h"
#include "device/ProgressFM.h"
#include "platform/ValueListEditor.h"
#include "support/UiFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// An empty memo gives one empty line, not an empty list, because split() keeps empty parts.
QStringList LogLines(const QPlainTextEdit* memo)
{
    return memo->toPlainText().split(QLatin1Char('\n'));
}

// The log line that begins with `prefix`, the last one when there are several.
QString LogLine(const QPlainTextEdit* memo, const QString& prefix)
{
    // Stays empty when no line matches, so a missing log line shows up in the caller as a failed
    // comparison.
    QString found;
    for (const QString& line : LogLines(memo)) {
        if (line.startsWith(prefix))
            found = line;
    }
    return found;
}

// The empty subclass gives these tests their own suite name while they use what tUiFixture
// provides, such as Prompts.
class ServiceDialogTest : public tUiFixture {};

TEST_F(ServiceDialogTest, ConsoleDefaultRowOnADirectSensor)
{
    tServiceHub direct(hubsim::MakeConfig({"Q717"}, true));
    TfmCommand console(nullptr, direct.Device.get());
    EXPECT_EQ(console.windowTitle(), QStringLiteral("Отправка команды"));
    // Lengths and time-outs that are not numbers fall back to 39 and 1000.
    console.edStrLen->setText(QStringLiteral("x"));
    console.edStrTO->setText(QString());
    QTest::mouseClick(console.btnSendStr, Qt::LeftButton);

    EXPECT_EQ(direct.Requests(), QList<QByteArray>({"I"}));
    // Stops the test here when nothing was recorded, since front() below needs at least one
    // record.
    ASSERT_FALSE(direct.Hub.Records().empty());
    // The explicit length 2 keeps the NUL, which a plain literal would lose. Looking at front()
    // also shows that no empty command went ahead of the request on a direct sensor.
    EXPECT_EQ(direct.Hub.Records().front().Bytes, QByteArray("I\0", 2));
    EXPECT_EQ(LogLine(console.mmLog, QStringLiteral("<- :")), QStringLiteral("<- :I"));
    EXPECT_EQ(LogLine(console.mmLog, QStringLiteral("-> LEN:")), QStringLiteral("-> LEN:39"));
    // The status byte 0 leads the INFO text; it is shown, not allowed to end the line.
    const QString bin = LogLine(console.mmLog, QStringLiteral("-> BIN:"));
    // The prefix "-> BIN:" takes 7 characters and each reply byte takes one, so a 39-byte reply
    // makes a line of 46.
    EXPECT_EQ(bin.size(), 7 + 39);
    EXPECT_TRUE(bin.startsWith(QStringLiteral("-> BIN:.Q717,"))) << bin.toStdString();
    // After the status byte 00 the codes 51 37 31 37 2C spell "Q717,", the same start as in the
    // BIN line.
    EXPECT_TRUE(LogLine(console.mmLog, QStringLiteral("-> HEX:")).startsWith(QStringLiteral("-> HEX: 00 51 37 31 37 2C")));
}

TEST_F(ServiceDialogTest, ConsoleCommandRowAndRawBytes)
{
    tServiceHub hub;
    // A refused INFO carries a byte above 0x7F and a NUL in the middle of its text.
    hub.Hub.AddFault({hubsim::tFault::eKind::Refuse, "INFO", 0, 0, QByteArray("\xC8\x00Z", 3)});
    TfmCommand console(nullptr, hub.Device.get());
    console.lbeStr->setText(QStringLiteral("INFO"));
    console.btnSendStr->click();
    const QString hex = LogLine(console.mmLog, QStringLiteral("-> HEX:"));
    // The three bytes of the scripted refusal are C8 00 5A; the 20 after them is a space of the
    // text that follows. Nothing is cut at the NUL.
    EXPECT_TRUE(hex.startsWith(QStringLiteral("-> HEX: C8 00 5A 20"))) << hex.toStdString();
    EXPECT_EQ(LogLine(console.mmLog, QStringLiteral("-> BIN:")).size(), 7 + 39);
    // 0xC8 is shown as its Windows-1251 letter, the NUL as a dot, and Z as itself.
    EXPECT_TRUE(LogLine(console.mmLog, QStringLiteral("-> BIN:")).startsWith(QStringLiteral("-> BIN:И.Z ")));

    // The sensor-command row wraps the text in the one-letter CONNECT form; the hub does not
    // know it and stays silent, which shows as an empty reply.
    console.edCmdTO->setText(QStringLiteral("150"));
    // No answer comes to this request, so the 150 typed above is what bounds the wait.
    console.btnSendCmd->click();
    // The 7 is the length of "READY=?", counted by the console and not typed by the user.
    EXPECT_EQ(hub.Requests().last(), QByteArray("C 7 READY=?"));
    EXPECT_EQ(LogLine(console.mmLog, QStringLiteral("<- :")), QStringLiteral("<- :C 7 READY=?"));
    EXPECT_EQ(LogLine(console.mmLog, QStringLiteral("-> LEN:")), QStringLiteral("-> LEN:0"));
    EXPECT_EQ(LogLine(console.mmLog, QStringLiteral("-> HEX:")), QStringLiteral("-> HEX:"));
}

TEST_F(ServiceDialogTest, ConsoleAndIdentificationNeedADevice)
{
    // No prompt is scripted: opening a window here would fail the test.
    ExecuteCommandConsole(nullptr, nullptr);
    ExecuteChannelID(nullptr, nullptr);
    TfmCommand console(nullptr, nullptr);
    console.btnSendStr->click();
    EXPECT_EQ(console.mmLog->toPlainText(), QString());
    TfmID id(nullptr, nullptr);
    // The tick is called by hand, so the missing device is met without starting the timer.
    id.Timer1Timer();
    // The memo starts out with the text "Memo1"; finding it unchanged shows that the tick logged
    // nothing.
    EXPECT_EQ(id.Memo1->toPlainText(), QStringLiteral("Memo1"));
}

TEST_F(ServiceDialogTest, IdentificationPollsTheCheckedChannelsInTurn)
{
    tServiceHub hub;
    TfmID id(nullptr, hub.Device.get());
    EXPECT_EQ(id.Memo1->toPlainText(), QStringLiteral("Memo1"));
    // The boxes count from 1 and the channels from 0: clearing CheckBox1 and CheckBox3 silences
    // channels 0 and 2 and leaves "ID 1" and "ID 3".
    id.CheckBox1->setChecked(false);
    id.CheckBox3->setChecked(false);
    // Four direct calls take the polling through channels 0 to 3 without waiting for a real timer.
    for (int tick = 0; tick < 4; ++tick)
        id.Timer1Timer();
    const std::vector<hubsim::tRecord> records = hub.Hub.Records();
    EXPECT_EQ(hub.Requests(), QList<QByteArray>({"ID 1", "ID 3"}));
    // The request goes out as typed, CR LF and NUL included.
    bool sawCrLf = false;
    // Four characters, CR, LF and NUL make 7 bytes; the length is given because the NUL has to
    // take part in the comparison.
    for (const hubsim::tRecord& record : records)
        sawCrLf = sawCrLf || record.Bytes == QByteArray("ID 1\r\n\0", 7);
    EXPECT_TRUE(sawCrLf);
    // The tag moves on for unchecked channels too, so it is 4 after four ticks although two
    // requests went out.
    EXPECT_EQ(id.Timer1Tag(), 4);
    const QStringList lines = LogLines(id.Memo1);
    EXPECT_TRUE(lines.contains(QStringLiteral("<- :ID 3")));
    // LogLine takes the last reply, that of channel 3, which is a "NULL" port in the default
    // configuration.
    EXPECT_TRUE(LogLine(id.Memo1, QStringLiteral("-> :")).startsWith(QStringLiteral("-> :NULL"))) << lines.join('|').toStdString();

    // Past channel 3 the polling starts again at 0 (unchecked here: no request).
    id.Timer1Timer();
    // The tag went from 4 back to 0, and the skipped channel 0 then moved it to 1.
    EXPECT_EQ(id.Timer1Tag(), 1);
    EXPECT_EQ(hub.Requests().size(), 2);
}

TEST_F(ServiceDialogTest, IdentificationTimerFollowsTheButton)
{
    TfmID id(nullptr, nullptr);
    EXPECT_FALSE(id.Timer1->isActive());
    id.edTO->setText(QStringLiteral("250"));
    id.SpeedButton1->click();
    EXPECT_TRUE(id.SpeedButton1->isChecked());
    EXPECT_TRUE(id.Timer1->isActive());
    EXPECT_EQ(id.Timer1->interval(), 250);
    id.SpeedButton1->click();
    EXPECT_FALSE(id.Timer1->isActive());
    // The field is read when the button goes down again; text that is no number gives the 1000
    // fallback.
    id.edTO->setText(QStringLiteral("soon"));
    id.SpeedButton1->click();
    EXPECT_EQ(id.Timer1->interval(), 1000);
}

TEST_F(ServiceDialogTest, CancellableProgressClosesOnlyOnYes)
{
    QWidget owner;
    TfmCancellableProgress progress(&owner);
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Подождите..."));
    progress.show();
    // The answer has to be scripted before close(), because the question is asked while close() is
    // still running.
    Prompts.AnswerMessage(mbNo);
    EXPECT_FALSE(progress.close());
    EXPECT_TRUE(progress.isVisible());
    // The tag stays 0 after a No and becomes 1 after a Yes, which is how the two outcomes can be
    // told apart from outside.
    EXPECT_EQ(progress.Tag(), 0);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20003);
    EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Confirmation);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Вы уверены что хотите отменить процесс?"));

    // Escape is not a way out.
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_TRUE(progress.isVisible());

    Prompts.AnswerMessage(mbYes);
    EXPECT_TRUE(progress.close());
    EXPECT_EQ(progress.Tag(), 1);
}

TEST_F(ServiceDialogTest, ProgressBarStaysInItsRange)
{
    TfmProgress progress(nullptr);
    progress.SetMaximum(10);
    progress.StepBy(4);
    progress.StepBy(4);
    EXPECT_EQ(progress.pb->value(), 8);
    // The firmware's last one-byte block goes past the image's byte count.
    progress.StepBy(4);
    // 8 + 4 = 12 is held at the maximum of 10. QProgressBar ignores a value outside its range, so
    // passing 12 on as it is would leave the bar standing at 8.
    EXPECT_EQ(progress.pb->value(), 10);
    EXPECT_TRUE(progress.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(progress.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(ServiceDialogTest, InformationWindowForTwoDevices)
{
    TfmInfo info(nullptr);
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Концентратор"));
    tDeviceInfo hub;
    ParseInfoAnswer(QByteArray("R-TanvoHub,2.1,05.03.2021,4,00001234,0") + QByteArray(3, '\0'), hub);
    tDeviceInfo sensor;
    // The four escaped bytes are "Тест" in Windows-1251, checked in its decoded form below.
    ParseInfoAnswer("\xD2\xE5\xF1\xF2,1.0,01.09.2020,1,77,38400", sensor);
    info.AddDevicePage(QStringLiteral("Концентратор [/dev/ttyACM0]"), hub);
    info.AddDevicePage(QStringLiteral("Датчик [/dev/ttyACM1]"), sensor);

    // Two added pages and the hidden template page ts0 make three, so the devices' pages and
    // editors are numbered from 1.
    ASSERT_EQ(info.pcDevice->count(), 3);
    EXPECT_FALSE(info.pcDevice->isTabVisible(0));
    EXPECT_EQ(info.pcDevice->widget(0)->objectName(), QStringLiteral("ts0"));
    EXPECT_EQ(info.pcDevice->widget(1)->objectName(), QStringLiteral("ts1"));
    EXPECT_EQ(info.pcDevice->widget(2)->objectName(), QStringLiteral("ts2"));
    EXPECT_EQ(info.pcDevice->tabText(2), QStringLiteral("Датчик [/dev/ttyACM1]"));

    auto* first = Child<tValueListEditor>(&info, QStringLiteral("vle1"));
    auto* second = Child<tValueListEditor>(&info, QStringLiteral("vle2"));
    ASSERT_TRUE(first && second);
    // The rows keep the order of the answer. The serial number keeps its leading zeros, and the
    // sixth field and the trailing NULs do not appear.
    EXPECT_EQ(first->Strings(), QStringList({"Имя=R-TanvoHub", "Версия=2.1", "Дата=05.03.2021",
                                             "Количество портов=4", "Серийный номер=00001234"}));
    EXPECT_EQ(second->Values(QStringLiteral("Имя")), QStringLiteral("Тест"));
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(first->KeyTitle(), QStringLiteral("Параметр"));
    EXPECT_EQ(first->ValueTitle(), QStringLiteral("Значение"));
    // The template keeps its empty rows.
    EXPECT_EQ(info.vleHub->RowCount(), 5);
    EXPECT_EQ(info.vleHub->Value(0), QString());
}

} // namespace
