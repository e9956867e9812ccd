#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IMainServices;
class QWidget;
class TfmMeasureMDI;

// The classes the main window's sensor-window factory can make, by class name ("TfmQ717").
// The factory's table (main/) maps model codes to class names; each sensor class registers its
// creator beside its own code, so adding a sensor never edits the main window:
//
//   static const tSensorWindowRegistration registration("TfmQ717", [](IMainServices* main) {
//       return std::make_unique<TfmQ717>(main);
//   });
//
// The sensor libraries are linked whole into the program, so such static objects are kept.
using tSensorWindowCreator = std::function<std::unique_ptr<TfmMeasureMDI>(IMainServices* mainServices)>;

// Registers (or replaces) the creator of a class.
void RegisterSensorWindowClass(const QString& className, tSensorWindowCreator creator);
// The creator of a class; empty when none is registered.
tSensorWindowCreator FindSensorWindowClass(const QString& className);
// The names of every registered class, sorted.
QStringList SensorWindowClassNames();

struct tSensorWindowRegistration {
    tSensorWindowRegistration(const char* className, tSensorWindowCreator creator)
    {
        RegisterSensorWindowClass(QString::fromLatin1(className), std::move(creator));
    }
};
