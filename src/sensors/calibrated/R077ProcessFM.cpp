/*
 * Turns exported count lines into a frequency table and two overlaid histograms that can be
 * compared although their counts were summed over different group sizes. BuildDistribution gets
 * rows, bars and mean from CountDistribution, fills the table and the current histogram, rescales
 * both horizontal axes through DistributionAxes and then switches to the other histogram. Each
 * histogram has its own axis and mean marker, and its tag holds its group size, which the caller
 * sets before the build. The export commands save the table or the plot's image.
 */
#include "sensors/calibrated/R077ProcessFM.h"
#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/DataGrid.h"
#include "platform/MemTable.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"
#include "windows/BitmapFile.h"
#include "windows/LegendBox.h"

#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

// The first line is a heading, so fewer than two lines give no result. For the counts 5, 7 and 5
// the rows are 5 (twice, 66.7 %) and 7 (once, 33.3 %), the bars stand at 5.5 and 7.5, and the mean
// is 17 / 3, about 5.67.
std::optional<tCountDistribution> CountDistribution(const QStringList& Lines)
{
    if (Lines.size() < 2)
        return std::nullopt;
    // The map keeps its keys sorted, which puts the rows and bars in ascending order of count.
    std::map<int, int> occurrences;
    double sum = 0;
    for (qsizetype i = 1; i < Lines.size(); ++i) {
        QString line = Lines[i];
        ExtractToken(line, QLatin1Char('\t'), true); // the group number
        // Text that is not a whole number is gathered under -1. It still enters the total and the
        // mean, so the shares keep adding up to 100 %.
        bool ok = false;
        int value = line.toInt(&ok);
        if (!ok)
            value = -1;
        ++occurrences[value];
        sum += value;
    }
    const double total = double(Lines.size() - 1);
    tCountDistribution d;
    for (const auto& [value, n] : occurrences) {
        const double percent = n * 100.0 / total;
        d.Rows.push_back({value, n, percent});
        // The half shift makes a bar one unit wide cover the span from its value to the next: the
        // bar for 5 reaches from 5 to 6.
        d.Bars.emplace_back(value + 0.5, percent);
    }
    d.Mean = sum / total;
    return d;
}

// Both axes cover the same number of periods, so a count on one lies level with the proportional
// count on the other. With edges 12 and 45 and group sizes 1 and 4, the larger of 12 and 11.25 is
// 12, so the bottom axis ends at 12 and the top one at 48.
tDistributionAxes DistributionAxes(double e0, int k0, double e1, int k1)
{
    // Keeps the divisions below away from zero.
    k0 = std::max(k0, 1);
    k1 = std::max(k1, 1);
    // The axes reach at least to the edge of the largest bar, so it and a mean on it stay in
    // sight; zero counts would leave no span at all: the axes keep one period.
    const double m = std::max(1.0, std::ceil(std::max(e0 / k0, e1 / k1)));
    tDistributionAxes axes;
    axes.BottomMax = m * k0;
    // One tick for each whole count, zero included: an axis up to 12 gets 13 ticks.
    axes.BottomTicks = int(axes.BottomMax) + 1;
    axes.TopMax = m * k1;
    axes.TopTicks = int(axes.TopMax) + 1;
    return axes;
}

namespace {

// The right edge of a histogram's largest bar (a bar is one count wide, centred on its
// position), 0 for an empty one.
double LargestBarEdge(const chart::Series& hist)
{
    // A bar for the value 11 is centred on 11.5, so its right edge is 12.
    double low = 0, high = 0;
    return hist.dataRange(true, low, high) ? high + 0.5 : 0.0;
}

chart::Series& MakeHistogram(chart::Plot& plot, const char* name, chart::AxisId xAxis, const QColor& colour)
{
    chart::Series& hist = plot.addSeries(QLatin1String(name), chart::SeriesKind::Bars);
    hist.setXAxis(xAxis);
    hist.setPen(QPen(colour, 1));
    hist.setBarWidth(1.0);
    // A group size of 1 until the caller sets another; DistributionAxes reads both tags on each
    // build, including that of a histogram not yet filled.
    hist.setTag(1);
    return hist;
}

chart::LineMarker& MakeMeanMarker(chart::Plot& plot, const char* name, chart::AxisId axis, const QColor& colour)
{
    chart::LineMarker& marker = plot.addMarker(QLatin1String(name), chart::Orientation::Vertical, chart::MarkerRole::Static);
    marker.setAxis(axis);
    marker.setPen(QPen(colour, 2));
    marker.setDrawnAfterSeries(false);
    marker.setVisible(false); // until its histogram's first build
    return marker;
}

} // namespace

TfmR077Process::TfmR077Process(QWidget* owner) : QDialog(owner), FTable(std::make_unique<tMemTable>())
{
    setObjectName(QStringLiteral("fmR077Process"));
    setWindowTitle(QStringLiteral("Обработка"));
    resize(640, 480);

    // The actions must exist before BuildTablePage, which puts them on its tool bar.
    alProcess = new tActionList(this, QStringLiteral("alProcess"));
    acTableExportTable = alProcess->Add(QStringLiteral("acTableExportTable"), QStringLiteral("Экспорт &таблицы"),
                                        QStringLiteral("Экспортировать данные в Excel"));
    acTableExportTable->OnExecute = [this](QObject* sender) { acTableExportTableExecute(sender); };
    acTableExportPicture = alProcess->Add(QStringLiteral("acTableExportPicture"), QStringLiteral("Экспорт &изображения"),
                                          QStringLiteral("Экспортировать данные как изображение"));
    acTableExportPicture->OnExecute = [this](QObject* sender) { acTableExportPictureExecute(sender); };

    pcProcess = new QTabWidget(this);
    pcProcess->setObjectName(QStringLiteral("pcProcess"));
    pcProcess->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcProcess);
    BuildTablePage();
    BuildChartPage();
    // Has to follow BuildChartPage, which creates hist0. The first build therefore goes to the red
    // histogram.
    FCurrentHistogram = hist0;
}

// Defined here, where the included header makes tMemTable a complete type, as the unique_ptr needs
// in order to delete it.
TfmR077Process::~TfmR077Process() = default;

void TfmR077Process::BuildTablePage()
{
    tsTable = new QWidget;
    tsTable->setObjectName(QStringLiteral("tsTable"));
    pcProcess->addTab(tsTable, QStringLiteral("Таблица"));
    auto* page = new QVBoxLayout(tsTable);
    page->setContentsMargins(0, 0, 0, 0);

    tlbTable = new QToolBar(tsTable);
    tlbTable->setObjectName(QStringLiteral("tlbTable"));
    tlbTable->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tlbTable->addAction(acTableExportPicture);
    tlbTable->addAction(acTableExportTable);
    page->addWidget(tlbTable);

    // BuildDistribution finds the fields by these names, so a name changed here must change there
    // too. All fields are added before the table is opened.
    tField& n = FTable->AddField(QStringLiteral("N"), tFieldType::Integer);
    n.DisplayLabel = QStringLiteral("Число отсчетов");
    tField& count = FTable->AddField(QStringLiteral("Count"), tFieldType::Integer);
    count.DisplayLabel = QStringLiteral("Количество измерений");
    tField& percent = FTable->AddField(QStringLiteral("Percent"), tFieldType::Float);
    percent.DisplayLabel = QStringLiteral("Доля измерений, %");
    percent.DisplayFormat = QStringLiteral("0.00");
    FTable->Open();

    dbgeTable = new tDataGrid(tsTable);
    dbgeTable->setObjectName(QStringLiteral("dbgeTable"));
    dbgeTable->SetDataSet(FTable.get());
    dbgeTable->SetReadOnly(true);
    dbgeTable->SetAutoFitColWidths(true);
    page->addWidget(dbgeTable, 1);
}

void TfmR077Process::BuildChartPage()
{
    tsChart = new QWidget;
    tsChart->setObjectName(QStringLiteral("tsChart"));
    pcProcess->addTab(tsChart, QStringLiteral("График"));
    auto* page = new QVBoxLayout(tsChart);
    page->setContentsMargins(0, 0, 0, 0);

    Plot0 = new chart::Plot(tsChart);
    Plot0->setObjectName(QStringLiteral("Plot0"));
    Plot0->setPan(chart::ZoomPan::None);
    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(QStringLiteral("Доля измерений, %"));
    // Shares are percentages, so this axis stays fixed at 0 to 100 with a tick every 10, while the
    // horizontal ones are rescaled on each build.
    left.setMinMax(0, 100);
    left.setTickCount(11);
    for (chart::Axis* axis : {&Plot0->bottomAxis(), &Plot0->topAxis()}) {
        axis->setCaption(QStringLiteral("Число отсчетов"));
        // The lower end stays at 0 from here on, as BuildDistribution changes only the maximum and
        // the ticks.
        axis->setMinMax(0, 10);
        axis->setTickCount(11);
        axis->setLabelFormat(QStringLiteral("###0.###"));
        axis->setVisible(true);
    }
    // The second histogram is drawn over the first: a little see-through, both stay readable.
    hist0 = &MakeHistogram(*Plot0, "hist0", chart::AxisId::Bottom, QColor(255, 0, 0, 170));
    hist1 = &MakeHistogram(*Plot0, "hist1", chart::AxisId::Top, QColor(0, 0, 255, 130));
    lm0 = &MakeMeanMarker(*Plot0, "lm0", chart::AxisId::Bottom, QColor(128, 0, 0));
    lm1 = &MakeMeanMarker(*Plot0, "lm1", chart::AxisId::Top, QColor(0, 0, 128));
    Plot0->setOnDrawEnd([this](QPainter& painter, QRect field) { DrawLegendBox(*Plot0, painter, field); }, true);
    page->addWidget(Plot0, 1);
}

void TfmR077Process::BuildDistribution(const QStringList& Lines)
{
    // With no group to show, the table, the bars and the choice of the next histogram stay as they
    // are.
    const std::optional<tCountDistribution> d = CountDistribution(Lines);
    if (!d)
        return;
    FTable->Close();
    FTable->Open();
    chart::Series& hist = *FCurrentHistogram;
    hist.clear();
    // Holds back repainting while the bars are added one by one; the matching call with false must
    // follow, or the plot would not show them.
    hist.setLockInvalidate(true);
    for (const tCountDistribution::tRow& row : d->Rows) {
        FTable->Append();
        FTable->FieldByName(QStringLiteral("N")).SetAsInteger(row.N);
        FTable->FieldByName(QStringLiteral("Count")).SetAsInteger(row.Count);
        FTable->FieldByName(QStringLiteral("Percent")).SetAsFloat(row.Percent);
        FTable->Post();
    }
    for (const auto& [x, share] : d->Bars)
        hist.addXY(x, share);
    hist.setLockInvalidate(false);

    // Measured after the new bars are in, and over both histograms, since a new build on one can
    // change the scale of the other. An empty histogram has edge 0 and does not stretch the axes.
    const tDistributionAxes axes = DistributionAxes(LargestBarEdge(*hist0), hist0->tag(), LargestBarEdge(*hist1), hist1->tag());
    Plot0->bottomAxis().setMax(axes.BottomMax);
    Plot0->bottomAxis().setTickCount(axes.BottomTicks);
    Plot0->topAxis().setMax(axes.TopMax);
    Plot0->topAxis().setTickCount(axes.TopTicks);

    chart::LineMarker& mean = &hist == hist0 ? *lm0 : *lm1;
    // The marker gets the same half shift as the bars, and the legend takes it off again: a mean
    // of 5.67 stands at 6.17 and is shown as 5.7.
    mean.setPosition(d->Mean + 0.5);
    mean.setVisible(true);
    hist.setLegend(QStringLiteral("Среднее = ") + FormatFloat(QStringLiteral("0.0"), mean.position() - 0.5));
    // Builds alternate, so two results stay side by side and a third replaces the older one.
    FCurrentHistogram = &hist == hist0 ? hist1 : hist0;
}

void TfmR077Process::ClearHistograms()
{
    // The bars go from both histograms, but FCurrentHistogram is kept, so the next build fills
    // whichever one was due.
    hist0->clear();
    hist1->clear();
}

void TfmR077Process::acTableExportTableExecute(QObject*)
{
    // Starts from the text file options and replaces the filter, because the rows are written as
    // text under an .xls name.
    tFileDialogOptions options = TextSaveOptions();
    options.Filter = QStringLiteral("Файлы Microsoft Excel (*.xls)|*.xls|Все файлы (*.*)|*.*");
    const std::optional<QString> path = Prompts().SaveFile(options);
    if (!path)
        return;
    // The grid writes to the path handed to the callback, not to the chosen one directly, so
    // WriteWholeFile decides where the data goes first.
    WriteWholeFile(*path, [this](const QString& p) { dbgeTable->ExportToText(p); });
}

void TfmR077Process::acTableExportPictureExecute(QObject*)
{
    const std::optional<QString> path = Prompts().SaveFile(BitmapSaveOptions());
    if (!path)
        return;
    // The image is taken only after a file is chosen, so a cancelled dialog costs no rendering.
    SaveBitmapFile(*path, Plot0->grabImage(), QStringLiteral("Не удалось создать изображение графика."));
}
