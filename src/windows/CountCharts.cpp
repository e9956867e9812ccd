#include "windows/CountCharts.h"
#include "platform/ReadoutLabel.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "windows/MarkerReadout.h"
#include "windows/MeasureMDIFM.h"

#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <algorithm>

namespace {

// The signal chart's height as designed, and the least the counts chart keeps before the signal
// gives up some of its own.
constexpr int kSignalHeight = 150;
constexpr int kLeastCountsHeight = 120;
// Below this a chart is left to the splitter; the charts' own minimum (the counts' axis caption
// stood on end) would otherwise squeeze the signal to nothing in a small window.
constexpr int kLeastChartHeight = 20;

// The splitter between the two charts: the signal keeps its height (the designed one, or where
// the user last put the border) and the counts, the window's result, take the rest. A window too
// small for both takes from the signal, down to two fifths of the room, while each chart keeps a
// readable plot area. A window too low for both one above the other has them side by side (the
// window does that for every such splitter), the counts then taking two thirds of the width.
class tSignalSplitter : public QSplitter {
public:
    explicit tSignalSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent)
    {
        connect(this, &QSplitter::splitterMoved, this, [this](int, int) {
            if (orientation() == Qt::Vertical)
                FSignalHeight = sizes().value(0);
        });
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QSplitter::resizeEvent(event);
        auto* signal = qobject_cast<chart::Plot*>(widget(0));
        auto* counts = qobject_cast<chart::Plot*>(widget(1));
        if (count() != 2 || !signal || !counts)
            return;
        if (orientation() == Qt::Horizontal) {
            const int room = width() - handleWidth();
            if (room > 0)
                setSizes({room / 3, room - room / 3});
            return;
        }
        const int room = height() - handleWidth();
        if (room <= 0)
            return;
        int top = std::min(FSignalHeight, std::max(room - kLeastCountsHeight, room * 2 / 5));
        top = std::min(top, room - counts->readableHeight());
        top = std::max(top, std::min(room, signal->readableHeight()));
        setSizes({top, room - top});
    }

private:
    int FSignalHeight = kSignalHeight;
};

chart::LineMarker& MakeMarker(chart::Plot& plot, const char* name, chart::MarkerRole role, const QColor& colour)
{
    chart::LineMarker& marker = plot.addMarker(QLatin1String(name), chart::Orientation::Vertical, role);
    marker.setPen(QPen(colour, 1));
    marker.setVisible(false);
    return marker;
}

void SetAxis(chart::Axis& axis, const QString& caption, double min, double max, int ticks)
{
    axis.setCaption(caption);
    axis.setMinMax(min, max);
    axis.setTickCount(ticks);
    axis.setLabelFormat(QStringLiteral("###0.##"));
}

tCountChartParts MakeParts(TfmMeasureMDI& window)
{
    tCountChartParts parts;
    parts.Plot0 = new chart::Plot;
    parts.Line0 = &parts.Plot0->addSeries(QStringLiteral("Line0"));
    parts.slV = new tSignalSplitter(&window);
    parts.Plot1 = new chart::Plot;
    parts.Line1 = &parts.Plot1->addSeries(QStringLiteral("Line1"));
    parts.LineMarker1 = &MakeMarker(*parts.Plot1, "LineMarker1", chart::MarkerRole::Moving, Qt::yellow);
    parts.StaticMarker1 = &MakeMarker(*parts.Plot1, "StaticMarker1", chart::MarkerRole::Static, QColor(0, 255, 0));
    parts.lbData = new tReadoutLabel(window.cbMDI);
    parts.stbData = new QStatusBar(&window);
    return parts;
}

} // namespace

tCountCharts::tCountCharts(TfmMeasureMDI& window, const QString& formatX, const QString& formatY)
    : QObject(&window), tCountChartParts(MakeParts(window)), FWindow(window), FFormatX(formatX),
      FFormatY(formatY), FSteps(*Line0, tStepSeries::tStart::DoubledFirst)
{
    Plot0->setObjectName(QStringLiteral("Plot0"));
    SetAxis(Plot0->leftAxis(), QString(), -0.1, 1.1, 3);
    SetAxis(Plot0->bottomAxis(), QStringLiteral("t, с"), 0, 10, 11);
    Plot0->setZoom(chart::ZoomPan::Horizontal);
    Plot0->setPan(chart::ZoomPan::Horizontal);
    Line0->setPen(QPen(Qt::red, 1));

    Plot1->setObjectName(QStringLiteral("Plot1"));
    SetAxis(Plot1->leftAxis(), QString(), 0, 100, 11);
    SetAxis(Plot1->bottomAxis(), QStringLiteral("t, c"), 0, 60, 7);
    Line1->setPen(QPen(Qt::red, 1));
    Line1->setPointsVisible(true);
    Line1->setPointBrush(QBrush(Qt::red));

    slV->setObjectName(QStringLiteral("slV"));
    slV->setChildrenCollapsible(false);
    Plot0->setMinimumHeight(kLeastChartHeight);
    Plot1->setMinimumHeight(kLeastChartHeight);
    slV->addWidget(Plot0);
    slV->addWidget(Plot1);
    slV->setStretchFactor(0, 0);
    slV->setStretchFactor(1, 1);
    slV->setSizes({kSignalHeight, 250});

    lbData->setObjectName(QStringLiteral("lbData"));
    lbData->hide();
    stbData->setObjectName(QStringLiteral("stbData"));
    stbData->setSizeGripEnabled(false);

    Plot1->setOnMouseUp([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
        Plot1MouseUp(button, Line1->xAxis().valueAtPixel(pos.x()));
    });
    window.KeepZoomHistory(*Plot1);
}

bool tCountCharts::AddSample(double value, double step, tStepSeries::tEdge& edge)
{
    return FSteps.Add(value, step, edge);
}

bool tCountCharts::CloseInterval(double length, double offset, int count)
{
    const int points = Line0->count();
    if (points == 0)
        return false;
    const int n = Line1->count();
    if (!(Line0->x(points - 1) > length * (n + 1)))
        return false;
    Line1->addXY(length * n + offset, count);
    Plot0->bottomAxis().setMinMax(length * (n + 1), length * (n + 1) + length);
    return true;
}

void tCountCharts::FollowLastCount()
{
    const int n = Line1->count();
    if (n > 0)
        FWindow.AutoScaleX(Line1, Line1->x(n - 1));
}

void tCountCharts::SetLabel(const QString& text)
{
    FLabelText = text;
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    lbData->setText(shown);
    lbData->show();
}

void tCountCharts::Plot1MouseUp(Qt::MouseButton button, double t)
{
    if ((ReadoutEnabled && !ReadoutEnabled()) || Line1->count() == 0)
        return;
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const std::optional<int> k = NearestIndex(*Line1, t);
    if (!k)
        return;
    const double x = Line1->x(*k);
    const double y = Line1->y(*k);
    const tReadout r{Line1->xAxis().caption(), Line1->yAxis().caption(), FFormatX, FFormatY};
    if (button == Qt::LeftButton) {
        LineMarker1->setVisible(true);
        LineMarker1->setPosition(x);
        LineMarker1->setTag(*k);
        FWindow.PostMarkerMoved(*LineMarker1);
        SetLabel(r.PointText(x, y, StaticMarker1->position()));
        stbData->showMessage(r.StatusText(y));
        return;
    }
    StaticMarker1->setPosition(x);
    StaticMarker1->setVisible(true);
    StaticMarker1->setTag(*k);
    LineMarker1->setVisible(true);
    SetLabel(r.DifferenceText(LineMarker1->position(), StaticMarker1->position()));
    FWindow.PostMarkerMoved(*StaticMarker1);
}

void tCountCharts::RunStarted(double signalMax, double countMax)
{
    Plot0->leftAxis().setMinMax(0, 1);
    Plot0->bottomAxis().setMinMax(0, signalMax);
    Plot1->leftAxis().setMinMax(0, 100);
    Plot1->bottomAxis().setMinMax(0, countMax);
    Plot1->setZoom(chart::ZoomPan::None);
    Plot1->setPan(chart::ZoomPan::None);
    Line0->clear();
    Line1->clear();
    LineMarker1->setVisible(false);
    StaticMarker1->setVisible(false);
}

void tCountCharts::RunStopped()
{
    Plot1->setZoom(chart::ZoomPan::Both);
    Plot1->setPan(chart::ZoomPan::Both);
}
