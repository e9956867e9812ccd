#pragma once
#include "support/FakeRelay.h"
#include "windows/MainServices.h"
#include "windows/MeasureMDIFM.h"
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <map>

// The main window as windows see it, for tests: a fake relay, sensor-list rows, the mode and run
// state, point requests and the calls windows make, all plain fields a test sets and reads.
class tFakeMainServices : public IMainServices {
public:
    tFakeRelay Relay;
    QMap<int, QStringList> Rows;         // sensor index -> sub-items (code, version, date, serial, speed)
    int Mode = 0;                        // measuring mode
    bool ContinueChecked = false;
    bool Measuring = false;
    double Abscissa = 0.0;               // what TakeSavePoint reports
    quint32 SavePointMask = 0;           // one bit per sensor index (modulo 32)
    int DataProcessCalls = 0;
    int MeasureStopCalls = 0;
    IProcessWindow* Process = nullptr;
    bool HasDependencyWindow = false;
    IDependencyWindow* Dependency = nullptr; // what DependencyWindow() answers
    QList<double> DependencyX, DependencyY;
    int Experiment = -1;
    QMap<QString, QString> ProcessValues; // the chosen experiment's Process list
    QMap<int, QPointer<TfmMeasureMDI>> Windows;
    QList<QPointer<TfmMDI>> Mdi;         // what MdiWindows() answers, closing ones left out
    ICameraWindow* Camera = nullptr;
    std::map<int, tMyExperiment> Experiments; // the catalogue
    QString User;                        // what UserName() answers

    // A sensor-list row with its model code and, optionally, date and serial number.
    void SetRow(int index, const QString& code, const QString& date = QString(), const QString& serial = QString())
    {
        Rows[index] = {code, QString(), date, serial, QStringLiteral("0")};
    }

    bool RelayCommand(TfmMeasureMDI* window, const QByteArray& command, int answerLength) override
    {
        return Relay.Relay(window, command, answerLength);
    }
    QString SensorRowField(int index, int subItem) const override
    {
        return Rows.value(index).value(subItem);
    }
    int MeasuringMode() const override { return Mode; }
    bool TakeSavePoint(double& abscissa, int index, int last) override
    {
        abscissa = Abscissa;
        const quint32 bit = 1u << (unsigned(index) % 32u);
        const bool requested = SavePointMask & bit;
        const TfmMeasureMDI* w = FindSensorWindow(index);
        if (!(w && w->GetModelCode() == QLatin1String("V957") && last != 1))
            SavePointMask &= ~bit;
        return requested;
    }
    bool IsContinueChecked() const override { return ContinueChecked; }
    bool IsMeasuring() const override { return Measuring; }
    void ExecuteDataProcess() override { ++DataProcessCalls; }
    void ExecuteMeasureStop() override
    {
        ++MeasureStopCalls;
        Measuring = false;
    }
    IProcessWindow* ProcessWindow() const override { return Process; }
    bool DependencySetX(double value) override
    {
        if (HasDependencyWindow)
            DependencyX.append(value);
        return HasDependencyWindow;
    }
    bool DependencySetY(double value) override
    {
        if (HasDependencyWindow)
            DependencyY.append(value);
        return HasDependencyWindow;
    }
    IDependencyWindow* DependencyWindow() const override { return Dependency; }
    int ExperimentID() const override { return Experiment; }
    QString ExperimentProcessValue(const QString& name) const override
    {
        if (Experiment == -1)
            return QString();
        for (auto it = ProcessValues.begin(); it != ProcessValues.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return QString();
    }
    TfmMeasureMDI* FindSensorWindow(int index) const override { return Windows.value(index).data(); }
    QList<TfmMDI*> MdiWindows() const override
    {
        QList<TfmMDI*> open;
        for (const QPointer<TfmMDI>& w : Mdi)
            if (w && !w->IsTornDown())
                open.append(w.data());
        return open;
    }
    ICameraWindow* CameraWindow() const override { return Camera; }
    const std::map<int, tMyExperiment>& Catalogue() const override { return Experiments; }
    QString UserName() const override { return User; }
};
