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
