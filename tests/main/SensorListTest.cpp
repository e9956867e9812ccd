#include "platform/WaitUntil.h"
#include <QTimer>
#include "main/PanelStatusBar.h"
#include "device/DeviceEnum.h"
#include "hubsim/PtyHub.h"
#include "main/HubMainFixture.h"
#include "main/MainDM.h"
#include "main/MainFM.h"
#include "main/PlainSensorFM.h"
#include "main/SensorFactory.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "services/AppBus.h"
#include "support/UiFixture.h"
#include "windows/MeasureMDIFM.h"

#include <QCoreApplication>
#include <QTreeWidget>
#include <memory>

namespace {
class SensorListTest : public tHubMainFixture {};
} // namespace

TEST_F(SensorListTest, ConnectListsEveryPortAndOpensAWindowPerUsableRow)
{
    auto window = Connect({{"Q717", "D357", "NULL", "O757"}, {"V253"}});
    EXPECT_EQ(Column(*window, 0), QStringList({"0", "1", "2", "3", "4"}));
    EXPECT_EQ(Column(*window, 1), QStringList({"Q717", "D357", "NULL", "O757", "V253"}));
    for (int row : {0, 1, 3, 4}) {
        TfmMeasureMDI* sensor = window->FindSensorWindow(row);
        ASSERT_NE(sensor, nullptr) << row;
        EXPECT_EQ(sensor->Tag(), row);
        EXPECT_EQ(sensor->Caption(), QString::number(row) + " : " + window->SensorRowField(row, 0));
    }
    // The empty port stays unchecked, and a check from code is refused too.
    EXPECT_EQ(window->FindSensorWindow(2), nullptr);
    window->SetRowChecked(2, true);
    EXPECT_EQ(window->lvSensors->topLevelItem(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(window->FindSensorWindow(2), nullptr);

    // The second hub's sensor is its port 0, and the windows' Init queries reached the sensors.
    int port = -1;
    EXPECT_NE(window->GetDevice(4, &port), nullptr);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(window->GetDevice(5), nullptr);
    EXPECT_EQ(window->GetDevice(-1), nullptr);
    EXPECT_TRUE(Hubs[1]->WaitForRecords(1, 1000));
    bool captionAsked = false;
    for (const auto& record : Hubs[1]->Records())
        captionAsked = captionAsked || record.Text().contains("CAPTION=?");
    EXPECT_TRUE(captionAsked);

    // Unchecking closes the window; closing a window unchecks its row.
    window->SetRowChecked(0, false);
    EXPECT_EQ(window->FindSensorWindow(0), nullptr);
    window->FindSensorWindow(1)->close();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window->lvSensors->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(window->FindSensorWindow(1), nullptr);

    // No to the reconnection question changes nothing.
    Prompts.AnswerMessage(mbNo);
    window->acMeasureConnect->Execute();
    EXPECT_NE(window->FindSensorWindow(3), nullptr);
    EXPECT_EQ(window->lvSensors->topLevelItemCount(), 5);
}

TEST_F(SensorListTest, TheRelayRefusesStrangersAndStillAnswersAFailedExchange)
{
    auto window = Connect({{"Q717"}});
    TfmMeasureMDI stranger(window.get());
    EXPECT_FALSE(window->RelayCommand(&stranger, "CAPTION=?", 39));
    EXPECT_FALSE(window->RelayCommand(nullptr, "CAPTION=?", 39));
    Hubs[0]->AddFault({hubsim::tFault::eKind::Drop, "CONNECT"});
    TfmMeasureMDI* sensor = window->FindSensorWindow(0);
    ASSERT_NE(sensor, nullptr);
    EXPECT_FALSE(window->RelayCommand(sensor, "CAPTION=?", 39));
}

TEST_F(SensorListTest, MessagesAboutClosedWindowsAndDisconnectionsOutsideARun)
{
    auto window = Connect({{"Q717"}});
    // Outside a run nothing is shown (a scripted box would be missing).
    AppBus::Post(WM_SENSOR_DISCONNECTED, 0);
    AppBus::Post(WM_MEASURE_RECV_ERROR, 1);
    AppBus::Post(WM_SENSOR_WINDOW_CLOSED, 7);  // no such row
    AppBus::Post(WM_SENSOR_WINDOW_CLOSED, -1); // the camera window
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(window->FindSensorWindow(0), nullptr);
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST(SensorFactoryTest, TheTableChoosesTheClassByCodeDateAndHub)
{
    struct tCase {
        const char* Code;
        const char* Date;
        QByteArray Device;
        const char* Class;
    } cases[] = {
        {"Q717", "", "", "TfmQ717"},
        {"ZZ57", "", "", "TfmMeasureMDI"},
        {"N065", "01.09.2020", "", "TfmN68X"},
        {"N065", "010920", "", "TfmN065"},
        {"D657", "", kAcquisitionHubName, "TfmDatAMeasureMDI"},
        {"D657", "", "OtherHub", "TfmD657"},
        {"D687-1", "", kAcquisitionHubName, "TfmDatAMeasureMDI"},
        {"D687-1", "", "", "TfmUnknown"},
        {"D687", "", "", "TfmD687"},
        {"D959", "", "", "TfmMagnetSensor"},
        {"ZZ12", "", "", "TfmUnknown"},
        {"q717", "", "", "TfmUnknown"},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(SensorWindowClassFor({QString::fromLatin1(c.Code), QString::fromLatin1(c.Date), c.Device}),
                  QString::fromLatin1(c.Class))
            << c.Code << " " << c.Date;
    auto plain = MakeSensorWindow(QStringLiteral("TfmNotBuiltYet"), nullptr);
    auto* placeholder = qobject_cast<TfmPlainSensor*>(plain.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->StandsFor(), QStringLiteral("TfmNotBuiltYet"));
    EXPECT_EQ(MakeSensorWindow(QStringLiteral("TfmMeasureMDI"), nullptr)->metaObject()->className(),
              QStringLiteral("TfmMeasureMDI"));
}

TEST_F(SensorListTest, StartStreamsToTheWindowsAndStopEndsTheRun)
{
    auto window = Connect({{"Q717", "NULL"}});
    ASSERT_NE(window->FindSensorWindow(0), nullptr);
    window->alMain->UpdateAll();
    ASSERT_TRUE(window->acMeasureStart->Enabled());
    window->acMeasureStart->Execute();
    EXPECT_TRUE(window->acMeasureStop->Enabled());
    EXPECT_FALSE(window->lvSensors->isEnabled());
    // The first frame's message switches the data timer on.
    EXPECT_TRUE(WaitUntil([&] { return window->tmStartTime->isActive(); }, 3000, window.get()));
    EXPECT_TRUE(Hubs[0]->IsStreaming());
    // The data timer's ticks drain the frames and move the elapsed time on.
    EXPECT_TRUE(WaitUntil([&] { return window->stbMain->PanelText(window->ElapsedPanel()) != "00:00.0"; }, 3000, window.get()));
    window->acMeasureStop->Execute();
    EXPECT_FALSE(window->tmStartTime->isActive());
    EXPECT_TRUE(window->lvSensors->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return !Hubs[0]->IsStreaming(); }, 2000, window.get()));
}
