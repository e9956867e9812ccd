#include "app/SingleInstance.h"

#include "support/TestDir.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <gtest/gtest.h>

TEST(SingleInstance, TheSecondGuardSignalsAndTheFirstReceivesTheRestore)
{
    TestDir dir;
    tSingleInstance first(dir.Root());
    ASSERT_TRUE(first.Acquire());
    QSignalSpy restored(&first, &tSingleInstance::RestoreRequested);

    tSingleInstance second(dir.Root());
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(second.IsOwner());
    EXPECT_TRUE(restored.wait(3000));
    EXPECT_EQ(restored.count(), 1);

    // Once the first copy ends, a new start is the first again.
    first.Release();
    tSingleInstance third(dir.Root());
    EXPECT_TRUE(third.Acquire());
}

TEST(SingleInstance, AStaleLockAndSocketLeftByACrashAreTakenOver)
{
    TestDir dir;
    // A lock naming a process that no longer runs, and the socket file it left behind.
    QProcess gone;
    gone.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    gone.kill();
    gone.waitForFinished();
    dir.Write(tSingleInstance::Name() + QStringLiteral(".lock"),
              QByteArray::number(pid) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + '\n' +
                  QSysInfo::machineUniqueId() + '\n');
    dir.Write(tSingleInstance::Name() + QStringLiteral(".sock"), QByteArray());

    tSingleInstance guard(dir.Root());
    ASSERT_TRUE(guard.Acquire());
    QSignalSpy restored(&guard, &tSingleInstance::RestoreRequested);
    tSingleInstance second(dir.Root());
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(restored.wait(3000));
}

TEST(SingleInstance, GuardsOfDifferentFoldersDoNotMeet)
{
    // Another user's runtime folder holds another user's copy: it is never touched.
    TestDir mine;
    TestDir theirs;
    tSingleInstance other(theirs.Root());
    ASSERT_TRUE(other.Acquire());
    QSignalSpy restored(&other, &tSingleInstance::RestoreRequested);
    tSingleInstance guard(mine.Root());
    EXPECT_TRUE(guard.Acquire());
    QCoreApplication::processEvents();
    EXPECT_EQ(restored.count(), 0);
}
