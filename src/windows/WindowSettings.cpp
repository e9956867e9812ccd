/*
 * Ties a window's caption and serial number to one section of the program's ini file and passes
 * reads and writes on to the store. The setters hand their values to the store, and Save is the
 * step that writes the file.
 */
#include "windows/WindowSettings.h"
#include "platform/Exception.h"
#include "services/AppParams.h"
#include "services/LogFile.h"
#include "services/Paths.h"
#include <QFileInfo>

// FSection has to be declared before FStore: members are initialized in declaration order and the
// store is built from the section name.
tWindowSettings::tWindowSettings(const QString& caption, const QString& serialNumber)
    : FSection(SectionName(caption, serialNumber)), FStore(FileName(), FSection, false)
{
}

QString tWindowSettings::FileName()
{
    return ProgramPath(QStringLiteral(".ini"));
}

QString tWindowSettings::SectionName(const QString& caption, const QString& serialNumber)
{
    // A caption of four characters or fewer contributes nothing, which leaves "_" and the serial
    // number.
    return caption.mid(4, 256) + QLatin1Char('_') + serialNumber;
}

bool tWindowSettings::SavingEnabled()
{
    return FindCmdLineSwitch(QStringLiteral("SAVE_SENSOR_SETTINGS"));
}

bool tWindowSettings::Load()
{
    // Cleared first, so a failed reload does not keep the result of an earlier one.
    FLoaded = false;
    if (!QFileInfo::exists(FStore.GetFileName()))
        return false;
    try {
        FStore.Load();
        FLoaded = true;
    } catch (const Exception& e) {
        LogWrite(QStringLiteral("Window settings [%1] not read: %2").arg(FSection, e.Message()));
    }
    return FLoaded;
}

int tWindowSettings::GetInt(const QString& name, int defaultValue) const
{
    return FStore.GetInt(name, defaultValue);
}

void tWindowSettings::SetInt(const QString& name, int value)
{
    FStore.SetSettingByName(name, QString::number(value));
}

void tWindowSettings::SetString(const QString& name, const QString& value)
{
    FStore.SetSettingByName(name, value);
}

bool tWindowSettings::Save()
{
    if (!SavingEnabled())
        return false;
    FStore.Save();
    return true;
}
