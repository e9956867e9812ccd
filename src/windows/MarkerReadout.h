#pragma once
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

namespace chart {
class Series;
}

// Read-only access to a curve's points and channel number (its Tag), so the marker arithmetic
// runs on a chart series as well as on plain vectors (tests, windows that keep their own data).
class tSeriesView {
public:
    virtual ~tSeriesView() = default;
    virtual int Count() const = 0;
    virtual double X(int index) const = 0;
    virtual double Y(int index) const = 0;
    virtual int Tag() const = 0;
    bool Contains(int index) const { return index >= 0 && index < Count(); }
};

// A chart series as a tSeriesView.
class tChartSeriesView : public tSeriesView {
public:
    explicit tChartSeriesView(const chart::Series& series) : FSeries(series) {}
    int Count() const override;
    double X(int index) const override;
    double Y(int index) const override;
    int Tag() const override;

private:
    const chart::Series& FSeries;
};

// Points held in two vectors (X and Y of equal length; the shorter one decides the count).
class tVectorSeriesView : public tSeriesView {
public:
    tVectorSeriesView(std::vector<double> xs, std::vector<double> ys, int tag = 0)
        : FX(std::move(xs)), FY(std::move(ys)), FTag(tag)
    {
    }
    int Count() const override { return int(std::min(FX.size(), FY.size())); }
    double X(int index) const override { return FX.at(size_t(index)); }
    double Y(int index) const override { return FY.at(size_t(index)); }
    int Tag() const override { return FTag; }

private:
    std::vector<double> FX, FY;
    int FTag;
};

// How NearestIndex measures: by X alone (the default), or by the distance in the plane to
// (x, Y); and over the whole curve or only the indices below Limit.
struct tNearestOptions {
    std::optional<double> Y;
    std::optional<int> Limit;
};

// The index of the point nearest to x: the smallest squared distance, searched from index 0 up,
// the first of equal distances winning. None for a curve without points (or a Limit of 0).
std::optional<int> NearestIndex(const tSeriesView& series, double x, const tNearestOptions& options = {});
std::optional<int> NearestIndex(const chart::Series& series, double x, const tNearestOptions& options = {});

// The area under a curve between two of its points by trapezoids: the sum over i = From .. To - 1
// of (x[i+1] - x[i]) * 0.5 * (y[i+1] + y[i]), the ends taken in either order. Only points the
// curve holds take part: a curve that ends before To is summed up to its last point, and nothing
// past it is read; 0 when fewer than two points lie in the interval.
double TrapezoidSum(const tSeriesView& series, int From, int To);

// A marker as the read-out sees it: the point index it stands on, its position on its axis and
// whether it is shown.
struct tMarkerValue {
    int Tag = 0;
    double Position = 0;
    bool Visible = true;
};

// The read-out texts of a chart's markers. XC and YC are the axis captions, the formats the
// window's FormatFloat patterns for X and Y.
struct tReadout {
    QString XCaption, YCaption;
    QString FormatX, FormatY;

    QString fx(double v) const;
    QString fy(double v) const;
    // YC = y CR LF XC = x CR LF dXC = x - static.
    QString PointText(double x, double y, double staticPosition) const;
    // " XC = line - static": the distance between the two vertical markers.
    QString DifferenceText(double linePosition, double staticPosition) const;
    // "YC = y", for the status bar.
    QString StatusText(double y) const;
    // The horizontal markers: " dYC = difference", or " YC = y" while the other one is hidden.
    QString LevelDifferenceText(double difference) const;
    QString LevelText(double y) const;

    // Several curves: one item per curve, lines in the label, tabs in the status bar.
    static QString JoinLabel(const QStringList& items) { return items.join(QStringLiteral("\r\n")); }
    static QString JoinStatus(const QStringList& items) { return items.join(QLatin1Char('\t')); }
};

// The point indices a window exports: the marked points sorted ascending (Marked itself is
// sorted, as the window's list is), repeats kept unless Dedup; with none marked, the indices from
// the static marker (0 when hidden) to the moving marker (the last point when hidden), lower end
// first - none when the lower end is negative. Indices outside 0..Count-1 are left out.
std::vector<int> SelectExportRows(std::vector<int>& Marked, const tMarkerValue& Static, const tMarkerValue& Line,
                                  int Count, bool Dedup = false);
