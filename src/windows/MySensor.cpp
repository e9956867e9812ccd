#include "windows/MySensor.h"
#include "services/Numbers.h"
#include "services/Settings.h"

QString tMySensor::Param(const QString& name) const
{
    for (const QString& line : Params)
        if (SettingName(line).compare(name, Qt::CaseInsensitive) == 0)
            return SettingValue(line);
    return QString();
}

int tMySensor::ParamInt(const QString& name, int defaultValue) const
{
    return StrToIntDef(Param(name), defaultValue);
}
