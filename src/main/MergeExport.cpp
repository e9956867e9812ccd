#include "main/MergeExport.h"

#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "windows/DependencyWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kSameAbscissa = 1e-6;

// The line without its first column; a line without a tab has nothing after its abscissa.
QString WithoutFirstColumn(const QString& line)
{
    const qsizetype tab = line.indexOf(u'\t');
    return tab < 0 ? QString() : line.mid(tab + 1);
}

bool ReadAbscissa(const QString& line, double& value)
{
    const qsizetype tab = line.indexOf(u'\t');
    return TryStrToFloatEx(tab < 0 ? line : line.left(tab), value);
}

QString JoinLine(const std::vector<QStringList>& lists, const std::vector<qsizetype>& positions)
{
    QString line = lists[0][positions[0]];
    for (size_t k = 1; k < lists.size(); ++k)
        line += u'\t' + WithoutFirstColumn(lists[k][positions[k]]);
    return line;
}

// Line `l` of every list sets the abscissa to look for: the largest readable one (at least 0);
// the last list that holds it is the reference and matches as it stands. Every other list is
// searched from its position on; an unreadable line ends its search. True when all matched, with
// the positions moved to the matching lines.
bool MatchAbscissa(const std::vector<QStringList>& lists, qsizetype l, std::vector<qsizetype>& positions)
{
    double reference = 0;
    std::vector<std::pair<bool, double>> values(lists.size());
    for (size_t k = 0; k < lists.size(); ++k) {
        double v = 0;
        values[k] = {ReadAbscissa(lists[k][l], v), v};
        if (values[k].first)
            reference = std::max(reference, v);
    }
    size_t referenceList = 0;
    for (size_t k = 0; k < lists.size(); ++k)
        if (values[k].first && values[k].second == reference)
            referenceList = k;
    for (size_t k = 0; k < lists.size(); ++k) {
        if (k == referenceList)
            continue;
        bool matched = false;
        for (qsizetype i = positions[k]; i < lists[k].size(); ++i) {
            double v = 0;
            if (!ReadAbscissa(lists[k][i], v))
                break;
            if (std::fabs(v - reference) <= kSameAbscissa) {
                positions[k] = i;
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    return true;
}
} // namespace

QStringList MergeExportLines(const std::vector<QStringList>& lists)
{
    QStringList result;
    if (lists.empty())
        return result;
    qsizetype shortest = std::numeric_limits<qsizetype>::max();
    bool sameLength = true;
    for (const QStringList& list : lists) {
        shortest = std::min(shortest, list.size());
        sameLength = sameLength && list.size() == lists[0].size();
    }
    std::vector<qsizetype> positions(lists.size(), 0);
    if (sameLength) {
        for (qsizetype j = 0; j < shortest; ++j) {
            std::fill(positions.begin(), positions.end(), j);
            result.append(JoinLine(lists, positions));
        }
        return result;
    }
    for (qsizetype l = 0; l < shortest; ++l) {
        // A list whose matches ran to its last line has nothing left to pair: the lines after it
        // could only be joined with lines beyond its end.
        bool runOut = false;
        for (size_t k = 0; k < lists.size(); ++k)
            runOut = runOut || positions[k] >= lists[k].size();
        if (runOut)
            break;
        if (l > 0 && !MatchAbscissa(lists, l, positions))
            continue;
        result.append(JoinLine(lists, positions));
        for (qsizetype& p : positions)
            ++p;
    }
    return result;
}

QStringList ExportDependencyPlot(IDependencyTemplate& plot)
{
    const auto& series = plot.Plot().seriesList();
    QStringList result;
    QString header = plot.Plot().bottomAxis().caption();
    for (const auto& line : series)
        header += u'\t' + plot.GetSeriesCaption(line.get());
    result.append(header);
    if (series.empty())
        return result;
    int points = std::numeric_limits<int>::max();
    for (const auto& line : series)
        points = std::min(points, line->count());
    for (int j = 0; j < points; ++j) {
        QString text = FormatFloat(QStringLiteral("0.000"), series.front()->x(j));
        for (const auto& line : series)
            text += u'\t' + FormatFloat(QStringLiteral("0.000"), plot.GetSeriesValue(line.get(), j));
        result.append(text);
    }
    return result;
}
