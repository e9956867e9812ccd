#pragma once
#include <QStringList>
#include <vector>

class IDependencyTemplate;

// Joining the export texts of several sensor windows into one table. Each text is a list of
// lines: the column headers first, then one point per line, columns separated by a tab, the
// abscissa first. The lines are taken as they are, the windows' own number formats included.
//
// Lists of one length are joined line by line (the further lists' abscissas are not compared);
// lists of different lengths are aligned by abscissa and give the header and one line for every
// abscissa all lists share (within 1e-6). A single list comes back unchanged, none gives none.
QStringList MergeExportLines(const std::vector<QStringList>& lists);

// The plot of a template dependency window as a table: the horizontal axis's caption and every
// series' caption, then for each point index the first series' abscissa and every series' value
// ("0.000"), as many lines as the shortest series has points.
QStringList ExportDependencyPlot(IDependencyTemplate& plot);
