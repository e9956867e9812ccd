// The ways a running program ends without its user's closing question: a signal from the session
// and a display that goes away. Each runs the program's body in a process of its own, in the
// middle of a run against a simulated hub, and looks at what the end left behind.
#include "app/RunApplication.h"

#include "hubsim/PtyHub.h"
#include "main/MainFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "services/StringTable.h"
#include "support/FakePrompts.h"
#include "support/TestDir.h"
#include "support/UiHelpers.h"
#include "video/CameraFM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <optional>
#include <gtest/gtest.h>

namespace {
const char* const kInstancesVariable = "VELTRANA_END_TEST_INSTANCES";
// Where the child records the camera during its run, when set.
const char* const kRecordingVariable = "VELTRANA_END_TEST_RECORDING";

// The child's part: the camera window opened and recording to `path` once the run is going.
void RecordTheCameraWhenMeasuring(const QString& path)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        if (!fmMain || !fmMain->IsMeasuring())
            return;
        poll->deleteLater();
        fmMain->acMeasureCamera->Execute();
        const QList<TfmCamera*> cameras = fmMain->findChildren<TfmCamera*>();
        if (cameras.isEmpty())
            return;
        tFakePrompts prompts;
        tScopedPrompts use(prompts);
        prompts.AnswerFile(path);
        cameras.first()->acViewRecord->Execute();
    });
    poll->start(50);
}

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

    // An X server of the test's own, and the environment that puts the child on it; nothing where
    // there is no Xvfb.
    std::optional<QProcessEnvironment> StartDisplay(QProcess& server)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return std::nullopt;
        server.setProgram(xvfb);
        server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
        server.start();
        EXPECT_TRUE(server.waitForStarted(10000));
        QByteArray display;
        EXPECT_TRUE(PumpEventsUntil(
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
        return environment;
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
    if (const QString recording = qEnvironmentVariable(kRecordingVariable); !recording.isEmpty())
        RecordTheCameraWhenMeasuring(recording);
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
    QProcess server;
    const std::optional<QProcessEnvironment> environment = StartDisplay(server);
    if (!environment)
        GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(StartRunningChild(*environment)) << Child.readAll().toStdString();
    server.kill();
    server.waitForFinished(10000);
    // The display's library ends the process with 1 when its connection breaks.
    ExpectAnOrderlyEnd({1}, "the program ends without its event loop");
}

// A recording that goes on when the display goes is finished into the file the user named, not
// left as its temporary with threads writing while the process ends.
TEST_F(ProgramEndTest, ALostDisplayFinishesTheCamerasRecording)
{
    QProcess server;
    std::optional<QProcessEnvironment> environment = StartDisplay(server);
    if (!environment)
        GTEST_SKIP() << "no Xvfb";
    TestDir videos;
    const QString target = videos.Path(QStringLiteral("run.avi"));
    environment->insert(QString::fromLatin1(kRecordingVariable), target);
    environment->insert(QStringLiteral("VELTRANA_TEST_CAMERA"), QStringLiteral("testsrc=size=160x120:rate=25"));
    ASSERT_TRUE(StartRunningChild(*environment)) << Child.readAll().toStdString();
    ASSERT_TRUE(PumpEventsUntil([&] { return QFileInfo(videos.Path(QStringLiteral("run (запись).avi"))).size() > 0; }, 30000))
        << Child.readAll().toStdString();
    server.kill();
    server.waitForFinished(10000);
    ExpectAnOrderlyEnd({1}, "the program ends without its event loop");
    EXPECT_EQ(QDir(videos.Root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("run.avi")});
    QFile video(target);
    ASSERT_TRUE(video.open(QIODevice::ReadOnly));
    EXPECT_TRUE(video.read(12).startsWith("RIFF")) << "a whole AVI file";
}
