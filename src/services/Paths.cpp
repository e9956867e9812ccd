/*
 * Builds the paths of files beside the program from a folder, looked up on each call, and a base
 * name shared by all threads under a mutex.
 */
#include "services/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace {
QMutex gMutex;
QString gBaseName = QStringLiteral("veltrana");
} // namespace

void SetProgramBaseName(const QString& name)
{
    QMutexLocker lock(&gMutex);
    gBaseName = name;
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("VELTRANA_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString ProgramPath(const QString& ext)
{
    // Held while ProgramFolder runs, so that function must never lock gMutex itself: the mutex is
    // not recursive.
    QMutexLocker lock(&gMutex);
    return QDir(ProgramFolder()).filePath(gBaseName + ext);
}
