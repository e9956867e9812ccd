/*
 * Loading and installing end in one flag, which decides both the log line and whether the
 * destructor has anything to remove.
 */
#include "app/QtTranslation.h"

#include "services/LogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace {
const QString kCatalogue = QStringLiteral("qtbase_ru");
}

QString tQtTranslation::DefaultFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

tQtTranslation::tQtTranslation(const QString& folder)
{
    // The translator is installed only after a successful load, and Qt keeps just its pointer,
    // hence the member.
    FLoaded = FTranslator.load(kCatalogue, folder) && QCoreApplication::installTranslator(&FTranslator);
    if (!FLoaded)
        LogWrite(QStringLiteral("Qt translation %1 not found in \"%2\": standard dialogs stay in English")
                     .arg(kCatalogue, QDir::toNativeSeparators(folder)));
}

tQtTranslation::~tQtTranslation()
{
    if (FLoaded)
        QCoreApplication::removeTranslator(&FTranslator);
}
