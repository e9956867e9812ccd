/*
 * Gives the main window's tests a chart window with settable values and a fixture that brings up
 * simulated hubs. Connect starts the hubs first, then builds the window through Make and runs its
 * connect action, so the hubs are up before the window looks for them. Window classes and creator
 * hooks outlive a single window, so destructors put them back after the test.
 */
#include "main/ExperimentKit.h"

#include "main/SensorFactory.h"
#include "windows/MySensor.h"

tChartSensor::tChartSensor(IMainServices* main, QWidget* parent) : TfmDatMeasureMDI(main, parent)
{
    AddChart(QStringLiteral("Plot0"), QStringLiteral("T, °C"), 0, 100);
}

void tChartSensor::Place(int tag, const QString& code)
{
    SetTag(tag);
    FModelCode = code;
    SetCaption(QString::number(tag) + QStringLiteral(" : ") + code);
}

chart::Plot* tChartSensor::AddChart(const QString& name, const QString& axisCaption, double min, double max)
{
    auto* plot = new chart::Plot(this);
    plot->setObjectName(name);
    plot->addSeries(QStringLiteral("Line0"));
    plot->leftAxis().setCaption(axisCaption);
    plot->leftAxis().setMinMax(min, max);
    ClientLayout()->addWidget(plot);
    return plot;
}

bool tChartSensor::GetValue(int channel, double& value)
{
    const auto found = Values.find(channel);
    if (found == Values.end())
        return false;
    value = found->second;
    return true;
}

void tChartSensor::InitExperiment(const tMySensor& sensor)
{
    ++InitExperiments;
    InitName = sensor.Name;
}

tTestWindowClasses::~tTestWindowClasses()
{
    for (auto& [name, creator] : FOld)
        RegisterSensorWindowClass(name, creator);
}

void tTestWindowClasses::Register(const QString& className, tSensorWindowCreator creator)
{
    // Saves the entry on the first call for a name; saving again would store the test's own
    // creator and the destructor would restore that one.
    if (!FOld.count(className))
        FOld[className] = FindSensorWindowClass(className);
    RegisterSensorWindowClass(className, std::move(creator));
}

tMainHubFixture::~tMainHubFixture()
{
    // The hooks are static and test lambdas capture locals by reference, so a hook left set would
    // reach into a finished test.
    TfmMain::SetExperimentChooser({});
    TfmMain::SetProcessCreator({});
    TfmMain::SetDependencyCreator({});
    TfmMain::SetReportCreator({});
    TfmMain::SetCameraCreator({});
}

std::unique_ptr<tTestMain> tMainHubFixture::Connect(const QList<QList<QByteArray>>& hubs, bool direct)
{
    std::vector<hubsim::tHubConfig> configs;
    for (const auto& models : hubs)
        configs.push_back(hubsim::MakeConfig(models, direct));
    StartHubs(configs);
    auto window = Make();
    window->acMeasureConnect->Execute();
    return window;
}

std::unique_ptr<tTestMain> tMainHubFixture::Make()
{
    auto window = std::make_unique<tTestMain>(&DataModule);
    window->alMain->UpdateAll();
    return window;
}
