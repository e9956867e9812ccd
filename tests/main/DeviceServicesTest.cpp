// The main window's hot-plug handling and its commands on whole devices, against simulated hubs.
#include "main/ExperimentKit.h"

#include "device/Device.h"
#include "device/DeviceEnum.h"
#include "device/FTDILibrary.h"
#include "platform/PanelStatusBar.h"
#include "platform/MdiChildren.h"
#include "platform/WaitUntil.h"
#include "windows/MeasureMDIFM.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Four sensors on one hub, so two such hubs fill rows 0 to 7 and a lost first hub leaves a whole
// block of rows to renumber.
const QList<QByteArray> kFourSensors = {"X001", "X001", "X001", "X001"};

class DeviceServicesTest : public tMainHubFixture {
protected:
    // Leaves out windows that are torn down or carry a negative tag, so a count taken right after
    // a removal covers just the windows still in use.
    static QList<TfmMeasureMDI*> LiveWindows(TfmMain& main)
    {
        QList<TfmMeasureMDI*> live;
        for (TfmMeasureMDI* window : MdiChildrenOf<TfmMeasureMDI>(main.ClientArea()))
            if (!window->IsTornDown() && window->Tag() >= 0)
                live << window;
        return live;
    }
    // Compares whole records, not prefixes, so the expected bytes must include the terminating
    // zero: QByteArray("TEST", 5) is four letters plus that zero. The hub index is not checked and
    // must be below the number of started hubs.
    bool Requested(int hub, const QByteArray& bytes) const
    {
        for (const auto& record : Hubs[static_cast<size_t>(hub)]->Records())
            if (record.Bytes == bytes)
                return true;
        return false;
    }
    // What a hub was asked, for the message of a failed expectation.
    QByteArray RequestsOf(int hub) const
    {
        QByteArray all;
        for (const auto& record : Hubs[static_cast<size_t>(hub)]->Records())
            all += record.Bytes.toHex(' ') + (record.Garbage ? " (garbage)\n" : "\n");
        return all;
    }
};

// Rows 0 to 3 belong to the first hub and 4 to 7 to the second. Once the first hub is gone and the
// question is answered No, old row 4 must become row 0 in the list, in the window's caption and in
// the lookups by row.
TEST_F(DeviceServicesTest, RemovedHubTakesItsWindowsAndRowsAndTheOthersMoveUp)
{
    auto main = Connect({kFourSensors, kFourSensors});
    ASSERT_EQ(main->FDevices.size(), 2u);
    ASSERT_EQ(LiveWindows(*main).size(), 8);
    // Taken before the removal, because the second device is at index 0 afterwards and index 1 no
    // longer exists.
    const QString secondPort = main->FDevices[1]->GetPortName();
    Hubs[0]->Stop();

    // A second removal event while the question is open asks nothing more.
    Prompts.AnswerMessage(mbNo, [&] { main->USBNotifyUSBRemove(nullptr); });
    // The scripted answer calls this same handler again from inside the open question, so the
    // nested call runs before this one has removed anything. Just one answer is scripted, and the
    // single record below shows that the nested call opened no box.
    main->USBNotifyUSBRemove(nullptr);
    // Lets events posted during the removal run before the rows and windows are counted.
    QCoreApplication::processEvents();

    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20001);
    EXPECT_EQ(Prompts.Records()[0].Text,
              QStringLiteral("Одно или несколько USB-устройств было извлечено.\r\nПродолжить работу с данными?"));
    ASSERT_EQ(main->FDevices.size(), 1u);
    EXPECT_EQ(main->FDevices[0]->GetPortName(), secondPort);
    EXPECT_EQ(main->stbMain->PanelText(main->PortsPanel()), secondPort);
    EXPECT_EQ(Column(*main, 0), (QStringList{"0", "1", "2", "3"}));
    const QList<TfmMeasureMDI*> windows = LiveWindows(*main);
    ASSERT_EQ(windows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        TfmMeasureMDI* window = main->FindSensorWindow(i);
        ASSERT_TRUE(window) << i;
        EXPECT_EQ(window->Caption(), QString::number(i) + QStringLiteral(" : X001")) << i;
        EXPECT_EQ(main->lvSensors->topLevelItem(i)->checkState(0), Qt::Checked) << i;
        // The moved windows still reach their sensors on the remaining hub.
        EXPECT_EQ(main->GetDevice(i), main->FDevices[0].get());
    }
}

TEST_F(DeviceServicesTest, RemovalAnsweredYesOrDuringARunChangesNothing)
{
    auto main = Connect({kFourSensors});
    Hubs[0]->Stop();
    Prompts.AnswerMessage(mbYes);
    main->USBNotifyUSBRemove(nullptr);
    EXPECT_EQ(main->FDevices.size(), 1u);
    EXPECT_EQ(LiveWindows(*main).size(), 4);

    // An active tmOnce is enough for the handler to treat the window as busy with a run. The
    // interval of 100000 ms keeps it from firing within the test, and it is stopped again right
    // after the call.
    main->tmOnce->start(100000);
    main->USBNotifyUSBRemove(nullptr);
    main->tmOnce->stop();
    // The one record is the question answered Yes above; the removal during the run added none.
    EXPECT_EQ(Prompts.Records().size(), 1);
}

TEST_F(DeviceServicesTest, LinkTestReportsPassesOrTheFirstWrongByte)
{
    auto main = Connect({{"X001"}});
    // The first answer is the number of passes, the second closes the report box, so each
    // completed test leaves two records.
    Prompts.AnswerInput(QStringLiteral("3")).AnswerMessage(mbOK);
    main->acMeasureTestExecute(nullptr);
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[0].Initial, QStringLiteral("10"));
    EXPECT_EQ(Prompts.Records()[1].CaptionId, 20002);
    EXPECT_EQ(Prompts.Records()[1].Text, QStringLiteral("Проходов 3:\r\nОшибок не обнаружено."));

    Prompts.Clear();
    // With the fault set at 7, the report gives 7 as expected and 8 as received. Three passes are
    // requested, but the text is matched in full and names pass 0 alone, so the first wrong byte
    // ends the report.
    Hubs[0]->AddFault({hubsim::tFault::eKind::TestByte, "TEST", 0, 7});
    Prompts.AnswerInput(QStringLiteral("3")).AnswerMessage(mbOK);
    main->acMeasureTestExecute(nullptr);
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[1].CaptionId, 20001);
    EXPECT_EQ(Prompts.Records()[1].Text, QStringLiteral("Проход 0:\r\nУстройство:") + main->FDevices[0]->GetPortName()
                                             + QStringLiteral("\r\nПроход: 0\r\nОжидалось: 7 Получено: 8\r\n"));

    // Cancel or a count that is no number above 0 tests nothing.
    Prompts.Clear();
    Hubs[0]->ClearRecords();
    // One answer for each of the two calls below: the first is cancelled, the second enters 0. Two
    // input records and no report box show that both ended at the input.
    Prompts.AnswerInput(std::nullopt).AnswerInput(QStringLiteral("0"));
    main->acMeasureTestExecute(nullptr);
    main->acMeasureTestExecute(nullptr);
    EXPECT_EQ(Prompts.Records().size(), 2);
    EXPECT_FALSE(Requested(0, QByteArray("TEST", 5)));
}

TEST_F(DeviceServicesTest, DirectSensorRefusesTheLinkTestWithItsMessage)
{
    // Written before Connect so that the settings are in force when the port is opened.
    Home.Write(QStringLiteral("veltrana.cfg"),
               QByteArrayLiteral("UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nIgnoreCD=1\r\nTimeout=0\r\n"));
    auto main = Connect({{"X001"}}, true);
    ASSERT_EQ(main->FDevices.size(), 1u);
    // Refreshes the enabled state of the commands after connecting, which Execute on an action
    // depends on. Tests that call a handler such as acMeasureTestExecute directly bypass that
    // state.
    main->alMain->UpdateAll();
    Prompts.AnswerInput(QStringLiteral("3")).AnswerMessage(mbOK);
    main->acMeasureTest->Execute();
    EXPECT_EQ(Prompts.MessageTexts(), QStringList{QStringLiteral("Тестирование не поддерживается данным устройством.")});
}

TEST_F(DeviceServicesTest, DeviceFrequencyGoesToThatHubAndOnlyItsWindows)
{
    auto main = Connect({{"X001", "X001"}, {"X001"}});
    ASSERT_EQ(main->FDevices.size(), 2u);
    const int otherFreq = main->FindSensorWindow(2)->GetFreqValue();
    // The answers are used up in order: 0 is not accepted and the first hub's box comes again,
    // 2000 is accepted for that hub, and the last one cancels the second hub's box. That makes
    // three records for two hubs.
    Prompts.AnswerInput(QStringLiteral("0")).AnswerInput(QStringLiteral("2000")).AnswerInput(std::nullopt);
    main->acMeasureParamsExecute(nullptr);
    ASSERT_EQ(Prompts.Records().size(), 3);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Введите частоту:"));
    EXPECT_EQ(Prompts.Records()[0].Initial, QStringLiteral("10000"));
    EXPECT_TRUE(Requested(0, QByteArray("FREQ=2000", 10))) << RequestsOf(0).constData();
    EXPECT_FALSE(Requested(1, QByteArray("FREQ=2000", 10))) << RequestsOf(1).constData();
    EXPECT_EQ(main->FDeviceFreq, 10000); // the second hub's answer, its box cancelled
    EXPECT_EQ(main->FindSensorWindow(0)->GetFreqValue(), 2000);
    EXPECT_EQ(main->FindSensorWindow(1)->GetFreqValue(), 2000);
    EXPECT_EQ(main->FindSensorWindow(2)->GetFreqValue(), otherFreq);
}

TEST_F(DeviceServicesTest, DeviceFrequencyThatIsNoNumberShowsTheConversionError)
{
    auto main = Connect({{"X001"}});
    // The hub answers the frequency query with "fast". The conversion fails before an input box
    // can open, so the error is the only record.
    Hubs[0]->AddFault({hubsim::tFault::eKind::Refuse, "FREQ=?", 0, 0, "fast"});
    main->alMain->UpdateAll();
    Prompts.AnswerMessage(mbOK);
    main->acMeasureParams->Execute();
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].CaptionId, 20000);
    EXPECT_TRUE(Prompts.Records()[0].Text.contains(QStringLiteral("'fast'")));
}

TEST_F(DeviceServicesTest, ChannelIdentificationAndFirmwareOpenTheirDialogs)
{
    // A window that was never connected has no devices, and the identification command then opens
    // nothing.
    auto none = Make();
    none->acMeasureIDExecute(nullptr);
    EXPECT_TRUE(Prompts.Records().isEmpty());

    auto main = Connect({{"X001"}});
    Prompts.AnswerDialog(QDialog::Rejected).AnswerDialog(QDialog::Rejected);
    main->acMeasureIDExecute(nullptr);
    main->alMain->UpdateAll();
    main->acMeasureFlash->Execute();
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[0].DialogName, QStringLiteral("fmID"));
    EXPECT_EQ(Prompts.Records()[1].DialogName, QStringLiteral("fmFirmwareUpdate"));
}

// Hubs reached through the stand-in FTDI library, whose device list the test changes.
class UsbArrivalTest : public tMainHubFixture {
protected:
    UsbArrivalTest()
    {
        Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=1\r\nUseCDC=0\r\nUseHID=0\r\nTimeout=0\r\n"));
        FOldLibrary = qgetenv("VELTRANA_FTD2XX");
        FOldDevices = qgetenv("VELTRANA_FAKE_FTDI");
        qputenv("VELTRANA_FTD2XX", FAKE_FTD2XX);
        FreeFTDILibrary();
    }
    ~UsbArrivalTest() override
    {
        FreeFTDILibrary();
        qputenv("VELTRANA_FTD2XX", FOldLibrary);
        qputenv("VELTRANA_FAKE_FTDI", FOldDevices);
    }
    // Plugs a hub in at a location: the library lists it from now on.
    void Plug(int location, const QList<QByteArray>& models)
    {
        Hubs.push_back(std::make_unique<hubsim::tPtyHub>(hubsim::MakeConfig(models)));
        ASSERT_TRUE(Hubs.back()->Start());
        FDevices += QByteArray::number(location) + ',' + Hubs.back()->SlavePath().toLocal8Bit() + ",0;";
        qputenv("VELTRANA_FAKE_FTDI", FDevices);
    }

private:
    QByteArray FOldLibrary;
    QByteArray FOldDevices;
    QByteArray FDevices;
};

TEST_F(UsbArrivalTest, ArrivedHubIsProbedAndListedWithoutBlocking)
{
    Plug(300, {"X001"});
    auto main = Make();
    main->acMeasureConnect->Execute();
    ASSERT_EQ(main->FDevices.size(), 1u);
    Plug(301, {"X001", "NULL"});
    main->USBNotifyUSBArrival(nullptr);
    // Nothing yet: the new device settles first, then is probed off the GUI thread.
    EXPECT_EQ(main->FDevices.size(), 1u);
    // Waits for the probe timer to be idle as well as for the second device, so the checks below
    // do not run in the middle of a probe. The pointer is tested before it is used because the
    // timer may not exist yet.
    ASSERT_TRUE(WaitUntil([&] { return main->FDevices.size() == 2u && main->tmArrivalProbe && !main->tmArrivalProbe->isActive(); }, 10000));
    // The new hub's two sensors are appended as rows 1 and 2, and row 0 keeps its place. A port
    // without a sensor still gets a row, with NULL as its model.
    EXPECT_EQ(Column(*main, 0), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(Column(*main, 1), (QStringList{"X001", "X001", "NULL"}));
    EXPECT_TRUE(main->FindSensorWindow(1));
    EXPECT_EQ(main->stbMain->PanelText(main->PortsPanel()), QStringLiteral("300,301"));
}

TEST_F(UsbArrivalTest, ArrivalDuringARunIsNotRememberedForLater)
{
    Plug(300, {"X001"});
    auto main = Make();
    main->acMeasureConnect->Execute();
    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    ASSERT_TRUE(main->IsMeasuring());
    Plug(301, {"X001"});
    main->USBNotifyUSBArrival(nullptr);
    main->acMeasureStop->Execute();
    // The condition is never true, so this simply spends 300 ms after the run has ended, and its
    // result is of no interest. An arrival kept for later would have that time to show up as a
    // second device.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(main->FDevices.size(), 1u);
}

} // namespace
