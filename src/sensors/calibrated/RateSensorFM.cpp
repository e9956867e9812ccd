/*
 * Shows a measured signal with a second chart below it for the rate derived from it, both set up
 * from a table. In a run AddValues appends a block to Line0 and calls Detect, which feeds the
 * whole line to FDetector and puts the rates it finds on Line1 and its messages in the log. Line1,
 * its markers and the detector describe the same run, so OnStart resets them together. Clicks on
 * either chart look up the nearest point and read it out through that chart's own pair of markers,
 * while the status panels show the latest or the clicked value.
 */
#include "sensors/calibrated/RateSensorFM.h"
#include "platform/ReadoutLabel.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "services/LogFile.h"
#include "windows/CalibrationSession.h"
#include "windows/MarkerReadout.h"
#include "windows/MarkerSet.h"

#include <QComboBox>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// cbInterpol's item whose raw codes the window converts with its copy of the table.
constexpr int kCalibratedItem = 3;

void SetUpAxis(chart::Axis& axis, const QString& caption, int ticks)
{
    axis.setCaption(caption);
    axis.setTickCount(ticks);
    axis.setLabelFormat(QStringLiteral("###0.##"));
    axis.setGridVisible(true);
    // A pen of width 0 is cosmetic in Qt: one pixel wide at any scale.
    axis.setGridPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
}
} // namespace

TfmRateSensor::TfmRateSensor(IMainServices* mainServices, const tRateWindowTable& Table, QWidget* parent)
    : TfmCalibratedSensor(mainServices, parent), FTable(Table), FDetector(Table.Rule)
{
    setObjectName(QLatin1String(Table.Name));
    chart::Axis& left = Plot0->leftAxis();
    left.setCaption(QString::fromUtf8(Table.SignalCaption));
    left.setTickCount(Table.SignalTicks);
    // The limits go into the fields as well as onto the axis, because the range answers later pass
    // the fields to SetYRange.
    FMinY = Table.SignalMin;
    FMaxY = Table.SignalMax;
    left.setMinMax(FMinY, FMaxY);
    BuildRateChart();
}

// Called once, at the end of the constructor, when FTable is set and the base has made Plot0,
// which moves from the window's layout into the splitter here.
void TfmRateSensor::BuildRateChart()
{
    Plot1 = new chart::Plot(this);
    Plot1->setObjectName(QStringLiteral("Plot1"));
    Line1 = &Plot1->addSeries(QStringLiteral("Line1"));
    Line1->setPen(QPen(Qt::red, 2));
    Line1->setPointPen(QPen(Qt::red));
    Line1->setPointShape(chart::PointShape::DiagCross);
    Line1->setPointsVisible(true);
    SetUpAxis(Plot1->leftAxis(), QString::fromUtf8(FTable.RateCaption), FTable.RateTicks);
    Plot1->leftAxis().setMinMax(FTable.RateMin, FTable.RateMax);
    SetUpAxis(Plot1->bottomAxis(), QStringLiteral("t, c"), 9);
    Plot1->bottomAxis().setMinMax(FTable.RateTimeMin, FTable.RateTimeMax);
    Plot1->setZoomShiftKeys(Qt::AltModifier);
    Plot1->setZoom(chart::ZoomPan::Both);
    Plot1->setPan(chart::ZoomPan::Both);

    const auto marker = [this](const char* name, chart::MarkerRole role, const QColor& colour) {
        chart::LineMarker& m = Plot1->addMarker(QLatin1String(name), chart::Orientation::Vertical, role);
        m.setPen(QPen(colour, 2));
        m.setVisible(false);
        return &m;
    };
    LineMarker1 = marker("LineMarker1", chart::MarkerRole::Moving, Qt::yellow);
    StaticMarker1 = marker("StaticMarker1", chart::MarkerRole::Static, QColor(0, 255, 0));

    // The signal above, the rate below, the user moving the border between them.
    slV = new QSplitter(Qt::Vertical, this);
    slV->setObjectName(QStringLiteral("slV"));
    // Neither chart can be dragged down to nothing.
    slV->setChildrenCollapsible(false);
    ClientLayout()->removeWidget(Plot0);
    slV->addWidget(Plot0);
    slV->addWidget(Plot1);
    ClientLayout()->addWidget(slV, 1);

    lbData1 = new tReadoutLabel(cbMDI);
    lbData1->setObjectName(QStringLiteral("lbData1"));
    lbData1->hide();
    AddBand(lbData1);

    stbPanel0 = new QLabel(stbData);
    stbPanel0->setObjectName(QStringLiteral("stbPanel0"));
    stbPanel0->setMinimumWidth(50);
    stbPanel1 = new QLabel(stbData);
    stbPanel1->setObjectName(QStringLiteral("stbPanel1"));
    stbPanel1->setMinimumWidth(50);
    stbData->addWidget(stbPanel0);
    // The stretch gives this panel whatever width the first one leaves; FormResize fixes the first
    // one's width.
    stbData->addWidget(stbPanel1, 1);

    // The click arrives in pixels, and the line's own axis turns it into a time, so the lookup
    // stays right after zooming or panning.
    Plot0->setOnMouseUp([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
        Plot0Click(button, Line0->xAxis().valueAtPixel(pos.x()));
    });
    Plot1->setOnMouseUp([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
        Plot1Click(button, Line1->xAxis().valueAtPixel(pos.x()));
    });
    Plot1->setOnDoubleClick([this] { Plot1DblClick(); });
    Plot1->setOnAxisZoom([this](chart::Axis& axis, double, double, bool& canZoom) { Plot1AxisZoom(axis, canZoom); });
}

void TfmRateSensor::OnStart()
{
    TfmCalibratedSensor::OnStart();
    Line1->clear();
    // A tag is a point's index in Line1, which has just been emptied, so an old tag would name a
    // point that is gone.
    for (chart::LineMarker* m : {LineMarker1, StaticMarker1}) {
        m->setVisible(false);
        m->setTag(0);
    }
    // Back to the table's ranges, since the last run or the user may have moved the axes. Zooming
    // and panning stay off until OnStop, so the user does not work against the automatic scaling.
    Plot1->bottomAxis().setMinMax(FTable.RateTimeMin, FTable.RateTimeMax);
    Plot1->leftAxis().setMinMax(FTable.RateMin, FTable.RateMax);
    Plot1->setZoom(chart::ZoomPan::None);
    Plot1->setPan(chart::ZoomPan::None);
    // The detector remembers how far it has scanned and any open crossing. Without the reset it
    // would pass over the new run's first points and could pair a crossing with one from the run
    // before.
    FDetector.Reset();
}

void TfmRateSensor::OnStop()
{
    Plot1->setZoom(chart::ZoomPan::Both);
    Plot1->setPan(chart::ZoomPan::Both);
    // Point read-outs take this marker's position as their reference, so until a right click
    // places it they refer to time 0.
    StaticMarker1->setPosition(0);
    StaticMarker1->setTag(0);
    TfmCalibratedSensor::OnStop();
}

void TfmRateSensor::OnGetMinValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Session().TakeMin(Answer);
    // The flag names the end of the range: false for the minimum here, true for the maximum in
    // OnGetMaxValue. SetYRange comes after it and gets the fields as this call leaves them.
    RangeAnswer(Answer, false);
    SetYRange(FMinY, FMaxY);
    Handled = true;
}

void TfmRateSensor::OnGetMaxValue(const QByteArray&, const QByteArray& Answer, bool& Handled)
{
    Session().TakeMax(Answer);
    RangeAnswer(Answer, true);
    SetYRange(FMinY, FMaxY);
    Handled = true;
}

void TfmRateSensor::SetPanel(QLabel* Panel, const QString& Text)
{
    // A message of the marker kit would cover the panels.
    stbData->clearMessage();
    Panel->setText(Text);
}

void TfmRateSensor::AddValues(std::vector<double>& Values, int Channel, int)
{
    if (Channel != 0)
        return;
    // The loop runs over a copy, so nothing called from it can change the block under the
    // iteration.
    const std::vector<double> values = Values;
    // Tied to the empty line and not to the first block: if a block yields no point, the next one
    // reports its first value again.
    if (Line0->count() == 0 && !values.empty())
        FirstRawValue(values.front());
    // Read once per block, so all its values take the same path.
    const bool packets = cbInterpol->currentIndex() == kCalibratedItem;
    for (double v : values) {
        if (packets) {
            PacketStep(v, false);
            continue;
        }
        // A rate needs the signal over time whatever the measuring mode, and it is no quantity
        // for the dependency plot.
        if (const std::optional<QPointF> p = AverageGroup(v))
            Line0->addXY(p->x(), p->y());
    }
    // With no point yet, the last index would be -1.
    if (Line0->count() == 0)
        return;
    const int last = Line0->count() - 1;
    LineMarker0->setTag(last);
    AutoScaleX(Line0, Line0->x(last));
    AutoScaleY(Line0, Line0->y(last));
    SetPanel(stbPanel0, StatusText(Line0->y(last)));
    Detect();
}

void TfmRateSensor::Detect()
{
    // The whole line is passed each time; the detector keeps its own place in it, so a period is
    // reported once.
    const tRateDetector::tResult found = FDetector.Feed(tChartSeriesView(*Line0));
    for (const QPointF& p : found.Points)
        Line1->addXY(p.x(), p.y());
    // When one block closes several periods, the panel shows only the latest rate, though all of
    // them are plotted.
    if (!found.Points.empty())
        SetPanel(stbPanel1, Line1->yAxis().caption() + QStringLiteral(" = ") + FormatFloat(FFormatY, found.Points.back().y()));
    for (const QString& line : found.LogLines)
        LogWrite(line);
    // A single rate point leaves the table's time range alone; scaling starts with the second.
    if (Line1->count() > 1)
        AutoScaleX(Line1, Line1->x(Line1->count() - 1));
}

// The left button moves the reading marker and shows the point's values, the right one sets the
// reference marker; other buttons do nothing. An empty line gives no nearest index, so the click
// is dropped.
void TfmRateSensor::Plot0Click(Qt::MouseButton Button, double X)
{
    if (bb0->isHidden() || (Button != Qt::LeftButton && Button != Qt::RightButton))
        return;
    const std::optional<int> k = NearestIndex(*Line0, X);
    if (!k)
        return;
    if (Button == Qt::RightButton) {
        Markers().MoveStaticMarkerTo(*k, true);
        return;
    }
    Markers().PutLineMarker(*k);
    const tReadout r = Markers().Readout();
    Markers().SetLabel(r.PointText(Line0->x(*k), Line0->y(*k), StaticMarker0->position()));
    PostMarkerMoved(*LineMarker0);
    SetPanel(stbPanel0, r.StatusText(Line0->y(*k)));
}

void TfmRateSensor::Plot1Click(Qt::MouseButton Button, double X)
{
    if (bb0->isHidden() || (Button != Qt::LeftButton && Button != Qt::RightButton))
        return;
    const std::optional<int> k = NearestIndex(*Line1, X);
    if (!k)
        return;
    // Built from the rate chart's captions, because Markers().Readout() serves the signal chart.
    // The marker positions and tags are likewise set by hand here.
    const tReadout r{Line1->xAxis().caption(), Line1->yAxis().caption(), FFormatX, FFormatY};
    const double x = Line1->x(*k), y = Line1->y(*k);
    if (Button == Qt::LeftButton) {
        LineMarker1->setPosition(x);
        LineMarker1->setTag(*k);
        LineMarker1->setVisible(true);
        Markers().SetLabel(r.PointText(x, y, StaticMarker1->position()));
        PostMarkerMoved(*LineMarker1);
        SetPanel(stbPanel1, r.StatusText(y));
        return;
    }
    StaticMarker1->setPosition(x);
    StaticMarker1->setTag(*k);
    StaticMarker1->setVisible(true);
    // A difference needs both markers, so the moving one is shown too, at its last position if no
    // left click has placed it.
    LineMarker1->setVisible(true);
    QString text = r.DifferenceText(LineMarker1->position(), StaticMarker1->position());
    // Carriage returns go, so that the label breaks its lines at the newline alone.
    lbData1->setText(text.remove(QLatin1Char('\r')));
    lbData1->show();
    PostMarkerMoved(*StaticMarker1);
}

void TfmRateSensor::Plot1AxisZoom(chart::Axis& Axis, bool& CanZoom)
{
    // The range is saved only when the zoom will really happen; otherwise a double click would
    // take back a step that changed nothing.
    if (CanZoom)
        PushAxisRange(&Axis);
}

void TfmRateSensor::Plot1DblClick()
{
    // A zoom can save a range for more than one axis, so one double click takes a step back on all
    // four.
    for (chart::AxisId id : {chart::AxisId::Left, chart::AxisId::Bottom, chart::AxisId::Right, chart::AxisId::Top})
        PopAxisRange(&Plot1->axis(id));
}

void TfmRateSensor::FormResize()
{
    TfmCalibratedSensor::FormResize();
    // Guards against a resize that arrives before BuildRateChart has made the splitter.
    if (!slV)
        return;
    // The signal takes half of what the control bar and the status bar leave; side by side (a low
    // window) the charts share the width evenly instead.
    if (slV->orientation() == Qt::Vertical) {
        const int bar = cbMDI->isVisible() ? cbMDI->height() : 0;
        const int status = stbData->isVisible() ? stbData->height() : 0;
        // A height of 600 with a bar of 40 and a status bar of 20 gives the signal 270. In a
        // splitter 540 high with a handle of 5, the rate chart gets 265. The lower bound of 0
        // keeps a very low window from asking for negative sizes.
        const int top = std::max(0, (height() - bar - status) / 2);
        slV->setSizes({top, std::max(0, slV->height() - top - slV->handleWidth())});
    }
    // A status bar 640 wide gives the first panel 320; one only 80 wide still gives it 50.
    stbPanel0->setFixedWidth(std::max(50, stbData->width() / 2));
}
