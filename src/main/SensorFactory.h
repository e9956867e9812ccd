#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

class IMainServices;
class TfmMeasureMDI;

// What the factory's table looks at to choose a window class.
struct tSensorQuery {
    QString Code;          // the model code to open (the row's, or a multi-sensor's active one)
    QString Date;          // the row's Date field
    QByteArray DeviceName; // the name of the device that serves the row (empty when none)
};

// The hub whose sensors D687-1, D657 and their kin are read through the data-acquisition window.
inline constexpr const char* kAcquisitionHubName = "R-TanvoHub";

// The window class for a sensor: the first table entry that names the code (exact,
// case-sensitive) and accepts the query; "TfmUnknown" when none does.
QString SensorWindowClassFor(const tSensorQuery& query);

// Makes a window of the class: its registered creator, else the plain placeholder window (a
// class not built yet). Never null.
std::unique_ptr<TfmMeasureMDI> MakeSensorWindow(const QString& className, IMainServices* mainServices);
