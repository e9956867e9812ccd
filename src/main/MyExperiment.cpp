/*
 * Looks up a setting in name=value lines; the first name that matches, ignoring case, wins.
 */
#include "main/MyExperiment.h"

#include "services/Settings.h"

QString ParamValue(const QStringList& list, const QString& name)
{
    for (const QString& line : list) {
        if (line.contains(u'=') && SettingName(line).compare(name, Qt::CaseInsensitive) == 0)
            return SettingValue(line);
    }
    return {};
}
