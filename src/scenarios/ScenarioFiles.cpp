/*
 * Reads an experiment by flattening each INI section into name=value lines and then picking typed
 * values out of those lines by name, so free-form sections and single settings go through the same
 * path. The index is treated as plain text lines, and IndexLineId is the one place that decides
 * which of them carry an id. Nothing is cached: each call goes to the disk again. The program's
 * folder is the base for both the index and relative scenario paths, so stored paths have to pass
 * through ResolveScenarioPath before a file is opened.
 */
#include "scenarios/ScenarioFiles.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "services/Numbers.h"
#include "services/Paths.h"
#include "services/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <climits>

namespace {

const QString kGeneral = QStringLiteral("General");

// The value of a name=value line, when the list has a line of that name (any letter case).
std::optional<QString> FindValue(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines)
        if (line.contains(u'=') && SettingName(line).compare(name, Qt::CaseInsensitive) == 0)
            return SettingValue(line);
    // Absent is kept apart from empty: a line "FormatX=" yields an empty text that replaces the
    // sensor's default, while a missing line leaves the default alone.
    return std::nullopt;
}

int IntValue(const QStringList& lines, const QString& name, int defaultValue)
{
    return StrToIntDef(ListValue(lines, name), defaultValue);
}

// A limit is taken only when it reads as a number, '.' or ',' as the separator.
void ReadLimit(const QStringList& lines, const QString& name, double& limit)
{
    TryStrToFloatEx(ListValue(lines, name), limit);
}

tMySensor ReadSensor(const tIniFile& ini, const QString& section)
{
    tMySensor sensor;
    const QStringList lines = ReadSectionLines(ini, section);
    sensor.Name = ListValue(lines, QStringLiteral("Name"));
    sensor.ID = IntValue(lines, QStringLiteral("ID"), -1);
    // Two different fallbacks: without a Freq line the record's own default stands, but a Freq
    // line that is not an integer gives 10000.
    if (const auto freq = FindValue(lines, QStringLiteral("Freq")))
        sensor.Freq = StrToIntDef(*freq, 10000);
    if (const auto format = FindValue(lines, QStringLiteral("FormatX")))
        sensor.FormatX = *format;
    if (const auto format = FindValue(lines, QStringLiteral("FormatY")))
        sensor.FormatY = *format;
    ReadLimit(lines, QStringLiteral("Min"), sensor.Min);
    ReadLimit(lines, QStringLiteral("Max"), sensor.Max);
    ReadLimit(lines, QStringLiteral("MinX"), sensor.MinX);
    ReadLimit(lines, QStringLiteral("MaxX"), sensor.MaxX);
    sensor.Params = ReadSectionLines(ini, section + QStringLiteral("_Params"));
    return sensor;
}

// Whether the file holds sensor n's section or its parameters.
bool HasSensorSection(const tIniFile& ini, int n)
{
    const QString section = QStringLiteral("Sensor%1").arg(n);
    return ini.SectionExists(section) || ini.SectionExists(section + QStringLiteral("_Params"));
}

} // namespace

QStringList ReadSectionLines(const tIniFile& ini, const QString& section)
{
    QStringList lines;
    for (const auto& [name, value] : ini.SectionPairs(section))
        lines.append(name + u'=' + value);
    return lines;
}

tMyExperiment ReadScenario(int id, const QString& path)
{
    const tIniFile ini(ResolveScenarioPath(path));
    tMyExperiment experiment;
    experiment.ID = id;
    const QStringList general = ReadSectionLines(ini, kGeneral);
    experiment.ParentID = IntValue(general, QStringLiteral("ParentID"), -1);
    experiment.Name = ListValue(general, QStringLiteral("Name"));
    // Only 1 shows the experiment, so 0 or 2 hides it; a missing or unreadable value falls back to
    // 1 and shows it.
    experiment.Visible = IntValue(general, QStringLiteral("Visible"), 1) == 1;
    // With no usable count the -1 makes the sensor loop below run zero times.
    const int sensorCount = IntValue(general, QStringLiteral("SensorCount"), -1);

    experiment.SourceData = ReadSectionLines(ini, QStringLiteral("SourceData"));
    experiment.TempData = ReadSectionLines(ini, QStringLiteral("TempData"));
    experiment.Measure = ReadSectionLines(ini, QStringLiteral("Measure"));
    experiment.Process = ReadSectionLines(ini, QStringLiteral("Process"));
    experiment.Table = ReadSectionLines(ini, QStringLiteral("Table"));
    experiment.Statistic = ReadSectionLines(ini, QStringLiteral("Statistic"));
    // Up to the first sensor the file has no section for: a hand-edited count of millions must not
    // make millions of empty sensors.
    for (int n = 0; n < sensorCount && HasSensorSection(ini, n); ++n)
        experiment.Sensors.push_back(ReadSensor(ini, QStringLiteral("Sensor%1").arg(n)));
    return experiment;
}

void WriteSection(tIniFile& ini, const QString& section, const QStringList& lines)
{
    // Nothing is erased first, so this adds or overwrites single keys. A line such as "=5" has an
    // empty name and is passed over.
    for (const QString& line : lines) {
        const QString name = SettingName(line).trimmed();
        if (line.contains(u'=') && !name.isEmpty())
            ini.WriteString(section, name, SettingValue(line));
    }
}

QString ExperimentIndexPath() { return QDir(ProgramFolder()).filePath(QStringLiteral("experiments.txt")); }

QStringList ReadExperimentIndex()
{
    const QString path = ExperimentIndexPath();
    // Only absence counts as an empty index; an existing file goes on to the read, whose failure
    // reaches the caller.
    if (!QFileInfo::exists(path))
        return {};
    return ReadTextFile(path);
}

void WriteExperimentIndex(const QStringList& lines) { WriteTextFile(ExperimentIndexPath(), lines); }

std::optional<int> IndexLineId(const QString& line)
{
    // A bare "12" names no path and therefore gives no id.
    if (!line.contains(u'='))
        return std::nullopt;
    // Marks a name that does not parse. -1 is refused as well, being the value ReadScenario uses
    // for "no parent".
    constexpr int none = INT_MIN;
    const int id = StrToIntDef(SettingName(line), none);
    if (id == none || id == -1)
        return std::nullopt;
    return id;
}

QString ScenarioPathText(int id)
{
    // Id 2 gives "002scn.ini" and id 1234 gives "1234scn.ini": three digits are a minimum, not a
    // limit.
    return QStringLiteral(".\\scenario\\") + QString::asprintf("%.3u", unsigned(id)) + QStringLiteral("scn.ini");
}

QString ResolveScenarioPath(const QString& stored)
{
    // The separators are turned first because outside Windows '\' is an ordinary character in a
    // file name. ".\scenario\002scn.ini" becomes "./scenario/002scn.ini", and cleanPath then drops
    // the "./" after the folder is put in front.
    QString path = stored;
    path.replace(u'\\', u'/');
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QDir(ProgramFolder()).filePath(path));
}

void EnsureScenarioFolder(const QString& path)
{
    // Expects a resolved path: a relative one would be taken from the current directory, not from
    // the program's folder. mkpath also succeeds when the folder is already there.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Невозможно создать папку '%1'.").arg(QDir::toNativeSeparators(folder)));
}

int NewExperimentId(const std::map<int, tMyExperiment>& catalogue, const QStringList& indexLines)
{
    // Starting at 1 makes 2 the lowest id given out. The map is sorted, so its last key is its
    // highest; with 7 there and a line "12=..." in the index, the new id is 13.
    int highest = 1;
    if (!catalogue.empty())
        highest = std::max(highest, catalogue.rbegin()->first);
    for (const QString& line : indexLines)
        if (const auto id = IndexLineId(line))
            highest = std::max(highest, *id);
    // Checked before the addition, since adding 1 to INT_MAX overflows a signed integer.
    if (highest == INT_MAX)
        throw Exception(QStringLiteral("Номера экспериментов исчерпаны: новый эксперимент добавить нельзя."));
    return highest + 1;
}
