// Connect over the FTDI library: the stand-in library over simulated hubs, and no library at all.
#include "device/DeviceEnum.h"
#include "device/FTDILibrary.h"
#include "hubsim/PtyHub.h"
#include "main/MainDM.h"
#include "main/MainFM.h"
#include "platform/PanelStatusBar.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "services/StringTable.h"
#include "support/UiFixture.h"

#include <QTreeWidget>
#include <memory>

namespace {

const QString kDriverWarning = QStringLiteral(
    "Была предпринята попытка работы с датчиками через интерфейс FTDI, при этом драйверы установлены не были.\r\n"
    "Подключите датчик к ПК, дождитесь установки драйвера и повторите попытку.");

class FtdiConnectTest : public tUiFixture {
protected:
    FtdiConnectTest()
    {
        // FTDI is the only interface switched on, so the sensors listed and the ports named in the
        // panel can have come no other way.
        Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=1\r\nUseCDC=0\r\nUseHID=0\r\nTimeout=0\r\n"));
        FOldLibrary = qgetenv("VELTRANA_FTD2XX");
        FOldDevices = qgetenv("VELTRANA_FAKE_FTDI");
        SetStaggerMs(5);
        // Starts with no library loaded, so the path a test puts in VELTRANA_FTD2XX is the one its
        // connection has to load.
        FreeFTDILibrary();
    }
    ~FtdiConnectTest() override
    {
        // The library goes first, while the variables still describe the devices this test set up;
        // only then are the earlier values put back.
        FreeFTDILibrary();
        qputenv("VELTRANA_FTD2XX", FOldLibrary);
        qputenv("VELTRANA_FAKE_FTDI", FOldDevices);
        SetStaggerMs(100);
    }

    // Both environment variables must be set before this call, because the connection is made
    // inside it. UpdateAll brings the actions' enabled state up to date before the command is
    // executed.
    std::unique_ptr<TfmMain> Connect()
    {
        auto window = std::make_unique<TfmMain>(&DataModule);
        window->alMain->UpdateAll();
        window->acMeasureConnect->Execute();
        return window;
    }

    // The window holds a pointer to this module. As a fixture member it outlives the window, which
    // is local to the test body.
    TdmMain DataModule;
    std::vector<std::unique_ptr<hubsim::tPtyHub>> Hubs;

private:
    QByteArray FOldLibrary;
    QByteArray FOldDevices;
};

} // namespace

TEST_F(FtdiConnectTest, HubsFoundOverFtdiAreListedByLocationId)
{
    QByteArray devices;
    for (const auto& [location, models] : {std::pair{300, QList<QByteArray>{"Q717", "NULL"}}, std::pair{-5, QList<QByteArray>{"D357"}}}) {
        Hubs.push_back(std::make_unique<hubsim::tPtyHub>(hubsim::MakeConfig(models)));
        ASSERT_TRUE(Hubs.back()->Start());
        // Adds one "location,path,0;" entry per hub, so the variable reads "300,<first
        // path>,0;-5,<second path>,0;". The negative number checks that a location id keeps its
        // sign up to the panel.
        devices += QByteArray::number(location) + ',' + Hubs.back()->SlavePath().toLocal8Bit() + ",0;";
    }
    qputenv("VELTRANA_FTD2XX", FAKE_FTD2XX);
    qputenv("VELTRANA_FAKE_FTDI", devices);
    auto window = Connect();
    EXPECT_EQ(window->stbMain->PanelText(window->PortsPanel()), QStringLiteral("300,-5"));
    // Q717, NULL and D357 take rows 0, 1 and 2: the port with model NULL keeps its row, which is
    // why D357 is looked up in row 2.
    ASSERT_EQ(window->lvSensors->topLevelItemCount(), 3);
    EXPECT_EQ(window->lvSensors->topLevelItem(2)->text(1), "D357");
    EXPECT_TRUE(Prompts.Records().isEmpty());
}

TEST_F(FtdiConnectTest, WithoutTheLibraryTheUserIsToldWhy)
{
    qputenv("VELTRANA_FTD2XX", Home.Path("absent/libftd2xx.so").toLocal8Bit());
    // Two answers are queued because two messages follow: the one from string 10001, then the
    // driver warning.
    Prompts.AnswerMessage(mbOK).AnswerMessage(mbOK);
    auto window = Connect();
    EXPECT_EQ(Prompts.MessageTexts(), QStringList({LoadStr(10001), kDriverWarning}));
    EXPECT_EQ(Prompts.Records()[1].CaptionId, 20001);
    EXPECT_TRUE(LogText().contains(QStringLiteral("FTW32: Библиотека доступа через интерфейс FTDI не загружена!")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Использование интерфейса FTDI невозможно!")));
}
