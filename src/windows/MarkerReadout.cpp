/*
 * Turns a curve's points and marker positions into indices, areas, texts and export rows, with no
 * widget involved. The search and the sum read points through tSeriesView, and a chart series
 * reaches the search wrapped in a tChartSeriesView. An index found here can serve as a marker's
 * Tag, which SelectExportRows reads back as one end of the exported range.
 */
#include "windows/MarkerReadout.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"

#include <algorithm>
#include <limits>

// FSeries is a reference, so the chart series must outlive the view.
int tChartSeriesView::Count() const { return FSeries.count(); }
double tChartSeriesView::X(int index) const { return FSeries.x(index); }
double tChartSeriesView::Y(int index) const { return FSeries.y(index); }
int tChartSeriesView::Tag() const { return FSeries.tag(); }

std::optional<int> NearestIndex(const tSeriesView& series, double x, const tNearestOptions& options)
{
    int count = series.Count();
    // Limit can only shorten the search: 50 on a curve of 20 points leaves 20, so no index past
    // the end is read.
    if (options.Limit)
        count = std::min(count, *options.Limit);
    std::optional<int> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int k = 0; k < count; ++k) {
        const double dx = series.X(k) - x;
        double distance = dx * dx;
        if (options.Y) {
            const double dy = series.Y(k) - *options.Y;
            distance += dy * dy;
        }
        // A point with a non-finite coordinate is never nearer than a real one, but a curve of
        // nothing else still gives its first point.
        if (!best || distance < bestDistance) {
            // The strict comparison keeps the earlier of two equals: for x = 1.5 and points at 1
            // and 2, both squares are 0.25 and the point at 1 stays.
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

double TrapezoidSum(const tSeriesView& series, int From, int To)
{
    // From = 7 and To = -2 on 5 points become first 0 and last 4. An empty curve gives last = -1,
    // so the loop does not run.
    const int first = std::max(0, std::min(From, To));
    const int last = std::min(std::max(From, To), series.Count() - 1);
    double sum = 0;
    for (int i = first; i < last; ++i)
        sum += (series.X(i + 1) - series.X(i)) * 0.5 * (series.Y(i + 1) + series.Y(i));
    return sum;
}

std::optional<int> NearestIndex(const chart::Series& series, double x, const tNearestOptions& options)
{
    return NearestIndex(tChartSeriesView(series), x, options);
}

QString tReadout::fx(double v) const { return FormatFloat(FormatX, v); }
QString tReadout::fy(double v) const { return FormatFloat(FormatY, v); }

QString tReadout::PointText(double x, double y, double staticPosition) const
{
    return YCaption + QStringLiteral(" = ") + fy(y) + QStringLiteral("\r\n") + XCaption + QStringLiteral(" = ") + fx(x)
        + QStringLiteral("\r\nd") + XCaption + QStringLiteral(" = ") + fx(x - staticPosition);
}

QString tReadout::DifferenceText(double linePosition, double staticPosition) const
{
    // The sign is kept: the difference is negative while the moving marker has the smaller
    // position.
    return QLatin1Char(' ') + XCaption + QStringLiteral(" = ") + fx(linePosition - staticPosition);
}

QString tReadout::StatusText(double y) const { return YCaption + QStringLiteral(" = ") + fy(y); }

QString tReadout::LevelDifferenceText(double difference) const
{
    return QStringLiteral(" d") + YCaption + QStringLiteral(" = ") + fy(difference);
}

QString tReadout::LevelText(double y) const { return QLatin1Char(' ') + YCaption + QStringLiteral(" = ") + fy(y); }

std::vector<int> SelectExportRows(std::vector<int>& Marked, const tMarkerValue& Static, const tMarkerValue& Line,
                                  int Count, bool Dedup)
{
    std::vector<int> rows;
    const auto inRange = [Count](int i) { return i >= 0 && i < Count; };
    // Marked points outrank the markers: if all of them are out of range the result is empty, not
    // the marker range.
    if (!Marked.empty()) {
        std::sort(Marked.begin(), Marked.end());
        for (size_t k = 0; k < Marked.size(); ++k) {
            // Comparing neighbours is enough because the list has just been sorted.
            if (Dedup && k > 0 && Marked[k] == Marked[k - 1])
                continue;
            if (inRange(Marked[k]))
                rows.push_back(Marked[k]);
        }
        return rows;
    }
    const int a = Static.Visible ? Static.Tag : 0;
    const int b = Line.Visible ? Line.Tag : Count - 1;
    // Static at 7 and moving at 3 with Count 6 export 3, 4 and 5. With both hidden on an empty
    // curve, b is -1 and nothing is exported.
    const int low = std::min(a, b);
    if (low < 0)
        return rows;
    for (int i = low; i <= std::min(std::max(a, b), Count - 1); ++i)
        rows.push_back(i);
    return rows;
}
