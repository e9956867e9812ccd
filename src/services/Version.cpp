/*
 * Returns compiled-in version strings, and only when the file asked about is the running program
 * itself.
 */
#include "services/Version.h"

#include "services/VersionConstants.h"

#include <QCoreApplication>
#include <QFileInfo>

QString GetVersionInfoString(const QString& fileName, const QString& key)
{
    // applicationFilePath() needs the application object.
    if (!QCoreApplication::instance())
        return {};
    const QFileInfo own(QCoreApplication::applicationFilePath());
    const QFileInfo asked(fileName);
    // Canonical paths resolve symbolic links, so a link to the program counts as the program. A
    // missing file has an empty one, hence the exists() test first.
    if (!asked.exists() || asked.canonicalFilePath() != own.canonicalFilePath())
        return {};
    if (key == QLatin1String("FileDescription"))
        return QStringLiteral(VELTRANA_FILE_DESCRIPTION);
    if (key == QLatin1String("FileVersion"))
        return QStringLiteral(VELTRANA_FILE_VERSION);
    if (key == QLatin1String("LegalCopyright"))
        return QStringLiteral(VELTRANA_LEGAL_COPYRIGHT);
    return {};
}
