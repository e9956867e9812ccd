/*
 * Shows one light-gate input as a step line with two markers and turns clicks into time read-outs.
 * A run goes through RunStarted, any number of AddBlock calls and RunStopped; the marker button's
 * hidden state doubles as the sign that clicks are not accepted. Each mouse release is converted
 * to an axis time and handed to HandleClick, which moves a marker and rewrites the label. A marker
 * carries both its time, as position, and the index of its point, as tag. The functions at the end
 * serve the view switch and share no state with the chart.
 */
#include "windows/GateChart.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/FormatFloat.h"
#include "platform/Guard.h"
#include "services/Guarded.h"
#include "windows/MarkerReadout.h"
#include "windows/MarkerSet.h"
#include "windows/MeasureMDIFM.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

QString Numbered(const char* name, int input)
{
    return QLatin1String(name) + QString::number(input);
}

chart::LineMarker& MakeMarker(chart::Plot& plot, const QString& name, chart::MarkerRole role, const QColor& colour)
{
    chart::LineMarker& marker = plot.addMarker(name, chart::Orientation::Vertical, role);
    marker.setPen(QPen(colour, 2));
    marker.setVisible(false);
    return marker;
}

} // namespace

// Members are initialised in the order of their declaration, so Plot must stay declared before the
// line and markers made from it, and Line before FSteps. The time pattern is kept by reference:
// the caller's string has to outlive this object.
tGateChart::tGateChart(TfmMeasureMDI& window, int input, const QString& formatX, tStepSeries::tStart start)
    : QObject(&window), Input(input), Plot(new chart::Plot(&window)),
      Line(&Plot->addSeries(Numbered("Line", input))),
      LineMarker(&MakeMarker(*Plot, Numbered("LineMarker", input), chart::MarkerRole::Moving, Qt::yellow)),
      StaticMarker(&MakeMarker(*Plot, Numbered("StaticMarker", input), chart::MarkerRole::Static, QColor(0, 255, 0))),
      bb(new QToolButton(&window)), lbX(new QLabel(window.cbMDI)), FWindow(window), FFormatX(formatX),
      FSteps(*Line, start)
{
    Plot->setObjectName(Numbered("Plot", input));
    Plot->setZoomShiftKeys(Qt::AltModifier);
    chart::Axis& left = Plot->leftAxis();
    // A margin of 0.1 on both sides keeps the levels 0 and 1 off the chart's frame.
    left.setMinMax(-0.1, 1.1);
    left.setTickCount(3);
    chart::Axis& bottom = Plot->bottomAxis();
    bottom.setCaption(QStringLiteral("t, с"));
    bottom.setTickCount(11);
    for (chart::Axis* a : {&left, &bottom})
        a->setLabelFormat(QStringLiteral("###0.##"));

    // The series' Tag is the input: a reading of input 2 goes to the columns of channel 2.
    Line->setTag(input);
    Line->setPen(QPen(Qt::red, 2));
    Line->setPointsVisible(false);

    bb->setObjectName(Numbered("bb", input));
    bb->setIcon(window.style()->standardIcon(QStyle::SP_DialogApplyButton));
    bb->setFixedSize(25, 25);
    bb->hide();
    connect(bb, &QToolButton::clicked, this, GuardedSlot([this](bool) { bbClick(); }));

    lbX->setObjectName(Numbered("lbX", input));
    QFont font = lbX->font();
    font.setBold(true);
    lbX->setFont(font);
    lbX->hide();
    // A QLabel has no click signal, so its mouse events are caught in eventFilter.
    lbX->installEventFilter(this);

    Plot->setOnMouseUp([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
        // The pixel becomes a time here, so HandleClick works in axis values alone.
        HandleClick(button, Line->xAxis().valueAtPixel(pos.x()));
    });
    window.KeepZoomHistory(*Plot);
}

tStepSeries::tBlock tGateChart::AddBlock(std::span<const double> values, double step)
{
    tStepSeries::tBlock block = FSteps.AddBlock(values, step);
    // The axis follows only when the block reports a last time; otherwise LastTime is not used.
    if (block.HasLastTime)
        FWindow.AutoScaleX(Line, block.LastTime);
    return block;
}

QString tGateChart::TimeText(double value) const
{
    return Line->xAxis().caption() + QStringLiteral(" = ") + FormatFloat(FFormatX, value);
}

void tGateChart::SetLabel(const QString& text)
{
    lbX->setText(text);
    lbX->show();
}

void tGateChart::HandleClick(Qt::MouseButton button, double t)
{
    // Only between runs, on a line with points.
    if (bb->isHidden() || !Line->shown() || Line->count() == 0)
        return;
    if (ResetInMargin && button == Qt::RightButton && t < Line->xAxis().min() && LineMarker->tag() < Line->count()) {
        // The fixed marker is back at 0 before the label is written, so the label shows the moving
        // marker's own time.
        StaticMarker->setVisible(false);
        StaticMarker->setPosition(0);
        StaticMarker->setTag(0);
        SetLabel(TimeText(LineMarker->position() - StaticMarker->position()));
        FWindow.PostMarkerMoved(*StaticMarker);
        return;
    }
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const std::optional<int> k = NearestIndex(*Line, t);
    if (!k)
        return;
    const double x = Line->x(*k);
    // Left moves the moving marker, right the fixed one; the position takes the point's exact
    // time, not the clicked one.
    chart::LineMarker* moved = button == Qt::LeftButton ? LineMarker : StaticMarker;
    moved->setPosition(x);
    moved->setTag(*k);
    moved->setVisible(true);
    // The label measures from the moving marker, so that one is shown even when only the fixed one
    // was placed. Moving at 1.5 and fixed at 0.4 give 1.1; a moving marker left of the fixed one
    // gives a negative time.
    LineMarker->setVisible(true);
    SetLabel(LabelPrefix + QLatin1Char(' ') + TimeText(LineMarker->position() - StaticMarker->position()));
}

void tGateChart::bbClick()
{
    const tChartSeriesView line(*Line);
    FWindow.WriteMarkerReadings(tMarkerSet::ValueOf(*LineMarker), tMarkerSet::ValueOf(*StaticMarker), line, true);
}

void tGateChart::lbXDblClick()
{
    QApplication::clipboard()->setText(lbX->text());
}

void tGateChart::PlaceButton(int top)
{
    // The button is a child of the window, not of the chart, so the chart's corner is needed in
    // window coordinates. A chart at x = 10, 400 wide, puts the 25 pixel button at 10 + 400 - 25 -
    // 5 = 380.
    const QPoint plotTopLeft = Plot->mapTo(&FWindow, QPoint(0, 0));
    bb->move(plotTopLeft.x() + Plot->width() - bb->width() - 5, top);
    // Without this the chart, drawn later, could cover the button.
    bb->raise();
}

void tGateChart::RunStarted(double minX, double maxX)
{
    Line->clear();
    Line->xAxis().setMinMax(minX, maxX);
    Plot->setZoom(chart::ZoomPan::None);
    Plot->setPan(chart::ZoomPan::None);
    LineMarker->setVisible(false);
    StaticMarker->setVisible(false);
    lbX->hide();
    // Hiding the button also makes HandleClick ignore clicks until RunStopped shows it again.
    bb->hide();
}

void tGateChart::RunStopped(chart::ZoomPan zoom, chart::ZoomPan pan, bool showButton)
{
    Plot->setZoom(zoom);
    Plot->setPan(pan);
    // From 0, the first left click after a run reads as plain time, until a right click sets
    // another origin.
    StaticMarker->setPosition(0);
    bb->setVisible(showButton);
}

bool tGateChart::eventFilter(QObject* watched, QEvent* event)
{
    // One of the two events copies, never both, so a double click does not copy by two routes.
    const QEvent::Type copyOn = CopyOnClick ? QEvent::MouseButtonRelease : QEvent::MouseButtonDblClick;
    if (watched == lbX && event->type() == copyOn)
        Guarded([this] { lbXDblClick(); });
    return QObject::eventFilter(watched, event);
}

QToolButton* MakeViewSwitch(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("sbSignal"));
    button->setToolTip(QStringLiteral("Установить вид сигнала"));
    button->setText(QStringLiteral("N"));
    button->setCheckable(true);
    button->setChecked(true);
    return button;
}

bool ApplyViewAnswer(QToolButton& sbSignal, const QByteArray& Request, const QByteArray& Answer, bool AcceptEmpty)
{
    // A single byte is taken as the sensor's view whatever the request was, and is tested before
    // any confirmation.
    if (Answer.size() == 1) {
        if (Answer[0] != 'N' && Answer[0] != 'P')
            return false;
        sbSignal.setText(QString(QLatin1Char(Answer[0])));
        // setChecked does not emit clicked, so matching the button to the sensor does not look
        // like a user's click.
        sbSignal.setChecked(Answer[0] == 'N');
        return true;
    }
    const bool confirmed = Answer.startsWith("CONNECT: Ok.") || (AcceptEmpty && Answer.isEmpty());
    // The prefix test guarantees that byte 5, the letter after "VIEW=", exists. The button's
    // checked state is left as it is; only the caption changes.
    if (confirmed && (Request.startsWith("VIEW=N") || Request.startsWith("VIEW=P")))
        sbSignal.setText(QString(QLatin1Char(Request[5])));
    return true;
}

QByteArray ViewSetting(const QToolButton& sbSignal)
{
    return sbSignal.isChecked() ? QByteArrayLiteral("VIEW=N") : QByteArrayLiteral("VIEW=P");
}
