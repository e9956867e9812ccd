#pragma once
// The main window opened up for tests of experiments, modes and points, a sensor window with
// charts whose values a test sets, and the hub fixture that lists real rows.
#include "main/HubMainFixture.h"
#include "main/MainDM.h"
#include "main/MainFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/chart/Plot.h"
#include "support/UiFixture.h"
#include "windows/DatMeasureMDIFM.h"
#include "windows/SensorWindowRegistry.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <map>
#include <memory>

class tTestMain : public TfmMain {
public:
    using TfmMain::TfmMain;
    using TfmMain::acDataPreProcessExecute;
    using TfmMain::acDataPreProcessUpdate;
    using TfmMain::acDataProcessExecute;
    using TfmMain::acDataProcessUpdate;
    using TfmMain::acDataReportExecute;
    using TfmMain::acMeasureChooseExperimentExecute;
    using TfmMain::acMeasureDropPointExecute;
    using TfmMain::acMeasureSavePointExecute;
    using TfmMain::acServiceContinueUpdate;
    using TfmMain::acServiceRunExtExecute;
    using TfmMain::acServiceRunExtUpdate;
    using TfmMain::FAbscissa;
    using TfmMain::FExperimentID;
    using TfmMain::FPreProcessForm;
    using TfmMain::FProcessForm;
    using TfmMain::FReportForm;
    using TfmMain::FSensorX;
    using TfmMain::FSensorY;
    using TfmMain::FStep;
    using TfmMain::FDevices;
    using TfmMain::FeedDependency;
    using TfmMain::tmStartTimeTimer;
    using TfmMain::acMeasureOnceExecute;
    using TfmMain::acMeasureOnceTimeoutExecute;
    using TfmMain::acMeasureTableExecute;
    using TfmMain::acMeasureTableExportExecute;
    using TfmMain::acMeasureTableUpdate;
    using TfmMain::MergeExportData;
    using TfmMain::acMeasureTestExecute;
    using TfmMain::acMeasureParamsExecute;
    using TfmMain::acMeasureIDExecute;
    using TfmMain::USBNotifyUSBArrival;
    using TfmMain::USBNotifyUSBRemove;
    using TfmMain::FDeviceFreq;
};

// A decimal-stream sensor window with charts: "Plot0" with "Line0" and, on request, more charts
// with their own "Line0"; values per channel set by the test; experiment calls counted. Tests
// derive classes named as the program's windows (in an unnamed namespace) where the class name
// decides what the main window does.
class tChartSensor : public TfmDatMeasureMDI {
    Q_OBJECT
public:
    explicit tChartSensor(IMainServices* main, QWidget* parent = nullptr);

    // A window with a fixed Tag, model code and caption as the factory would give it.
    void Place(int tag, const QString& code);
    chart::Plot* AddChart(const QString& name, const QString& axisCaption, double min, double max);

    bool GetValue(int channel, double& value) override;
    void InitExperiment(const tMySensor& sensor) override;
    void UpdateChoose() override { ++UpdateChooses; }
    void ClearChoose() override { ++ClearChooses; }

    std::map<int, double> Values; // channel -> value; a missing channel delivers nothing
    int InitExperiments = 0;
    int UpdateChooses = 0;
    int ClearChooses = 0;
    QString InitName;
};

// Registers window classes with the factory for one test's length, then puts back what was there.
class tTestWindowClasses {
public:
    ~tTestWindowClasses();
    void Register(const QString& className, tSensorWindowCreator creator);

private:
    std::map<QString, tSensorWindowCreator> FOld;
};

// The hub fixture with the main window opened up for tests; no creator hooks are left set.
class tMainHubFixture : public tHubMainFixture {
protected:
    ~tMainHubFixture() override;

    // Starts one hub per model list and a main window that connects to them; `direct` makes
    // each a directly attached sensor.
    std::unique_ptr<tTestMain> Connect(const QList<QList<QByteArray>>& hubs, bool direct = false);
    // A main window without devices.
    std::unique_ptr<tTestMain> Make();
    // A sensor window of class W added to the main window's MDI area.
    template <class W = tChartSensor>
    W* AddSensor(TfmMain& main, int tag, const QString& code)
    {
        auto* sensor = new W(&main);
        sensor->Place(tag, code);
        main.ClientArea()->addSubWindow(sensor)->show();
        return sensor;
    }

    tTestWindowClasses Classes;
};
