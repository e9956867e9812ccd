/*
 * Runs the four markers of one plot, together with their label, status text and button. A mouse
 * release on the plot is converted to axis values, snapped to the nearest curve point for the
 * vertical markers, shown as text and posted through the window. Marker messages come back in
 * through the Sync methods, which move the markers without posting again. The visibility of bb0
 * doubles as the state switch: RunStarted hides it, RunStopped shows it, and clicks count only in
 * between runs.
 */
#include "windows/MarkerSet.h"
#include "platform/ReadoutLabel.h"
#include "platform/Guard.h"
#include "services/Guarded.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "services/AppBus.h"
#include "windows/MeasureMDIFM.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace {

// A marker starts hidden and appears when a click or a Sync method first places it.
chart::LineMarker& MakeMarker(chart::Plot& plot, const char* name, chart::Orientation orientation,
                              chart::MarkerRole role, const QColor& colour, int width)
{
    chart::LineMarker& marker = plot.addMarker(QString::fromLatin1(name), orientation, role);
    marker.setPen(QPen(colour, width));
    marker.setVisible(false);
    return marker;
}

} // namespace

// Form is the button's parent and so deletes it. The button stays hidden until its owner shows it.
QToolButton* MakeMarkerButton(QWidget& Form, const QString& Name)
{
    auto* button = new QToolButton(&Form);
    button->setObjectName(Name);
    button->setIcon(Form.style()->standardIcon(QStyle::SP_DialogApplyButton));
    button->setFixedSize(25, 25);
    button->hide();
    return button;
}

void PlaceMarkerButton(QToolButton& Button, QWidget& Form, const QWidget* Bar, const QWidget& Plot)
{
    const QPoint plotTopLeft = Plot.mapTo(&Form, QPoint(0, 0));
    // A hidden bar still has a height, so it is counted as 0 to let the button move up into the
    // freed space.
    const int barBottom = Bar ? Bar->y() + (Bar->isVisible() ? Bar->height() : 0) : 0;
    // With the plot's left edge at 10 and a width of 400, a button 25 wide lands at x = 380,
    // leaving 5 pixels to the plot's right edge.
    Button.move(plotTopLeft.x() + Plot.width() - Button.width() - 5, barBottom + 5);
    Button.raise();
}

// The window is the QObject parent and deletes this object. The markers are made in the base
// initialiser, so they exist before any callback is connected.
tMarkerSet::tMarkerSet(TfmMeasureMDI& window, chart::Plot& plot, chart::Series& line, QStatusBar* status)
    : QObject(&window),
      tMarkerParts{
          .LineMarker0 = &MakeMarker(plot, "LineMarker0", chart::Orientation::Vertical, chart::MarkerRole::Moving,
                                     Qt::yellow, 2),
          .StaticMarker0 = &MakeMarker(plot, "StaticMarker0", chart::Orientation::Vertical,
                                       chart::MarkerRole::Static, QColor(0, 255, 0), 2),
          .hLineMarker0 = &MakeMarker(plot, "hLineMarker0", chart::Orientation::Horizontal,
                                      chart::MarkerRole::LevelMoving, Qt::magenta, 1),
          .hStaticMarker0 = &MakeMarker(plot, "hStaticMarker0", chart::Orientation::Horizontal,
                                        chart::MarkerRole::LevelStatic, Qt::blue, 1)},
      Plot0(plot), Line0(line), ZoomUndoOrder{chart::AxisId::Left, chart::AxisId::Bottom, chart::AxisId::Right, chart::AxisId::Top},
      FWindow(window), FStatus(status), FForm(&window), FBar(window.cbMDI), FPlot(&plot)
{
    plot.setZoomShiftKeys(Qt::AltModifier);
    // Both hooks lead to the window by default. Their users test them first, so either may be
    // replaced or emptied.
    PushAxisRange = [&window](chart::Axis* axis) { window.PushAxisRange(axis); };
    PopAxisRange = [&window](chart::Axis* axis) { window.PopAxisRange(axis); };
    // The button follows the chart's corner whatever moved it: the chart's own resize, or the
    // control bar growing or shrinking above it (a read-out of several lines).
    plot.installEventFilter(this);
    window.cbMDI->installEventFilter(this);

    lbData = new tReadoutLabel(window.cbMDI);
    lbData->setObjectName(QStringLiteral("lbData"));
    lbData->hide();
    // The label's double click is caught in eventFilter, which copies the text.
    lbData->installEventFilter(this);
    window.AddBand(lbData);

    sbMarker = new QToolButton(window.cbMDI);
    sbMarker->setObjectName(QStringLiteral("sbMarker"));
    sbMarker->setCheckable(true);
    sbMarker->setAutoRaise(true);
    sbMarker->setToolTip(QStringLiteral("Фиксирует на экране вертикальные маркеры"));
    sbMarker->setIcon(window.style()->standardIcon(QStyle::SP_TitleBarShadeButton));
    sbMarker->hide();
    window.AddBand(sbMarker);

    bb0 = MakeMarkerButton(window);
    connect(bb0, &QToolButton::clicked, this, GuardedSlot([this](bool) { bb0Click(); }));

    // The plot's callbacks capture this, so the plot must not raise them after this object is
    // gone.
    plot.setOnMouseUp([this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) { PlotMouseUp(button, pos); });
    plot.setOnDoubleClick([this] { Plot0DblClick(); });
    plot.setOnAxisZoom([this](chart::Axis& axis, double newMin, double newMax, bool& canZoom) {
        Plot0AxisZoom(axis, newMin, newMax, canZoom);
    });
}

// Built afresh on each call, so a changed axis caption or window format shows in the next
// read-out.
tReadout tMarkerSet::Readout() const
{
    return {Line0.xAxis().caption(), Line0.yAxis().caption(), FWindow.FFormatX, FWindow.FFormatY};
}

tMarkerValue tMarkerSet::ValueOf(const chart::LineMarker& marker)
{
    return {marker.tag(), marker.position(), marker.visible()};
}

void tMarkerSet::SetLabel(const QString& text)
{
    // FLabelText keeps the CR LF line ends for the clipboard, while the label gets the text with
    // LF alone.
    FLabelText = text;
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    lbData->setText(shown);
    lbData->show();
}

void tMarkerSet::SetStatus(const QString& text)
{
    if (FStatus)
        FStatus->showMessage(text);
}

void tMarkerSet::PlotMouseUp(Qt::MouseButton button, const QPoint& pos)
{
    HandlePlotClick(button, Line0.xAxis().valueAtPixel(pos.x()), Line0.yAxis().valueAtPixel(pos.y()));
}

// Takes axis values, not pixels. With sbMarker checked the click sets the horizontal markers at
// the exact y; otherwise it moves a vertical marker to a curve point, the left button the moving
// one and the right button the static one.
void tMarkerSet::HandlePlotClick(Qt::MouseButton button, double x, double y)
{
    // isHidden tells whether the button itself was hidden, whatever the state of its window, so
    // clicks are ignored from RunStarted to RunStopped.
    if (bb0->isHidden())
        return;
    const tReadout r = Readout();
    if (sbMarker->isChecked()) {
        if (button == Qt::LeftButton) {
            hLineMarker0->setPosition(y);
            hLineMarker0->setVisible(true);
            // Both branches give moving minus static: with the moving marker at 5 and the static
            // one at 3 the label shows 2, whichever was placed last.
            SetLabel(hStaticMarker0->visible() ? r.LevelDifferenceText(y - hStaticMarker0->position()) : r.LevelText(y));
        } else if (button == Qt::RightButton) {
            hStaticMarker0->setPosition(y);
            hStaticMarker0->setVisible(true);
            SetLabel(hLineMarker0->visible() ? r.LevelDifferenceText(hLineMarker0->position() - y) : r.LevelText(y));
        } else {
            lbData->show();
        }
        SetStatus(r.StatusText(y));
        return;
    }
    const int current = LineMarker0->tag();
    // The moving marker's Tag must be an index on the curve, because its y is read below. If it is
    // not, the click goes on as an ordinary right click.
    if (button == Qt::RightButton && x < Line0.xAxis().min() && current >= 0 && current < Line0.count()) {
        // A right click in the margin left of the plot takes the reference marker back to 0.
        StaticMarker0->setVisible(false);
        StaticMarker0->setPosition(0);
        StaticMarker0->setTag(0);
        SetLabel(r.PointText(LineMarker0->position(), Line0.y(current), 0));
        // Posted after position and Tag are back at 0, so the message is made from the reset
        // marker.
        FWindow.PostMarkerMoved(*StaticMarker0);
        SetStatus(r.StatusText(Line0.y(current)));
        return;
    }
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const std::optional<int> k = NearestIndex(Line0, x);
    if (!k)
        return;
    if (button == Qt::LeftButton)
        MoveLineMarkerTo(*k, true);
    else
        MoveStaticMarkerTo(*k, true);
}

// k must be a valid index of Line0. The marker takes that point's x, not the place of the click.
void tMarkerSet::PutLineMarker(int k)
{
    LineMarker0->setPosition(Line0.x(k));
    LineMarker0->setTag(k);
    LineMarker0->setVisible(true);
}

void tMarkerSet::MoveLineMarkerTo(int k, bool Post)
{
    PutLineMarker(k);
    const tReadout r = Readout();
    // The static position counts even while that marker is hidden. RunStopped sets it to 0, so
    // until a static marker is placed the difference equals x itself.
    SetLabel(r.PointText(Line0.x(k), Line0.y(k), StaticMarker0->position()));
    // Post is false when the move answers another marker's message, which keeps that message from
    // being sent round again.
    if (Post)
        FWindow.PostMarkerMoved(*LineMarker0);
    SetStatus(r.StatusText(Line0.y(k)));
}

void tMarkerSet::MoveStaticMarkerTo(int k, bool Post)
{
    StaticMarker0->setPosition(Line0.x(k));
    StaticMarker0->setTag(k);
    StaticMarker0->setVisible(true);
    // The label gives the distance between the two vertical markers, so the moving one is shown as
    // well, even if no click has placed it yet.
    LineMarker0->setVisible(true);
    SetLabel(Readout().DifferenceText(LineMarker0->position(), StaticMarker0->position()));
    if (Post)
        FWindow.PostMarkerMoved(*StaticMarker0);
}

void tMarkerSet::lbDataDblClick()
{
    QApplication::clipboard()->setText(FLabelText);
}

void tMarkerSet::Plot0AxisZoom(chart::Axis& axis, double, double, bool& canZoom)
{
    // The axis is handed over only when the zoom is allowed, so a refused zoom adds no undo step.
    // The new limits are not needed.
    if (canZoom && PushAxisRange)
        PushAxisRange(&axis);
}

void tMarkerSet::Plot0DblClick()
{
    if (!PopAxisRange)
        return;
    // One double click asks for one step back on each axis in ZoomUndoOrder.
    for (chart::AxisId id : ZoomUndoOrder)
        PopAxisRange(&Plot0.axis(id));
}

void tMarkerSet::WriteReadings()
{
    const tChartSeriesView line(Line0);
    // A hidden horizontal marker is passed as no value, which keeps it apart from a marker
    // standing at level 0.
    const std::optional<double> hLine =
        hLineMarker0->visible() ? std::optional<double>(hLineMarker0->position()) : std::nullopt;
    const std::optional<double> hStatic =
        hStaticMarker0->visible() ? std::optional<double>(hStaticMarker0->position()) : std::nullopt;
    FWindow.WriteMarkerReadings(ValueOf(*LineMarker0), ValueOf(*StaticMarker0), line, true, hLine, hStatic);
}

void tMarkerSet::bb0Click()
{
    WriteReadings();
    // The window's own readings are written before the message goes out. SyncMarkerButton writes
    // without posting, so the exchange ends there.
    if (PostOnButton)
        AppBus::Post(WM_MARKERS_SYNC, FWindow.Tag(), 0);
}

void tMarkerSet::FormResize()
{
    if (!FBar || !FPlot)
        return;
    PlaceMarkerButton(*bb0, *FForm, FBar, Plot0);
}

void tMarkerSet::SyncStaticMarker(const tMarkerMoved& Source)
{
    // Matches by position, not by index, so curves sampled differently still line up: 1.2 on
    // points at 0, 1 and 2 picks index 1. An empty curve leaves the marker alone.
    if (const std::optional<int> k = NearestIndex(Line0, Source.Position))
        MoveStaticMarkerTo(*k, false);
}

void tMarkerSet::SyncLineMarker(const tMarkerMoved& Source)
{
    if (const std::optional<int> k = NearestIndex(Line0, Source.Position))
        MoveLineMarkerTo(*k, false);
}

void tMarkerSet::SyncMarkerButton()
{
    if (!bb0->isHidden())
        WriteReadings();
}

void tMarkerSet::RunStarted()
{
    // Only the vertical markers are reset, since their Tags are indices into the curve. The
    // horizontal ones stay as they are.
    for (chart::LineMarker* marker : {LineMarker0, StaticMarker0}) {
        marker->setVisible(false);
        marker->setTag(0);
    }
    bb0->hide();
    sbMarker->setEnabled(false);
    Plot0.setZoom(chart::ZoomPan::None);
    Plot0.setPan(chart::ZoomPan::None);
}

void tMarkerSet::RunStopped()
{
    Plot0.setZoom(chart::ZoomPan::Both);
    Plot0.setPan(chart::ZoomPan::Both);
    // The static marker returns to 0 but stays hidden, as does the moving one, until the next
    // click or Sync call.
    StaticMarker0->setPosition(0);
    StaticMarker0->setTag(0);
    bb0->show();
    FormResize();
    sbMarker->setEnabled(true);
}

std::vector<int> tMarkerSet::ExportRows(bool Dedup)
{
    // FMarkedPoints is passed by reference, so the window's own list is left sorted.
    return SelectExportRows(FWindow.FMarkedPoints, ValueOf(*StaticMarker0), ValueOf(*LineMarker0), Line0.count(), Dedup);
}

bool tMarkerSet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbData && event->type() == QEvent::MouseButtonDblClick)
        Guarded([this] { lbDataDblClick(); });
    // A move matters as well as a resize, because a taller bar can push the plot down without
    // changing its size.
    if ((watched == FPlot.data() || watched == FBar.data()) && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        FormResize();
    // The result is the base's, so the watched widgets still receive these events.
    return QObject::eventFilter(watched, event);
}
