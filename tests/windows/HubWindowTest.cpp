#include "support/WindowProbe.h"
#include "support/HubRelay.h"
#include "platform/Action.h"
#include "platform/ValueListEditor.h"
#include "platform/WaitUntil.h"
#include "windows/CalibrateFM.h"
#include "windows/CalibratedSensorFM.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// A window whose commands go over a real device link to the simulated hub.
class HubWindowTest : public tWindowTest {
protected:
    void OpenHub(const QList<QByteArray>& models)
    {
        QString error;
        ASSERT_TRUE(FLink.Open(models, error)) << error.toStdString();
        FLink.Port = FPort;
        FLink.Install(Main.Relay);
    }
    int FPort = 0;
    hubsim::tPtyHub& Hub() { return FLink.Hub(); }

private:
    tHubRelay FLink;
};

TEST_F(HubWindowTest, MultiSensorWindowListsAndSwitchesHardwareSensors)
{
    FPort = 1;
    OpenHub({"Q717", "ZZ57"});
    auto* w = Open<tProbeWindow>(1, "ZZ57");

    // The device answers as its active hardware sensor; texts travel in Windows-1251.
    EXPECT_EQ(w->FCaption, QStringLiteral("Температура"));
    EXPECT_EQ(w->FUnits, QStringLiteral("°C"));
    EXPECT_EQ(w->FMinFreq, 35000);
    ASSERT_EQ(w->cbMultiSensor->count(), 2);
    EXPECT_EQ(w->cbMultiSensor->itemText(0), QStringLiteral("Q717"));
    EXPECT_EQ(w->cbMultiSensor->itemText(1), QStringLiteral("D357"));
    EXPECT_EQ(w->cbMultiSensor->currentIndex(), 0);
    EXPECT_EQ(Main.Relay.Transcript().back(), (tFakeRelay::tExchange{"FREQ=35000", 0}));

    // The hub acknowledges the switch with its padded "CONNECT: Ok.": the window makes way.
    w->cbMultiSensor->setCurrentIndex(1);
    emit w->cbMultiSensor->activated(1);
    EXPECT_TRUE(w->IsSwitchingSensor());
    FlushPostedEvents();
    ASSERT_EQ(Bus.Ids(), QList<int>({WM_SENSOR_WINDOW_CLOSED}));
    EXPECT_EQ(SensorWindowClosedOf(Bus.Messages()[0]).HardwareSensorCode, QStringLiteral("D357"));
}

// A sensor of a code the program does not name, on the simulated hub: its table is read into the
// dialog, a point is added and written back, and the copy then converts raw codes with it.
TEST_F(HubWindowTest, CalibratedSensorEditsUploadsAndCopiesItsTable)
{
    TfmDatCMeasureMDI::CopyPauseMs = 0;
    OpenHub({"X123"});
    Main.SetRow(0, QStringLiteral("X123"), QStringLiteral("01.09.2020"));
    auto* w = Make<TfmCalibratedSensor>();
    Main.Windows[0] = w;
    w->Start({QStringLiteral("0 : X123"), QStringLiteral("00000001"), 0, true});
    EXPECT_EQ(w->cbInterpol->currentIndex(), 0); // the hub's sensor interpolates linearly

    Prompts.AnswerMessage(mbYes);
    Prompts.AnswerDialog([&](QDialog& d) {
        auto& dialog = static_cast<TfmCalibrate&>(d);
        EXPECT_TRUE(WaitUntil([&] { return !dialog.pnButtons->isHidden(); }, 5000));
        EXPECT_EQ(dialog.vleData->Strings(), QStringList({"0=0", "4095=100"}));
        EXPECT_TRUE(WaitUntil([&] { return dialog.lbeCurrent->text() == QLatin1String("2048"); }, 5000));
        Prompts.AnswerInput(QStringLiteral("50"));
        dialog.sbAddPoint->click();
        dialog.bbOk->click();
        return dialog.result();
    });
    w->acCalibrateTable->Execute();
    // The running hub hands out a copy of its configuration: keep it while its table is read.
    const hubsim::tHubConfig config = Hub().Config();
    const auto& table = config.Ports[0].Tables.at('U').Points;
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[2], (std::pair<QByteArray, QByteArray>("2048", "50")));

    w->cbInterpol->setCurrentIndex(3);
    emit w->cbInterpol->activated(3);
    EXPECT_DOUBLE_EQ(w->Calibrate(1024), 25);
    EXPECT_DOUBLE_EQ(w->Calibrate(3071.5), 75);
    EXPECT_EQ(Main.Relay.Requests().back(), "CLOSE");
    EXPECT_EQ(Hub().Config().Ports[0].Mode, 'A');
    TfmDatCMeasureMDI::CopyPauseMs = 1000;
}

} // namespace
