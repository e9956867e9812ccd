#include "ServiceDialogHub.h"

#include "device/CancellableProgressFM.h"
#include "device/Firmware.h"
#include "device/FirmwareUpdateFM.h"
#include "device/ProgressFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "services/StringTable.h"
#include "support/UiFixture.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

namespace {

QByteArray Hex(const QByteArray& bytes)
{
    return bytes.toHex().toUpper();
}

QByteArray Bytes(int count, int first = 0)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char((first + i) & 0xFF));
    return bytes;
}

std::vector<unsigned char> Vector(const QByteArray& bytes)
{
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

class FirmwareFlashTest : public tUiFixture {
protected:
    FirmwareFlashTest()
    {
        FOldCurrent = QDir::currentPath();
        // "firmware.inc" goes to the current folder.
        QDir::setCurrent(Home.Root());
    }
    ~FirmwareFlashTest() override { QDir::setCurrent(FOldCurrent); }

    // An image of 60 bytes at 0 and 16 bytes at 0x400, with its S-record file.
    QString WriteImage()
    {
        QByteArray file = "S00600004844521B\n";
        file += SRecord(0, Bytes(60)) + "\n";
        file += SRecord(0x400, Bytes(16, 0x80)) + "\nS9030000FC\n";
        return Home.Write(QStringLiteral("image.s19"), file);
    }

    static QByteArray SRecord(int address, const QByteArray& data)
    {
        QByteArray body;
        body.append(char(data.size() + 3));
        body.append(char(address >> 8));
        body.append(char(address & 0xFF));
        body.append(data);
        int sum = 0;
        for (char c : body)
            sum += uint8_t(c);
        body.append(char(~sum & 0xFF));
        return "S1" + body.toHex().toUpper();
    }

    // Answers the firmware dialog with the given file and OK.
    void AcceptDialog(const QString& fileName)
    {
        Prompts.AnswerDialog([this, fileName](QDialog& dialog) {
            auto* form = qobject_cast<TfmFirmwareUpdate*>(&dialog);
            EXPECT_NE(form, nullptr);
            if (!form)
                return int(QDialog::Rejected);
            EXPECT_EQ(form->cbDevices->currentText(), QStringLiteral("Device ") + Hub.Hub.SlavePath());
            form->edFileName->setText(fileName);
            return int(QDialog::Accepted);
        });
    }

    QList<QByteArray> BootRequests() const
    {
        QList<QByteArray> boots;
        for (const QByteArray& text : Hub.Requests()) {
            if (text.startsWith("BOOT "))
                boots.append(text);
        }
        return boots;
    }

    tServiceHub Hub;
    QWidget Owner;
    QString FOldCurrent;
};

TEST_F(FirmwareFlashTest, HundredBytesGoAsTwoBlocks)
{
    TfmProgress progress(&Owner);
    progress.SetMaximum(100);
    const QByteArray data = Bytes(100, 7);
    EXPECT_EQ(FlashImage(&progress, Hub.Device.get(), Vector(data), 100, 0x100), 0);
    EXPECT_EQ(BootRequests(), QList<QByteArray>({"BOOT 256 " + Hex(data.left(56)), "BOOT 312 " + Hex(data.mid(56))}));
    EXPECT_EQ(progress.lbText->text(), QStringLiteral("Writting at address 0x000138 data size 44"));
    EXPECT_EQ(progress.pb->value(), 100);
    // Only the first `count` bytes are sent; none sends nothing.
    Hub.Hub.ClearRecords();
    EXPECT_EQ(FlashImage(&progress, Hub.Device.get(), Vector(data), 3, 0), 0);
    EXPECT_EQ(FlashImage(&progress, Hub.Device.get(), Vector(data), 0, 0), 0);
    EXPECT_EQ(BootRequests(), QList<QByteArray>({"BOOT 0 070809"}));
}

TEST_F(FirmwareFlashTest, UpdateSendsEveryRecordAndTheFinalBlock)
{
    AcceptDialog(WriteImage());
    bool suspended = false;
    tActionList actions(&Owner);
    // Runs while the byte loop lets events through.
    QTimer::singleShot(0, &Owner, [&] { suspended = actions.Suspended(); });

    RunFirmwareUpdate(&Owner, {Hub.Device.get()});

    EXPECT_EQ(BootRequests(), QList<QByteArray>({"BOOT 0 " + Hex(Bytes(56)), "BOOT 56 " + Hex(Bytes(4, 56)),
                                                 "BOOT 1024 " + Hex(Bytes(16, 0x80)), "BOOT -1 00"}));
    EXPECT_EQ(Hub.Hub.Firmware().at(-1), QByteArray(1, '\0'));
    EXPECT_TRUE(suspended) << "commands must be suspended during the update";
    EXPECT_FALSE(actions.Suspended());
    EXPECT_TRUE(Home.Read(QStringLiteral("firmware.inc")).startsWith("static DWORD Addr = 0x0000;\r\n"));
    EXPECT_TRUE(Owner.findChildren<TfmProgress*>().isEmpty());
    EXPECT_TRUE(Owner.findChildren<TfmFirmwareUpdate*>().isEmpty());
    EXPECT_EQ(BOARD_MEM.ByteCount, 76);
}

TEST_F(FirmwareFlashTest, RefusedBlockSkippedOnYesThenWarned)
{
    Hub.Hub.AddFault({hubsim::tFault::eKind::Refuse, "BOOT", 2, 0, "BOOT: Busy"});
    AcceptDialog(WriteImage());
    Prompts.AnswerMessage(mbYes);
    Prompts.AnswerMessage(mbOK);

    RunFirmwareUpdate(&Owner, {Hub.Device.get()});

    // The refused block is not repeated; the rest and the final block still go.
    ASSERT_EQ(BootRequests().size(), 4);
    EXPECT_TRUE(BootRequests()[1].startsWith("BOOT 56 "));
    EXPECT_EQ(BootRequests()[3], QByteArray("BOOT -1 00"));
    const QList<tPromptRecord>& records = Prompts.Records();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[1].CaptionId, 20001);
    EXPECT_EQ(records[1].Buttons, mbYes | mbNo);
    EXPECT_EQ(records[1].Text,
              QStringLiteral("Writting at address 0x000038 data size 4 failed\r\nBOOT: Busy\r\nContinue?"));
    // A partly written image is not taken for a success.
    EXPECT_EQ(records[2].CaptionId, 20001);
    EXPECT_TRUE(records[2].Text.contains(QStringLiteral("1"))) << records[2].Text.toStdString();
}

TEST_F(FirmwareFlashTest, RefusalAnsweredNoStopsTheUpdate)
{
    Hub.Hub.AddFault({hubsim::tFault::eKind::Refuse, "BOOT", 1, 0, {}});
    AcceptDialog(WriteImage());
    Prompts.AnswerMessage(mbNo);
    try {
        RunFirmwareUpdate(&Owner, {Hub.Device.get()});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Boot failed."));
    }
    EXPECT_EQ(BootRequests().size(), 1);
    EXPECT_TRUE(Owner.findChildren<TfmProgress*>().isEmpty());
    EXPECT_TRUE(Owner.findChildren<TfmFirmwareUpdate*>().isEmpty());
}

TEST_F(FirmwareFlashTest, NothingIsSentForABadFileOrACancelledDialog)
{
    const QString bad = Home.Write(QStringLiteral("bad.s19"), "S1130000000102030405060708090A0B0C0D0E0F74\nS1FF\n");
    AcceptDialog(bad);
    try {
        RunFirmwareUpdate(&Owner, {Hub.Device.get()});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("S-record parse error at line 2\n"));
    }
    // A pipe chosen as the file is refused at once, not waited on.
    const QString pipe = Home.Path(QStringLiteral("pipe.s19"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    AcceptDialog(pipe);
    try {
        RunFirmwareUpdate(&Owner, {Hub.Device.get()});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), FileReadFailure(pipe, NotRegularFileReason()));
    }
    Prompts.AnswerDialog(QDialog::Rejected);
    RunFirmwareUpdate(&Owner, {Hub.Device.get()});
    // No device: the dialog does not even open.
    RunFirmwareUpdate(&Owner, {});
    EXPECT_TRUE(BootRequests().isEmpty());
    EXPECT_TRUE(Owner.findChildren<TfmFirmwareUpdate*>().isEmpty());
}

// A firmware file of gigabytes is read on a thread of its own: the window's thread goes on with its
// events while it is read (a timer of that thread keeps firing), and closing the window that says
// the file is being read, confirmed, stops the reading with nothing sent.
TEST_F(FirmwareFlashTest, AHugeFileIsReadWhileTheWindowsGoOnAndCanBeStopped)
{
    const QString path = Home.Write(QStringLiteral("padded.s19"), SRecord(0, Bytes(60)) + "\nS5030001FB\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        const QByteArray block(1 << 20, '\n');
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ(file.write(block), block.size());
    }
    AcceptDialog(path);
    // Ticks while the file is read: that is, while the window that says so exists (it is made
    // hidden at once and shown only when the reading takes a while). What follows the reading, the
    // include file's flush to the disk among it, is no part of this.
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 longest = 0;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (Owner.findChildren<TfmCancellableProgress*>().isEmpty()) {
            lastTick = -1;
            return;
        }
        if (lastTick >= 0)
            longest = std::max(longest, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
        ++ticks;
    });
    clock.start();
    timer.start();
    RunFirmwareUpdate(&Owner, {Hub.Device.get()});
    timer.stop();
    EXPECT_EQ(BootRequests(), QList<QByteArray>({"BOOT 0 " + Hex(Bytes(56)), "BOOT 56 " + Hex(Bytes(4, 56)), "BOOT -1 00"}));
    EXPECT_GE(ticks, 5) << "the update took " << clock.elapsed() << " ms";
    EXPECT_LT(longest, 500) << "the update took " << clock.elapsed() << " ms";
    EXPECT_TRUE(Owner.findChildren<TfmCancellableProgress*>().isEmpty());

    Hub.Hub.ClearRecords();
    AcceptDialog(path);
    Prompts.AnswerMessage(mbYes);
    bool closed = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        const auto windows = Owner.findChildren<TfmCancellableProgress*>();
        if (!closed && !windows.isEmpty())
            closed = windows.first()->close();
    });
    closer.start();
    EXPECT_THROW(RunFirmwareUpdate(&Owner, {Hub.Device.get()}), EAbort);
    closer.stop();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(BootRequests().isEmpty());
    ASSERT_FALSE(Prompts.Records().isEmpty());
    EXPECT_EQ(Prompts.Records().last().CaptionId, 20003);
    EXPECT_EQ(Prompts.Records().last().Text, LoadStr(5009));
    EXPECT_TRUE(Owner.findChildren<TfmCancellableProgress*>().isEmpty());
    EXPECT_TRUE(Owner.findChildren<TfmFirmwareUpdate*>().isEmpty());
}

TEST_F(FirmwareFlashTest, DialogPicksTheFile)
{
    TfmFirmwareUpdate dialog(&Owner);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Обновление прошивки..."));
    EXPECT_EQ(dialog.edFileName->text(), QStringLiteral("./firmware.s19"));
    EXPECT_FALSE(dialog.cbDevices->isEditable());

    Prompts.AnswerFile(QStringLiteral("/data/new.s19"));
    Prompts.AnswerFile(std::nullopt);
    dialog.sbFile->click();
    dialog.sbFile->click();
    EXPECT_EQ(dialog.edFileName->text(), QStringLiteral("/data/new.s19"));
    const tFileDialogOptions& options = Prompts.Records()[0].File;
    EXPECT_EQ(options.Filter, QStringLiteral("Firmware files (*.s19)|*.s19|All files (*.*)|*.*"));
    EXPECT_TRUE(options.FileMustExist);
    EXPECT_TRUE(options.PathMustExist);
}

} // namespace
