#include "app/RunApplication.h"

#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/TextFile.h"
#include "support/UiFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace {
const char* const kTargetVariable = "VELTRANA_LIMITED_EXPORT";
constexpr rlim_t kLimit = 64 * 1024;
} // namespace

// The program's body in a process of its own that a shell under `ulimit -f` started: the body
// exports a file larger than the limit. Run only by the test below, which sets the limit and
// leaves SIGXFSZ at the action that ends the process; what keeps the process alive is the
// program's own start-up.
TEST_F(tUiFixture, DISABLED_ChildExportsPastItsFileSizeLimit)
{
    const QString target = qEnvironmentVariable(kTargetVariable);
    ASSERT_FALSE(target.isEmpty());
    Home.Write(QStringLiteral("veltrana.cfg"), QByteArrayLiteral("UseFTDI=0\r\n"));
    TestDir instances;
    tApplicationOptions options;
    options.InstanceFolder = instances.Root();
    QString message;
    options.Loop = [&](TfmMain&) {
        try {
            WriteTextFileRaw(target, QByteArray(4 * kLimit, 'x'));
        } catch (const Exception& e) {
            message = e.Message();
        }
    };
    EXPECT_EQ(RunApplication(options), 0);
    EXPECT_EQ(message, FileWriteFailure(target, EFBIG));
}

TEST(FileSizeLimit, AnExportPastTheLimitFailsWithAReasonAndTheProgramGoesOn)
{
    TestDir dir;
    const QByteArray old = QByteArrayLiteral("t, c\tU, В\r\n0,0\t1,5\r\n");
    const QString target = dir.Write(QStringLiteral("export.txt"), old);
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=tUiFixture.DISABLED_ChildExportsPastItsFileSizeLimit")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kTargetVariable), target);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = std::min(limit.rlim_cur, kLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    child.start();
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAll().toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(dir.Read(QStringLiteral("export.txt")), old);
    EXPECT_EQ(QDir(dir.Root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.txt")});
}
