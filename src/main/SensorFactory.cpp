/*
 * Turns a sensor's model code into a window in two steps. SensorWindowClassFor walks a fixed table
 * from top to bottom and takes the name given by the first entry that lists the code and does not
 * decline the query. MakeSensorWindow then looks that name up in the window registry and calls the
 * creator found there. The class name is the only link between the steps, so a row may name a
 * class without a creator: a TfmPlainSensor opens in its place and the log says so.
 */
#include "main/SensorFactory.h"

#include "main/PlainSensorFM.h"
#include "services/LogFile.h"
#include "windows/MeasureMDIFM.h"
#include "windows/SensorWindowRegistry.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace {
// One entry of the table. `Class` returns the class name, or empty to let the search go on.
struct tEntry {
    QStringList Codes;
    // Has to be set in every entry: the search calls it without a test, and an empty std::function
    // throws when called.
    std::function<QString(const tSensorQuery&)> Class;
};

std::function<QString(const tSensorQuery&)> Always(const char* className)
{
    // The lambda keeps its own QString, so the rule does not depend on the className pointer after
    // this call returns.
    return [name = QString::fromLatin1(className)](const tSensorQuery&) { return name; };
}

tEntry Row(std::initializer_list<const char*> codes, const char* className)
{
    tEntry entry;
    for (const char* code : codes)
        entry.Codes << QString::fromLatin1(code);
    entry.Class = Always(className);
    return entry;
}

// The search order matters: D657 is first offered to the acquisition window (only behind its
// hub) and only then to its own class.
const std::vector<tEntry>& Table()
{
    // Built once, on the first lookup, and kept until the program ends, so the reference handed
    // out stays valid. Later lookups only read it.
    static const std::vector<tEntry> table = [] {
        std::vector<tEntry> t = {
            Row({"Q717"}, "TfmQ717"),
            Row({"Q713"}, "TfmQ713"),
            Row({"R756"}, "TfmR756"),
            Row({"R757"}, "TfmR757"),
            Row({"R753"}, "TfmR753"),
            Row({"D757"}, "TfmD757"),
            Row({"W757"}, "TfmW757"),
            Row({"V253"}, "TfmDatSensor"),
            Row({"R973"}, "TfmR973"),
            Row({"V973", "V933"}, "TfmV9X3"),
            Row({"ZZ57"}, "TfmMeasureMDI"),
            Row({"Z973"}, "TfmZ973"),
            Row({"J057"}, "TfmJ057"),
            Row({"L357"}, "TfmL357"),
            Row({"V677", "V673", "V697", "V693", "V676", "V678", "V637", "V633"}, "TfmV6XX"),
        };
        // The same code names two firmware generations; the newer one writes its date with points.
        t.push_back({{QStringLiteral("N065")}, [](const tSensorQuery& q) {
                         // A date such as 12.05.2020 gives TfmN68X; one such as 12/05/20, or an
                         // empty date, gives TfmN065.
                         return q.Date.contains(u'.') ? QStringLiteral("TfmN68X") : QStringLiteral("TfmN065");
                     }});
        for (tEntry entry : {
                 Row({"V333"}, "TfmV333"),
                 Row({"Z353"}, "TfmZ353"),
                 Row({"J857"}, "TfmJ857V2"),
                 Row({"Z357"}, "TfmZ357"),
                 Row({"Z757"}, "TfmZ757"),
                 Row({"J657"}, "TfmJ657"),
                 Row({"R957"}, "TfmR957"),
                 Row({"Y757"}, "TfmY757"),
                 Row({"FQ57"}, "TfmFQ57"),
                 Row({"D687", "D637", "D683", "D677"}, "TfmD687"),
                 Row({"D357", "D353"}, "TfmD357"),
                 Row({"G753", "L757"}, "TfmG753"),
                 Row({"S357", "S657", "S757"}, "TfmS357"),
                 Row({"S957"}, "TfmS957"),
                 Row({"S857", "S877", "S837"}, "TfmS857"),
                 Row({"S853"}, "TfmS853"),
                 Row({"Q657"}, "TfmQ657"),
                 Row({"R657"}, "TfmR657"),
                 Row({"H755"}, "TfmH755"),
                 Row({"G757"}, "TfmG757"),
                 Row({"N757", "N759"}, "TfmN757"),
                 Row({"N756"}, "TfmN756"),
                 Row({"N777", "N779"}, "TfmN777"),
                 Row({"J757"}, "TfmJ757"),
                 Row({"J357"}, "TfmJ357"),
                 Row({"V657", "V857"}, "TfmV657"),
                 Row({"V653"}, "TfmV653"),
                 Row({"R357"}, "TfmR357"),
                 Row({"D957"}, "TfmD957"),
                 Row({"V957"}, "TfmV957"),
                 Row({"V997"}, "TfmV997"),
                 Row({"J853", "J873"}, "TfmJ853"),
                 Row({"J833"}, "TfmJ833"),
                 Row({"O757"}, "TfmO757"),
                 Row({"E757"}, "TfmE757"),
                 Row({"Q053"}, "TfmQ053"),
                 Row({"Q057", "Q059"}, "TfmQ057"),
                 Row({"R057"}, "TfmR057"),
                 Row({"S977"}, "TfmS977"),
                 Row({"O753", "O357", "O353", "V357", "V353"}, "TfmV353"),
                 Row({"D953", "D959", "D956"}, "TfmMagnetSensor"),
             })
            t.push_back(entry);
        // Read through the acquisition window only behind its own hub; elsewhere the search goes on.
        t.push_back({{QStringLiteral("D687-1"), QStringLiteral("D687-2"), QStringLiteral("D6871"),
                      QStringLiteral("D6872"), QStringLiteral("S353"), QStringLiteral("D657")},
                     [](const tSensorQuery& q) {
                         // The empty name means "not mine". D657 on another device, or on none,
                         // passes on to its own row below and gets TfmD657; S353 has no further
                         // row, so away from the hub it ends as TfmUnknown.
                         return q.DeviceName == kAcquisitionHubName ? QStringLiteral("TfmDatAMeasureMDI") : QString();
                     }});
        for (tEntry entry : {
                 Row({"D657"}, "TfmD657"),
                 Row({"Q753"}, "TfmQ753"),
                 Row({"N687", "N683", "N689", "N686"}, "TfmN68X"),
                 Row({"N688"}, "TfmN688"),
                 Row({"N682"}, "TfmN682"),
                 Row({"Q857"}, "TfmQ857"),
                 Row({"R077"}, "TfmR077"),
             })
            t.push_back(entry);
        return t;
    }();
    return table;
}

// The multi-sensor device's window is the sensor-window base itself.
const tSensorWindowRegistration kMultiSensor("TfmMeasureMDI", [](IMainServices* main) {
    // The ZZ57 row gives this name. Registering the base class lets MakeSensorWindow find it like
    // any other window; without a creator the name would lead to the plain window.
    return std::make_unique<TfmMeasureMDI>(main);
});
} // namespace

QString SensorWindowClassFor(const tSensorQuery& query)
{
    for (const tEntry& entry : Table()) {
        // Whole codes are compared, so D687-1 does not match the D687 row and reaches the hub
        // entry.
        if (!entry.Codes.contains(query.Code))
            continue;
        const QString className = entry.Class(query);
        if (!className.isEmpty())
            return className;
    }
    // This name takes the same path through MakeSensorWindow as a name from the table.
    return QStringLiteral("TfmUnknown");
}

std::unique_ptr<TfmMeasureMDI> MakeSensorWindow(const QString& className, IMainServices* mainServices)
{
    if (tSensorWindowCreator creator = FindSensorWindowClass(className))
        return creator(mainServices);
    LogWrite(QStringLiteral("Sensor window %1 is not available; a plain window opens").arg(className));
    return std::make_unique<TfmPlainSensor>(mainServices, className);
}
