#pragma once
#include "windows/MyExperiment.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

class tIniFile;

// Experiment scenarios on disk: one INI file per experiment ("General", the processing sections,
// "Measure" and one "Sensor<n>" / "Sensor<n>_Params" pair per sensor) and the index
// "experiments.txt" of "id=path" lines. Paths are stored as the Windows-era program wrote them
// (".\scenario\002scn.ini") and resolved against the program's folder when used.

// Reads a scenario file into a record for `id`, tolerating what hand-edited and old files hold:
// missing keys and sections, numbers that do not parse (the record's defaults stand), a decimal
// comma, Windows-1251 text, CR LF, any letter case of names and quoted values. A missing file
// gives an empty record (a group with no name). Throws when an existing file cannot be read.
tMyExperiment ReadScenario(int id, const QString& path);

// Writes every name=value line of `lines` into `section`, in order; lines without a name are
// skipped.
void WriteSection(tIniFile& ini, const QString& section, const QStringList& lines);

// A section as its list of name=value lines, in file order.
QStringList ReadSectionLines(const tIniFile& ini, const QString& section);

// The index file: "experiments.txt" in the program's folder.
QString ExperimentIndexPath();
// The index's lines; a missing index reads as empty (a new install has none). Throws when an
// existing one cannot be read.
QStringList ReadExperimentIndex();
// Replaces the index with `lines`; throws when it cannot be written.
void WriteExperimentIndex(const QStringList& lines);
// The id of an index line: its name part as a decimal integer other than -1; none for lines such
// as "x=..." or "-1=...".
std::optional<int> IndexLineId(const QString& line);

// The stored path of a scenario: ".\scenario\" + the id with at least three digits + "scn.ini".
QString ScenarioPathText(int id);
// A stored scenario path as a path of this system: '\' read as '/', a relative path taken from
// the program's folder.
QString ResolveScenarioPath(const QString& stored);
// Makes the folder a scenario file goes into, when it is missing; throws when it cannot.
void EnsureScenarioFolder(const QString& path);

// The id a new experiment gets: one above every id of the catalogue and of the index, and at
// least 2. Throws when no id is left.
int NewExperimentId(const std::map<int, tMyExperiment>& catalogue, const QStringList& indexLines);
