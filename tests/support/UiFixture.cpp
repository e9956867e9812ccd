/*
 * Swaps process-wide state for one test: the initialisers save the old values, the constructor
 * body replaces them and the destructor restores them. LogText reads the swapped-in log's file
 * afresh on each call.
 */
#include "support/UiFixture.h"

#include "platform/FormatSettings.h"
#include "services/AppParams.h"
#include "services/Paths.h"

#include <QFile>

QList<int> tAppBusRecorder::Ids() const
{
    QList<int> ids;
    for (const tAppMessage& m : FMessages)
        ids.append(m.Msg);
    return ids;
}

tUiFixture::tUiFixture()
    : FOldHome(qgetenv("VELTRANA_HOME")), FHadHome(qEnvironmentVariableIsSet("VELTRANA_HOME")),
      FOldCommandLine(CommandLine()), FOldLog(Log), FOldSeparator(DecimalSeparator())
{
    qputenv("VELTRANA_HOME", Home.Root().toUtf8());
    SetCommandLine({QStringLiteral("/LOG")});
    FLog = std::make_unique<tLogFile>(ProgramPath(QStringLiteral(".log")));
    Log = FLog.get();
    SetDecimalSeparator(u'.');
}

tUiFixture::~tUiFixture()
{
    // Pending deletions run first, while the test's log and separator are still installed.
    FlushDeferredDeletes();
    SetDecimalSeparator(FOldSeparator);
    // Log must stop pointing at FLog's object before that object is destroyed.
    Log = FOldLog;
    FLog.reset();
    SetCommandLine(FOldCommandLine);
    // qgetenv returns an empty value for an unset variable too, so the flag tells the two apart.
    if (FHadHome)
        qputenv("VELTRANA_HOME", FOldHome);
    else
        qunsetenv("VELTRANA_HOME");
}

void tUiFixture::TearDown()
{
    EXPECT_EQ(Prompts.Pending(), 0) << "scripted prompt answers left unused";
}

QString tUiFixture::LogText() const
{
    QFile file(ProgramPath(QStringLiteral(".log")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
