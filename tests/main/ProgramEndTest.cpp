// The ways a running program ends without its user's closing question: a signal from the session
// and a display that goes away. Each runs the program's body in a process of its own, in the
// middle of a run against a simulated hub, and looks at what the end left behind.
#include "app/RunApplication.h"

#include "hubsim/PtyHub.h"
#include "main/MainFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "services/StringTable.h"
#include "support/TestDir.h"
#include "support/UiHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <gtest/gtest.h>

namespace {
const char* const kInstancesVariable = "VELTRANA_END_TEST_INSTANCES";

// The child's part: the program as it starts, whose user checks nothing and presses Start once
// the sensor list is up.
void PressStartWhenConnected()
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (!fmMain || fmMain->lvSensors->topLevelItemCount() == 0)
            return;
        fmMain->alMain->UpdateAll();
        if (!fmMain->acMeasureStart->Enabled())
            return;
        poll->deleteLater();
        fmMain->acMeasureStart->Execute();
    });
    poll->start(50);
}

class ProgramEndTest : public ::testing::Test {
protected:
    ProgramEndTest()
    {
        Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=0\r\nUseCDC=1\r\nUseHID=0\r\nTimeout=0\r\n"));
        EXPECT_TRUE(Hub.Start());
    }

    // Starts the program's body in a child with the log and the saving of sensor settings
    // switched on; true once the hub streams to it.
    bool StartRunningChild(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        environment.insert(QStringLiteral("VELTRANA_HOME"), Home.Root());
        environment.insert(QStringLiteral("VELTRANA_EXTRA_PORTS"), Hub.SlavePath());
        environment.insert(QString::fromLatin1(kInstancesVariable), Instances.Root());
        Child.setProgram(QCoreApplication::applicationFilePath());
        Child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                            QStringLiteral("--gtest_filter=ProgramEndChild.DISABLED_RunsUntilItIsEnded"),
                            QStringLiteral("-LOG"), QStringLiteral("-SAVE_SENSOR_SETTINGS")});
        Child.setProcessEnvironment(environment);
        Child.setProcessChannelMode(QProcess::MergedChannels);
        Child.start();
        return Child.waitForStarted(10000) && PumpEventsUntil([this] { return Hub.IsStreaming(); }, 30000);
    }

    // What the program's end must leave: no crash, a hub told to stop after the start, the
    // sensor window's settings saved and no temporary file beside anything.
    void ExpectAnOrderlyEnd(const std::vector<int>& exitCodes, const QByteArray& logged)
    {
        ASSERT_TRUE(Child.waitForFinished(60000));
        const std::string output = Child.readAll().toStdString();
        ASSERT_EQ(Child.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_NE(std::find(exitCodes.begin(), exitCodes.end(), Child.exitCode()), exitCodes.end())
            << Child.exitCode() << "\n"
            << output;
        EXPECT_FALSE(Hub.IsStreaming());
        bool started = false, stoppedAfter = false;
        for (const hubsim::tRecord& record : Hub.Records()) {
            started = started || record.Text().startsWith("START");
            stoppedAfter = stoppedAfter || (started && record.Bytes == QByteArray(1, '\xFF'));
        }
        EXPECT_TRUE(stoppedAfter) << "no stop request after the start";
        const QStringList files = QDir(Home.Root()).entryList(QDir::Files | QDir::Hidden);
        const QStringList ini = files.filter(QStringLiteral(".ini"));
        ASSERT_EQ(ini.size(), 1) << files.join(u' ').toStdString();
        EXPECT_TRUE(Home.Read(ini.first()).contains("Q717")) << Home.Read(ini.first()).toStdString();
        for (const QString& name : files)
            EXPECT_TRUE(name == QStringLiteral("veltrana.cfg") || name.endsWith(QStringLiteral(".ini"))
                        || name.endsWith(QStringLiteral(".log")))
                << "left behind: " << name.toStdString();
        const QStringList logs = files.filter(QStringLiteral(".log"));
        ASSERT_EQ(logs.size(), 1);
        const QByteArray log = Home.Read(logs.first());
        EXPECT_TRUE(log.contains("START")) << "the run was logged";
        EXPECT_TRUE(log.contains(logged)) << logged.constData();
        EXPECT_TRUE(log.trimmed().endsWith(LoadStr(5001).toUtf8())) << log.right(200).constData();
    }

    TestDir Home;
    TestDir Instances;
    hubsim::tPtyHub Hub{hubsim::MakeConfig({"Q717"})};
    QProcess Child;
};
} // namespace

// Run only by the tests below, in a process of their own.
TEST(ProgramEndChild, DISABLED_RunsUntilItIsEnded)
{
    tApplicationOptions options;
    options.InstanceFolder = qEnvironmentVariable(kInstancesVariable);
    PressStartWhenConnected();
    EXPECT_EQ(RunApplication(options), 0);
}

TEST_F(ProgramEndTest, TheSessionsSignalsCloseTheProgramAsALogoutDoes)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(StartRunningChild()) << Child.readAll().toStdString();
        ::kill(pid_t(Child.processId()), signal);
        ExpectAnOrderlyEnd({0}, "Signal " + QByteArray::number(signal) + ": the program closes");
        for (const QString& name : QDir(Home.Root()).entryList({QStringLiteral("*.ini"), QStringLiteral("*.log")}, QDir::Files))
            QFile::remove(Home.Path(name));
        Hub.ClearRecords();
    }
}

TEST_F(ProgramEndTest, ALostDisplayEndsTheRunBeforeTheProcess)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    QProcess server;
    server.setProgram(xvfb);
    server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    server.start();
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray display;
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            server.waitForReadyRead(100);
            display += server.readAllStandardOutput();
            return display.contains('\n');
        },
        20000));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    environment.insert(QStringLiteral("VELTRANA_TEST_QPA"), QStringLiteral("xcb"));
    // A process ended from inside its loop frees none of its windows, nor what the display's
    // library holds: that is no leak of the program's own.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    ASSERT_TRUE(StartRunningChild(environment)) << Child.readAll().toStdString();
    server.kill();
    server.waitForFinished(10000);
    // The display's library ends the process with 1 when its connection breaks.
    ExpectAnOrderlyEnd({1}, "the program ends without its event loop");
}
