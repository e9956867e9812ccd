#pragma once
#include "windows/MyExperiment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>

class TfmMDI;
class TfmMeasureMDI;
class IProcessWindow;
class ICameraWindow;
class IDependencyWindow;

// What a window may ask of the main window. The main window implements it; every sensor window
// (and the camera window) gets it at construction and never reaches the main window otherwise.
// Tests give windows a fake (tests/support/FakeMainServices.h).
//
// Sensor index: a sensor is addressed by its row in the main window's sensor list, counted from 0
// across the open devices; it is the window's Tag.
class IMainServices {
public:
    virtual ~IMainServices() = default;

    // Relays Command to the sensor behind Window's Tag and, whatever the exchange gave, hands the
    // request and the link's answer back through Window->DeliverAnswer before returning, so every
    // answer handler (and every command they send in turn) has run when this returns. An exchange
    // that failed on the link is handed back as the link's error text (beginning "CONNECT: Error"),
    // never as an empty or acknowledging answer the sensor did not give. AnswerLength
    // is the link's answer form: 0 none, n > 0 a length byte and n bytes, -1 length-prefixed with a
    // longer time-out. Returns whether the device accepted the command; without a window, a device
    // or a relay it returns false and DeliverAnswer is not called.
    virtual bool RelayCommand(TfmMeasureMDI* Window, const QByteArray& Command, int AnswerLength) = 0;

    // A column of the sensor-list row Index: 0 model code, 1 version, 2 date, 3 serial number,
    // 4 speed (the row's sub-items). Empty when there is no such row or column.
    virtual QString SensorRowField(int Index, int SubItem) const = 0;

    // The measuring mode (the item index of the main window's mode selector; 0 is the time mode).
    virtual int MeasuringMode() const = 0;
    // Whether a point was requested for sensor Index since it last took one; clears the request
    // (for a V957 window only when Last is 1). Always sets Abscissa to the current manual abscissa.
    virtual bool TakeSavePoint(double& Abscissa, int Index, int Last) = 0;
    // The checked state of the main window's "continue" command.
    virtual bool IsContinueChecked() const = 0;
    // A measurement run is on (the main window's Stop command is enabled).
    virtual bool IsMeasuring() const = 0;
    // Execute the main window's processing command (opens the processing window when enabled).
    virtual void ExecuteDataProcess() = 0;
    // Execute the main window's Stop command (does nothing when no run is on).
    virtual void ExecuteMeasureStop() = 0;

    // The processing window, or null when none is open.
    virtual IProcessWindow* ProcessWindow() const = 0;
    // Feed the dependency-plot window, when one is open; returns whether it took the value.
    virtual bool DependencySetX(double Value) = 0;
    virtual bool DependencySetY(double Value) = 0;
    // The dependency-plot window the main window holds, or null.
    virtual IDependencyWindow* DependencyWindow() const = 0;

    // The chosen experiment's id, -1 when none is chosen.
    virtual int ExperimentID() const = 0;
    // A name=value entry of the chosen experiment's Process list; empty when absent or no
    // experiment is chosen.
    virtual QString ExperimentProcessValue(const QString& Name) const = 0;

    // The open sensor window whose Tag is Index, or null.
    virtual TfmMeasureMDI* FindSensorWindow(int Index) const = 0;
    // The main window's MDI children that are windows of the framework (sensor windows, the
    // camera window), most recently active first; windows being torn down are left out.
    virtual QList<TfmMDI*> MdiWindows() const = 0;

    // The open camera window, or null.
    virtual ICameraWindow* CameraWindow() const = 0;
    // The experiment catalogue (id -> record), to be read without adding records.
    virtual const std::map<int, tMyExperiment>& Catalogue() const = 0;
    // The name the data module keeps for the pupil or teacher at work (the report's "%USER%").
    virtual QString UserName() const = 0;
};

// Opens the processing window as its command does and returns it: null without a main window or when
// the command opened none.
inline IProcessWindow* OpenProcessWindow(IMainServices* main)
{
    if (!main)
        return nullptr;
    main->ExecuteDataProcess();
    return main->ProcessWindow();
}
