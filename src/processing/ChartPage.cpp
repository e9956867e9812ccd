/*
 * Assembles a chart page: a tool bar, a plot with two series and six markers, and two hidden value
 * lists, put into the tab widget as one tab. The widgets hang below the page widget while the
 * returned record holds plain pointers, so the record must not be used once the page widget is
 * gone. A further page can then take its look from a finished one, and a scoped lock brackets
 * refilling the series.
 */
#include "processing/ChartPage.h"

#include "platform/Action.h"
#include "platform/ActionList.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Plot.h"
#include "processing/ToolBar.h"
#include "windows/CloneComponent.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString Named(const char* prefix, int index)
{
    return QLatin1String(prefix) + QString::number(index);
}

// Create stores the address of the returned marker, so it relies on the plot keeping that object
// in place while further markers are added.
chart::LineMarker& AddMarker(chart::Plot& plot, const QString& name, chart::Orientation orientation, const QColor& colour,
                          Qt::PenStyle style, double position)
{
    chart::LineMarker& marker = plot.addMarker(name, orientation, chart::MarkerRole::Moving);
    marker.setPen(QPen(colour, 2, style));
    marker.setDrawnAfterSeries(true);
    marker.setPosition(position);
    return marker;
}

void SetUpAxis(chart::Axis& axis, const QString& caption, const QString& format, double low, double high)
{
    axis.setCaption(caption);
    axis.setLabelFormat(format);
    axis.setTickCount(11);
    axis.setMinMax(low, high);
}

} // namespace

// `index` goes into the record and the object names, while `position` only decides where the tab
// lands, so the two may differ. The caller owns the record, not the widgets.
std::unique_ptr<tChartPage> tChartPage::Create(int index, QTabWidget& pages, int position, tActionList& actions)
{
    auto page = std::make_unique<tChartPage>();
    page->Index = index;
    page->Page = new QWidget(&pages);
    page->Page->setObjectName(index == 0 ? QStringLiteral("tsChart") : Named("tsChart", index));
    auto* layout = new QVBoxLayout(page->Page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QWidget* bar = page->tlbChart = NewToolBar(page->Page, Named("tlbChart", index));
    // The cast is unchecked: it relies on NewToolBar having given the bar a QHBoxLayout.
    auto* barLayout = static_cast<QHBoxLayout*>(bar->layout());
    page->FuncType = new QComboBox(bar);
    page->FuncType->setObjectName(Named("FuncType", index));
    page->FuncType->setEditable(false);
    page->FuncType->setMinimumContentsLength(16);
    page->FuncType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    barLayout->addWidget(page->FuncType);
    AddToolSeparator(bar, QStringLiteral("tbChartSeparator0"));
    // Button names carry no page suffix and repeat on every page, so a search must start from one
    // page's tool bar, as Button() does. The actions are shared by the pages too.
    AddToolButton(bar, QStringLiteral("tbChartCalcCoeff"), actions.Find(QStringLiteral("acChartCalcCoeff")));
    AddToolButton(bar, QStringLiteral("tbChartCalcSum"), actions.Find(QStringLiteral("acChartCalcSum")));
    AddToolButton(bar, QStringLiteral("tbChartExportPicture"), actions.Find(QStringLiteral("acChartExportPicture")));
    AddToolSeparator(bar, QStringLiteral("tbChartSeparator1"));
    AddToolButton(bar, QStringLiteral("tbChartAddStat"), actions.Find(QStringLiteral("acChartAddStat")));
    AddToolSeparator(bar, QStringLiteral("tbChartSeparator2"));
    // This button gets no shared action, so its checked state belongs to this page alone; its text
    // and tips therefore have to be set by hand.
    QToolButton* interval = AddToolButton(bar, QStringLiteral("tbChartInterval"), nullptr);
    interval->setText(QStringLiteral("&Интервал..."));
    interval->setToolTip(QStringLiteral("Выбор интервала для аппроксимации"));
    interval->setStatusTip(interval->toolTip());
    interval->setCheckable(true);
    AddToolSeparator(bar, QStringLiteral("tbChartSeparator3"));
    AddToolButton(bar, QStringLiteral("tbChartX"), actions.Find(QStringLiteral("acChartX")));
    AddToolButton(bar, QStringLiteral("tbChartY"), actions.Find(QStringLiteral("acChartY")));
    page->lbDelta = new QLabel(bar);
    page->lbDelta->setObjectName(Named("lbDelta", index));
    page->lbDelta->hide();
    barLayout->addWidget(page->lbDelta);
    // The stretch takes the spare width, which keeps the tools packed to the left.
    barLayout->addStretch(1);
    layout->addWidget(bar);

    chart::Plot* plot = page->Plot = new chart::Plot(page->Page);
    plot->setObjectName(Named("Plot", index));
    SetUpAxis(plot->leftAxis(), QStringLiteral("Y"), QStringLiteral("###0.##"), 0, 10);
    SetUpAxis(plot->bottomAxis(), QStringLiteral("X"), QStringLiteral("###0.###"), -10, 10);
    plot->topAxis().setVisible(false);
    plot->rightAxis().setVisible(false);
    // Only the plot has a stretch factor, so it takes the extra height when the page grows.
    layout->addWidget(plot, 1);

    // `Ordered` keeps the points in the order they are added. BuildChartPoints hands a sorted
    // series over in descending X, which breaks the ascending keys of a `Time` series.
    page->Points = &plot->addSeries(Named("Points", index), chart::SeriesKind::Ordered);
    page->Points->setLegend(QStringLiteral("Данные"));
    // The series starts as bare marks; the line pen set below matters for the line only once it is
    // made visible.
    page->Points->setLineVisible(false);
    page->Points->setPointsVisible(true);
    page->Points->setPointShape(chart::PointShape::Ellipse);
    page->Points->setPointPen(QPen(Qt::red));
    page->Points->setPointBrush(QBrush(Qt::red));
    page->Points->setPen(QPen(Qt::red));
    page->Line = &plot->addSeries(Named("Line", index), chart::SeriesKind::Ordered);
    page->Line->setLegend(QStringLiteral("График"));
    page->Line->setPen(QPen(Qt::green, 2));
    page->Line->setPointsVisible(false);

    using chart::Orientation;
    page->vMarker = &AddMarker(*plot, Named("vMarker", index), Orientation::Vertical, Qt::blue, Qt::SolidLine, 1);
    page->hMarker = &AddMarker(*plot, Named("hMarker", index), Orientation::Horizontal, Qt::blue, Qt::SolidLine, 2);
    page->bMarker = &AddMarker(*plot, Named("bMarker", index), Orientation::Vertical, Qt::magenta, Qt::DotLine, 0);
    page->eMarker = &AddMarker(*plot, Named("eMarker", index), Orientation::Vertical, Qt::magenta, Qt::DotLine, 0);
    // The axes through the origin: the X axis is a horizontal line at Y = 0, the Y axis a vertical
    // one at X = 0.
    page->XAxis = &AddMarker(*plot, Named("XAxis", index), Orientation::Horizontal, Qt::black, Qt::SolidLine, 0);
    page->YAxis = &AddMarker(*plot, Named("YAxis", index), Orientation::Vertical, Qt::black, Qt::SolidLine, 0);
    // The cross-hair and the interval show once the user clicks into the plot.
    for (chart::LineMarker* marker : {page->vMarker, page->hMarker, page->bMarker, page->eMarker})
        marker->setVisible(false);
    // AddMarker gives a pen 2 wide; the two axis lines are thinned to 1 here.
    page->XAxis->setPen(QPen(Qt::black, 1));
    page->YAxis->setPen(QPen(Qt::black, 1));
    page->XAxis->setVisible(false);
    page->YAxis->setVisible(false);

    // Neither holder is put into the layout. Unless hidden explicitly, they would appear over the
    // page's top left corner when the page is shown.
    page->CoeffHolder = new tValueListEditor(page->Page);
    page->CoeffHolder->setObjectName(Named("CoeffHolder", index));
    page->CoeffHolder->hide();
    page->FuncHolder = new tValueListEditor(page->Page);
    page->FuncHolder->setObjectName(Named("FuncHolder", index));
    page->FuncHolder->hide();

    // Inserted last, because the first tab of an empty QTabWidget becomes current at once and
    // whatever reacts to that should find the widgets complete. A position out of range appends
    // the tab.
    pages.insertTab(position, page->Page, QStringLiteral("График"));
    return page;
}

// Both pages must have come from Create, since the pointers are used unchecked. Of the axes only
// the label formats are taken over here; captions and limits are not touched.
void tChartPage::CopyLookFrom(const tChartPage& first)
{
    for (chart::AxisId id : {chart::AxisId::Left, chart::AxisId::Bottom})
        Plot->axis(id).setLabelFormat(first.Plot->axis(id).labelFormat());
    CloneComponent(*first.Points, *Points);
    CloneComponent(*first.Line, *Line);
    const std::pair<const chart::LineMarker*, chart::LineMarker*> markers[] = {
        {first.vMarker, vMarker}, {first.hMarker, hMarker}, {first.bMarker, bMarker},
        {first.eMarker, eMarker}, {first.XAxis, XAxis},     {first.YAxis, YAxis},
    };
    for (const auto& [source, target] : markers) {
        CloneComponent(*source, *target);
        // Set after the clone, so the marker ends up attached whatever state the copy left it in.
        target->setAttached(true);
    }
}

// Looks only at the bar's direct children, and as QWidget, so that separators are found as well as
// buttons. A record not yet filled by Create gives null.
QWidget* tChartPage::Button(const QString& name) const
{
    return tlbChart ? tlbChart->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

QToolButton* tChartPage::IntervalButton() const
{
    return tlbChart ? tlbChart->findChild<QToolButton*>(QStringLiteral("tbChartInterval"), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

// The pointers are copied because the initializer list's own array does not outlive the call. They
// must be non-null, and the series must outlive the lock.
tSeriesLock::tSeriesLock(std::initializer_list<chart::Series*> series) : FSeries(series)
{
    for (chart::Series* s : FSeries)
        s->setLockInvalidate(true);
}

// Locks nest by count: with two guards on one series the count goes 2, 1, 0, and only the step to
// 0 asks for the replot.
tSeriesLock::~tSeriesLock()
{
    for (chart::Series* s : FSeries)
        s->setLockInvalidate(false);
}
