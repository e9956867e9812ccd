// The main window's life cycle against the simulated hub: multi-sensor switches, the list's
// state, tiling after a replacement, the end of the program and of the session.
#include "hubsim/PtyHub.h"
#include "main/HubMainFixture.h"
#include "main/PlainSensorFM.h"
#include "platform/PanelStatusBar.h"
#include "platform/WaitUntil.h"
#include "services/AppParams.h"
#include "services/Paths.h"
#include "windows/MeasureMDIFM.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {
class MainWindowHubTest : public tHubMainFixture {
protected:
    // Picks a hardware sensor in a multi-sensor window's list, as the user does.
    static void ChooseHardwareSensor(TfmMeasureMDI* window, int index)
    {
        window->cbMultiSensor->setCurrentIndex(index);
        emit window->cbMultiSensor->activated(index);
        FlushPostedEvents();
    }
    static QString StandsFor(TfmMeasureMDI* window)
    {
        auto* plain = qobject_cast<TfmPlainSensor*>(window);
        return plain ? plain->StandsFor() : QString::fromLatin1(window->metaObject()->className());
    }
    static QRect Frame(TfmMeasureMDI* window) { return window->FrameGeometry(); }
    int LiveSensorWindows(TfmMain& main) const
    {
        int count = 0;
        for (QMdiSubWindow* sub : main.ClientArea()->subWindowList())
            if (auto* w = qobject_cast<TfmMeasureMDI*>(sub->widget()); w && !w->IsTornDown())
                ++count;
        return count;
    }
};
// Connected to two hubs on pseudo-terminals, the status bar shows both port paths whole, and the
// question before connecting again names them so that a line breaks only between two paths.
TEST_F(MainWindowHubTest, PortPathsShowWholeInTheStatusBarAndTheReconnectQuestion)
{
    StartHubs({hubsim::MakeConfig({"Q717"}), hubsim::MakeConfig({"Q717"})});
    auto main = std::make_unique<TfmMain>(&DataModule);
    main->resize(1280, 800);
    ShowConnected(*main);
    main->alMain->UpdateAll();
    main->acMeasureConnect->Execute();
    QCoreApplication::processEvents();
    const QString ports = main->stbMain->PanelText(main->PortsPanel());
    ASSERT_EQ(ports, Hubs[0]->SlavePath() + u',' + Hubs[1]->SlavePath());
    EXPECT_GT(main->stbMain->PanelWidth(main->PortsPanel()), main->stbMain->fontMetrics().horizontalAdvance(ports));

    Prompts.AnswerMessage(mbNo);
    main->acMeasureConnect->Execute();
    ASSERT_EQ(Prompts.Records().size(), 1);
    const QString question = Prompts.Records()[0].Text;
    // The text as the box shows it (the invisible joiners left out), with where each of its
    // characters stands in the question.
    QString shown;
    QList<qsizetype> from;
    for (qsizetype i = 0; i < question.size(); ++i)
        if (question[i] != QChar(0x2060)) {
            shown += question[i];
            from << i;
        }
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, question);
    for (const auto& hub : Hubs) {
        const QString path = hub->SlavePath();
        SCOPED_TRACE(path.toStdString());
        const qsizetype at = shown.indexOf(path);
        ASSERT_GE(at, 0);
        for (qsizetype i = from[at] + 1; i <= from[at + path.size() - 1]; ++i) {
            lines.setPosition(i);
            EXPECT_FALSE(lines.isAtBoundary()) << "a line may break at " << i;
        }
    }
    EXPECT_EQ(main->stbMain->PanelText(main->PortsPanel()), ports) << "No keeps the connection";
}

// A hub reporting more ports than its stream marks (0-3): Start names the checked sensor on port 4
// in the status line, since its window will get nothing; without it the line says nothing.
TEST_F(MainWindowHubTest, StartNamesACheckedSensorOnAPortTheStreamDoesNotCarry)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"Q717", "NULL", "NULL", "NULL", "N757"});
    auto main = ConnectTo({config});
    ShowConnected(*main);
    ASSERT_EQ(main->lvSensors->topLevelItemCount(), 5);
    ASSERT_EQ(main->lvSensors->topLevelItem(4)->checkState(0), Qt::Checked);
    const auto run = [&] {
        main->alMain->UpdateAll();
        main->acMeasureStart->Execute();
        EXPECT_TRUE(main->IsMeasuring());
        const QString status = main->stbMain->PanelText(0);
        main->acMeasureStop->Execute();
        return status;
    };
    const QString named = run();
    EXPECT_TRUE(named.contains(QStringLiteral("N757 (порт 4)"))) << named.toStdString();
    EXPECT_FALSE(named.contains(QStringLiteral("Q717")));
    EXPECT_EQ(named.count(QStringLiteral("N757")), 1);

    main->lvSensors->topLevelItem(4)->setCheckState(0, Qt::Unchecked);
    FlushPostedEvents();
    EXPECT_EQ(run(), QString());
    EXPECT_TRUE(Prompts.Records().isEmpty()) << Prompts.MessageTexts().join(u'|').toStdString();
}

// With several devices the status line names the sensor's port as its hub numbers it, and the hub.
TEST_F(MainWindowHubTest, StartNamesTheHubPortAndTheHubOfASensorTheStreamDoesNotCarry)
{
    auto main = ConnectTo({hubsim::MakeConfig({"Q717", "NULL", "NULL", "NULL"}),
                           hubsim::MakeConfig({"Q717", "NULL", "NULL", "NULL", "N757"})});
    ShowConnected(*main);
    ASSERT_EQ(main->lvSensors->topLevelItemCount(), 9);
    ASSERT_EQ(main->lvSensors->topLevelItem(8)->checkState(0), Qt::Checked);
    main->alMain->UpdateAll();
    main->acMeasureStart->Execute();
    EXPECT_TRUE(main->IsMeasuring());
    const QString status = main->stbMain->PanelText(0);
    main->acMeasureStop->Execute();
    EXPECT_EQ(status, QStringLiteral("Не измеряются: N757 (концентратор %1, порт 4) — устройство передаёт данные только "
                                     "портов 0-3.")
                          .arg(Hubs[1]->SlavePath()));
}

} // namespace

TEST_F(MainWindowHubTest, SwitchingTheHardwareSensorReplacesTheWindowInPlace)
{
    hubsim::tHubConfig config = hubsim::MakeConfig({"ZZ57"});
    config.Ports[0].HardwareSensors = {"Q717", "D357", "X999"};
    auto window = ConnectTo({config});
    window->resize(900, 700);
    ShowConnected(*window);
    TfmMeasureMDI* first = window->FindSensorWindow(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StandsFor(first), QStringLiteral("TfmQ717"));
    // The user moves the window somewhere of their own.
    auto* sub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->setGeometry(40, 30, 420, 260);
    const QRect place = Frame(first);

    struct tCase {
        int Choice;
        const char* Class;
    };
    // A code the factory knows, then one it does not (the generic calibrated window takes its place).
    for (const tCase& c : {tCase{1, "TfmD357"}, tCase{2, "TfmUnknown"}}) {
        SCOPED_TRACE(c.Class);
        TfmMeasureMDI* before = window->FindSensorWindow(0);
        ASSERT_NE(before, nullptr);
        ChooseHardwareSensor(before, c.Choice);
        FlushDeferredDeletes();
        TfmMeasureMDI* after = window->FindSensorWindow(0);
        ASSERT_NE(after, nullptr) << "the window vanished";
        EXPECT_NE(after, before);
        EXPECT_EQ(StandsFor(after), QString::fromLatin1(c.Class));
        EXPECT_EQ(after->Tag(), 0);
        EXPECT_EQ(Frame(after), place);
        EXPECT_EQ(window->lvSensors->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(LiveSensorWindows(*window), 1);
    }
    EXPECT_EQ(Hubs[0]->Config().Ports[0].ActiveHardwareSensor, 2);
}

TEST_F(MainWindowHubTest, NoSwitchWhileARunIsOn)
{
    auto window = Connect({{"ZZ57"}});
    TfmMeasureMDI* sensor = window->FindSensorWindow(0);
    ASSERT_NE(sensor, nullptr);
    window->alMain->UpdateAll();
    window->acMeasureStart->Execute();
    ASSERT_TRUE(window->acMeasureStop->Enabled());
    ChooseHardwareSensor(sensor, 1);
    FlushDeferredDeletes();
    EXPECT_EQ(window->FindSensorWindow(0), sensor);
    EXPECT_FALSE(sensor->IsSwitchingSensor());
    EXPECT_EQ(window->lvSensors->topLevelItem(0)->checkState(0), Qt::Checked);
    window->acMeasureStop->Execute();
    EXPECT_EQ(Hubs[0]->Config().Ports[0].ActiveHardwareSensor, 0);
}

TEST_F(MainWindowHubTest, AReplacedMultiSensorWindowTakesNoRoomWhenTiling)
{
    auto window = std::make_unique<TfmMain>(&DataModule);
    window->resize(900, 700);
    window->show();
    StartHubs({hubsim::MakeConfig({"ZZ57"})});
    window->alMain->UpdateAll();
    window->acMeasureConnect->Execute();
    TfmMeasureMDI* sensor = window->FindSensorWindow(0);
    ASSERT_NE(sensor, nullptr);
    // List tiles right after the replacement, before the old window is deleted.
    const QRect area = window->ClientArea()->viewport()->rect();
    EXPECT_EQ(Frame(sensor), area);
}

TEST_F(MainWindowHubTest, ADeviceSilentOnInfoLeavesTheListUsable)
{
    auto window = Connect({{"Q717"}, {"D357"}});
    ASSERT_TRUE(window->lvSensors->isEnabled());
    Hubs[1]->AddFault({hubsim::tFault::eKind::Drop, "INFO"});
    window->alMain->UpdateAll();
    window->acMeasureList->Execute();
    EXPECT_EQ(Column(*window, 1), QStringList({"Q717", "<Неизвестно>"}));
    EXPECT_TRUE(window->lvSensors->isEnabled());
    EXPECT_NE(window->FindSensorWindow(0), nullptr);
    // The first hub's row can still be unchecked and checked again.
    window->SetRowChecked(0, false);
    FlushPostedEvents();
    EXPECT_EQ(window->FindSensorWindow(0), nullptr);
    window->SetRowChecked(0, true);
    EXPECT_NE(window->FindSensorWindow(0), nullptr);
}

TEST_F(MainWindowHubTest, ExitSavesTheSettingsOfEveryOpenWindow)
{
    SetCommandLine({QStringLiteral("-SAVE_SENSOR_SETTINGS")});
    auto window = Connect({{"Q717", "D357"}});
    ShowConnected(*window);
    ASSERT_NE(window->FindSensorWindow(1), nullptr);
    Prompts.AnswerMessage(mbYes);
    ASSERT_TRUE(ExecuteAction(window.get(), QStringLiteral("acFileExit")));
    EXPECT_FALSE(window->isVisible());
    window.reset();
    QFile ini(ProgramPath(QStringLiteral(".ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << "no settings were written";
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[Q717_00000001]")) << text.constData();
    EXPECT_TRUE(text.contains("[D357_00000001]")) << text.constData();
}

TEST_F(MainWindowHubTest, SettingsThatCannotBeSavedAtExitAreReportedOnceForAllWindows)
{
    SetCommandLine({QStringLiteral("-SAVE_SENSOR_SETTINGS")});
    // A folder where the settings file belongs: no save can replace it.
    const QString ini = ProgramPath(QStringLiteral(".ini"));
    ASSERT_TRUE(QDir().mkpath(ini));
    auto window = Connect({{"Q717", "D357", "Q717"}});
    ShowConnected(*window);
    ASSERT_NE(window->FindSensorWindow(2), nullptr);
    Prompts.AnswerMessage(mbYes).AnswerMessage(mbOK);
    ASSERT_TRUE(ExecuteAction(window.get(), QStringLiteral("acFileExit")));
    window.reset();
    ASSERT_EQ(Prompts.Records().size(), 2);
    EXPECT_EQ(Prompts.Records()[1].Kind, tMsgKind::Error);
    const QString text = Prompts.Records()[1].Text;
    EXPECT_EQ(text.count(ini), 1) << text.toStdString();
}

TEST_F(MainWindowHubTest, OnlyTheRealEndOfTheSessionCloses)
{
    auto window = std::make_unique<TfmMain>(&DataModule);
    window->alMain->UpdateAll();
    window->show();
    // The session manager asks; the user then calls the logout off.
    window->QueryEndSession();
    EXPECT_TRUE(window->isVisible());
    window->EndSession(false);
    Prompts.AnswerMessage(mbNo);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(Prompts.Records().size(), 1) << "the closing question is back";

    // A second logout the user does not call off.
    window->QueryEndSession();
    window->EndSession(true);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->tmTime->isActive());
    EXPECT_EQ(Prompts.Records().size(), 1);
}

TEST_F(MainWindowHubTest, WorkingAgainAfterTheSessionQueryBringsTheQuestionBack)
{
    // Where the system says nothing when a logout is called off, the user's next key or click
    // says it for it.
    auto window = std::make_unique<TfmMain>(&DataModule);
    window->alMain->UpdateAll();
    window->show();
    window->QueryEndSession();
    QTest::mouseClick(window->lvSensors->viewport(), Qt::LeftButton);
    Prompts.AnswerMessage(mbNo);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
}
