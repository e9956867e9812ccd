/*
 * Keeps one copy of the program's arguments and answers questions about it. CommandLine fills the
 * copy on first use unless SetCommandLine has set it; the switch search and the parameter list
 * both read it through CommandLine. One mutex guards all the shared state.
 */
#include "services/AppParams.h"

#include <QCoreApplication>
#include <QMutex>
#include <memory>

namespace {
QMutex gMutex;
bool gSet = false;
QStringList gArgs;
std::unique_ptr<tAppParams> gParams;
} // namespace

QStringList CommandLine()
{
    QMutexLocker lock(&gMutex);
    // Before the application object exists the result is empty and gSet stays false, so a later
    // call can still pick up the arguments.
    if (!gSet && QCoreApplication::instance()) {
        gArgs = QCoreApplication::arguments().mid(1);
        gSet = true;
    }
    return gArgs;
}

void SetCommandLine(const QStringList& arguments)
{
    QMutexLocker lock(&gMutex);
    gArgs = arguments;
    gSet = true;
    // Drops the list built from the old arguments. A pointer obtained earlier from GetAppParams is
    // invalid from here on.
    gParams.reset();
}

bool FindCmdLineSwitch(const QString& name)
{
    for (const QString& arg : CommandLine()) {
        if (arg.size() < 2 || (arg.at(0) != u'-' && arg.at(0) != u'/'))
            continue;
        // The whole rest must match: "/LOG" matches "log", but "-log=1" does not.
        if (QStringView(arg).mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

tAppParams::tAppParams()
{
    const QStringList args = CommandLine();
    for (qsizetype i = args.size() - 1; i >= 0; --i) {
        QString p = args.at(i);
        if (p.startsWith(u'-') || p.startsWith(u'/'))
            p.remove(0, 1);
        FParams.append(p);
    }
}

tAppParams* GetAppParams()
{
    // Built before the lock is taken again inside CommandLine().
    {
        QMutexLocker lock(&gMutex);
        if (gParams)
            return gParams.get();
    }
    auto params = std::make_unique<tAppParams>();
    QMutexLocker lock(&gMutex);
    // Two threads may both have built a list; the first one stored stays and the other is
    // discarded.
    if (!gParams)
        gParams = std::move(params);
    return gParams.get();
}
