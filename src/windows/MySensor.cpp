/*
 * Looks up a sensor's extra settings in its name=value lines, leaving the parsing to the shared
 * settings and number helpers.
 */
#include "windows/MySensor.h"
#include "services/Numbers.h"
#include "services/Settings.h"

QString tMySensor::Param(const QString& name) const
{
    return ListValue(Params, name);
}

int tMySensor::ParamInt(const QString& name, int defaultValue) const
{
    return StrToIntDef(Param(name), defaultValue);
}

bool tMySensor::HasParam(const QString& name) const
{
    // A line without '=' has no name and never matches.
    for (const QString& entry : Params)
        if (entry.contains(u'=') && SettingName(entry).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
