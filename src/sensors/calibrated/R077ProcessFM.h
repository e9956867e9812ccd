#pragma once
#include <QDialog>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTabWidget;
class QToolBar;
class QWidget;
class tAction;
class tActionList;
class tDataGrid;
class tMemTable;
namespace chart {
class LineMarker;
class Plot;
class Series;
} // namespace chart

// The distribution of a pulse counter's counts: each distinct count, how often it came and its
// share in per cent, and the bars of those shares. Pure: the processing window applies it.
struct tCountDistribution {
    struct tRow {
        int N = 0;          // the count
        int Count = 0;      // how many periods (or groups) had it
        double Percent = 0; // their share of all
    };
    std::vector<tRow> Rows;                     // ascending by count
    std::vector<std::pair<double, double>> Bars; // (count + 0.5, share): a bar over count..count + 1
    double Mean = 0;                            // the mean count
};

// The distribution of the counts in the counter's export lines (a header, then "group<TAB>count"
// lines); a count that is no integer is taken as -1. Nothing without a data line.
std::optional<tCountDistribution> CountDistribution(const QStringList& Lines);

// The ends of the two count axes: both show the same number of single periods, m, although the
// counts of each histogram were summed over its multiplier k. e0 and e1 are the right edges of
// the largest bars (0 for none); m is the smallest whole number that takes both in, and at least
// 1, so a chart of zero counts still has a span.
struct tDistributionAxes {
    double BottomMax = 1;
    int BottomTicks = 2;
    double TopMax = 1;
    int TopTicks = 2;
};
tDistributionAxes DistributionAxes(double e0, int k0, double e1, int k1);

// The pulse counter's processing window "Обработка": the table of the distribution of its counts
// and a chart of their shares. Builds go alternately to the histogram on the bottom axis (hist0)
// and the one on the top axis (hist1), so two distributions can be compared; each histogram's Tag
// is the multiplier k its counts were summed over, and a marker stands at each one's mean.
class TfmR077Process : public QDialog {
    Q_OBJECT
public:
    explicit TfmR077Process(QWidget* owner);
    ~TfmR077Process() override;

    // Fills the table and the next histogram from the counter's export lines; a list without a
    // data line changes nothing.
    void BuildDistribution(const QStringList& Lines);
    // The histogram the next build fills.
    chart::Series* CurrentHistogram() const { return FCurrentHistogram; }
    // Empties both histograms (a new run of the counter).
    void ClearHistograms();

    QTabWidget* pcProcess = nullptr;
    QWidget* tsTable = nullptr;
    QWidget* tsChart = nullptr;
    QToolBar* tlbTable = nullptr;
    tDataGrid* dbgeTable = nullptr;
    chart::Plot* Plot0 = nullptr;
    chart::Series* hist0 = nullptr;
    chart::Series* hist1 = nullptr;
    chart::LineMarker* lm0 = nullptr;
    chart::LineMarker* lm1 = nullptr;
    tActionList* alProcess = nullptr;
    tAction* acTableExportTable = nullptr;
    tAction* acTableExportPicture = nullptr;

    tMemTable& jvmdTable() const { return *FTable; }

protected:
    virtual void acTableExportTableExecute(QObject* Sender);
    virtual void acTableExportPictureExecute(QObject* Sender);

private:
    void BuildTablePage();
    void BuildChartPage();

    std::unique_ptr<tMemTable> FTable;
    chart::Series* FCurrentHistogram = nullptr;
};
