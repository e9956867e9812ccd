// The main window's commands over all devices (information, reset), the tuning of a directly
// attached sensor, and the magnetometer's axis caption, against the simulated hub.
#include "main/ExperimentKit.h"

#include "device/CancellableProgressFM.h"
#include "device/Device.h"
#include "device/InfoFM.h"
#include "platform/PanelStatusBar.h"
#include "platform/ValueListEditor.h"
#include "platform/WaitUntil.h"
#include "services/StringTable.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

class DeviceCommandsTest : public tMainHubFixture {
protected:
    // Directly attached sensors need the carrier ignored: a pseudo-terminal has none.
    std::unique_ptr<tTestMain> ConnectDirect(int tuningMs, int result = 0)
    {
        Home.Write(QStringLiteral("veltrana.cfg"),
                   QByteArrayLiteral("UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nIgnoreCD=1\r\nTimeout=0\r\n"));
        hubsim::tHubConfig config = hubsim::MakeConfig({"X001"}, true);
        config.TuningMs = tuningMs;
        config.TuningResult = result;
        StartHubs({config});
        auto main = Make();
        main->acMeasureConnect->Execute();
        return main;
    }

    static void Tune(TfmMain& main, int row, int seconds)
    {
        main.aeMainMessage({WM_SENSOR_TUNING, 0, seconds, {}, main.FindSensorWindow(row)});
    }

    int Count(int hub, const QByteArray& bytes) const
    {
        int n = 0;
        for (const auto& record : Hubs[static_cast<size_t>(hub)]->Records())
            n += record.Bytes == bytes;
        return n;
    }
    int TuningRequests(int hub) const
    {
        int n = 0;
        for (const auto& record : Hubs[static_cast<size_t>(hub)]->Records())
            n += record.Text().contains("TUNING");
        return n;
    }

    static inline const QByteArray kTuning = QByteArray("C 6 TUNING", 11);
    static inline const QByteArray kAbort = QByteArray("T", 2);
};

TEST_F(DeviceCommandsTest, InfoShowsOnePagePerAnsweringDeviceWithItsTextDecoded)
{
    std::vector<hubsim::tHubConfig> configs = {hubsim::MakeConfig({"X001", "X001"}), hubsim::MakeConfig({"X001"})};
    configs[1].Name = QStringEncoder("windows-1251")(QStringLiteral("Хаб-2"));
    StartHubs(configs);
    auto main = Make();
    main->acMeasureConnect->Execute();
    ASSERT_EQ(main->FDevices.size(), 2u);

    QStringList tabs;
    QString secondName;
    Prompts.AnswerDialog([&](QDialog& dialog) {
        auto& info = dynamic_cast<TfmInfo&>(dialog);
        EXPECT_EQ(info.pcDevice->count(), 3);
        EXPECT_FALSE(info.pcDevice->isTabVisible(0));
        // The dialog opens on the first device's page, not on the hidden template.
        EXPECT_EQ(info.pcDevice->currentIndex(), 1);
        for (int i = 1; i < info.pcDevice->count(); ++i)
            tabs << info.pcDevice->tabText(i) + u'|' + info.pcDevice->widget(i)->objectName();
        if (auto* list = info.findChild<tValueListEditor*>(QStringLiteral("vle2")))
            secondName = list->Values(QStringLiteral("Имя"));
        return int(QDialog::Accepted);
    });
    main->acMeasureInfo->Execute();
    EXPECT_EQ(tabs, QStringList({"Концентратор [" + Hubs[0]->SlavePath() + "]|ts1",
                                 "Концентратор [" + Hubs[1]->SlavePath() + "]|ts2"}));
    EXPECT_EQ(secondName, QStringLiteral("Хаб-2"));

    // A device silent on INFO gets no page; with none answering no dialog opens.
    Hubs[0]->AddFault({hubsim::tFault::eKind::Drop, "INFO"});
    Hubs[1]->AddFault({hubsim::tFault::eKind::Drop, "INFO"});
    main->acMeasureInfo->Execute();
    EXPECT_EQ(Prompts.Records().size(), 1);
}

TEST_F(DeviceCommandsTest, InfoCallsADirectSensorASensor)
{
    auto main = ConnectDirect(200);
    ASSERT_EQ(main->FDevices.size(), 1u);
    QString tab;
    Prompts.AnswerDialog([&](QDialog& dialog) {
        tab = dynamic_cast<TfmInfo&>(dialog).pcDevice->tabText(1);
        return int(QDialog::Accepted);
    });
    main->acMeasureInfo->Execute();
    EXPECT_EQ(tab, "Датчик [" + Hubs[0]->SlavePath() + "]");
}

TEST_F(DeviceCommandsTest, TuningShowsTheSensorsResult)
{
    struct tCase {
        int Result;
        tMsgKind Kind;
        int Caption;
        QString Text;
    } cases[] = {
        {0, tMsgKind::Information, 20002, LoadStr(15010)},
        {0xFF, tMsgKind::Warning, 20001, LoadStr(15012) + "FF"},
        {0x0A, tMsgKind::Warning, 20001, LoadStr(15012) + "0A"},
    };
    auto main = ConnectDirect(300);
    ASSERT_NE(main->FindSensorWindow(0), nullptr);
    for (const tCase& c : cases) {
        hubsim::tHubConfig config = Hubs[0]->Config();
        config.TuningResult = c.Result;
        Hubs[0]->Configure(config);
        Hubs[0]->ClearRecords();
        Prompts.Clear();
        // What the user sees while the sensor tunes: the progress window, every command busy.
        QString text;
        int maximum = -1;
        bool commandRan = true;
        QTimer::singleShot(0, main.get(), [&] {
            if (auto* progress = main->findChild<TfmCancellableProgress*>()) {
                text = progress->lbText->text();
                maximum = progress->pb->maximum();
            }
            commandRan = main->acMeasureInfo->Execute();
        });
        Prompts.AnswerMessage(mbOK);
        Tune(*main, 0, 300);
        EXPECT_EQ(text, LoadStr(15009));
        EXPECT_EQ(maximum, 300);
        EXPECT_FALSE(commandRan);
        ASSERT_EQ(Prompts.Records().size(), 1) << c.Result;
        EXPECT_EQ(Prompts.Records()[0].Kind, c.Kind);
        EXPECT_EQ(Prompts.Records()[0].CaptionId, c.Caption);
        EXPECT_EQ(Prompts.Records()[0].Text, c.Text);
        EXPECT_EQ(Count(0, kTuning), 1);
        EXPECT_EQ(Count(0, kAbort), 0);
        // The progress window is gone and the commands are free again.
        EXPECT_EQ(main->findChild<TfmCancellableProgress*>(), nullptr);
        main->alMain->UpdateAll();
        EXPECT_TRUE(main->acMeasureInfo->Enabled());
    }
}

TEST_F(DeviceCommandsTest, NoAtTheTimeLimitAbortsTheTuning)
{
    // A limit of 0 or less is reached at the first poll.
    auto main = ConnectDirect(60000);
    for (int seconds : {1, 0, -3}) {
        Hubs[0]->ClearRecords();
        Prompts.Clear();
        Prompts.AnswerMessage(mbNo).AnswerMessage(mbOK);
        Tune(*main, 0, seconds);
        ASSERT_EQ(Prompts.Records().size(), 2) << seconds;
        EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(15008));
        EXPECT_EQ(Prompts.Records()[0].CaptionId, 20003);
        EXPECT_EQ(Prompts.Records()[0].Buttons, mbYes | mbNo);
        EXPECT_EQ(Prompts.Records()[1].Text, LoadStr(15011));
        EXPECT_EQ(Prompts.Records()[1].CaptionId, 20001);
        // "T" went out before the box.
        EXPECT_TRUE(Hubs[0]->WaitForRequest("T", 1000));
        EXPECT_EQ(Count(0, kAbort), 1);
    }
}

TEST_F(DeviceCommandsTest, YesAtTheTimeLimitWaitsAnotherFullLimit)
{
    // Limit 4 s; the sensor ends its tuning only when the question was answered, 1.5 s later:
    // past the next poll, which without the restart would ask again at once (an unscripted box
    // fails the test), and well within the new limit however slowly the machine runs.
    auto main = ConnectDirect(600000);
    int position = -1;
    int afterYes = -1;
    Prompts.AnswerMessage(mbYes, [&] {
        if (auto* progress = main->findChild<TfmCancellableProgress*>())
            position = progress->pb->value();
        Hubs[0]->FinishTuningIn(1500);
        // The next pass of the wait, after the answer.
        QTimer::singleShot(0, main.get(), [&] {
            if (auto* progress = main->findChild<TfmCancellableProgress*>())
                afterYes = progress->pb->value();
        });
    });
    Prompts.AnswerMessage(mbOK);
    Tune(*main, 0, 4);
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(15008));
    EXPECT_EQ(Prompts.Records()[1].Text, LoadStr(15010));
    EXPECT_GE(position, 1);
    EXPECT_EQ(afterYes, 0);
    EXPECT_EQ(Count(0, kAbort), 0);
}

TEST_F(DeviceCommandsTest, ClosingTheWindowsMidWaitCancelsThroughTheProgressWindow)
{
    auto main = ConnectDirect(60000);
    // The sensor window going away changes nothing; the progress window's close asks first.
    QTimer::singleShot(0, main.get(), [&] {
        if (TfmMeasureMDI* sensor = main->FindSensorWindow(0))
            sensor->close();
    });
    QTimer::singleShot(0, main.get(), [&] {
        if (auto* progress = main->findChild<TfmCancellableProgress*>())
            progress->close();
    });
    Prompts.AnswerMessage(mbYes).AnswerMessage(mbOK);
    Tune(*main, 0, 300);
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[0].Text, LoadStr(5009));
    EXPECT_EQ(Prompts.Records()[1].Text, LoadStr(15011));
    EXPECT_TRUE(Hubs[0]->WaitForRequest("T", 1000));
    EXPECT_EQ(Count(0, kAbort), 1);
    EXPECT_EQ(main->findChild<TfmCancellableProgress*>(), nullptr);
}

TEST_F(DeviceCommandsTest, TuningThatMayNotStartSendsNothing)
{
    auto main = ConnectDirect(300);
    // No window.
    Tune(*main, 7, 300);
    // A refused TUNING: no wait, no box (a wait would ask at its one-second limit).
    Hubs[0]->AddFault({hubsim::tFault::eKind::Refuse, "C 6 TUNING", 0, 3});
    Tune(*main, 0, 1);
    EXPECT_EQ(main->findChild<TfmCancellableProgress*>(), nullptr);
    Hubs[0]->ClearFaults();
    EXPECT_EQ(TuningRequests(0), 1);
    EXPECT_TRUE(Prompts.Records().isEmpty());

    // A second request while one waits is dropped.
    Hubs[0]->ClearRecords();
    QTimer::singleShot(0, main.get(), [&] { Tune(*main, 0, 300); });
    Prompts.AnswerMessage(mbOK);
    Tune(*main, 0, 300);
    EXPECT_EQ(TuningRequests(0), 1);
    EXPECT_TRUE(LogText().contains("a tuning is under way"));

    // During a run the measurement thread owns the port.
    Hubs[0]->ClearRecords();
    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    ASSERT_TRUE(main->acMeasureStop->Enabled());
    Tune(*main, 0, 300);
    main->acMeasureStop->Execute();
    EXPECT_EQ(TuningRequests(0), 0);
    EXPECT_TRUE(LogText().contains("Sensor tuning refused"));
}

TEST_F(DeviceCommandsTest, AHubIsNeverTuned)
{
    auto main = Connect({{"X001"}});
    ASSERT_NE(main->FindSensorWindow(0), nullptr);
    Hubs[0]->ClearRecords();
    Tune(*main, 0, 300);
    EXPECT_EQ(TuningRequests(0), 0);
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(DeviceCommandsTest, OnlyD959GetsTheMicroteslaCaptionAfterItsInit)
{
    Classes.Register(QStringLiteral("TfmMagnetSensor"), [](IMainServices* main) {
        return std::make_unique<tChartSensor>(main);
    });
    hubsim::tHubConfig config = hubsim::MakeConfig({"D959", "D953"});
    for (auto& port : config.Ports) {
        port.Caption = QStringLiteral("B");
        port.Units = QStringLiteral("мТл");
    }
    StartHubs({config});
    auto main = Make();
    main->acMeasureConnect->Execute();
    auto caption = [&](int row) {
        TfmMeasureMDI* sensor = main->FindSensorWindow(row);
        auto* plot = sensor ? sensor->findChild<chart::Plot*>(QStringLiteral("Plot0")) : nullptr;
        return plot ? plot->leftAxis().caption() : QStringLiteral("<none>");
    };
    EXPECT_EQ(caption(0), QStringLiteral("B, мкТл"));
    EXPECT_EQ(caption(1), QStringLiteral("B, мТл"));
}

} // namespace
