/*
 * Keeps one map from class name to creator, filled by registrations and read by the lookups; its
 * key order is what sorts the names.
 */
#include "windows/SensorWindowRegistry.h"

#include <map>

namespace {
// A function-local table: registrations run during static initialisation of other units.
std::map<QString, tSensorWindowCreator>& Classes()
{
    static std::map<QString, tSensorWindowCreator> classes;
    return classes;
}
} // namespace

void RegisterSensorWindowClass(const QString& className, tSensorWindowCreator creator)
{
    Classes()[className] = std::move(creator);
}

tSensorWindowCreator FindSensorWindowClass(const QString& className)
{
    // Uses find because operator[] would add an empty creator, and its name, for an unknown class.
    const auto found = Classes().find(className);
    return found == Classes().end() ? tSensorWindowCreator() : found->second;
}

QStringList SensorWindowClassNames()
{
    QStringList names;
    for (const auto& [name, creator] : Classes())
        names << name;
    return names;
}
