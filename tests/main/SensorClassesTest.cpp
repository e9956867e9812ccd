// The window classes the program can make, by the class name the factory's table gives.
#include "main/SensorFactory.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "support/FakeMainServices.h"
#include "support/UiFixture.h"
#include "windows/MeasureMDIFM.h"
#include "windows/SensorWindowRegistry.h"

namespace {
class SensorClassesTest : public tUiFixture {};
} // namespace

// Every built class answers to its own name: a creator registered under another class's name, or
// one missing from the program's link, shows here. Each new sensor window adds its row.
TEST_F(SensorClassesTest, EveryBuiltClassIsMadeUnderItsOwnName)
{
    const char* classes[] = {
        "TfmMeasureMDI", "TfmCalibratedSensor", "TfmUnknown", "TfmQ717", "TfmQ713",
        "TfmD357",       "TfmDatAMeasureMDI",   "TfmO757",    "TfmJ757",
        "TfmS357",       "TfmS853",             "TfmS857",    "TfmFQ57",
        "TfmR757",       "TfmR756",             "TfmR753",    "TfmR057",
        "TfmS957",       "TfmQ657",             "TfmJ657",    "TfmMagnetSensor",
        "TfmR077",
        "TfmE757",       "TfmS977",             "TfmQ753",    "TfmD687",
        "TfmV333",
        "TfmD757",       "TfmD957",             "TfmG757",    "TfmV657",
        "TfmV6XX",       "TfmQ053",             "TfmQ057",    "TfmY757",
        "TfmZ357",       "TfmR957",             "TfmZ353",    "TfmV653",
        "TfmG753",       "TfmZ757",             "TfmR657",    "TfmQ857",
        "TfmD657",       "TfmZ973",             "TfmN68X",    "TfmN688",
        "TfmN682",       "TfmJ057",             "TfmH755",    "TfmW757",
    };
    tFakeMainServices main;
    for (const char* name : classes) {
        std::unique_ptr<TfmMeasureMDI> w = MakeSensorWindow(QString::fromLatin1(name), &main);
        EXPECT_STREQ(w->metaObject()->className(), name);
    }
}

// While the devices stream the main window relays no command to a sensor, so no window offers
// one during a run (the period, the configuration keys, the parameters, the serial number) and
// each takes them back at the stop, as they were. The placeholder of a class not built is a row too.
TEST_F(SensorClassesTest, NoWindowOffersACommandToItsSensorDuringARun)
{
    tFakeMainServices main;
    QStringList classes = SensorWindowClassNames();
    classes << QStringLiteral("TfmNotBuiltYet");
    for (const QString& name : classes) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<TfmMeasureMDI> w = MakeSensorWindow(name, &main);
        w->show();
        QList<bool> before;
        for (tAction* a : w->DeviceCommands())
            before << a->Enabled();
        main.Measuring = true;
        w->OnStart();
        for (tActionList* list : w->findChildren<tActionList*>())
            list->UpdateAll();
        for (tAction* a : w->DeviceCommands())
            EXPECT_FALSE(a->Enabled()) << a->objectName().toStdString();
        main.Measuring = false;
        w->OnStop();
        for (tActionList* list : w->findChildren<tActionList*>())
            list->UpdateAll();
        QList<bool> after;
        for (tAction* a : w->DeviceCommands())
            after << a->Enabled();
        EXPECT_EQ(after, before);
    }
}
